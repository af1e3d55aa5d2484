// The port library tests/fixtures/recording.cpp seen from a test: the port module loads it by the
// tool's own search (the test's RUNPATH names its folder), and its extra export gives back every
// access the module made through it.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <vector>

struct port_access {
    int write; // 1 for Out32, 0 for Inp32
    int address;
    int value;
    bool operator==(const port_access&) const = default;
};

std::ostream& operator<<(std::ostream& os, const port_access& a);

// The recording library if the port module has it loaded, with a reference the caller drops
// (dlclose); null otherwise.
void* recording_library_loaded();

// The accesses made since the last take, in order; none when the library is not loaded.
std::vector<port_access> take_accesses();

// Of the accesses made since the last take, the values written to the first port's data
// register, as line bytes.
std::vector<uint8_t> take_data_writes();

// Opens the first port at its standard base through the recording library, whatever base the
// test's environment sets, and forgets what the opening did. Returns port_open's result.
int open_recording_port();

// Keeps the port open through the recording library for a whole test program: registered with
// testing::AddGlobalTestEnvironment.
class RecordingPortEnvironment : public testing::Environment {
  public:
    void SetUp() override;
    void TearDown() override;
};
