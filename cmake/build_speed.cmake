# Build speed: a faster linker, precompiled third-party headers, unity builds and line-table debug
# information. Nothing here changes what is tested; a machine without the linker or with
# GW_PCH=OFF and GW_UNITY=OFF builds as before.

# A faster linker when the system has one (scripts/bootstrap installs mold).
include(CheckLinkerFlag)
option(GW_FAST_LINKER "Link with mold or lld when installed" ON)
if(GW_FAST_LINKER)
  foreach(linker mold lld)
    check_linker_flag(CXX "-fuse-ld=${linker}" GW_HAVE_LD_${linker})
    if(GW_HAVE_LD_${linker})
      add_link_options("-fuse-ld=${linker}")
      break()
    endif()
  endforeach()
endif()

# Precompiled headers for the debug build that `make test` compiles. The optimised build keeps
# its own include order: GCC 12 at -O2 warns a false array-bounds alarm in std::string when
# the standard headers come in first.
if(CMAKE_BUILD_TYPE STREQUAL "Debug")
  set(gw_pch_default ON)
else()
  set(gw_pch_default OFF)
endif()
option(GW_PCH "Precompile the heavy third-party headers" ${gw_pch_default})

# Line tables without variable descriptions for the debug build: a debugger and the sanitizers
# still show file, line and function of every frame, and a file compiles about a tenth faster.
# GW_FULL_DEBUG_INFO=ON brings back -g for a session that needs to inspect locals.
option(GW_FULL_DEBUG_INFO "Full debug information (-g) in the debug build" OFF)
if(CMAKE_BUILD_TYPE STREQUAL "Debug" AND NOT GW_FULL_DEBUG_INFO)
  add_compile_options(-g1)
endif()

# Files whose loops run at the start of every game process (the synthesiser, the painted
# pictures) are optimised in the debug build too, at LEVEL (-O1, -O2). They keep the
# sanitizers' checks; unoptimised they took one to four seconds of CPU at each start, and the
# suite starts the game often. Such files leave the unity groups and the precompiled headers
# (made for -O0).
function(gw_optimise_in_debug level)
  if(CMAKE_BUILD_TYPE STREQUAL "Debug")
    set_source_files_properties(${ARGN} DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}
      PROPERTIES COMPILE_OPTIONS ${level} SKIP_PRECOMPILE_HEADERS ON SKIP_UNITY_BUILD_INCLUSION ON)
  endif()
endfunction()

# Unity builds (one compiler run for several files of a target) for the debug build too.
# The relay client keeps one run per file, and so do the server's files that use Asio: they
# keep anonymous types in their fields, which GCC warns about outside the main file.
option(GW_UNITY "Compile the files of a target together" ${gw_pch_default})
# Up to sixteen files per run: on two cores there are enough runs to keep both busy, and
# every extra run compiles the same inline code of the shared headers once more.
set(CMAKE_UNITY_BUILD_BATCH_SIZE 16)
set(GW_UNITY_SKIP gw_relay_client)

# Targets whose files give helpers of the same name in anonymous namespaces (or include X11,
# whose macros clash with common names): their files are joined in named groups that share
# no such name. A file in no group (a new one, sdl_backend.cpp beside X11, the relay server's
# files that use Asio) compiles alone,
# so a new file never breaks the joined build; add it to a group once it builds there.
function(gw_unity_groups)
  gw_unity_group(gw_screens menus main_scene.cpp tutorial/tutorial.cpp back_button_handler.cpp online_lobby.cpp
    settings_menu.cpp stats.cpp)
  gw_unity_group(gw_screens online online_menu.cpp menu_game_finish.cpp
    tutorial/tutorial_wiring.cpp shop_link.cpp title_logo.cpp screenshot_controller.cpp
    switch.cpp screen_hooks.cpp)
  gw_unity_group(gw_screens setup prepare_menu.cpp menu.cpp ui_kit.cpp
    tutorial/speech_bubble.cpp news.cpp vs_panel.cpp message_panel.cpp quick_chat_wiring.cpp)
  gw_unity_group(gw_shop screen shop_wiring.cpp shop_product.cpp memo_pack_panel.cpp)
  gw_unity_group(gw_shop data shop.cpp avatars_panel.cpp product_picker.cpp shop_data.cpp shop_context.cpp
    grid_layout.cpp rewarded_ads.cpp sponsor_screen.cpp ads_initialize.cpp shop_buy_product.cpp)
  gw_unity_group(gw_audio clips sound_export.cpp recording_audio_backend.cpp
    audio_objects.cpp)
  gw_unity_group(gw_audio play sdl_mixer_backend.cpp sound_controller.cpp
    vibration.cpp music_player.cpp game_sound.cpp)
  gw_unity_group(gw_sdl drawing sdl_painter.cpp glyph_cache.cpp sdl_app.cpp fonts.cpp)
  gw_unity_group(gw_relay_server_core rules server/server_options.cpp server/room.cpp
    server/room_directory.cpp server/lobby.cpp server/relay_service.cpp
    server/shared_directory.cpp)
  gw_unity_group(gw_text_tests names chat_test.cpp name_filter_test.cpp name_rules_test.cpp
    resources_test.cpp)
  gw_unity_group(gw_text_tests texts resource_text_test.cpp translator_test.cpp
    unicode_text_test.cpp)
