in_scope test || return 0
# lc75824-decode's tests: sigrok-cli converts the virtual chip's waveforms into .sr and CSV
# captures and runs the lc75824 protocol decoder (Python, through libsigrokdecode); qemu's
# trace of its parallel port is one of the inputs. sigrok-cli brings the Python the decoder runs
# in (libsigrokdecode embeds it). The JSON records are checked with nlohmann's JSON parser, the
# man page with groff; time measures memory.
need_packages sigrok-cli nlohmann-json3-dev groff-base time
