#include "virtual_loader.h"

#include "portlib/inpout32.h"
#include "portlib/virtual/loaded_port.h"

#include <cstring>

// Linked in ahead of the project's loader library, these definitions are the only ones the port
// module's references resolve to, so the archive's own loader is never pulled in.

namespace {

constexpr uint16_t chip_data_register = 0x378;
constexpr uint16_t chip_control_register = 0x37A;

char library_token; // its address is the one handle this loader gives out
loader_record record;
std::FILE* session_input = nullptr;
// Loaded, but its attach hook has not accepted the load yet: no load to count.
bool attach_pending = false;

// The built library's attach hook: a load counts once the core has accepted it.
int attach_core() {
    attach_pending = false;
    if (!vport_attach(&loaded_port))
        return 0;
    ++record.loads;
    ++record.open_handles;
    return 1;
}

int16_t INPOUT32_CALL read_port(int16_t address) {
    // The console never reads the port; the port module, at open, reads the control register
    // once for the lines' direction (bit 5 is clear on the virtual chip: nothing written back).
    if (address != chip_control_register || !record.writes.empty())
        ++record.foreign_accesses;
    return static_cast<int16_t>(vport_read(&loaded_port, static_cast<uint16_t>(address)));
}

void INPOUT32_CALL write_port(int16_t address, int16_t value) {
    auto port = static_cast<uint16_t>(address);
    auto data = static_cast<uint16_t>(value);
    if (port != chip_data_register || data > 0xFF) {
        ++record.foreign_accesses;
        vport_write(&loaded_port, port, data);
        return;
    }
    bool ce_was_high = !record.writes.empty() && (record.writes.back() & chip_line_ce) != 0;
    long consumed = session_input != nullptr ? std::ftell(session_input) : -1;
    if (record.positions.empty() || record.positions.back().consumed != consumed)
        record.positions.push_back({record.writes.size(), consumed});
    record.writes.push_back(static_cast<uint8_t>(data));
    vport_write(&loaded_port, port, data);
    if (ce_was_high && (data & chip_line_ce) == 0)
        record.transfers.push_back(chip_last_transfer(loaded_port.model.lc75824));
}

} // namespace

void loader_begin(std::FILE* input) {
    session_input = input;
    record.loads = 0;
    attach_pending = false;
    record.releases = 0;
    record.wrong_calls = 0;
    record.foreign_accesses = 0;
    record.writes.clear();
    record.positions.clear();
    record.transfers.clear();
    record.chip = chip_memory{};
    // open_handles carries over: a library the previous session never released is a fault of
    // that session, and still open now.
}

const loader_record& loader_result() {
    return record;
}

HMODULE load_library_safely(const char* file_name) {
    return LoadLibraryA(file_name);
}

// The harness's loads fail only for a wrong name, which wrong_calls counts already.
const char* loader_load_failure() {
    return "a name other than inpout32.dll";
}

const char* loader_export_failure(HMODULE, const char* proc_name) {
    return proc_name != nullptr ? proc_name : "(none)";
}

HMODULE LoadLibraryA(const char* file_name) {
    if (file_name == nullptr || std::strcmp(file_name, "inpout32.dll") != 0) {
        ++record.wrong_calls;
        return nullptr;
    }
    attach_pending = true;
    return &library_token;
}

FARPROC GetProcAddress(HMODULE module, const char* proc_name) {
    if (module != &library_token || proc_name == nullptr) {
        ++record.wrong_calls;
        return nullptr;
    }
    if (std::strcmp(proc_name, INPOUT32_ATTACH_NAME) == 0)
        return reinterpret_cast<FARPROC>(attach_core);
    if (std::strcmp(proc_name, "Inp32") == 0)
        return reinterpret_cast<FARPROC>(read_port);
    if (std::strcmp(proc_name, "Out32") == 0)
        return reinterpret_cast<FARPROC>(write_port);
    ++record.wrong_calls;
    return nullptr;
}

BOOL FreeLibrary(HMODULE module) {
    if (module == &library_token && attach_pending) { // a load the hook refused
        attach_pending = false;
        return 1;
    }
    if (module != &library_token || record.open_handles == 0) {
        ++record.wrong_calls;
        return 0;
    }
    --record.open_handles;
    ++record.releases;
    vport_detach(&loaded_port);
    record.chip = chip_state(loaded_port.model.lc75824);
    return 1;
}
