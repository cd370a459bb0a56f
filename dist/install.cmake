# What `cmake --install` puts where, in two parts: the game (component "game") and the
# relay server with its systemd unit (component "relay"). `make package` turns each part
# into a Debian package with CPack.
set(GW_DIST ${CMAKE_SOURCE_DIR}/dist)
set(GW_GAME_DOCDIR ${CMAKE_INSTALL_DATADIR}/doc/gallowind)
set(GW_RELAY_DOCDIR ${CMAKE_INSTALL_DATADIR}/doc/gallowind-relay)

# Debian wants the changelog compressed, reproducibly (no name, no time stamp).
set(GW_CHANGELOG_GZ ${CMAKE_BINARY_DIR}/dist/changelog.gz)
find_program(GW_GZIP gzip REQUIRED)
add_custom_command(OUTPUT ${GW_CHANGELOG_GZ}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/dist
  COMMAND ${GW_GZIP} -9 -n -c ${GW_DIST}/changelog > ${GW_CHANGELOG_GZ}
  DEPENDS ${GW_DIST}/changelog)
add_custom_target(gw_changelog ALL DEPENDS ${GW_CHANGELOG_GZ})

# ---- the game ----
if(TARGET gallowind)
  install(TARGETS gallowind RUNTIME DESTINATION ${GW_INSTALL_GAMEDIR} COMPONENT game)
  install(DIRECTORY ${CMAKE_SOURCE_DIR}/resources/ DESTINATION ${GW_INSTALL_DATADIR}/resources
          COMPONENT game)
  # The entry names the installed game by its full path, written when installing: a
  # prefix whose games folder is not on PATH still starts it.
  install(CODE "
    set(GW_GAME_EXEC \"\${CMAKE_INSTALL_PREFIX}/${GW_INSTALL_GAMEDIR}/gallowind\")
    if(GW_GAME_EXEC MATCHES \" \")
      set(GW_GAME_EXEC \"\\\"\${GW_GAME_EXEC}\\\"\")
    endif()
    file(READ \"${GW_DIST}/org.gallowind.Gallowind.desktop.in\" entry)
    string(CONFIGURE \"\${entry}\" entry @ONLY)
    set(to \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/applications/org.gallowind.Gallowind.desktop\")
    message(STATUS \"Installing: \$ENV{DESTDIR}\${to}\")
    file(WRITE \"\$ENV{DESTDIR}\${to}\" \"\${entry}\")
    list(APPEND CMAKE_INSTALL_MANIFEST_FILES \"\${to}\")
  " COMPONENT game)
  install(FILES ${GW_DIST}/org.gallowind.Gallowind.metainfo.xml
          DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo COMPONENT game)
  if(GW_ICON_DIR)
    install(DIRECTORY ${GW_ICON_DIR}/ DESTINATION ${CMAKE_INSTALL_DATADIR}/icons COMPONENT game)
  endif()
  # The privacy text the operator publishes at the address the game opens (--privacy-url).
  install(FILES ${CMAKE_SOURCE_DIR}/docs/privacy.md ${GW_DIST}/copyright ${GW_CHANGELOG_GZ}
          DESTINATION ${GW_GAME_DOCDIR} COMPONENT game)
endif()

# ---- the relay ----
if(TARGET gallowind-relay)
  install(TARGETS gallowind-relay RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT relay)
  install(FILES ${GW_DIST}/copyright ${GW_CHANGELOG_GZ} DESTINATION ${GW_RELAY_DOCDIR}
          COMPONENT relay)
  # The unit names the installed binary, so it is written when installing: a package built
  # for /usr and `make install PREFIX=...` each get their own path.
  install(CODE "
    set(GW_BINDIR \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
    file(READ \"${GW_DIST}/gallowind-relay.service.in\" unit)
    string(CONFIGURE \"\${unit}\" unit @ONLY)
    set(to \"\${CMAKE_INSTALL_PREFIX}/lib/systemd/system/gallowind-relay.service\")
    message(STATUS \"Installing: \$ENV{DESTDIR}\${to}\")
    file(WRITE \"\$ENV{DESTDIR}\${to}\" \"\${unit}\")
    list(APPEND CMAKE_INSTALL_MANIFEST_FILES \"\${to}\")
  " COMPONENT relay)
endif()

# ---- the Debian packages ----
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME gallowind)
set(CPACK_PACKAGE_VENDOR "Gallowind developers")
set(CPACK_PACKAGE_CONTACT "Gallowind developers <developers@gallowind.example.org>")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/packages)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_COMPONENTS_ALL game relay)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Library dependencies come from the binaries (dpkg-shlibdeps); the fonts are read at run time.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS OFF)

set(CPACK_DEBIAN_GAME_PACKAGE_NAME gallowind)
set(CPACK_DEBIAN_GAME_PACKAGE_DEPENDS "fonts-comfortaa, fonts-noto-color-emoji")
# Online play without --server starts gallowind-relay in the background; with a server named
# the game needs none.
set(CPACK_DEBIAN_GAME_PACKAGE_RECOMMENDS "gallowind-relay (= ${PROJECT_VERSION})")
set(CPACK_DEBIAN_GAME_DESCRIPTION "casual card game of triples
Gallowind is a casual card game: turn face-down cards to find triples, two
single pictures and the picture that combines them. Play alone against the
clock, with up to four players on one device (computer opponents among them),
or online through the game's own relay server. In English, French, German,
Italian and Spanish.")

set(CPACK_DEBIAN_RELAY_PACKAGE_NAME gallowind-relay)
set(CPACK_DEBIAN_RELAY_PACKAGE_SECTION net)
set(CPACK_DEBIAN_RELAY_DESCRIPTION "relay server for Gallowind's online matches
A room-based real-time relay over WebSocket with MessagePack payloads, for
online matches of the card game Gallowind. It runs as a systemd service
without privileges (the unit gallowind-relay.service is not enabled by
default).")

include(CPack)
