in_scope test || return 0
# The virtual chip's tests: sigrok-cli decodes its waveform, xmllint checks its SVG panel;
# valgrind (callgrind) is for its benchmark, portlib/virtual/bench/measure.sh.
need_packages sigrok-cli libxml2-utils valgrind
