#include "claimed_session.h"

#include <gtest/gtest.h>

#include <algorithm>

void expect_claimed_session(const std::vector<std::string>& record,
                            std::vector<std::string>* writes) {
    writes->clear();
    ASSERT_GE(record.size(), 5u);
    EXPECT_EQ(record[0], "open /dev/parport0");
    EXPECT_EQ(record[1], "PPCLAIM /dev/parport0");
    // ppdev keeps the port's lines forward for a new client, so the bit is clear: no write.
    EXPECT_EQ(record[2], "PPRCONTROL /dev/parport0 0x00");
    EXPECT_EQ(record[record.size() - 2], "PPRELEASE /dev/parport0");
    EXPECT_EQ(record[record.size() - 1], "close /dev/parport0");
    writes->assign(record.begin() + 3, record.end() - 2);
    auto other = std::find_if(writes->begin(), writes->end(), [](const std::string& line) {
        return !line.starts_with("PPWDATA ");
    });
    EXPECT_TRUE(other == writes->end()) << "not a data write: " << *other;
}
