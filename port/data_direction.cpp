#include "data_direction.h"

#include "port.h"

#include <cstdio>

namespace {

constexpr int lines_reversed = 0x20; // control bit 5

} // namespace

void port_make_data_lines_drive() {
    int control = port_read_control();
    if ((control & lines_reversed) == 0)
        return;
    port_write_control(control & ~lines_reversed);
    if ((port_read_control() & lines_reversed) != 0)
        return;
    std::fprintf(stderr, "lc75824-test: the port's data lines were inputs (control bit 5 set, "
                         "left so by another program or the firmware); they now drive the chip\n");
}
