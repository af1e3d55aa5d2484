// Standard output pointed at a temporary file for the length of a test, then put back: what
// the code under test prints, through stdio or straight to the descriptor, can be read back.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

class StdoutToFile : public testing::Test {
  protected:
    void SetUp() override {
        std::fflush(stdout);
        saved_ = dup(STDOUT_FILENO);
        ASSERT_GE(saved_, 0);
        char name[] = "/tmp/lc75824_stdout.XXXXXX";
        file_ = mkstemp(name);
        ASSERT_GE(file_, 0);
        unlink(name);
        point_at_file();
    }
    void TearDown() override {
        std::fflush(stdout);
        dup2(saved_, STDOUT_FILENO);
        close(saved_);
        close(file_);
    }
    // Sends standard output to `fd`.
    static void point_at(int fd) { ASSERT_EQ(dup2(fd, STDOUT_FILENO), STDOUT_FILENO); }
    void point_at_file() { point_at(file_); }
    // Everything the file holds.
    std::string file_text() {
        std::string text;
        char chunk[4096];
        ssize_t n;
        lseek(file_, 0, SEEK_SET);
        while ((n = read(file_, chunk, sizeof chunk)) > 0)
            text.append(chunk, static_cast<size_t>(n));
        return text;
    }
    // Empties the file, for the next step of a test to be read alone.
    void empty_file() {
        if (ftruncate(file_, 0) != 0)
            ADD_FAILURE() << "cannot empty the output file";
        lseek(file_, 0, SEEK_SET);
    }

  private:
    int saved_ = -1;
    int file_ = -1;
};
