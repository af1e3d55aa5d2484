#include "settings.h"

#include <cstdlib>
#include <cstring>
#include <windows.h>

namespace {

// Each setting's UTF-8 value, kept for the caller: a handful of names, read at load. A value
// has no length limit, so it lives in memory of its own (malloc).
struct kept_setting {
    const char* name;
    char* value;
};
constexpr int max_settings = 16;
kept_setting kept[max_settings];

char** place_for(const char* name) {
    for (kept_setting& entry : kept) {
        if (entry.name != nullptr && std::strcmp(entry.name, name) == 0)
            return &entry.value;
        if (entry.name == nullptr) {
            entry.name = name;
            return &entry.value;
        }
    }
    return nullptr;
}

} // namespace

const char* setting(const char* name) {
    char** value = place_for(name);
    if (value == nullptr)
        return nullptr;
    std::free(*value);
    *value = nullptr;
    wchar_t wide_name[64];
    if (MultiByteToWideChar(CP_UTF8, 0, name, -1, wide_name, 64) <= 0)
        return nullptr;
    // The size asked for includes the terminating null; a value that grew in between is read
    // again.
    wchar_t* wide = nullptr;
    DWORD size = 0;
    for (;;) {
        DWORD length = GetEnvironmentVariableW(wide_name, wide, size);
        if (length == 0) {
            std::free(wide);
            return nullptr; // unset or empty
        }
        if (length < size)
            break;
        std::free(wide);
        size = length;
        wide = static_cast<wchar_t*>(std::malloc(sizeof(wchar_t) * size));
        if (wide == nullptr)
            return nullptr;
    }
    int bytes = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
    if (bytes > 0)
        *value = static_cast<char*>(std::malloc(static_cast<size_t>(bytes)));
    if (*value != nullptr)
        WideCharToMultiByte(CP_UTF8, 0, wide, -1, *value, bytes, nullptr, nullptr);
    std::free(wide);
    return *value;
}
