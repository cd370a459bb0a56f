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
  animator.cpp check.cpp component.cpp driver.cpp engine.cpp game_object.cpp json.cpp text_atoms.cpp
  resources.cpp key_focus.cpp scene.cpp scene_picture.cpp scheduler.cpp ui.cpp utf8.cpp world.cpp
  headless/headless_backend.cpp paint/paint_canvas.cpp paint/painted_pictures.cpp
  visual/fire_animation.cpp visual/ui_squared_rect.cpp visual/rotate.cpp
  visual/menu_memory_card.cpp visual/pop_in.cpp)
# The page's own side of the platform: the saved data in the browser's storage, work without
# threads, the browser as the web page, the WebSocket as the relay's transport.
gw_web_sources(gw_web_src platform device_language.cpp advertising_service.cpp web_page.cpp
  web_page_page.cpp key_value_store_page.cpp background_work_inline.cpp qr_code_page.cpp)
gw_web_sources(gw_web_src text
  chat.cpp language.cpp name_filter.cpp name_rules.cpp resource_text.cpp translator.cpp
  unicode_text.cpp)
gw_web_sources(gw_web_src profile
  anti_cheat_system.cpp profile_data.cpp match_records.cpp level_manager.cpp reward_count.cpp
  profile_start_up.cpp konfetti.cpp player_reward.cpp reward_panel_wiring.cpp
  saved_data_notice.cpp splash_screen.cpp splash_wiring.cpp profile_wiring.cpp)
gw_web_sources(gw_web_src audio
  synth.cpp sound_bank.cpp recording_audio_backend.cpp sound_controller.cpp music_player.cpp
  audio_objects.cpp game_sound.cpp page_audio_backend.cpp vibration_page.cpp)
gw_web_sources(gw_web_src match
  settings.cpp match_hooks.cpp memo_cards.cpp memory_card.cpp memory_card_movement.cpp
  memory_card_scale.cpp memo_controller.cpp board_focus.cpp ki.cpp memory_marks.cpp
  match_record.cpp match_recorder.cpp game_controller.cpp game_controller_online.cpp
  game_controller_state.cpp match_clock.cpp player_turn_manager.cpp match_screen.cpp
  match_scene.cpp picture_lists.cpp scene_seam.cpp)
gw_web_sources(gw_web_src shop
  shop_context.cpp shop_data.cpp grid_layout.cpp shop.cpp shop_product.cpp shop_buy_product.cpp
  product_picker.cpp avatars_panel.cpp memo_pack_panel.cpp rewarded_ads.cpp ads_initialize.cpp
  sponsor_screen.cpp shop_wiring.cpp)
gw_web_sources(gw_web_src online
  lan_announcement.cpp lan_net_service.cpp lan_session.cpp launch_manager.cpp
  call_senders.cpp match_link.cpp multiplayer_manager.cpp relay_net_service.cpp
  route_watch_page.cpp lan_udp_page.cpp resync.cpp join_at_start.cpp room_link.cpp)
gw_web_sources(gw_web_src screens
  back_button_handler.cpp main_scene.cpp menu.cpp menu_game_finish.cpp message_panel.cpp
  missed_chances.cpp news.cpp online_lobby.cpp online_menu.cpp online_menu_screen.cpp
  online_menu_wiring.cpp overlay_panels.cpp prepare_menu.cpp quick_chat.cpp
  quick_chat_wiring.cpp result_screen.cpp screen_hooks.cpp screenshot_controller.cpp
  settings_menu.cpp setup_screen.cpp shop_link.cpp stats.cpp switch.cpp title_logo.cpp
  title_screen.cpp tutorial/speech_bubble.cpp tutorial/tutorial.cpp tutorial/tutorial_wiring.cpp
  ui_kit.cpp vs_panel.cpp share_panel.cpp)
gw_web_sources(gw_web_src relay client/relay_client.cpp client/transport_page.cpp)
gw_web_sources(gw_web_src app scenes.cpp match_commands.cpp game_context.cpp sound_page.cpp
  gallery.cpp web/game_context_page.cpp web/canvas_painter.cpp web/launch_options.cpp
  web/regular_file_page.cpp web/relay_server_page.cpp)

# The resources travel inside the module: the page has no file system to read them from.
file(GLOB_RECURSE gw_web_resources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/resources/*)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/resources_embedded.cpp
  COMMAND ${CMAKE_COMMAND} -DDIR=${CMAKE_SOURCE_DIR}/resources
          -DOUT=${CMAKE_BINARY_DIR}/resources_embedded.cpp -P ${CMAKE_SOURCE_DIR}/cmake/web/embed_resources.cmake
  DEPENDS ${gw_web_resources} ${CMAKE_SOURCE_DIR}/cmake/web/embed_resources.cmake
  COMMENT "Putting the resources into the module")
list(APPEND gw_web_src ${CMAKE_BINARY_DIR}/resources_embedded.cpp)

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
target_link_libraries(gallowind-web PRIVATE gw_web_core gw_web_relay_protocol)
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
