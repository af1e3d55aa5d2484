/*
 * Opens the capture by path, or takes standard input for "-", and leaves the stream itself to the
 * platform's capture_input_over; failures come back as false with errno's text.
 */
#include "capture_input.h"
#include "capture_input_fault.h"

#include <cerrno>
#include <cstring>

bool capture_input_fault(const std::string& name, std::string* error) {
    *error = name + ": " + std::strerror(errno);
    return false;
}

bool capture_input_open(capture_input* input, const std::string& path, std::string* error) {
    *input = {};
    bool standard = path == "-";
    std::FILE* source = standard ? stdin : std::fopen(path.c_str(), "rb");
    if (source == nullptr)
        return capture_input_fault(path, error);
    if (!capture_input_over(input, source, standard ? "standard input" : path, error)) {
        if (!standard)
            std::fclose(source);
        return false;
    }
    // Set only now, because capture_input_over clears it.
    input->owned = !standard;
    return true;
}
