# Installing and packaging: `cmake --install` puts the programs, their
# manual pages (compressed), the copyright and changelog, and the bundled
# samples as examples under the prefix, and `make package` (cpack -G DEB)
# builds a Debian package of the same files. The target `packaged` makes
# the files that are installed but not compiled.
include(GNUInstallDirs)
# Installing copies what is built; it does not build every test first.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)
install(TARGETS zarnook zarnook-graph RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# zarnook-atlas, when the JSON library was there to build it.
if(TARGET zarnook-atlas)
  install(TARGETS zarnook-atlas RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

set(ZARNOOK_MAINTAINER "Zarnook developers <zarnook@example.org>"
  CACHE STRING "Maintainer named in the Debian package")

# gzip -n leaves the file's name and time out, so that the same text always
# gives the same bytes.
find_program(GZIP_PROGRAM gzip REQUIRED)
set(packaged_dir ${PROJECT_BINARY_DIR}/packaged)
set(packaged_files)
function(add_gzipped source name)
  set(output ${packaged_dir}/${name}.gz)
  add_custom_command(OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -E copy ${source} ${packaged_dir}/${name}
    COMMAND ${GZIP_PROGRAM} -9nf ${packaged_dir}/${name}
    DEPENDS ${source} VERBATIM)
  set(packaged_files ${packaged_files} ${output} PARENT_SCOPE)
endfunction()

set(manual_pages zarnook.1 zarnook-graph.1)
if(TARGET zarnook-atlas)
  list(APPEND manual_pages zarnook-atlas.1)
endif()
foreach(page ${manual_pages})
  add_gzipped(${PROJECT_SOURCE_DIR}/man/${page} ${page})
  install(FILES ${packaged_dir}/${page}.gz
    DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()

configure_file(cmake/debian/changelog.in ${packaged_dir}/changelog.in-filled
  @ONLY)
add_gzipped(${packaged_dir}/changelog.in-filled changelog)
add_custom_target(packaged ALL DEPENDS ${packaged_files})
# What `make install` and `make package` build first: the installed
# programs and files.
add_custom_target(programs)
add_dependencies(programs zarnook zarnook-graph packaged)
if(TARGET zarnook-atlas)
  add_dependencies(programs zarnook-atlas)
endif()

install(FILES cmake/debian/copyright ${packaged_dir}/changelog.gz
  DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES examples/README.md examples/sectors.txt examples/plots.txt
  examples/sample.db DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
# Tags that stay, each with the reason in a comment.
install(FILES cmake/debian/lintian-overrides
  DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME zarnook)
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
zarnook-atlas writes them as one page to browse, sort and search, or as JSON.\n\
The bundled sample universes are in /usr/share/doc/zarnook/examples.")
# A tool for players, not a game: the programs live in /usr/bin.
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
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
