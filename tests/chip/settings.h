// Every environment variable the virtual chip reads, so a test can start from all off.
#pragma once

inline const char* const output_settings[] = {
    "VCHIP_LOG",       "VCHIP_VCD",   "VCHIP_VCD_STEP",
    "VCHIP_TRANSFERS", "VCHIP_PANEL", "VCHIP_PANEL_TEXT",
};
