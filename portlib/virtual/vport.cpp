#include "vport.h"

#include "monotonic_clock.h"
#include "outputs/output_file.h"
#include "portmap/port_map.h"
#include "settings.h"

#include <cstdio>
#include <cstdlib>

namespace {

constexpr uint16_t status_idle = 0x7F;
constexpr uint16_t unmapped_value = 0xFF;
constexpr uint32_t max_vcd_step = 1000000000; // one second per write

uint64_t next_time(const vport& port) {
    if (port.step != 0)
        return port.last_time + port.step;
    if (!port.timed)
        return 0;
    uint64_t now = monotonic_clock_ns() - port.start;
    return now > port.last_time ? now : port.last_time + 1;
}

// VCHIP_VCD_STEP: a whole number of nanoseconds, 1 to one second. Unset or empty gives 0.
bool read_vcd_step(uint32_t* vcd_step) {
    *vcd_step = 0;
    const char* text = setting("VCHIP_VCD_STEP");
    if (text == nullptr)
        return true;
    // Every digit is read, but the value stops growing once past the limit, so that no number
    // of digits can wrap it back into range.
    uint64_t value = 0;
    const char* digit = text;
    for (; *digit >= '0' && *digit <= '9'; ++digit)
        if (value <= max_vcd_step)
            value = value * 10 + static_cast<uint64_t>(*digit - '0');
    if (*digit != '\0' || value == 0 || value > max_vcd_step) {
        output_say("inpout32: VCHIP_VCD_STEP must be a whole number of nanoseconds from 1 to "
                   "%u, not \"%s\"\n",
                   static_cast<unsigned>(max_vcd_step), text);
        return false;
    }
    *vcd_step = static_cast<uint32_t>(value);
    return true;
}

// LC75824_PORT_BASE moves the first port, and the chip with it, as it moves the tool's.
bool read_port_base(uint16_t* base) {
    *base = first_port_base;
    const char* text = setting(port_base_setting);
    if (port_base_read(text, base) != port_base_invalid)
        return true;
    output_say("inpout32: %s must be %s, not \"%s\"\n", port_base_setting, port_base_form, text);
    return false;
}

// VCHIP_CONTROL: the chip's port's control register at load, a byte in hexadecimal with 0x or
// in decimal; unset or empty gives 0. A start with bit 5 set is a port left with its data lines
// as inputs by another program or by the firmware.
// Read digit by digit: std::from_chars would bring in a table the dynamic loader binds as a
// unique symbol, and a library holding one is never unloaded, so its outputs would not be
// completed at release.
bool read_control_at_load(uint16_t* control) {
    *control = 0;
    const char* text = setting("VCHIP_CONTROL");
    if (text == nullptr)
        return true;
    const char* digit = text;
    unsigned radix = 10;
    if (digit[0] == '0' && (digit[1] == 'x' || digit[1] == 'X')) {
        digit += 2;
        radix = 16;
    }
    unsigned value = 0;
    bool valid = *digit != '\0';
    for (; valid && *digit != '\0'; ++digit) {
        char c = *digit;
        unsigned next = c >= '0' && c <= '9'                  ? unsigned(c - '0')
                        : radix == 16 && c >= 'a' && c <= 'f' ? unsigned(c - 'a' + 10)
                        : radix == 16 && c >= 'A' && c <= 'F' ? unsigned(c - 'A' + 10)
                                                              : radix;
        value = value * radix + next;
        valid = next < radix && value <= 0xFF;
    }
    if (!valid) {
        output_say("inpout32: VCHIP_CONTROL must be a byte, 0 to 255 in decimal or 0x0 to 0xFF "
                   "in hexadecimal, not \"%s\"\n",
                   text);
        return false;
    }
    *control = static_cast<uint16_t>(value);
    return true;
}

bool open_outputs(vport* port) {
    chip_model* model = &port->model;
    if (!read_port_base(&port->ports[first_port].base) ||
        !read_control_at_load(&port->ports[first_port].control))
        return false;
    if (!read_vcd_step(&port->step))
        return false;
    const char* path = setting("VCHIP_LOG");
    const vport_registers& chip_port = port->ports[first_port];
    if (path != nullptr &&
        !access_log_open(&port->log, &model->outputs, path, chip_port.base, chip_port.control))
        return false;
    path = setting("VCHIP_VCD");
    if (path != nullptr && !chip_model_open_waveform(model, "VCHIP_VCD", path))
        return false;
    path = setting("VCHIP_TRANSFERS");
    if (path != nullptr &&
        !chip_model_open_transfer_log(model, "VCHIP_TRANSFERS", path, transfer_log_writes))
        return false;
    port->transfers_path = path;
    // Its users watch the panel during a session: a new version after every latch.
    if (!chip_model_open_panels(model, "VCHIP_PANEL", setting("VCHIP_PANEL"), "VCHIP_PANEL_TEXT",
                                setting("VCHIP_PANEL_TEXT"), panel_policy::each_latch))
        return false;
    port->logging = access_log_on(port->log);
    port->timed = chip_model_waveform_on(*model);
    return true;
}

void close_outputs(vport* port) {
    port->logging = false;
    chip_model_finish(&port->model, {next_time(*port), port->ignored_accesses});
    access_log_close(&port->log);
}

void report_troubles(const vport& port) {
    const chip_memory& memory = chip_state(port.model.lc75824);
    uint32_t ignored_accesses = port.ignored_accesses;
    uint32_t undriven_writes = port.undriven_writes;
    const char* transfers_path = port.transfers_path;
    uint32_t anomalies = 0;
    for (uint32_t count : memory.anomaly_count)
        anomalies += count;
    if (undriven_writes != 0)
        output_say("inpout32: virtual chip: %u data writes not driven: control bit 5 made the "
                   "data lines inputs\n",
                   static_cast<unsigned>(undriven_writes));
    if (anomalies == 0 && ignored_accesses == 0)
        return;
    if (transfers_path != nullptr)
        output_say("inpout32: virtual chip: %u anomalies, %u ignored accesses (details in %s)\n",
                   static_cast<unsigned>(anomalies), static_cast<unsigned>(ignored_accesses),
                   transfers_path);
    else
        output_say("inpout32: virtual chip: %u anomalies, %u ignored accesses (set "
                   "VCHIP_TRANSFERS to a file for details)\n",
                   static_cast<unsigned>(anomalies), static_cast<unsigned>(ignored_accesses));
}

// Every data write keeps its number, so that the transfer log's "writes" count the access
// log's; one made while the lines are inputs stays in the register and never reaches the chip.
void write_chip_data(vport* port, uint16_t value) {
    ++port->writes;
    port->ports[first_port].data = value;
    if ((port->ports[first_port].control & control_lines_reversed) != 0) {
        ++port->undriven_writes;
        return;
    }
    port->last_time = next_time(*port);
    chip_model_feed(&port->model, {port->last_time, port->writes, static_cast<uint8_t>(value)});
}

} // namespace

