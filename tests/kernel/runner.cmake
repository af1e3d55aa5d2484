# The real-kernel suite's own programs: the guest's helper and the runner that boots the cases.
# Included by the test tree (tests/kernel/CMakeLists.txt) and by the suite's own small build
# (tests/kernel/runner), which tools/test.d/40-kernel.sh makes beside the package's.
set(kernel_dir ${CMAKE_CURRENT_LIST_DIR})
include(${kernel_dir}/../common/common.cmake)
add_executable(guest_helper ${kernel_dir}/guest_helper.cpp)
add_library(kernel_runner STATIC
  ${kernel_dir}/boot.cpp ${kernel_dir}/cases.cpp ${kernel_dir}/guest_files.cpp
  ${kernel_dir}/initramfs.cpp ${kernel_dir}/port_trace.cpp ${kernel_dir}/text.cpp)
target_link_libraries(kernel_runner PUBLIC lc_test_process lc_test_text)
add_executable(run_cases ${kernel_dir}/run_cases.cpp)
target_link_libraries(run_cases PRIVATE kernel_runner)
set_target_properties(guest_helper run_cases PROPERTIES RUNTIME_OUTPUT_DIRECTORY
                      ${CMAKE_CURRENT_BINARY_DIR})
