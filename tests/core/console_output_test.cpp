// What the console prints through its output buffer: the status line for every byte value, and
// a transfer's echo that meets the end of the buffer part-way through.
#include "console/menu.h"
#include "console/output.h"
#include "lc75824/lc75824.h"
#include "recording_port.h"
#include "tests/common/operator_texts.h"
#include "tests/common/stdout_file.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

testing::Environment* const recording_port =
    testing::AddGlobalTestEnvironment(new RecordingPortEnvironment);

// Standard output goes to a temporary file for the length of a test, through the console's
// output buffer.
class ConsoleOutput : public StdoutToFile {
  protected:
    void SetUp() override {
        StdoutToFile::SetUp();
        output_begin();
    }
    // Everything printed since the last look.
    std::string printed() {
        output_flush();
        std::string text = file_text();
        empty_file();
        return text;
    }
};

std::string printf_status(unsigned zone, const uint8_t buffer[8]) {
    char line[128];
    int n = std::snprintf(line, sizeof line, "LED Zone %x, Valeur: ", zone);
    for (int i = 0; i < 8; ++i)
        n += std::snprintf(line + n, sizeof line - static_cast<size_t>(n), "%x ", buffer[i]);
    return std::string(line, static_cast<size_t>(n)) + "\n";
}

TEST_F(ConsoleOutput, StatusLineShowsEveryByteValueAsPrintfHexWould) {
    for (int value = 0; value < 256; value += 8) {
        uint8_t buffer[8];
        for (int i = 0; i < 8; ++i)
            buffer[i] = static_cast<uint8_t>(value + i);
        unsigned zone = static_cast<unsigned>(value + 7) & 0xFF;
        print_status(static_cast<uint8_t>(zone), buffer);
        ASSERT_EQ(printed(), printf_status(zone, buffer)) << "bytes from " << value;
    }
}

TEST_F(ConsoleOutput, MenuIsTheEightTextsInOrder) {
    print_menu();
    EXPECT_EQ(printed(), operator_texts::menu_text);
}

TEST_F(ConsoleOutput, TransferEchoCrossingTheBufferEndComesOutWhole) {
    // A transfer's echo is 438 bytes; text before it leaves less room than that in the buffer,
    // so its first write ends inside the transfer.
    const size_t room[] = {1, 2, 3, 100, 437, 438};
    const uint8_t data[8] = {0xA5, 1, 2, 3, 4, 5, 6, 7};
    const uint8_t blank[8] = {};
    for (size_t left : room) {
        std::string filler(output_capacity - left, '.');
        std::fputs(filler.c_str(), stdout);
        take_data_writes();
        send_frame(data, 0);
        print_status(0, blank);
        std::vector<uint8_t> writes = take_data_writes();
        std::string echo;
        for (uint8_t lines : writes)
            echo += std::string(1, static_cast<char>('0' + lines)) + " ";
        ASSERT_EQ(writes.size(), 219u);
        std::string got = printed();
        std::string want = filler + echo + "LED Zone 0, Valeur: 0 0 0 0 0 0 0 0 \n";
        ASSERT_EQ(got.size(), want.size()) << left << " bytes of room";
        EXPECT_EQ(got, want) << left << " bytes of room";
    }
}

} // namespace
