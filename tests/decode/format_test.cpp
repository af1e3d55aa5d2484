// The capture formats' table: each kind told from its first bytes, the surest match winning,
// and the names --format takes.
#include "readers/capture_format.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

// The format told from `content`, or "" with the refusal in `error`.
std::string detected(const std::string& content, std::string* error) {
    std::string bytes = content;
    std::FILE* source = fmemopen(bytes.data(), bytes.size(), "rb");
    capture_input input{};
    std::string name;
    if (source != nullptr && capture_input_over(&input, source, "capture", error)) {
        capture_format format{};
        if (format_detect(&input, &format, error))
            name = format_info(format).id;
        capture_input_close(&input);
    }
    if (source != nullptr)
        std::fclose(source);
    return name;
}

TEST(DecodeFormats, ToldFromContent) {
    const struct {
        const char* content;
        const char* format;
    } cases[] = {
        {"$timescale 1ns $end\n", "vcd"},
        {"\n  $date today $end\n", "vcd"},
        {"PK\x03\x04rest", "sr"},
        {"out 0x0378 0x0005\nin 0x0379 0x78\n", "access-log"},
        // An access log that mentions the emulator's event later on is still an access log.
        {"out 0x0378 0x0005\nx:parallel_ioport_write\n", "access-log"},
        // A run at a card's base, or with the control register set at load, says so first.
        {"# base 0xd010\nin 0xd012 0x0000\n", "access-log"},
        {"# control 0x002c\nin 0x037a 0x002c\n", "access-log"},
        {"# a comment\n\n# another\nout 0x0378 0x0005\n", "access-log"},
        {"# a comment\n0,1,0\n", "csv"},
        {"parallel_ioport_write write [SW] addr 0x00 val 0x05\n", "qemu-trace"},
        {"1234@1.5:other_event\n5678@1.6:parallel_ioport_write write\n", "qemu-trace"},
        // A VCD whose text holds the event's name is a VCD.
        {"$comment\nparallel_ioport_write $end\n", "vcd"},
        {"0,1,0\n1,1,1\n", "csv"},
        {"; comment\n", "csv"},
    };
    for (const auto& entry : cases) {
        std::string error;
        EXPECT_EQ(detected(entry.content, &error), entry.format) << entry.content << error;
    }
}

TEST(DecodeFormats, RefusesWhatNoneFits) {
    std::string error;
    EXPECT_EQ(detected(std::string("\x01\x02\x00\x7f", 4), &error), "");
    EXPECT_EQ(error, "capture: cannot tell the format from the content; give --format (vcd, sr, "
                     "csv, binary with --samplerate, access-log, qemu-trace, or one of libsigrok's "
                     "input formats)");
    EXPECT_EQ(detected("", &error), "");
    EXPECT_EQ(error, "capture: empty file");
}

TEST(DecodeFormats, NamesAreOurs) {
    for (const capture_format_info& info : capture_formats()) {
        capture_format format{};
        if (info.id == nullptr)
            continue;
        ASSERT_TRUE(format_by_name(info.id, &format)) << info.id;
        EXPECT_EQ(format, info.format);
        EXPECT_EQ(&format_info(format), &info);
    }
    capture_format format{};
    EXPECT_FALSE(format_by_name("logicport", &format)); // libsigrok's, not ours
    EXPECT_EQ(format_rate_list(), "csv, binary and other libsigrok formats");
}

} // namespace
