# Installing and packaging: `cmake --install` puts the two programs and their
# manual pages under the prefix, and `make package` (cpack -G DEB) builds a
# Debian package of the same files.
include(GNUInstallDirs)
# Installing copies what is built; it does not build every test first.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)
install(TARGETS zarnook zarnook-graph RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES man/zarnook.1 man/zarnook-graph.1
  DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
# zarnook-atlas, when the JSON library was there to build it.
if(TARGET zarnook-atlas)
  install(TARGETS zarnook-atlas RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES man/zarnook-atlas.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()
# What `make install` and `make package` build first: the installed programs.
add_custom_target(programs)
add_dependencies(programs zarnook zarnook-graph)
if(TARGET zarnook-atlas)
  add_dependencies(programs zarnook-atlas)
endif()

set(ZARNOOK_MAINTAINER "Zarnook developers <zarnook@example.org>"
  CACHE STRING "Maintainer named in the Debian package")
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zarnook)
set(CPACK_PACKAGE_CONTACT "${ZARNOOK_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${ZARNOOK_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "finds bubbles in the sector map of a space-trading game")
set(CPACK_PACKAGE_DESCRIPTION
  "zarnook merges a map of the game universe's sectors and warps from its\n\
own database, a second database, captured course plots and a sector data\n\
file, and searches it for bubbles: groups of sectors that the rest of the\n\
universe can reach only through one entrance sector or a few.\n\
zarnook-graph draws the bubbles of its report as Graphviz graphs;\n\
zarnook-atlas writes them as one page to browse, sort and search, or as JSON.")
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_SUGGESTS graphviz)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
# The dependencies come from the binaries when dpkg-shlibdeps is there.
find_program(DPKG_SHLIBDEPS dpkg-shlibdeps)
if(DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6, libstdc++6, libgcc-s1")
endif()
include(CPack)
