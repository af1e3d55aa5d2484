// Every environment variable the virtual chip reads, so a test can start from all off.
#pragma once

inline const char* const output_settings[] = {
    "VCHIP_LOG",   "VCHIP_VCD",        "VCHIP_VCD_STEP", "VCHIP_TRANSFERS",
    "VCHIP_PANEL", "VCHIP_PANEL_TEXT", "VCHIP_CONTROL",  "LC75824_PORT_BASE",
};

// What the virtual chip says on standard error at every load, before anything else.
inline const char virtual_chip_notice[] =
    "inpout32: virtual chip: a simulated port and LC75824, no hardware is driven\n";
