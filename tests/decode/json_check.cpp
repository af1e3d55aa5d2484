// Checks on lc75824-decode's JSON records (one object a line), read as JSON rather than as text
// so that field order and spacing are free.
//
//   json_check transfers JSON LOG COUNT
//     JSON has COUNT records and LOG COUNT transfer lines; each record, written out as a log line,
//     is its line, and it has no anomaly, no timing breach and its positions in nanoseconds
//     (first_ns) equal to its sample positions (the capture is sampled at 1 GHz, so its log
//     counts samples).
//   json_check timing-breaches JSON
//     the records of the timing capture (make_capture timing) decoded with timing.sh's limits:
//     transfer 1 has no breach, transfer 2 the narrow clock of every bit, and transfer 4, in this
//     order, cl-high, di-setup, ce-setup and ce-hold.
//
// Exit status 0 when all holds, 1 with what differs on standard error otherwise, 2 on misuse.
#include <nlohmann/json.hpp>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using json = nlohmann::json;

// The file's lines, each with its line end when it has one.
std::vector<std::string> lines_of(const char* path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error(std::string("cannot read ") + path);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        end = end == std::string::npos ? text.size() : end + 1;
        lines.push_back(text.substr(start, end - start));
        start = end;
    }
    return lines;
}

std::vector<json> records_of(const char* path) {
    std::vector<json> records;
    for (const std::string& line : lines_of(path))
        records.push_back(json::parse(line));
    return records;
}

long long number(const json& record, const char* key) {
    return record.at(key).get<long long>();
}

std::string printed(const char* format, long long value) {
    char text[32];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// The record as the transfer log writes its line.
std::string log_line(const json& r) {
    std::string text = "transfer " + printed("%lld", number(r, "transfer")) + ", samples " +
                       printed("%lld", number(r, "first")) + "-" +
                       printed("%lld", number(r, "last")) + ": address " +
                       printed("0x%02llx", number(r, "address")) + ", " +
                       printed("%lld", number(r, "bits")) + " bits, DD " +
                       printed("%lld", number(r, "dd")) + ", display";
    const json& display = r.at("display");
    for (size_t i = 0; i < 6; ++i)
        text += printed(" %02llx", display.at(i).get<long long>());
    text += printed(" %llx", display.at(6).get<long long>());
    text += ", fixed " + printed("%lld", number(r, "fixed")) + ", control " +
            printed("0x%02llx", number(r, "control"));
    if (number(r, "dd") == 0)
        text += " (port count " + printed("%lld", number(r, "port_count")) + ", bit 5 " +
                printed("%lld", number(r, "bit5")) + ", second flag " +
                printed("%lld", number(r, "second_flag")) + ", osc stop " +
                printed("%lld", number(r, "osc_stop")) + ")";
    return text + ": " + r.at("result").get<std::string>() + "\n";
}

int problem(const std::string& what) {
    std::fprintf(stderr, "json_check: %s\n", what.c_str());
    return 1;
}

int check_transfers(const char* json_path, const char* log_path, size_t count) {
    std::vector<json> records = records_of(json_path);
    std::vector<std::string> lines;
    for (const std::string& line : lines_of(log_path)) {
        if (line.starts_with("transfer "))
            lines.push_back(line);
    }
    if (records.size() != count || lines.size() != count)
        return problem(std::to_string(records.size()) + " records and " +
                       std::to_string(lines.size()) + " transfer lines, not " +
                       std::to_string(count) + " of each");
    for (size_t i = 0; i < count; ++i) {
        const json& r = records[i];
        std::string text = log_line(r);
        if (text != lines[i])
            return problem("record " + std::to_string(i + 1) + " says\n  " + text + "the log\n  " +
                           lines[i]);
        if (r.at("first_ns") != r.at("first") || r.at("anomalies") != json::array() ||
            r.at("timing") != json::array())
            return problem("record " + std::to_string(i + 1) + ": " + r.dump());
    }
    return 0;
}

int check_timing_breaches(const char* json_path) {
    std::vector<json> timing;
    for (const json& r : records_of(json_path))
        timing.push_back(r.at("timing"));
    if (timing.size() < 4)
        return problem(std::to_string(timing.size()) + " records, not 4");
    json narrow_clock =
        json::array({{{"name", "cl-high"}, {"ns", 40}, {"count", 64}, {"first", 247040}}});
    if (timing[0] != json::array() || timing[1] != narrow_clock)
        return problem("transfers 1 and 2: " + timing[0].dump() + " " + timing[1].dump());
    std::vector<std::string> names;
    for (const json& breach : timing[3])
        names.push_back(breach.at("name").get<std::string>());
    if (names != std::vector<std::string>{"cl-high", "di-setup", "ce-setup", "ce-hold"})
        return problem("transfer 4: " + timing[3].dump());
    return 0;
}

int usage() {
    std::fprintf(stderr, "usage: json_check transfers JSON LOG COUNT\n"
                         "       json_check timing-breaches JSON\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    std::string check = argc > 1 ? argv[1] : "";
    try {
        if (check == "transfers" && argc == 5)
            return check_transfers(argv[2], argv[3], std::stoul(argv[4]));
        if (check == "timing-breaches" && argc == 3)
            return check_timing_breaches(argv[2]);
    } catch (const std::exception& e) {
        return problem(e.what());
    }
    return usage();
}
