/*
 * Loads the "metadata" entry of a session's zip archive into memory and scans it line by line for
 * two channel counts, failing at the first above session_most_channels. An entry that is absent,
 * too large or not fully read passes, just as an unopenable archive does.
 */
#include "session_check.h"

#include <zip.h>

#include <cstdlib>
#include <string_view>

namespace {

// The session's metadata is a few hundred bytes; more than this is no session's.
constexpr zip_uint64_t metadata_most = 1 << 20;

bool read_metadata(const char* path, std::string* text) {
    int code = 0;
    zip_t* archive = zip_open(path, ZIP_RDONLY, &code);
    if (archive == nullptr)
        return false;
    zip_stat_t st;
    zip_stat_init(&st);
    bool ok = false;
    // The size must be known and within the limit before the buffer is allocated from it.
    if (zip_stat(archive, "metadata", 0, &st) == 0 && (st.valid & ZIP_STAT_SIZE) != 0 &&
        st.size <= metadata_most) {
        zip_file_t* file = zip_fopen(archive, "metadata", 0);
        if (file != nullptr) {
            text->resize(static_cast<size_t>(st.size));
            zip_int64_t got = zip_fread(file, text->data(), st.size);
            ok = got >= 0 && static_cast<zip_uint64_t>(got) == st.size;
            zip_fclose(file);
        }
    }
    zip_discard(archive);
    return ok;
}

} // namespace

bool session_check(const char* path, const std::string& name, std::string* error) {
    std::string text;
    if (!read_metadata(path, &text))
        return true;
    std::string_view rest(text);
    while (!rest.empty()) {
        size_t end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        // A last line without a line end leaves nothing behind, which ends the loop.
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        for (std::string_view key : {"total probes=", "total analog="}) {
            if (line.substr(0, key.size()) != key)
                continue;
            std::string number(line.substr(key.size()));
            char* stop = nullptr;
            unsigned long long count = std::strtoull(number.c_str(), &stop, 10);
            // Text without digits leaves stop at the start and is passed over; a number too long
            // for the type comes back as its maximum, so it still exceeds the limit.
            if (stop != number.c_str() && count > session_most_channels) {
                *error = name + ": its metadata declares " + std::string(number) + " " +
                         (key[6] == 'p' ? "logic" : "analog") +
                         " channels; no analyser has more than " +
                         std::to_string(session_most_channels);
                return false;
            }
        }
    }
    return true;
}
