#include "transfer_log.h"

#include "number_format.h"
#include "output_file.h"

#include <cinttypes>
#include <cstring>

namespace {

output_file log_file;

// Room for the longest line: the fixed texts, every number at its widest and every anomaly.
constexpr size_t line_max = 1024;

char* put_string(char* out, const char* text) {
    return format_bytes(out, text, std::strlen(text));
}

char* put_fields(char* out, const chip_transfer& transfer) {
    uint64_t received = transfer.received;
    uint8_t dd = chip_dd_of(received);
    uint64_t display = chip_display_of(received);
    out = format_text(out, ", DD ");
    out = format_decimal(out, dd);
    out = format_text(out, ", display");
    for (int byte = 0; byte < 6; ++byte) {
        *out++ = ' ';
        out = format_hex2(out, static_cast<uint8_t>(display >> (8 * byte)));
    }
    *out++ = ' ';
    out = format_hex1(out, static_cast<unsigned>(display >> 48));
    out = format_text(out, ", fixed ");
    out = format_decimal(out, chip_fixed_of(received));
    uint8_t control = chip_control_of(received);
    out = format_text(out, ", control 0x");
    out = format_hex2(out, control);
    if (dd == 0) {
        out = format_text(out, " (port count ");
        out = format_decimal(out, chip_port_count_of(control));
        out = format_text(out, ", bit 5 ");
        out = format_decimal(out, chip_bit5_of(control));
        out = format_text(out, ", second flag ");
        out = format_decimal(out, chip_second_flag_of(control));
        out = format_text(out, ", osc stop ");
        out = format_decimal(out, chip_osc_stop_of(control));
        *out++ = ')';
    }
    return out;
}

// Lists the anomaly kinds in `anomalies`, each after `separator` and then ", ".
char* put_anomalies(char* out, uint16_t anomalies, const char* separator) {
    for (int kind = 0; kind < chip_anomaly_kinds; ++kind) {
        if ((anomalies & (1u << kind)) != 0) {
            out = put_string(out, separator);
            out = put_string(out, chip_anomaly_text(kind));
            separator = ", ";
        }
    }
    return out;
}

char* put_transfer(char* out, const chip_transfer& transfer) {
    if (transfer.number == 0) {
        out = format_text(out, "no transfer, up to write ");
        out = format_decimal(out, transfer.last_write);
        return put_anomalies(out, transfer.anomalies, ": ");
    }
    out = format_text(out, "transfer ");
    out = format_decimal(out, transfer.number);
    out = format_text(out, ", writes ");
    out = format_decimal(out, transfer.first_write);
    *out++ = '-';
    out = format_decimal(out, transfer.last_write);
    out = format_text(out, ": address 0x");
    out = format_hex2(out, transfer.address);
    if (transfer.address_bits < 8) {
        out = format_text(out, " (only ");
        out = format_decimal(out, transfer.address_bits);
        out = format_text(out, " bits)");
    }
    out = format_text(out, ", ");
    out = format_decimal(out, transfer.bits);
    out = format_text(out, " bits");
    if (transfer.bits == chip_transfer_bits && (transfer.anomalies & anomaly_address) == 0)
        out = put_fields(out, transfer);
    out = format_text(out, ": ");
    out = put_string(out, chip_result_text(transfer));
    return put_anomalies(out, transfer.anomalies, "; ");
}

} // namespace

bool transfer_log_open(const char* label, const char* path) {
    return output_open(&log_file, label, path, false);
}

void transfer_log_use(std::FILE* stream, const char* label, const char* name) {
    output_use(&log_file, label, stream, name);
}

bool transfer_log_on() {
    return log_file.stream != nullptr;
}

const char* transfer_log_path() {
    return log_file.stream != nullptr ? log_file.path : "";
}

void transfer_log_transfer(const chip_transfer& transfer) {
    if (log_file.stream == nullptr)
        return;
    char line[line_max];
    char* end = put_transfer(line, transfer);
    *end++ = '\n';
    output_write(&log_file, line, static_cast<size_t>(end - line));
    // One write per transfer (not per line change), so the log can be followed while the
    // tool runs.
    output_check(&log_file, true);
}

void transfer_log_close(uint64_t ignored_accesses) {
    std::FILE* out = log_file.stream;
    if (out == nullptr)
        return;
    const chip_memory& memory = chip_state();
    std::fprintf(out, "end after %" PRIu64 " writes: %u transfers, %u latched; anomalies:",
                 memory.last_number, static_cast<unsigned>(memory.transfers),
                 static_cast<unsigned>(memory.latches));
    const char* separator = " ";
    for (int kind = 0; kind < chip_anomaly_kinds; ++kind) {
        if (memory.anomaly_count[kind] != 0) {
            std::fprintf(out, "%s%s (%u)", separator, chip_anomaly_text(kind),
                         static_cast<unsigned>(memory.anomaly_count[kind]));
            separator = ", ";
        }
    }
    if (separator[0] == ' ')
        std::fprintf(out, " none");
    std::fprintf(out, "; ignored accesses: %" PRIu64 "\n", ignored_accesses);
    output_close(&log_file);
}
