/*
 * Formats each transfer as one line in a stack buffer and writes it out when the transfer ends,
 * then finishes with a summary line. One of the two opening calls must come first, since they set
 * the units that later lines are worded in. The output's stream doubles as the on/off switch:
 * while it is null, logging a transfer or closing returns before formatting anything. The entry
 * formatter needs no open log, so a line can be built on its own.
 */
#include "transfer_log.h"

#include "outputs/number_format.h"
#include "outputs/output_file.h"
#include "transfer_text.h"

#include <cstring>

namespace {

// The log's words for a transfer's fields and its anomalies.
constexpr transfer_words fields = {
    ", DD ",
    {", display ", " ", "", number_form::hex},
    ", fixed ",
    {", control 0x",
     number_form::hex,
     {" (port count ", ", bit 5 ", ", second flag ", ", osc stop "},
     ")"},
};
constexpr anomaly_words after_result = {"; ", ", ", "", ""};
// With no transfer there is no result to follow, so the list opens with a colon instead of a
// semicolon.
constexpr anomaly_words without_transfer = {": ", ", ", "", ""};
constexpr anomaly_words in_summary = {" ", ", ", "", " none"};

// Measures the string at run time, for text reached through a pointer, such as the units or the
// result.
char* put_string(char* out, const char* text) {
    return format_bytes(out, text, std::strlen(text));
}

} // namespace

char* transfer_log_entry(char* out, const chip_transfer& transfer,
                         const transfer_log_units& units) {
    // Number 0 marks anomalies without a transfer, so only the last position is given: 220 in
    // writes reads "no transfer, up to write 220".
    if (transfer.number == 0) {
        out = format_text(out, "no transfer, up to ");
        out = put_string(out, units.one);
        *out++ = ' ';
        out = format_decimal(out, transfer.last_write);
        return chip_put_anomalies(out, transfer.anomalies, without_transfer);
    }
    out = format_text(out, "transfer ");
    out = format_decimal(out, transfer.number);
    out = format_text(out, ", ");
    out = put_string(out, units.many);
    *out++ = ' ';
    out = format_decimal(out, transfer.first_write);
    *out++ = '-';
    out = format_decimal(out, transfer.last_write);
    out = format_text(out, ": address 0x");
    out = format_hex2(out, transfer.address);
    // A short address is marked as such: with 5 bits received, " (only 5 bits)" follows the hex
    // value.
    if (transfer.address_bits < 8) {
        out = format_text(out, " (only ");
        out = format_decimal(out, transfer.address_bits);
        out = format_text(out, " bits)");
    }
    out = format_text(out, ", ");
    out = format_decimal(out, transfer.bits);
    out = format_text(out, " bits");
    // Without fields the line goes straight to the result, as in "63 bits: not latched".
    if (chip_has_fields(transfer))
        out = chip_put_fields(out, transfer.received, fields);
    out = format_text(out, ": ");
    out = put_string(out, chip_result_text(transfer));
    return chip_put_anomalies(out, transfer.anomalies, after_result);
}

bool transfer_log_open(transfer_log* log, output_registry* outputs, const char* label,
                       const char* path, const transfer_log_units& units) {
    // Copies the pointers to the unit words, not their text, so those strings must outlive the
    // log.
    log->units = units;
    return output_open(outputs, &log->file, label, path, false);
}

void transfer_log_use(transfer_log* log, output_registry* outputs, std::FILE* stream,
                      const char* label, const char* name, const transfer_log_units& units) {
    log->units = units;
    output_use(outputs, &log->file, label, stream, name);
}

bool transfer_log_on(const transfer_log& log) {
    return log.file.stream != nullptr;
}

const char* transfer_log_path(const transfer_log& log) {
    return log.file.stream != nullptr ? log.file.path : "";
}

void transfer_log_transfer(transfer_log* log, const chip_transfer& transfer) {
    if (log->file.stream == nullptr)
        return;
    char line[transfer_log_line_max];
    char* end = transfer_log_entry(line, transfer, log->units);
    *end++ = '\n';
    output_write(&log->file, line, static_cast<size_t>(end - line));
    // One write per transfer (not per line change), so the log can be followed while the
    // tool runs.
    output_check(&log->file, true);
}

void transfer_log_close(transfer_log* log, const chip_memory& memory, uint64_t ignored_accesses,
                        const char* after_anomalies) {
    if (log->file.stream == nullptr)
        return;
    char line[transfer_log_line_max];
    char* out = format_text(line, "end after ");
    // This is a position in the feeder's units, not a count of transfers: 655 writes may hold only
    // 3 transfers.
    out = format_decimal(out, memory.last_number);
    *out++ = ' ';
    out = put_string(out, log->units.many);
    out = format_text(out, ": ");
    out = format_decimal(out, memory.transfers);
    out = format_text(out, " transfers, ");
    out = format_decimal(out, memory.latches);
    out = format_text(out, " latched; anomalies:");
    out = chip_put_anomaly_counts(out, memory.anomaly_count, in_summary);
    // The part built so far goes out first and the buffer is reused from its start, so the
    // feeder's words need not fit in it, whatever their length.
    if (after_anomalies != nullptr) {
        // The feeder's words go between the anomalies and the rest of the line.
        output_write(&log->file, line, static_cast<size_t>(out - line));
        output_write(&log->file, after_anomalies, std::strlen(after_anomalies));
        out = line;
    }
    // Units that do not count such accesses leave the figure out, whatever value was passed.
    if (log->units.ignored_accesses) {
        out = format_text(out, "; ignored accesses: ");
        out = format_decimal(out, ignored_accesses);
    }
    *out++ = '\n';
    output_write(&log->file, line, static_cast<size_t>(out - line));
    output_close(&log->file);
}
