// The operator console's entry: one session on standard input.
#include "console.h"
#include "ending.h"

#include <cstdio>

int main() {
    int status = console_run(stdin);
    ending_finish();
    return status;
}
