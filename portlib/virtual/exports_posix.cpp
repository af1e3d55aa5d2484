// The library's exports on POSIX systems.
#include "loaded_port.h"
#include "portlib/inpout32.h"

extern "C" {

INPOUT32_EXPORT int inpout32_attach(void) {
    return vport_attach(&loaded_port) ? 1 : 0;
}

INPOUT32_EXPORT int16_t Inp32(int16_t address) {
    return static_cast<int16_t>(vport_read(&loaded_port, static_cast<uint16_t>(address)));
}

INPOUT32_EXPORT void Out32(int16_t address, int16_t value) {
    vport_write(&loaded_port, static_cast<uint16_t>(address), static_cast<uint16_t>(value));
}
}

// Runs when the library is released and also when the process ends without releasing it, so
// every output is complete either way.
__attribute__((destructor)) static void release_outputs() {
    vport_detach(&loaded_port);
}
