// The operator console's entry: one session on standard input, unless the command line asks
// something else.
#include "arguments.h"
#include "console.h"
#include "ending.h"

#include <cstdio>

int main(int argc, char** argv) {
    int status = 0;
    if (!arguments_ask_for_session(argc, argv, &status))
        return status;
    status = console_run(stdin);
    ending_finish();
    return status;
}
