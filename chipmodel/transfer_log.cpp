#include "transfer_log.h"

#include "output_file.h"

#include <cinttypes>

namespace {

output_file log_file;

void put_fields(std::FILE* out, const chip_transfer& transfer) {
    uint64_t received = transfer.received;
    uint8_t dd = chip_dd_of(received);
    uint64_t display = chip_display_of(received);
    std::fprintf(out, ", DD %u, display", dd);
    for (int byte = 0; byte < 6; ++byte)
        std::fprintf(out, " %02x", static_cast<unsigned>((display >> (8 * byte)) & 0xFF));
    std::fprintf(out, " %x, fixed %u", static_cast<unsigned>((display >> 48) & 0xF),
                 chip_fixed_of(received));
    uint8_t control = chip_control_of(received);
    std::fprintf(out, ", control 0x%02x", control);
    if (dd == 0)
        std::fprintf(out, " (port count %u, bit 5 %u, second flag %u, osc stop %u)",
                     chip_port_count_of(control), chip_bit5_of(control),
                     chip_second_flag_of(control), chip_osc_stop_of(control));
}

const char* result_of(const chip_transfer& transfer) {
    if (transfer.latched)
        return "latched";
    if ((transfer.anomalies & anomaly_address) != 0)
        return "ignored";
    return "not latched";
}

// Lists the anomaly kinds in `anomalies`, each after `separator` and then ", ".
void put_anomalies(std::FILE* out, uint16_t anomalies, const char* separator) {
    for (int kind = 0; kind < chip_anomaly_kinds; ++kind) {
        if ((anomalies & (1u << kind)) != 0) {
            std::fprintf(out, "%s%s", separator, chip_anomaly_text(kind));
            separator = ", ";
        }
    }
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
    std::FILE* out = log_file.stream;
    if (out == nullptr)
        return;
    if (transfer.number == 0) {
        std::fprintf(out, "no transfer, up to write %" PRIu64, transfer.last_write);
        put_anomalies(out, transfer.anomalies, ": ");
        std::fputc('\n', out);
        output_check(&log_file, true);
        return;
    }
    std::fprintf(out, "transfer %u, writes %" PRIu64 "-%" PRIu64 ": address 0x%02x",
                 static_cast<unsigned>(transfer.number), transfer.first_write, transfer.last_write,
                 transfer.address);
    if (transfer.address_bits < 8)
        std::fprintf(out, " (only %u bits)", transfer.address_bits);
    std::fprintf(out, ", %u bits", static_cast<unsigned>(transfer.bits));
    if (transfer.bits == chip_transfer_bits && (transfer.anomalies & anomaly_address) == 0)
        put_fields(out, transfer);
    std::fprintf(out, ": %s", result_of(transfer));
    put_anomalies(out, transfer.anomalies, "; ");
    std::fputc('\n', out);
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
