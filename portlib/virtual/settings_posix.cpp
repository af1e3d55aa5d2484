/*
 * Looks a setting up in the process environment, giving null for an empty value.
 */
#include "settings.h"

#include <cstdlib>

const char* setting(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0' ? value : nullptr;
}
