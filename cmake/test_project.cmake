# What every small project under tests/ that builds on its own starts with: headers named from
# the project root, C++20, and the project's warnings, errors unless LC_WERROR is OFF.
include_guard(GLOBAL)
cmake_path(GET CMAKE_CURRENT_LIST_DIR PARENT_PATH lc_source_root)
include_directories(${lc_source_root})

set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
option(LC_WERROR "Treat compiler warnings as errors" ON)
include(${CMAKE_CURRENT_LIST_DIR}/warnings.cmake)
cmake_language(DEFER DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR} CALL lc_warn_all_targets
               ${CMAKE_CURRENT_SOURCE_DIR})
