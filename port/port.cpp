#include "port.h"

#include "../platform/loader.h"
#include "../portlib/inpout32.h"

namespace {

// I/O bases of the two standard parallel ports, indexed by "is the second port selected".
constexpr uint16_t port_base[2] = {0x378, 0x278};

// Register offsets from the base.
enum : uint16_t { data_register = 0, status_register = 1, control_register = 2 };

HMODULE library_handle = nullptr;
inp32_entry read_entry = nullptr;
out32_entry write_entry = nullptr;
int second_port = 0;

int16_t register_address(uint16_t offset) {
    return static_cast<int16_t>(port_base[second_port != 0] + offset);
}

// GetProcAddress gives a generic function pointer; the export's real type is fixed by the
// library's interface, so the cast goes through the type every function pointer converts to.
template <typename Entry> Entry resolve(const char* name) {
    return reinterpret_cast<Entry>(
        reinterpret_cast<void (*)(void)>(GetProcAddress(library_handle, name)));
}

void write_register(uint16_t offset, int value) {
    if (write_entry != nullptr)
        write_entry(register_address(offset), static_cast<int16_t>(value & 0xFFFF));
}

int read_register(uint16_t offset) {
    if (read_entry == nullptr)
        return 0;
    return read_entry(register_address(offset));
}

} // namespace

int port_open(uint8_t selection) {
    second_port = selection;
    library_handle = load_library_safely("inpout32.dll");
    if (library_handle == nullptr)
        return -1;
    read_entry = resolve<inp32_entry>("Inp32");
    if (read_entry == nullptr) {
        port_close();
        return -1;
    }
    write_entry = resolve<out32_entry>("Out32");
    if (write_entry == nullptr) {
        port_close();
        return -1;
    }
    return 0;
}

int port_close() {
    FreeLibrary(library_handle);
    library_handle = nullptr;
    read_entry = nullptr;
    write_entry = nullptr;
    return 0;
}

void port_write_data(int value) {
    write_register(data_register, value);
}
int port_read_data() {
    return read_register(data_register);
}
void port_write_control(int value) {
    write_register(control_register, value);
}
int port_read_status() {
    return read_register(status_register);
}
