// The hardware library's exports.
#include "portlib/inpout32.h"
#include "ppdev_port.h"

extern "C" {

INPOUT32_EXPORT int inpout32_attach(void) {
    return ppdev_attach() ? 1 : 0;
}

INPOUT32_EXPORT int16_t Inp32(int16_t address) {
    return static_cast<int16_t>(ppdev_read(static_cast<uint16_t>(address)));
}

INPOUT32_EXPORT void Out32(int16_t address, int16_t value) {
    ppdev_write(static_cast<uint16_t>(address), static_cast<uint16_t>(value));
}
}

// Runs when the library is released and also when the process ends without releasing it, so
// the port is handed back to the kernel's other drivers either way.
__attribute__((destructor)) static void release_ports() {
    ppdev_detach();
}
