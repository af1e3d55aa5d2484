# The Debian packages, made by `cpack -G DEB` in the build folder (into package/), one a program:
#   lc75824-test    component "tool": the tool, the hardware port as its default library, the
#                   virtual chip beside it, the sigrok protocol decoder, the man page, the README
#   lc75824-decode  component "decode" (with LC_DECODE): the capture decoder and its man page,
#                   apart, since it brings libsigrok to the machines it is installed on
# each with the copyright and changelog a Debian package carries. The dependencies are computed
# from the binaries by dpkg-shlibdeps.
set(lc_generated ${CMAKE_CURRENT_BINARY_DIR}/debian)
set(lc_doc_root ${CMAKE_INSTALL_DATAROOTDIR}/doc)
set(lc_licence_text_place
    "On Debian systems, the complete text of the GNU General Public License version 3 can be\n found in \"/usr/share/common-licenses/GPL-3\".")
configure_file(copyright.in ${lc_generated}/copyright @ONLY)

# Debian compresses long documents with gzip -9n (no name, no time stamp), so the same sources
# give the same package.
function(lc_gzip source target)
  add_custom_command(OUTPUT ${target}
    COMMAND gzip -9n -c ${source} > ${target}
    DEPENDS ${source} VERBATIM)
endfunction()

# lc_package_docs(PACKAGE COMPONENT MAN_PAGE [FILE...]): the package's folder in share/doc with
# its copyright, changelog and the files given, and its man page with the installed paths.
function(lc_package_docs package component man_page)
  set(lc_package ${package})
  configure_file(changelog.in ${lc_generated}/${package}/changelog @ONLY)
  lc_gzip(${lc_generated}/${package}/changelog ${lc_generated}/${package}/changelog.gz)
  add_custom_target(lc_${component}_docs ALL DEPENDS ${lc_generated}/${package}/changelog.gz)
  install(FILES ${lc_generated}/copyright ${lc_generated}/${package}/changelog.gz ${ARGN}
          DESTINATION ${lc_doc_root}/${package} COMPONENT ${component})
  if(NOT EXISTS ${man_page})
    return()
  endif()
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${man_page})
  install(CODE "
    set(lc_man_source [[${man_page}]])
    set(lc_man_work [[${lc_generated}/${package}]])
    set(lc_man_dir [[${CMAKE_INSTALL_MANDIR}/man1]])
    set(lc_port_library_dir [[${lc_port_library_dir}]])
    set(lc_sigrok_decoder_dir [[${lc_sigrok_decoder_dir}]])
    set(lc_doc_root [[${lc_doc_root}]])
    set(PROJECT_VERSION [[${PROJECT_VERSION}]])
    include([[${CMAKE_CURRENT_SOURCE_DIR}/man_page.cmake]])"
    COMPONENT ${component})
endfunction()

lc_gzip(${PROJECT_SOURCE_DIR}/README.md ${lc_generated}/README.md.gz)
add_custom_target(lc_readme_gz ALL DEPENDS ${lc_generated}/README.md.gz)
lc_package_docs(lc75824-test tool ${CMAKE_CURRENT_SOURCE_DIR}/lc75824-test.1.in
                ${lc_generated}/README.md.gz)
set(CPACK_COMPONENTS_ALL tool)
if(LC_DECODE)
  # Its man page comes with the decoder's sources.
  lc_package_docs(lc75824-decode decode ${PROJECT_SOURCE_DIR}/decode/lc75824-decode.1)
  list(APPEND CPACK_COMPONENTS_ALL decode)
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING IGNORE)
set(CPACK_PACKAGE_NAME lc75824-test)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "lc75824-test maintainers <lc75824-test@users.noreply.github.com>")
set(CPACK_DEBIAN_TOOL_PACKAGE_NAME lc75824-test)
set(CPACK_DEBIAN_DECODE_PACKAGE_NAME lc75824-decode)
# CPack puts the summary (the first line) above the rest and indents it.
set(CPACK_COMPONENT_TOOL_DESCRIPTION
    "console test tool for an LC75824 LCD driver on a parallel port
lc75824-test sends configuration and segment data to an LC75824 LCD driver
wired to a PC parallel port, bit-banging the chip's serial input on the
port's data lines through the kernel's ppdev driver, and echoes every line
change. A virtual chip that needs no hardware is included, and a protocol
decoder for sigrok (PulseView, sigrok-cli) that shows the chip's transfers.")
set(CPACK_COMPONENT_DECODE_DESCRIPTION
    "decoder of LC75824 LCD driver transfers in captures and port traces
lc75824-decode tells what an LC75824 LCD driver received on its serial input
(CE, CL, DI) from a logic-analyser capture read through libsigrok, from a
live capture or from a port trace, and writes the transfer log of the
virtual chip's decoder, its display memory as SVG or text, and JSON, with
the timing limits a transfer broke.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# The man pages are written at install time with the prefix's paths in them: the package's files
# are installed under DESTDIR with the prefix /usr itself.
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
# No maintainer scripts: the port libraries are the tool's own, found through its RUNPATH, so
# ldconfig has nothing to do for them (drop_ldconfig_scripts.cmake).
set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_SOURCE_DIR}/drop_ldconfig_scripts.cmake)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
include(CPack)
