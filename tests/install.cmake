# The installed game: a user's install into a scratch prefix, played from
# elsewhere under Xvfb; and the Debian package, installed with apt-get.
if(TARGET torvalune)
  set(INSTALL_TEST_ENV
    TORVALUNE_SOURCE_DIR=${PROJECT_SOURCE_DIR}
    TORVALUNE_BINDIR=${CMAKE_INSTALL_BINDIR}
    TORVALUNE_DATADIR=${CMAKE_INSTALL_DATADIR}
    TORVALUNE_MANDIR=${CMAKE_INSTALL_MANDIR}
    TORVALUNE_PROGRAMDIR=${TORVALUNE_INSTALL_PROGRAMDIR}
    TORVALUNE_GAMEDATADIR=${TORVALUNE_INSTALL_GAMEDATADIR}
    TORVALUNE_APPSTREAM_ID=${TORVALUNE_APPSTREAM_ID})
  foreach(mode prefix deb)
    add_test(NAME install_${mode}
      COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/install_test.sh ${mode} ${PROJECT_BINARY_DIR})
    set_tests_properties(install_${mode} PROPERTIES
      LABELS install
      ENVIRONMENT "${INSTALL_TEST_ENV}"
      SKIP_RETURN_CODE 77
      # The package is built from a copy of the source, played to a game
      # over and put through its autopkgtest.
      TIMEOUT 900)
  endforeach()
endif()

# The screen-blank inhibit while a pad round is played, against stand-in
# desktop services on a private session bus.
find_program(DBUS_RUN_SESSION dbus-run-session)
if(TARGET torvalune AND DBUS_RUN_SESSION)
  pkg_check_modules(INHIBIT_GIO REQUIRED IMPORTED_TARGET gio-2.0)
  add_executable(install_inhibit_check install_inhibit_check.cpp
    ${PROJECT_SOURCE_DIR}/desktop/idle_inhibit_gtk.cpp)
  target_include_directories(install_inhibit_check PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(install_inhibit_check PRIVATE PkgConfig::INHIBIT_GIO)
  add_test(NAME install_idle_inhibit
    COMMAND ${DBUS_RUN_SESSION} -- $<TARGET_FILE:install_inhibit_check>)
  set_tests_properties(install_idle_inhibit PROPERTIES
    LABELS install SKIP_RETURN_CODE 77 TIMEOUT 60)
endif()
