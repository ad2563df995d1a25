# The Debian package of the install rules: `cpack -G DEB` in the build
# folder writes particlepilgrim_VERSION_ARCH.deb. It installs below /usr (the
# game in /usr/games, its data in /usr/share/games/particlepilgrim, the tools
# in /usr/bin); its dependencies are those of the installed binaries, as
# dpkg-shlibdeps finds them.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME particlepilgrim)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR ParticlePilgrim)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "arcade puzzle: bend a stream of dots into the goal")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
"A stream of glowing dots leaves a start point and flies in straight lines;
the player moves the level's attractors and repulsors and turns their power
to bend it into the goal. Dots that hit a wall crash and scar the backdrop.
Packs of levels come with it, and the tools to make and check packs of
one's own.")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "ParticlePilgrim developers <particlepilgrim@users.noreply.invalid>")
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
include(CPack)
