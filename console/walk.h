// The line walk (`lc75824-test --walk`): the wiring checked with a meter, an LED or a scope
// before the chip is trusted with a session. With the port library loaded as a session loads
// it, each of the chip's lines in turn (CE, CL, DI) is held high alone until Enter, then each
// toggles at about 1 Hz until Enter. Each prompt names the data line, its pin on the port's
// DB-25 and the chip's input it reaches. However the walk ends (the last Enter, the end of the
// input, an ending from outside: see ending.h) every line is left low and the library released.
#pragma once

#include <cstdio>

// Runs the walk reading its Enters from `in`. Returns the exit status as console_run does: 0
// after the last step or at the end of the input; -1 when the port cannot be opened ("Ouverture
// raté." as a session says it); 1 when a standard stream let it down; the ending's status when
// a signal or console event ended it.
int walk_run(std::FILE* in);
