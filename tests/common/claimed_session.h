// A session of the tool as the fake ppdev driver records it: the first port opened and claimed
// first, then the open's one read of the control register (to see which way the data lines
// point), released and closed last, and nothing but data writes in between.
#pragma once

#include <string>
#include <vector>

// Checks that `record` is such a session and gives the data writes in *writes. A record too
// short to be one is a fatal failure, so call it under ASSERT_NO_FATAL_FAILURE.
void expect_claimed_session(const std::vector<std::string>& record,
                            std::vector<std::string>* writes);
