#include "csv_plain_rows.h"

csv_plain_rows csv_plain_rows_make(size_t columns, char separator, bool cr,
                                   const std::vector<uint8_t>& line_of_column) {
    std::vector<char> zeros;
    for (size_t column = 0; column < columns; ++column) {
        zeros.push_back('0');
        zeros.push_back(column + 1 < columns ? separator : cr ? '\r' : '\n');
    }
    if (cr)
        zeros.push_back('\n');
    csv_plain_rows rows{};
    rows.size = zeros.size();
    rows.words = (rows.size + 7) / 8;
    rows.zeros.assign(rows.words, 0);
    rows.fixed.assign(rows.words, 0);
    rows.digits.assign(rows.words, 0);
    for (size_t at = 0; at < rows.size; ++at) {
        size_t word = at / 8;
        int shift = static_cast<int>(at % 8) * 8;
        bool digit = at % 2 == 0 && at / 2 < columns;
        rows.zeros[word] |= uint64_t{static_cast<unsigned char>(zeros[at])} << shift;
        rows.fixed[word] |= (digit ? uint64_t{0xfe} : uint64_t{0xff}) << shift;
        rows.digits[word] |= (digit ? uint64_t{1} : uint64_t{0}) << shift;
    }
    size_t line = 0;
    for (size_t column = 0; column < columns; ++column)
        for (uint8_t bit : {chip_line_ce, chip_line_cl, chip_line_di})
            if ((line_of_column[column] & bit) != 0)
                rows.lines[line++] = {static_cast<uint32_t>(2 * column / 8),
                                      static_cast<uint32_t>(2 * column % 8 * 8), bit};
    return rows;
}