bool vport_attach(vport* port) {
    if (port->attached)
        return true;
    port->ports[first_port] = {first_port_base, 0, 0};
    port->ports[second_port] = {second_port_base, 0, 0};
    port->ignored_accesses = 0;
    port->undriven_writes = 0;
    port->logging = false;
    port->writes = 0;
    port->step = 0;
    port->timed = false;
    port->last_time = 0;
    port->transfers_path = nullptr;
    port->start = monotonic_clock_ns();
    // Said first and on every load, refused or not, so that no one takes this library's
    // behaviour, or its messages, for the hardware's.
    output_say("inpout32: virtual chip: a simulated port and LC75824, no hardware is driven\n");
    chip_model_begin(&port->model, "inpout32");
    if (!open_outputs(port)) {
        // Refused: no file created stays behind, and nothing is written to the others.
        port->logging = false;
        chip_model_abandon(&port->model);
        return false;
    }
    chip_model_start(&port->model);
    port->attached = true;
    return true;
}

void vport_detach(vport* port) {
    if (!port->attached)
        return;
    close_outputs(port);
    report_troubles(*port);
    outputs_report_failures(port->model.outputs);
    port->attached = false;
}

uint16_t vport_read(vport* port, uint16_t address) {
    port_place place = port_place_of(address, port->ports[first_port].base);
    uint16_t value = unmapped_value;
    if (place.port == no_port) {
        ++port->ignored_accesses;
    } else {
        switch (place.offset) {
        case data_register: value = port->ports[place.port].data; break;
        case status_register: value = status_idle; break;
        case control_register: value = port->ports[place.port].control; break;
        }
    }
    if (port->logging)
        access_log_read(&port->log, address, value);
    return value;
}

void vport_write(vport* port, uint16_t address, uint16_t value) {
    if (port->logging)
        access_log_write(&port->log, address, value);
    port_place place = port_place_of(address, port->ports[first_port].base);
    if (is_chip_data_register(place))
        write_chip_data(port, value);
    else if (place.port == no_port)
        ++port->ignored_accesses;
    else if (place.offset == data_register)
        port->ports[place.port].data = value;
    else if (place.offset == control_register)
        port->ports[place.port].control = value;
}
