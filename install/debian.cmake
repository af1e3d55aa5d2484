# The Debian package, made by `cpack -G DEB` in the build folder (into package/): the tool, the
# hardware port as its default library, the virtual chip beside it, the man page, and the README
# with the copyright and changelog files a Debian package carries. The dependencies are computed
# from the binaries by dpkg-shlibdeps.
#
# It holds the install component "tool" only: lc75824-decode and its sigrok decoder would make
# libsigrok and glibmm dependencies of every bench install, and go to `cmake --install` alone.
set(lc_doc_dir share/doc/lc75824-test)
set(lc_generated ${CMAKE_CURRENT_BINARY_DIR}/debian)

# Debian compresses manuals and long documents with gzip -9n (no name, no time stamp), so the
# same sources give the same package.
function(lc_gzip source target)
  add_custom_command(OUTPUT ${target}
    COMMAND gzip -9n -c ${source} > ${target}
    DEPENDS ${source} VERBATIM)
endfunction()

configure_file(lc75824-test.1 ${lc_generated}/lc75824-test.1 @ONLY)
configure_file(changelog.in ${lc_generated}/changelog @ONLY)
lc_gzip(${lc_generated}/lc75824-test.1 ${lc_generated}/lc75824-test.1.gz)
lc_gzip(${lc_generated}/changelog ${lc_generated}/changelog.gz)
lc_gzip(${PROJECT_SOURCE_DIR}/README.md ${lc_generated}/README.md.gz)
add_custom_target(lc_package_docs ALL DEPENDS ${lc_generated}/lc75824-test.1.gz
  ${lc_generated}/changelog.gz ${lc_generated}/README.md.gz)

install(FILES ${lc_generated}/lc75824-test.1.gz DESTINATION share/man/man1 COMPONENT tool)
install(FILES ${lc_generated}/README.md.gz ${lc_generated}/changelog.gz copyright
        DESTINATION ${lc_doc_dir} COMPONENT tool)

set(CPACK_GENERATOR DEB)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL tool)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
set(CPACK_PACKAGE_NAME lc75824-test)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "lc75824-test maintainers <lc75824-test@users.noreply.github.com>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "console test tool for an LC75824 LCD driver on a parallel port")
# CPack puts the summary above this and indents it.
set(CPACK_PACKAGE_DESCRIPTION
    "lc75824-test sends configuration and segment data to an LC75824 LCD driver
wired to a PC parallel port, bit-banging the chip's serial input on the
port's data lines through the kernel's ppdev driver, and echoes every line
change. A virtual chip that needs no hardware is included.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
# CPack would run ldconfig after installing anything under /usr/lib; the port libraries are the
# tool's own, found through its RUNPATH, so the scripts do nothing.
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_CURRENT_SOURCE_DIR}/deb/postinst
    ${CMAKE_CURRENT_SOURCE_DIR}/deb/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
include(CPack)
