# Run by cpack once the packages are made. cpack gives a package with a shared library in a folder
# of /usr/lib a postinst and a postrm that call ldconfig, with no setting to leave them out. The
# port libraries are the tool's own, loaded through its RUNPATH and never through ldconfig's
# cache, so the package is made again without them: with no maintainer script and no conffile,
# `dpkg -r` leaves nothing of it behind (not even the "rc" state a postrm keeps for a purge).
foreach(package IN LISTS CPACK_PACKAGE_FILES)
  get_filename_component(name "${package}" NAME)
  if(NOT name MATCHES "\\.deb$")
    continue()
  endif()
  set(tree "${CPACK_TOPLEVEL_DIRECTORY}/without-scripts/${name}")
  file(REMOVE_RECURSE "${tree}")
  file(MAKE_DIRECTORY "${tree}")
  execute_process(COMMAND dpkg-deb --raw-extract "${package}" "${tree}" COMMAND_ERROR_IS_FATAL ANY)
  if(NOT EXISTS "${tree}/DEBIAN/postinst" AND NOT EXISTS "${tree}/DEBIAN/postrm")
    continue()
  endif()
  file(REMOVE "${tree}/DEBIAN/postinst" "${tree}/DEBIAN/postrm")
  execute_process(COMMAND dpkg-deb --root-owner-group --build "${tree}" "${package}"
                  OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
  file(REMOVE_RECURSE "${tree}")
endforeach()
