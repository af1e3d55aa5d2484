// The virtual chip's settings (VCHIP_LOG, VCHIP_TRANSFERS, VCHIP_VCD, ...: every environment
// variable named VCHIP_*) mean nothing to the hardware library. A user who set one expects a
// transfer log or a waveform, and would wait for it in vain if the hardware library was loaded
// instead: so the library says at load which of them are set and that it ignores them.
#pragma once

// One line on standard error naming every VCHIP_* variable set to a value (an empty one is off
// for the virtual chip too, and is passed over); nothing when there is none.
void virtual_settings_tell_ignored();
