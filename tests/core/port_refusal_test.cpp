// port_open against a search that yields no usable port library (none at all, one without the
// write export, one that refuses to load): -1, nothing left loaded, the module inert.
#include "port/port.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <unistd.h>

namespace {

bool library_loaded() {
    void* lib = dlopen("libinpout32.so", RTLD_NOW | RTLD_NOLOAD);
    if (lib != nullptr)
        dlclose(lib);
    return lib != nullptr;
}

TEST(PortRefusal, OpenFailsAndReleasesTheLibrary) {
    EXPECT_EQ(port_open(0), -1);
    EXPECT_FALSE(library_loaded()) << "a refused library must not stay loaded";
    port_write_data(5);
    EXPECT_EQ(port_read_status(), 0);
}

#ifdef WORKING_LIBRARY_DIR
// A working library in the current directory must not be picked up: the folder the tool is
// started from is not a place code is loaded from.
TEST(PortRefusal, CurrentDirectoryIsNotSearched) {
    ASSERT_EQ(chdir(WORKING_LIBRARY_DIR), 0);
    ASSERT_EQ(access("libinpout32.so", R_OK), 0);
    EXPECT_EQ(port_open(0), -1);
    EXPECT_FALSE(library_loaded());
}
#endif

} // namespace
