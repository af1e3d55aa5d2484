/*
 * Replays the writes, sorts the bit at each rising clock edge by the level of CE, then cuts the
 * CE-high bits into fields by position.
 */
#include "frame_decoder.h"

decoded_frame decode_frame(const std::vector<uint8_t>& writes) {
    decoded_frame f{};
    std::vector<int> with_ce;
    uint8_t previous = 0;
    for (uint8_t lines : writes) {
        bool rising = (lines & 2) && !(previous & 2);
        if (rising) {
            int bit = lines & 1;
            // Shifting in from the top leaves the first of eight bits at bit 0; with more than
            // eight, only the last eight remain.
            if (lines & 4)
                with_ce.push_back(bit);
            else
                f.address = static_cast<uint8_t>((f.address >> 1) | (bit << 7));
        }
        previous = lines;
    }
    f.bits_with_ce = static_cast<int>(with_ce.size());
    // Bits are placed lowest first, and those a short transfer never sent read as 0, so check
    // bits_with_ce before trusting a field.
    auto field = [&](int first, int count) {
        unsigned v = 0;
        for (int i = 0; i < count && first + i < f.bits_with_ce; ++i)
            v |= static_cast<unsigned>(with_ce[first + i]) << i;
        return static_cast<uint8_t>(v);
    };
    for (int i = 0; i < 6; ++i)
        f.display[i] = field(8 * i, 8);
    f.display[6] = field(48, 4);
    f.fixed = field(52, 2);
    f.control = field(54, 8);
    f.dd = field(62, 2);
    return f;
}
