/*
 * Clears the control register's direction bit through the caller's entry points, reading back
 * before it reports a change.
 */
#include "data_direction.h"

#include "portmap/port_map.h"

#include <cstdio>

void port_make_data_lines_drive(inp32_entry read, out32_entry write, int16_t control_address) {
    int control = read(control_address);
    if ((control & control_lines_reversed) == 0)
        return;
    // Only bit 5 changes: 0x2C goes back as 0x0C, leaving the other control lines as they were.
    write(control_address, static_cast<int16_t>(control & ~control_lines_reversed));
    if ((read(control_address) & control_lines_reversed) != 0)
        return;
    std::fprintf(stderr, "lc75824-test: the port's data lines were inputs (control bit 5 set, "
                         "left so by another program or the firmware); they now drive the chip\n");
}
