// The operator console's entry: one session on standard input.
#include "console.h"

#include <cstdio>

int main() {
    return console_run(stdin);
}
