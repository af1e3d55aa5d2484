#include "json_output.h"

#include "chipmodel/transfer_text.h"
#include "outputs/number_format.h"

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>

namespace {

// Room for a record up to its timing list: the numbers at their widest, the fields, every
// anomaly.
constexpr size_t line_max = 2 * transfer_text_max;

// The JSON's names for a transfer's fields and its anomalies.
constexpr transfer_words fields = {
    ",\"dd\":",
    {",\"display\":[", ",", "]", number_form::decimal},
    ",\"fixed\":",
    {",\"control\":",
     number_form::decimal,
     {",\"port_count\":", ",\"bit5\":", ",\"second_flag\":", ",\"osc_stop\":"},
     ""},
};
constexpr anomaly_words anomaly_list = {"", ",", "\"", ""};

// put_number(out, ",\"bits\":", 64) gives ,"bits":64
template <size_t size> char* put_number(char* out, const char (&name)[size], uint64_t value) {
    return format_decimal(format_text(out, name), value);
}

// The record's numbers, then the result and fields for a transfer (not for number 0).
char* put_transfer(char* out, const chip_transfer& transfer, bool timed) {
    out = put_number(out, "{\"transfer\":", transfer.number);
    out = put_number(out, ",\"first\":", transfer.first_write);
    out = put_number(out, ",\"last\":", transfer.last_write);
    if (timed) {
        out = put_number(out, ",\"first_ns\":", transfer.first_time_ns);
        out = put_number(out, ",\"last_ns\":", transfer.last_time_ns);
    }
    if (transfer.number == 0)
        return out;
    out = put_number(out, ",\"address\":", transfer.address);
    out = put_number(out, ",\"address_bits\":", transfer.address_bits);
    out = put_number(out, ",\"bits\":", transfer.bits);
    out = format_text(out, ",\"result\":\"");
    const char* result = chip_result_text(transfer);
    out = format_bytes(out, result, std::strlen(result));
    *out++ = '"';
    if (chip_has_fields(transfer))
        out = chip_put_fields(out, transfer.received, fields);
    return out;
}

} // namespace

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
    char line[line_max];
    char* end = put_transfer(line, transfer, timing_timed(timing));
    end = format_text(end, ",\"anomalies\":[");
    end = chip_put_anomalies(end, transfer.anomalies, anomaly_list);
    end = format_text(end, "],\"timing\":[");
    std::fwrite(line, 1, static_cast<size_t>(end - line), out);
    const char* separator = "";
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
