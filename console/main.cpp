// The operator console's entry: one session on standard input, unless the command line asks
// for the line walk or something else.
#include "arguments.h"
#include "console.h"
#include "ending.h"
#include "walk.h"

#include <cstdio>

int main(int argc, char** argv) {
    int status = 0;
    run_asked asked = arguments_ask(argc, argv, &status);
    if (asked == run_nothing)
        return status;
    status = asked == run_walk ? walk_run(stdin) : console_run(stdin);
    ending_finish();
    return status;
}
