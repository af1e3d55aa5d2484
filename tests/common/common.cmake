# The helpers the test programs share, one library each: starting programs (process.h), text
# (text.h), and the wire protocol with the tool's transfers on it (wire_protocol.h,
# transfer_lines.h). Included by the test tree and by the small projects under tests/ that build
# on their own.
include_guard(GLOBAL)
add_library(lc_test_process STATIC ${CMAKE_CURRENT_LIST_DIR}/process.cpp)
add_library(lc_test_text STATIC ${CMAKE_CURRENT_LIST_DIR}/text.cpp)
add_library(lc_test_transfer STATIC ${CMAKE_CURRENT_LIST_DIR}/wire_protocol.cpp
                                    ${CMAKE_CURRENT_LIST_DIR}/transfer_lines.cpp)
