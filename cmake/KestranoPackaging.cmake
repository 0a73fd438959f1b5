# The Debian package: `cmake --build build --target package` writes
# kestrano_<version>_<arch>.deb into the build folder, with what
# `cmake --install` installs under /usr, the copyright file and the changelog.
include(GNUInstallDirs)

set(KESTRANO_PACKAGE_MAINTAINER "Kestrano maintainers <maintainers@kestrano.example.org>"
  CACHE STRING "Maintainer field of the Debian package")

# Debian's documentation folder holds the copyright file, and the changelog
# gzipped without a time stamp so the same text gives the same file.
set(KESTRANO_DEBIAN_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/${PROJECT_NAME})
set(KESTRANO_CHANGELOG_GZ ${PROJECT_BINARY_DIR}/packaging/changelog.gz)
find_program(KESTRANO_GZIP gzip REQUIRED)
file(MAKE_DIRECTORY ${PROJECT_BINARY_DIR}/packaging)
add_custom_command(OUTPUT ${KESTRANO_CHANGELOG_GZ}
  COMMAND sh -c "\"$1\" -9n -c \"$2\" > \"$3\"" sh ${KESTRANO_GZIP}
          ${PROJECT_SOURCE_DIR}/packaging/changelog ${KESTRANO_CHANGELOG_GZ}
  DEPENDS ${PROJECT_SOURCE_DIR}/packaging/changelog
  VERBATIM)
add_custom_target(package_changelog ALL DEPENDS ${KESTRANO_CHANGELOG_GZ})
install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright DESTINATION ${KESTRANO_DEBIAN_DOC_DIR})
install(FILES ${KESTRANO_CHANGELOG_GZ} DESTINATION ${KESTRANO_DEBIAN_DOC_DIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${PROJECT_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_CONTACT ${KESTRANO_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${KESTRANO_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "geodetic datum-shift calculator")
# CPack puts the summary first; this is the long description after it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Kestrano shifts a geodetic position (latitude, longitude, height) from one
reference ellipsoid to another with the standard three-parameter Molodensky
formulas, given the geocentric shift between the two datums.
.
The package holds the desktop program kestrano, a window in which one
position is typed and shifted, and the command-line program kestrano-batch,
which shifts files of points, one point per line.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The shared libraries the programs link come from dpkg-shlibdeps.
# kestrano-batch reads the EPSG registry through PROJ, whose database is
# in proj-data.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "proj-data")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

include(CPack)
