/*
 * Lays out a row whose digits are all '0' as 64-bit words, first byte lowest, with masks that part
 * the bits that must match from the one bit a digit may change. csv_plain_rows_make builds these
 * once, then calls csv_plain_rows_follow to note where each chip line's digit sits.
 */
#include "csv_plain_rows.h"

csv_plain_rows csv_plain_rows_make(size_t columns, size_t first, char separator, bool cr,
                                   const std::vector<uint8_t>& line_of_column) {
    std::vector<char> zeros;
    std::vector<size_t> digit_at(columns, SIZE_MAX); // by column: its digit's byte
    // The first field's own text is left out: the pattern starts at the separator after it.
    if (first > 0)
        zeros.push_back(separator);
    for (size_t column = first; column < columns; ++column) {
        digit_at[column] = zeros.size();
        zeros.push_back('0');
        zeros.push_back(column + 1 < columns ? separator : cr ? '\r' : '\n');
    }
    if (cr)
        zeros.push_back('\n');
    csv_plain_rows rows{};
    rows.after_first = first > 0;
    rows.size = zeros.size();
    rows.words = (rows.size + 7) / 8;
    rows.zeros.assign(rows.words, 0);
    rows.fixed.assign(rows.words, 0);
    rows.digits.assign(rows.words, 0);
    for (size_t at = 0; at < rows.size; ++at) {
        int shift = static_cast<int>(at % 8) * 8;
        rows.zeros[at / 8] |= uint64_t{static_cast<unsigned char>(zeros[at])} << shift;
        rows.fixed[at / 8] |= uint64_t{0xff} << shift;
    }
    for (size_t column = first; column < columns; ++column) {
        size_t at = digit_at[column];
        uint64_t bit = uint64_t{1} << (at % 8 * 8);
        // '0' and '1' differ only in bit 0. Three columns with first 1, ',' and no CR give
        // ",0,0\n": fixed is 0xfffefffeff, digits 0x01000100.
        rows.fixed[at / 8] &= ~bit;
        rows.digits[at / 8] |= bit;
    }
    csv_plain_rows_follow(&rows, line_of_column);
    return rows;
}

void csv_plain_rows_follow(csv_plain_rows* rows, const std::vector<uint8_t>& line_of_column) {
    size_t line = 0;
    // Cleared first, so following other columns leaves no old entry behind.
    for (auto& entry : rows->lines)
        entry = {0, 0, 0};
    for (size_t column = rows->after_first ? 1 : 0; column < line_of_column.size(); ++column)
        for (uint8_t chip_line : {chip_line_ce, chip_line_cl, chip_line_di})
            if ((line_of_column[column] & chip_line) != 0) {
                size_t at = csv_plain_digit(*rows, column);
                rows->lines[line++] = {static_cast<uint32_t>(at / 8),
                                       static_cast<uint32_t>(at % 8 * 8), chip_line};
            }
}
