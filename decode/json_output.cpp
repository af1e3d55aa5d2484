/*
 * Turns each transfer into one line of JSON and writes it to the run's registered output. The part
 * of bounded length is built in a stack buffer, each helper writing at a pointer and returning the
 * new end; the timing list, as long as the breaches given, is then appended in a string. json_open
 * raises the flag that json_transfer and json_close test, and json_begin must set the scale before
 * a timed transfer, since positions are divided by it.
 */
#include "json_output.h"

#include "chipmodel/transfer_text.h"
#include "outputs/number_format.h"

#include <cstdio>
#include <cstring>
#include <string>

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

// put_time(out, ",\"first_ns\":", "26011.5") gives ,"first_ns":26011.5
template <size_t size> char* put_time(char* out, const char (&name)[size], const std::string& ns) {
    return format_bytes(format_text(out, name), ns.data(), ns.size());
}

// The record's numbers, then the result and fields for a transfer (not for number 0). The
// times are the positions' own, exact where the chip's whole nanoseconds would cut them.
char* put_transfer(char* out, const chip_transfer& transfer, const timing_meter& timing,
                   uint64_t scale) {
    out = put_number(out, "{\"transfer\":", transfer.number);
    out = put_number(out, ",\"first\":", transfer.first_write);
    out = put_number(out, ",\"last\":", transfer.last_write);
    if (timing_timed(timing)) {
        // The transfer's positions are the log's, which are the capture's times `scale`, so
        // dividing returns to the positions the meter measures: with a scale of 2, 246 becomes
        // 123. A scale of 0 would divide by zero here.
        out = put_time(out, ",\"first_ns\":", timing_ns_fine(timing, transfer.first_write / scale));
        out = put_time(out, ",\"last_ns\":", timing_ns_fine(timing, transfer.last_write / scale));
    }
    // Number 0 stops before the address, bits and result; the caller still adds its anomalies and
    // timing, so the object closes the same way.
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

bool json_open(json_output* json, output_registry* registry, const std::string& path) {
    json->on = true;
    if (path == "-") {
        output_use(registry, &json->file, "--json", stdout, "standard output");
        return true;
    }
    return output_open(registry, &json->file, "--json", path.c_str(), false);
}

void json_begin(json_output* json, uint64_t scale) {
    json->scale = scale;
}

bool json_on(const json_output& json) {
    return json.on;
}

void json_transfer(json_output* json, const chip_transfer& transfer, const timing_meter& timing,
                   const std::vector<timing_breach>& breaches) {
    if (!json->on)
        return;
    char line[line_max];
    char* end = put_transfer(line, transfer, timing, json->scale);
    end = format_text(end, ",\"anomalies\":[");
    end = chip_put_anomalies(end, transfer.anomalies, anomaly_list);
    end = format_text(end, "],\"timing\":[");
    // Built from the pointer pair, so the buffer needs no terminating zero.
    std::string record(line, end);
    // Empty before the first breach and a comma from then on, so two breaches give {..},{..} and
    // none gives an empty array.
    const char* separator = "";
    for (const timing_breach& breach : breaches) {
        record += std::string(separator) + "{\"name\":\"" + timing_name_text(breach.name) +
                  "\",\"ns\":" + timing_ns(timing, breach.positions) +
                  ",\"count\":" + std::to_string(breach.count) +
                  ",\"first\":" + std::to_string(breach.first_at) + "}";
        separator = ",";
    }
    record += "]}\n";
    output_write(&json->file, record.data(), record.size());
}

bool json_close(json_output* json) {
    if (!json->on)
        return true;
    output_close(&json->file);
    // Cleared so that a second close returns true at once, even if the first returned false, and a
    // later json_transfer writes nothing.
    json->on = false;
    return json->file.error == 0;
}
