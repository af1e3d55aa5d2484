# The warnings every program of the project is compiled with: the interface target lc_warnings,
# errors with LC_WERROR. Included by the project and by the small projects under tests/ that
# build on their own; each links lc_warnings into all its targets with lc_warn_all_targets, so
# that a target added anywhere has them without a line of its own.
include_guard(GLOBAL)

add_library(lc_warnings INTERFACE)
target_compile_options(lc_warnings INTERFACE -Wall -Wextra -Wshadow -Wconversion
                       $<$<BOOL:${LC_WERROR}>:-Werror>)

# Every target that compiles sources, in `dir` and the folders below it. Called deferred, once
# the folder's whole tree is configured.
include(${CMAKE_CURRENT_LIST_DIR}/targets.cmake)
function(lc_warn_all_targets dir)
  lc_targets_below(${dir} targets)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$")
      target_link_libraries(${target} PRIVATE lc_warnings)
    endif()
  endforeach()
endfunction()
