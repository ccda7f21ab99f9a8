# Installing the game: `cmake --install BUILD [--prefix P]`, DESTDIR honoured.
# Every destination is relative to the prefix, so the prefix is chosen at
# install time and an installed tree can be moved as a whole.
include(GNUInstallDirs)

set(TORVALUNE_INSTALL_PROGRAMDIR "${CMAKE_INSTALL_LIBEXECDIR}/torvalune" CACHE STRING
  "Where the game program goes (the launcher in the bin directory starts it)")
set(TORVALUNE_INSTALL_GAMEDATADIR "${CMAKE_INSTALL_DATADIR}/games/torvalune" CACHE STRING
  "Where the game's read-only files go; the sound files are in data/ below it")
set(TORVALUNE_SOUND_DIR "${PROJECT_SOURCE_DIR}/data" CACHE PATH
  "The sound files to install (the 14 .wav and 2 .mid files)")
# The project owns no domain yet: example.org is reserved, so the defaults
# are plainly placeholders. A distributor sets the id (reverse DNS of a
# domain they or the project control) and the home page.
set(TORVALUNE_APPSTREAM_ID "org.example.torvalune" CACHE STRING
  "The AppStream component id, in reverse DNS of the project's home (placeholder)")
set(TORVALUNE_HOMEPAGE_URL "https://torvalune.example.org/" CACHE STRING
  "The project's home page, for the AppStream metadata (placeholder)")
set(TORVALUNE_SCREENSHOT_URL "${TORVALUNE_HOMEPAGE_URL}screenshots/play.png" CACHE STRING
  "Where the AppStream screenshot (installed as screenshots/play.png in the game's data) is published")

set(TORVALUNE_PACKAGING_DIR ${PROJECT_SOURCE_DIR}/packaging)

install(TARGETS torvalune RUNTIME DESTINATION ${TORVALUNE_INSTALL_PROGRAMDIR})
# The replay tool checks a player's recordings: a command of its own.
install(TARGETS torvalune-replay RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# The message catalogues; the program finds them relative to its own place.
foreach(lang ${TORVALUNE_LANGUAGES})
  install(FILES ${TORVALUNE_BUILD_LOCALEDIR}/${lang}/LC_MESSAGES/torvalune.mo
    DESTINATION ${CMAKE_INSTALL_LOCALEDIR}/${lang}/LC_MESSAGES)
endforeach()
cmake_path(ABSOLUTE_PATH TORVALUNE_INSTALL_PROGRAMDIR BASE_DIRECTORY /prefix
  OUTPUT_VARIABLE program_dir)
cmake_path(ABSOLUTE_PATH CMAKE_INSTALL_LOCALEDIR BASE_DIRECTORY /prefix OUTPUT_VARIABLE locale_dir)
file(RELATIVE_PATH locale_from_program ${program_dir} ${locale_dir})
target_compile_definitions(torvalune_desktop PRIVATE
  TORVALUNE_LOCALEDIR="${locale_from_program}")

file(GLOB TORVALUNE_SOUND_FILES "${TORVALUNE_SOUND_DIR}/*.wav" "${TORVALUNE_SOUND_DIR}/*.mid")
list(LENGTH TORVALUNE_SOUND_FILES sound_count)
if(NOT sound_count EQUAL 16)
  message(WARNING "${TORVALUNE_SOUND_DIR} holds ${sound_count} of the game's 16 sound files: "
    "the installed game will report the missing ones")
endif()
install(FILES ${TORVALUNE_SOUND_FILES} DESTINATION ${TORVALUNE_INSTALL_GAMEDATADIR}/data)

# Theme icons: the window icon pictures for the small sizes.
install(FILES ${PROJECT_SOURCE_DIR}/resources/icon107-16.png
  DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/16x16/apps RENAME torvalune.png)
install(FILES ${PROJECT_SOURCE_DIR}/resources/icon107-32.png
  DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/32x32/apps RENAME torvalune.png)
foreach(size 48 64 128 256)
  install(FILES ${PROJECT_SOURCE_DIR}/resources/icons/torvalune-${size}.png
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
    RENAME torvalune.png)
endforeach()

configure_file(${TORVALUNE_PACKAGING_DIR}/torvalune.metainfo.xml
  ${PROJECT_BINARY_DIR}/packaging/${TORVALUNE_APPSTREAM_ID}.metainfo.xml @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/packaging/${TORVALUNE_APPSTREAM_ID}.metainfo.xml
  DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

install(FILES ${TORVALUNE_PACKAGING_DIR}/torvalune.6 ${TORVALUNE_PACKAGING_DIR}/torvalune-replay.6
  DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)

# The picture the metainfo's screenshot URL shows, kept with the install.
install(FILES ${TORVALUNE_PACKAGING_DIR}/screenshots/play.png
  DESTINATION ${TORVALUNE_INSTALL_GAMEDATADIR}/screenshots)
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The launcher and the desktop entry name install paths, which are known only
# once the prefix is: they are written at install time.
install(CODE "
set(TORVALUNE_BINDIR [==[${CMAKE_INSTALL_BINDIR}]==])
set(TORVALUNE_APPDIR [==[${CMAKE_INSTALL_DATADIR}/applications]==])
set(TORVALUNE_PROGRAMDIR [==[${TORVALUNE_INSTALL_PROGRAMDIR}]==])
set(TORVALUNE_GAMEDATADIR [==[${TORVALUNE_INSTALL_GAMEDATADIR}]==])
set(TORVALUNE_PACKAGING_DIR [==[${TORVALUNE_PACKAGING_DIR}]==])
set(TORVALUNE_VERSION [==[${PROJECT_VERSION}]==])
")
install(SCRIPT ${CMAKE_CURRENT_LIST_DIR}/install_generated.cmake)

# `cmake --build BUILD --target uninstall` removes what the last install put
# down (install_manifest.txt), with the same DESTDIR.
add_custom_target(uninstall
  COMMAND ${CMAKE_COMMAND} -DMANIFEST=${PROJECT_BINARY_DIR}/install_manifest.txt
          -P ${CMAKE_CURRENT_LIST_DIR}/install_uninstall.cmake
  COMMENT "Removing the installed game"
  VERBATIM)