endfunction()

# Joins FILES (relative to TARGET's folder) of TARGET into the unity group NAME.
function(gw_unity_group target name)
  if(NOT TARGET ${target})
    return()
  endif()
  get_target_property(dir ${target} SOURCE_DIR)
  list(TRANSFORM ARGN PREPEND ${dir}/)
  set_source_files_properties(${ARGN} TARGET_DIRECTORY ${target} PROPERTIES UNITY_GROUP ${name})
  set_target_properties(${target} PROPERTIES UNITY_BUILD_MODE GROUP)
endfunction()

# All build targets below DIR, recursively.
function(gw_targets_below dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    gw_targets_below(${sub} below)
    list(APPEND targets ${below})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# Whether TARGET sees the compile definitions of DEP through its public link interface.
function(gw_sees target dep out)
  set(seen ${target})
  get_target_property(queue ${target} LINK_LIBRARIES)
  while(queue)
    list(POP_FRONT queue lib)
    if(lib STREQUAL dep)
      set(${out} ON PARENT_SCOPE)
      return()
    endif()
    if(lib MATCHES "^\\$<LINK_ONLY:" OR NOT TARGET ${lib} OR lib IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${lib})
    get_target_property(next ${lib} INTERFACE_LINK_LIBRARIES)
    if(next)
      list(APPEND queue ${next})
    endif()
  endwhile()
  set(${out} OFF PARENT_SCOPE)
endfunction()

# Called once after every folder is added: one precompiled header per kind of target
# (libraries and programs, test executables; each with and without SDL's flags, which define
# _REENTRANT), each compiled once and reused by every target of its kind.
function(gw_precompile_headers)
  gw_targets_below(${CMAKE_SOURCE_DIR} targets)
  if(GW_UNITY)
    foreach(t IN LISTS targets)
      get_target_property(type ${t} TYPE)
      if(type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|OBJECT_LIBRARY)$" AND NOT t IN_LIST GW_UNITY_SKIP)
        set_target_properties(${t} PROPERTIES UNITY_BUILD ON)
      endif()
    endforeach()
    gw_unity_groups()
  endif()
  if(NOT GW_PCH)
    return()
  endif()

  set(pch_dir ${CMAKE_BINARY_DIR}/pch)
  file(WRITE ${pch_dir}/pch.cpp "// The precompiled headers are built with this empty file.\n")
  foreach(kind gw_pch gw_pch_sdl gw_pch_test gw_pch_test_sdl)
    add_library(${kind} OBJECT EXCLUDE_FROM_ALL ${pch_dir}/pch.cpp)
    target_link_libraries(${kind} PRIVATE spdlog::spdlog)
    if(kind MATCHES "_sdl$")
      # What SDL's pkg-config flags define (the include folders do not matter here).
      target_compile_definitions(${kind} PRIVATE _REENTRANT)
    endif()
    if(kind MATCHES "_test")
      target_link_libraries(${kind} PRIVATE GTest::gtest)
      target_precompile_headers(${kind} PRIVATE ${CMAKE_SOURCE_DIR}/cmake/build_speed_test.h)
    else()
      target_precompile_headers(${kind} PRIVATE ${CMAKE_SOURCE_DIR}/cmake/build_speed.h)
    endif()
  endforeach()

  foreach(t IN LISTS targets)
    get_target_property(type ${t} TYPE)
    if(NOT type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|OBJECT_LIBRARY)$" OR t MATCHES "^gw_pch")
      continue()
    endif()
    # The shared header must mean the same in every file, so every target sees spdlog's
    # compiled-library settings.
    target_link_libraries(${t} PRIVATE spdlog::spdlog)
    set(kind gw_pch)
    gw_sees(${t} GTest::gtest test)
    if(test)
      string(APPEND kind _test)
    endif()
    # PkgConfig::GW_SDL2 is only known inside engine/sdl/: it is matched by name.
    gw_sees(${t} PkgConfig::GW_SDL2 sdl)
    if(sdl)
      string(APPEND kind _sdl)
    endif()
    target_precompile_headers(${t} REUSE_FROM ${kind})
  endforeach()
endfunction()
