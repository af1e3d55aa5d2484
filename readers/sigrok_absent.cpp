// libsigrok's readers in a build without libsigrok: the decoder refuses its formats before it
// gets here (format_built), so these only say the same.
#include "capture_format.h"
#include "sigrok_reader.h"

bool sigrok_session_read(const char* path, capture_sink*, std::string* error) {
    *error = format_absent(path, "sr");
    return false;
}

bool sigrok_session_input_read(capture_input* input, capture_sink*, std::string* error) {
    *error = format_absent(input->name, "sr");
    return false;
}

bool sigrok_input_read(capture_input* input, const std::string& format,
                       const std::vector<sigrok_option>&, capture_sink*, std::string* error) {
    *error = format_absent(input->name, format);
    return false;
}

bool sigrok_live_read(const sigrok_live& live, capture_sink*, std::string* error) {
    *error = "driver " + live.driver +
             ": live capture is through libsigrok, which this build of lc75824-decode lacks: "
             "capture with the Linux build";
    return false;
}
