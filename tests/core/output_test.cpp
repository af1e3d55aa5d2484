// The console output's write failures: the text is dropped, the session goes on, and the first
// failure's errno is kept until the next output_begin.
#include "console/output.h"
#include "tests/common/stdout_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace {

// Standard output goes to a file of the test's, or for a failure to a descriptor that cannot
// take it.
class OutputTo : public StdoutToFile {
  protected:
    // A descriptor every write fails on with EBADF.
    static int read_only() { return open("/dev/null", O_RDONLY); }
};

TEST_F(OutputTo, EverySuccessfulWriteLeavesNoError) {
    output_begin();
    point_at_file();
    std::printf("one ");
    output_flush();
    std::printf("two");
    output_flush();
    EXPECT_EQ(file_text(), "one two");
    EXPECT_EQ(output_error(), 0);
}

TEST_F(OutputTo, AFailedWriteDropsItsTextAndTheNextWriteGoesOut) {
    int bad = read_only();
    ASSERT_GE(bad, 0);
    output_begin();
    point_at(bad);
    std::printf("lost");
    output_flush();
    point_at_file();
    std::printf("kept");
    output_flush();
    close(bad);
    EXPECT_EQ(file_text(), "kept") << "the failed text is neither kept nor written twice";
    EXPECT_EQ(output_error(), EBADF) << "a later success does not clear the failure";
}

TEST_F(OutputTo, TheFirstFailureIsKeptUntilOutputBegin) {
    int full = open("/dev/full", O_WRONLY);
    if (full < 0)
        GTEST_SKIP() << "no /dev/full on this host";
    int bad = read_only();
    ASSERT_GE(bad, 0);
    output_begin();
    point_at(full);
    std::printf("no room");
    output_flush();
    point_at(bad);
    std::printf("bad descriptor");
    output_flush();
    EXPECT_EQ(output_error(), ENOSPC) << "the first failure, not the last";

    output_begin();
    EXPECT_EQ(output_error(), 0) << "a new session starts without the old failure";
    std::printf("bad descriptor");
    output_flush();
    EXPECT_EQ(output_error(), EBADF);
    close(full);
    close(bad);
}

} // namespace
