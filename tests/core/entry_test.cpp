// Reading decimal entries: what "%d" accepts, and the sound handling of what it does not.
#include "../../console/entry.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Reads entries until the end of input; each step is the value read, or 'R' for a rejected
// entry. The variable starts at 77 and must keep its value across rejections.
std::string read_all(const std::string& input) {
    std::FILE* in = input.empty() ? std::fopen("/dev/null", "r")
                                  : fmemopen(const_cast<char*>(input.data()), input.size(), "r");
    std::string steps;
    int value = 77;
    for (int guard = 0; guard < 100; ++guard) {
        int before = value;
        entry_result r = read_entry(in, &value);
        if (r == entry_end) {
            EXPECT_EQ(value, before);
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

} // namespace
