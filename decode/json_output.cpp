#include "json_output.h"

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>

bool json_open(json_output* json, const std::string& path, std::string* error) {
    if (path == "-") {
        *json = {stdout, false, "standard output"};
        return true;
    }
    std::FILE* out = std::fopen(path.c_str(), "w");
    if (out == nullptr) {
        *error = "cannot open " + path + " (--json): " + std::strerror(errno);
        return false;
    }
    *json = {out, true, path};
    return true;
}

bool json_on(const json_output& json) {
    return json.out != nullptr;
}

void json_transfer(json_output* json, const chip_transfer& transfer, const timing_meter& timing,
                   const std::vector<timing_breach>& breaches) {
    std::FILE* out = json->out;
    if (out == nullptr)
        return;
    bool timed = timing_timed(timing);
    std::fprintf(out, "{\"transfer\":%u,\"first\":%" PRIu64 ",\"last\":%" PRIu64,
                 static_cast<unsigned>(transfer.number), transfer.first_write, transfer.last_write);
    if (timed)
        std::fprintf(out, ",\"first_ns\":%" PRIu64 ",\"last_ns\":%" PRIu64, transfer.first_time_ns,
                     transfer.last_time_ns);
    if (transfer.number != 0) {
        std::fprintf(out, ",\"address\":%u,\"address_bits\":%u,\"bits\":%u,\"result\":\"%s\"",
                     transfer.address, transfer.address_bits, static_cast<unsigned>(transfer.bits),
                     chip_result_text(transfer));
        if (transfer.bits == chip_transfer_bits && (transfer.anomalies & anomaly_address) == 0) {
            uint64_t display = chip_display_of(transfer.received);
            uint8_t dd = chip_dd_of(transfer.received);
            uint8_t control = chip_control_of(transfer.received);
            std::fprintf(out, ",\"dd\":%u,\"display\":[", dd);
            for (int byte = 0; byte < 7; ++byte)
                std::fprintf(out, "%s%u", byte == 0 ? "" : ",",
                             static_cast<unsigned>((display >> (8 * byte)) & 0xFF));
            std::fprintf(out, "],\"fixed\":%u,\"control\":%u", chip_fixed_of(transfer.received),
                         control);
            if (dd == 0)
                std::fprintf(out,
                             ",\"port_count\":%u,\"bit5\":%u,\"second_flag\":%u,\"osc_stop\":%u",
                             chip_port_count_of(control), chip_bit5_of(control),
                             chip_second_flag_of(control), chip_osc_stop_of(control));
        }
    }
    std::fputs(",\"anomalies\":[", out);
    const char* separator = "";
    for (int kind = 0; kind < chip_anomaly_kinds; ++kind) {
        if ((transfer.anomalies & (1u << kind)) != 0) {
            std::fprintf(out, "%s\"%s\"", separator, chip_anomaly_text(kind));
            separator = ",";
        }
    }
    std::fputs("],\"timing\":[", out);
    separator = "";
    for (const timing_breach& breach : breaches) {
        std::fprintf(out,
                     "%s{\"name\":\"%s\",\"ns\":%s,\"count\":%" PRIu64 ",\"first\":%" PRIu64 "}",
                     separator, timing_name_text(breach.name),
                     timing_ns(timing, breach.positions).c_str(), breach.count, breach.first_at);
        separator = ",";
    }
    std::fputs("]}\n", out);
}

bool json_close(json_output* json, std::string* error) {
    std::FILE* out = json->out;
    if (out == nullptr)
        return true;
    bool ok = std::fflush(out) == 0 && std::ferror(out) == 0;
    if (!ok)
        *error = "cannot write " + json->name + " (--json): " + std::strerror(errno);
    if (json->owned && std::fclose(out) != 0 && ok) {
        *error = "cannot write " + json->name + " (--json): " + std::strerror(errno);
        ok = false;
    }
    json->out = nullptr;
    return ok;
}
