// The library's exports on Windows. inpout32.def gives them their undecorated names.
#include "portlib/inpout32.h"
#include "portlib/virtual/loaded_port.h"

extern "C" {

int16_t INPOUT32_CALL Inp32(int16_t address) {
    return static_cast<int16_t>(vport_read(&loaded_port, static_cast<uint16_t>(address)));
}

void INPOUT32_CALL Out32(int16_t address, int16_t value) {
    vport_write(&loaded_port, static_cast<uint16_t>(address), static_cast<uint16_t>(value));
}
}
