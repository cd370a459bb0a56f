# The page's module (`make web`, the `web` preset with cmake/wasm32-wasi.cmake): the engine's
# core (no SDL), the match and the texts, built for wasm32-wasi as a reactor. The page calls
# its exported init, frame, input and drive functions from requestAnimationFrame; nothing
# blocks and nothing starts a thread. Included by the top CMakeLists.txt instead of the
# native folders, whose libraries (SDL, SQLite, Boost, spdlog) have no wasm32 build.

add_compile_definitions(GW_VERSION="${PROJECT_VERSION}" GW_RESOURCE_DIR="/resources")
add_compile_options(-ffunction-sections -fdata-sections)

function(gw_web_sources out folder)
  list(TRANSFORM ARGN PREPEND "${CMAKE_SOURCE_DIR}/${folder}/")
  set(${out} ${${out}} ${ARGN} PARENT_SCOPE)
endfunction()

set(gw_web_src "")
gw_web_sources(gw_web_src engine
  animator.cpp check.cpp component.cpp driver.cpp engine.cpp game_object.cpp json.cpp
  resources.cpp key_focus.cpp scene.cpp scheduler.cpp ui.cpp utf8.cpp world.cpp
  headless/headless_backend.cpp)
gw_web_sources(gw_web_src match
  settings.cpp match_hooks.cpp memo_cards.cpp memory_card.cpp memory_card_movement.cpp
  memory_card_scale.cpp memo_controller.cpp board_focus.cpp ki.cpp memory_marks.cpp
  match_record.cpp match_recorder.cpp game_controller.cpp game_controller_online.cpp
  player_turn_manager.cpp match_screen.cpp match_scene.cpp picture_lists.cpp scene_seam.cpp)
gw_web_sources(gw_web_src audio game_sound.cpp sound_controller.cpp music_player.cpp)
gw_web_sources(gw_web_src profile profile_data.cpp match_records.cpp)
gw_web_sources(gw_web_src text
  chat.cpp language.cpp name_filter.cpp name_rules.cpp resource_text.cpp translator.cpp
  unicode_text.cpp)

# web_runtime.cpp: the page's logging and the runtime symbols wasi-libc lacks.
add_library(gw_web_core STATIC ${gw_web_src} ${CMAKE_SOURCE_DIR}/cmake/web/web_runtime.cpp)
target_include_directories(gw_web_core PUBLIC ${CMAKE_SOURCE_DIR})
target_include_directories(gw_web_core SYSTEM PUBLIC ${CMAKE_SOURCE_DIR}/cmake/web/include)

# The relay's wire codec, as the page's relay client reads and writes it. msgpack-c is header
# only and its packer needs nothing but the C++ library; its folder is linked alone into the
# build tree, so that no other host header can be found.
find_path(GW_MSGPACK_DIR msgpack/pack.hpp PATHS /usr/include NO_CMAKE_FIND_ROOT_PATH REQUIRED)
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/msgpack-include)
file(CREATE_LINK ${GW_MSGPACK_DIR}/msgpack ${CMAKE_BINARY_DIR}/msgpack-include/msgpack SYMBOLIC)
add_library(gw_web_relay_protocol STATIC ${CMAKE_SOURCE_DIR}/relay/protocol/codec.cpp)
target_include_directories(gw_web_relay_protocol PUBLIC ${CMAKE_SOURCE_DIR})
target_include_directories(gw_web_relay_protocol SYSTEM PRIVATE ${CMAKE_BINARY_DIR}/msgpack-include)
target_compile_definitions(gw_web_relay_protocol PRIVATE MSGPACK_NO_BOOST)

add_executable(gallowind-web ${CMAKE_SOURCE_DIR}/app/web/web_reactor.cpp)
target_link_libraries(gallowind-web PRIVATE gw_web_core)
# A reactor: no main, the page calls the exports (app/web/web_reactor.cpp) after _initialize.
target_link_options(gallowind-web PRIVATE -mexec-model=reactor -Wl,--gc-sections -Wl,--strip-all)
set_target_properties(gallowind-web PROPERTIES OUTPUT_NAME gallowind SUFFIX .wasm RUNTIME_OUTPUT_DIRECTORY
  ${CMAKE_BINARY_DIR}/site)

# wasm-opt (binaryen) shrinks the module further when installed.
find_program(GW_WASM_OPT wasm-opt)
if(GW_WASM_OPT)
  add_custom_command(TARGET gallowind-web POST_BUILD
    COMMAND ${GW_WASM_OPT} -Oz --strip-debug $<TARGET_FILE:gallowind-web>
            -o $<TARGET_FILE:gallowind-web>
    COMMENT "Shrinking the module with wasm-opt")
endif()
