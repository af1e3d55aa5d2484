#include "recording_port.h"

#include "port/port.h"
#include "portmap/port_map.h"

#include <dlfcn.h>

#include <cstdlib>

namespace {

// The fixture keeps at most this many accesses between two takes.
constexpr int fixture_capacity = 4096;

} // namespace

std::ostream& operator<<(std::ostream& os, const port_access& a) {
    return os << (a.write ? "out " : "in ") << std::hex << a.address << " " << a.value;
}

void* recording_library_loaded() {
    return dlopen("libinpout32.so", RTLD_NOW | RTLD_NOLOAD);
}

std::vector<port_access> take_accesses() {
    void* lib = recording_library_loaded();
    if (lib == nullptr)
        return {};
    // Another port library found first (LD_LIBRARY_PATH) has no such export.
    auto take = reinterpret_cast<int (*)(int*, int)>(dlsym(lib, "fixture_accesses"));
    std::vector<int> raw(3 * fixture_capacity);
    int n = take != nullptr ? take(raw.data(), fixture_capacity) : 0;
    dlclose(lib);
    std::vector<port_access> out;
    for (int i = 0; i < n; ++i)
        out.push_back({raw[3 * i], raw[3 * i + 1], raw[3 * i + 2]});
    return out;
}

std::vector<uint8_t> take_data_writes() {
    std::vector<uint8_t> writes;
    for (const port_access& a : take_accesses())
        if (a.write && a.address == first_port_base + data_register)
            writes.push_back(static_cast<uint8_t>(a.value));
    return writes;
}

int open_recording_port() {
    unsetenv(port_base_setting);
    int result = port_open(0);
    take_accesses();
    return result;
}

void RecordingPortEnvironment::SetUp() {
    // Not fatal: a fatal failure here would only skip the tests.
    EXPECT_EQ(open_recording_port(), 0) << "the recording port library is not found";
}

void RecordingPortEnvironment::TearDown() {
    port_close();
}
