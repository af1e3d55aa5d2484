#include "port.h"

#include "base_setting.h"
#include "data_direction.h"
#include "library.h"
#include "portlib/inpout32.h"
#include "portmap/port_map.h"

namespace {

// What a register operation uses, fixed when the port opens: the entry points and the
// registers' addresses. A closed port has entries that do nothing, so an operation needs no test.
void INPOUT32_CALL ignore_write(int16_t, int16_t) {}
int16_t INPOUT32_CALL read_nothing(int16_t) {
    return 0;
}

HMODULE library_handle = nullptr;
inp32_entry read_entry = read_nothing;
out32_entry write_entry = ignore_write;
int16_t data_address = 0;
int16_t status_address = 0;
int16_t control_address = 0;

// GetProcAddress gives a generic function pointer; the export's real type is fixed by the
// library's interface, so the cast goes through the type every function pointer converts to.
// A missing export is said on standard error.
template <typename Entry> Entry resolve(const char* name) {
    return reinterpret_cast<Entry>(
        reinterpret_cast<void (*)(void)>(port_library_export(library_handle, name)));
}

} // namespace

int port_open(uint8_t selection) {
    uint16_t base = selection != 0 ? second_port_base : first_port_base;
    port_base_reading setting = selection != 0 ? port_base_unset : port_base_from_setting(&base);
    if (setting == port_base_invalid)
        return -1;
    library_handle = port_library_load("inpout32.dll");
    if (library_handle == nullptr)
        return -1;
    // The read entry first; a library that lacks it is refused without asking for the other.
    inp32_entry read = resolve<inp32_entry>("Inp32");
    out32_entry write = read != nullptr ? resolve<out32_entry>("Out32") : nullptr;
    if (read == nullptr || write == nullptr) {
        port_close();
        return -1;
    }
    data_address = static_cast<int16_t>(base + data_register);
    status_address = static_cast<int16_t>(base + status_register);
    control_address = static_cast<int16_t>(base + control_register);
    read_entry = read;
    write_entry = write;
    if (setting == port_base_valid)
        port_base_announce(base);
    port_make_data_lines_drive(read, write, control_address);
    return 0;
}

int port_close() {
    FreeLibrary(library_handle);
    library_handle = nullptr;
    read_entry = read_nothing;
    write_entry = ignore_write;
    return 0;
}

// The library takes the low 16 bits of a value as a signed 16-bit argument.
void port_write_data(int value) {
    write_entry(data_address, static_cast<int16_t>(value));
}
int port_read_data() {
    return read_entry(data_address);
}
void port_write_control(int value) {
    write_entry(control_address, static_cast<int16_t>(value));
}
int port_read_control() {
    return read_entry(control_address);
}
int port_read_status() {
    return read_entry(status_address);
}
