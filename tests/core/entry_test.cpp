// Reading decimal entries: what "%d" accepts, and the sound handling of what it does not.
#include "console/entry.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <future>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

// The input as a stream in memory (no descriptor, read through stdio) or as a pipe (read from
// the descriptor), the two ways the entries arrive.
enum source { memory, pipe_input };

std::FILE* open_input(const std::string& input, source from) {
    if (from == memory)
        return input.empty() ? std::fopen("/dev/null", "r")
                             : fmemopen(const_cast<char*>(input.data()), input.size(), "r");
    int ends[2];
    if (pipe(ends) != 0)
        return nullptr;
    // The cases are far below a pipe's capacity, so all of it can be written before reading.
    ssize_t written = write(ends[1], input.data(), input.size());
    close(ends[1]);
    if (written != static_cast<ssize_t>(input.size()))
        return nullptr;
    return fdopen(ends[0], "r");
}

// Reads entries until the end of input; each step is the value read, 'R' for a rejected
// entry, 'U' for a UTF-16 input. The variable starts at 77 and must keep its value across
// rejections.
std::string read_all(const std::string& input, source from = memory) {
    entry_reset();
    std::FILE* in = open_input(input, from);
    if (in == nullptr) {
        ADD_FAILURE() << "cannot make the input";
        return "";
    }
    std::string steps;
    int value = 77;
    for (int guard = 0; guard < 100; ++guard) {
        int before = value;
        entry_result r = read_entry(in, &value);
        if (r == entry_end) {
            EXPECT_EQ(value, before);
            break;
        }
        if (r == entry_utf16) {
            steps += "U";
            break;
        }
        if (r == entry_rejected) {
            EXPECT_EQ(value, before) << "a rejected entry leaves the variable alone";
            steps += "R ";
        } else {
            steps += std::to_string(value) + " ";
        }
    }
    std::fclose(in);
    return steps;
}

struct entry_case {
    const char* input;
    const char* steps;
};

class Entries : public testing::TestWithParam<entry_case> {};

TEST_P(Entries, AreReadLikePercentD) {
    EXPECT_EQ(read_all(GetParam().input), GetParam().steps) << "input: " << GetParam().input;
    EXPECT_EQ(read_all(GetParam().input, pipe_input), GetParam().steps)
        << "from a pipe, input: " << GetParam().input;
}

INSTANTIATE_TEST_SUITE_P(
    , Entries,
    testing::Values(
        // What "%d" reads: blanks and line ends skipped, signs, several entries on a line.
        entry_case{"200\n", "200 "}, entry_case{"  4   +2 5\n\n 1\t-1 200", "4 2 5 1 -1 200 "},
        entry_case{"\r\n\v\f007\n", "7 "}, entry_case{"-0\n", "0 "},
        entry_case{"2147483647 -2147483648\n", "2147483647 -2147483648 "},
        // What follows a number stays for the next entry, which then is rejected with the
        // rest of its line.
        entry_case{"12abc 5\n7\n", "12 R 7 "},
        // Not a number: the rest of the line goes, the next line is read afresh.
        entry_case{"abc 5\n6\n", "R 6 "}, entry_case{"-\n+ 3\n4", "R R 4 "},
        entry_case{"\x01\x02 9\n8\n", "R 8 "}, entry_case{"--5\n3\n", "R 3 "},
        // Outside the range of int: refused, never wrapped.
        entry_case{"2147483648 1\n2\n", "R 2 "}, entry_case{"-2147483649\n3\n", "R 3 "},
        entry_case{"99999999999999999999999\n4\n", "R 4 "},
        // End of input.
        entry_case{"", ""}, entry_case{"   \n\n", ""}, entry_case{"5", "5 "},
        entry_case{"x", "R "}));

std::string bytes(const char* text, size_t size) {
    return std::string(text, size);
}

struct start_case {
    std::string input;
    const char* steps;
    input_start start;
};

class Starts : public testing::TestWithParam<start_case> {};

// The start of the input: a UTF-8 byte order mark is skipped, UTF-16 is told apart, and any
// other start is read exactly as before (an EF, FF or FE that is no mark is refused with the
// rest of its line).
TEST_P(Starts, AreToldApart) {
    const start_case& c = GetParam();
    for (source from : {memory, pipe_input}) {
        EXPECT_EQ(read_all(c.input, from), c.steps) << "source " << from;
        EXPECT_EQ(entry_start(nullptr), c.start) << "looked at once, then remembered";
    }
}

INSTANTIATE_TEST_SUITE_P(
    , Starts,
    testing::Values(
        start_case{"\xEF\xBB\xBF"
                   "5\n",
                   "5 ", start_plain},
        start_case{"\xEF\xBB\xBF", "", start_plain},
        // Only the very start: a second mark, or one on a later line, is an entry refused.
        start_case{"\xEF\xBB\xBF\xEF\xBB\xBF"
                   "5\n6\n",
                   "R 6 ", start_plain},
        start_case{"1\n\xEF\xBB\xBF"
                   "5\n6\n",
                   "1 R 6 ", start_plain},
        start_case{"\xEF\xBB"
                   "5\n6\n",
                   "R 6 ", start_plain},
        start_case{"\xEF\n5\n", "R 5 ", start_plain},
        start_case{"\xEF\xBB\n7\n", "R 7 ", start_plain}, start_case{"\xEF", "R ", start_plain},
        start_case{"\xFF"
                   "5\n6\n",
                   "R 6 ", start_plain},
        start_case{"\xFE\n7\n", "R 7 ", start_plain},
        start_case{"\xFF\xFF\n8\n", "R 8 ", start_plain},
        start_case{"\xFE\xFE\n8\n", "R 8 ", start_plain},
        start_case{"\xBB\xBF"
                   "5\n6\n",
                   "R 6 ", start_plain},
        start_case{bytes("\xFF\xFE"
                         "5\0\n\0",
                         6),
                   "U", start_utf16_le},
        start_case{bytes("\xFE\xFF\0"
                         "5\0\n",
                         6),
                   "U", start_utf16_be},
        start_case{"\xFF\xFE", "U", start_utf16_le}, start_case{"5\n", "5 ", start_plain}));

// A typed line is taken as soon as it is there: with the writer still holding the pipe open,
// the entry must come back without any byte beyond the line (less than a mark's three).
TEST(EntryStart, NeverWaitsForMoreThanTheLine) {
    for (const char* line : {"7\n", "\xEF\xBB\xBF"
                                    "7\n"}) {
        entry_reset();
        int ends[2];
        ASSERT_EQ(pipe(ends), 0);
        std::string text = line;
        ASSERT_EQ(write(ends[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
        std::FILE* in = fdopen(ends[0], "r");
        int value = 0;
        auto reading = std::async(std::launch::async, [&] { return read_entry(in, &value); });
        bool returned = reading.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
        close(ends[1]); // lets a reader stuck in read() go, so the test ends either way
        EXPECT_TRUE(returned) << "waited for more input after " << text.size() << " bytes";
        EXPECT_EQ(reading.get(), entry_read);
        EXPECT_EQ(value, 7);
        std::fclose(in);
    }
}

} // namespace
