// lc75824-decode: what an LC75824 received, from a logic-analyser capture or a port trace.
#include "decoder.h"
#include "options.h"

#include <cstdio>
#include <new>

int main(int argc, char** argv) {
    decode_options options;
    std::string error;
    if (!options_parse(argc, argv, &options, &error)) {
        std::fprintf(stderr, "lc75824-decode: %s\nTry 'lc75824-decode --help'.\n", error.c_str());
        return 2;
    }
    if (options.help) {
        options_usage(stdout);
        return 0;
    }
    if (options.version) {
        std::printf("lc75824-decode %s\n", LC_VERSION);
        return 0;
    }
    try {
        return decoder_run(options);
    } catch (const std::bad_alloc&) {
        // What was decoded before is on standard output already.
        std::fflush(stdout);
        std::fputs("lc75824-decode: out of memory\n", stderr);
        return 2;
    }
}
