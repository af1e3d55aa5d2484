/*
 * Parses the operator's port base from the environment and reports on standard error; stopping on
 * an invalid value is left to the caller.
 */
#include "base_setting.h"

#include <cstdio>
#include <cstdlib>

port_base_reading port_base_from_setting(uint16_t* base) {
    const char* text = std::getenv(port_base_setting);
    port_base_reading reading = port_base_read(text, base);
    // An unset setting does not count as invalid, so text is not null here.
    if (reading == port_base_invalid)
        std::fprintf(stderr,
                     "lc75824-test: %s is \"%s\", which is not a port base: it must be %s\n",
                     port_base_setting, text, port_base_form);
    return reading;
}

void port_base_announce(uint16_t base) {
    std::fprintf(stderr, "lc75824-test: driving the parallel port at base 0x%X (%s)\n",
                 static_cast<unsigned>(base), port_base_setting);
}
