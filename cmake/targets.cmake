# The targets a folder and the folders below it define, for what treats every target of a tree
# alike; called deferred, once the tree is configured.
include_guard(GLOBAL)

function(lc_targets_below dir out_var)
  set(dirs ${dir})
  set(found "")
  while(dirs)
    list(POP_FRONT dirs current)
    get_property(subdirs DIRECTORY ${current} PROPERTY SUBDIRECTORIES)
    list(APPEND dirs ${subdirs})
    get_property(targets DIRECTORY ${current} PROPERTY BUILDSYSTEM_TARGETS)
    list(APPEND found ${targets})
  endwhile()
  set(${out_var} ${found} PARENT_SCOPE)
endfunction()
