# Installs a man page whose paths are those of the prefix it is installed under, gzipped as Debian
# has its manuals. Runs at install time (`cmake --install`, cpack), when CMAKE_INSTALL_PREFIX is
# the prefix the files are for; the caller sets
#   lc_man_source           the page, with @lc_..._path@ for the installed folders
#   lc_man_work             a folder of the build tree for the page made
#   lc_man_dir              where it goes (relative to the prefix, or absolute)
#   lc_port_library_dir, lc_sigrok_decoder_dir, lc_doc_root   the installed folders, as lc_man_dir
#   PROJECT_VERSION
foreach(dir IN ITEMS man_dir port_library_dir sigrok_decoder_dir doc_root)
  if(IS_ABSOLUTE "${lc_${dir}}")
    set(lc_${dir}_path "${lc_${dir}}")
  else()
    set(lc_${dir}_path "${CMAKE_INSTALL_PREFIX}/${lc_${dir}}")
  endif()
endforeach()
get_filename_component(page "${lc_man_source}" NAME)
string(REGEX REPLACE "\\.in$" "" page "${page}")
configure_file("${lc_man_source}" "${lc_man_work}/${page}" @ONLY)
# -n: no name or time stamp in the gzip header, so the same sources give the same package.
execute_process(COMMAND gzip -9n -c "${lc_man_work}/${page}" OUTPUT_FILE "${lc_man_work}/${page}.gz"
                COMMAND_ERROR_IS_FATAL ANY)
file(INSTALL "${lc_man_work}/${page}.gz" DESTINATION "${lc_man_dir_path}")
