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
      # Both install from this build tree and write its install manifest.
      RESOURCE_LOCK torvalune_install_manifest
      SKIP_RETURN_CODE 77
      TIMEOUT 300)
  endforeach()
endif()
