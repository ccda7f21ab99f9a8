# The Debian package: `cpack --config BUILD/CPackConfig.cmake` writes
# torvalune_<version>-<release>_<arch>.deb from the install rules, for /usr.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME torvalune)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "torvalune")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "arcade puzzle with number blocks that vanish in chains")
set(CPACK_PACKAGE_DESCRIPTION
"Walk over a board of number blocks, pick one up and swap it with another
cell. A block vanishes when its value equals the sum of its four neighbours
and strikes them as it goes, so one swap can set off a chain. Enemies rise
out of the floor and fire coloured rings: raise the shield of the matching
colour. 99 rounds, three lives, a high score kept in the player's data
directory; keyboard or game controller.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_CONTACT "torvalune maintainers <maintainers@torvalune.example.org>"
  CACHE STRING "The Maintainer of the Debian package")

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${TORVALUNE_HOMEPAGE_URL})
# The GTK, SDL2 and SDL2_mixer libraries as the program links them
# (dpkg-shlibdeps); SDL2_mixer's FluidSynth plays the music with a General
# MIDI soundfont, and the menu and messages are Japanese.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
  "timgm6mb-soundfont | sf3-soundfont-gm, fonts-ipafont-gothic | fonts-japanese-gothic")

include(CPack)
