/*
 * Holds the single port object that the library's exported functions share.
 */
#include "loaded_port.h"

vport loaded_port;
