// Hand-made sigrok sessions (.sr: a ZIP of "version", "metadata" and the logic samples) whose
// metadata says what the file does not hold, for the decoder's refusals.
//
//   make_session FILE PROBES NUMBER=NAME...
//
// writes a session at 1 MHz declaring PROBES channels ("total probes"), the named ones as given
// (probe numbers from 1), one byte per sample and 20 samples of the lines.
#include <zip.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

bool add(zip_t* archive, const char* name, const std::string& content) {
    // libzip reads the buffer when the archive is closed, and frees it then (the last argument).
    void* copy = std::malloc(content.size());
    if (copy == nullptr)
        return false;
    std::memcpy(copy, content.data(), content.size());
    zip_source_t* source = zip_source_buffer(archive, copy, content.size(), 1);
    if (source == nullptr) {
        std::free(copy);
        return false;
    }
    if (zip_file_add(archive, name, source, ZIP_FL_OVERWRITE) < 0) {
        zip_source_free(source);
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: make_session FILE PROBES NUMBER=NAME...\n");
        return 2;
    }
    std::string metadata = "[global]\nsigrok version=0.5.2\n\n[device 1]\ncapturefile=logic-1\n"
                           "total probes=" +
                           std::string(argv[2]) + "\nsamplerate=1 MHz\ntotal analog=0\n";
    for (int i = 3; i < argc; ++i) {
        std::string probe = argv[i];
        size_t equals = probe.find('=');
        if (equals == std::string::npos) {
            std::fprintf(stderr, "make_session: %s is not NUMBER=NAME\n", argv[i]);
            return 2;
        }
        metadata += "probe" + probe.substr(0, equals) + "=" + probe.substr(equals + 1) + "\n";
    }
    metadata += "unitsize=1\n";
    std::string samples;
    for (int i = 0; i < 4; ++i)
        samples += std::string("\x00\x01\x03\x01\x00", 5);
    int error = 0;
    zip_t* archive = zip_open(argv[1], ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (archive == nullptr || !add(archive, "version", "2") ||
        !add(archive, "metadata", metadata) || !add(archive, "logic-1-1", samples) ||
        zip_close(archive) != 0) {
        std::fprintf(stderr, "make_session: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
