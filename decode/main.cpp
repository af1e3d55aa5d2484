// lc75824-decode: what an LC75824 received, from a logic-analyser capture or a port trace.
#include "decoder.h"
#include "options.h"

#include <cstdio>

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
    return decoder_run(options);
}
