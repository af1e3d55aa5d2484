// A virtual-chip test with a port of its own and a folder of its own for the files the chip
// writes: every setting off at the start, the folder made empty, and the port released and the
// folder removed at the end.
#pragma once

#include "portlib/virtual/vport.h"
#include "settings.h"
#include "tests/common/files.h"
#include "wires.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

class chip_folder_test : public testing::Test {
  protected:
    std::filesystem::path dir;
    // On the heap, as the chip model keeps its outputs' buffers; detached until a test attaches.
    std::unique_ptr<vport> owned_port = std::make_unique<vport>();
    vport* port = owned_port.get();

    void SetUp() override {
        for (const char* name : output_settings)
            unsetenv(name);
        const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
        dir = std::filesystem::path(testing::TempDir()) /
              (std::string("vchip-") + info->test_suite_name() + "-" + std::to_string(getpid()) +
               "-" + info->name());
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        wires_reset();
    }
    void TearDown() override {
        vport_detach(port);
        for (const char* name : output_settings)
            unsetenv(name);
        std::filesystem::remove_all(dir);
    }

    std::string path(const char* name) const { return (dir / name).string(); }
    // The bytes of a file in the folder.
    std::string file(const char* name) const { return read_file(dir / name); }
};
