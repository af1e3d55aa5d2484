// The library's life on Windows: the settings are read when it is loaded, and its outputs are
// completed when it is released or when the process ends with it still loaded.
#include "portlib/virtual/loaded_port.h"

#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
    switch (reason) {
    // FALSE makes LoadLibrary fail, so an output that cannot be opened is never silently lost.
    case DLL_PROCESS_ATTACH: return vport_attach(&loaded_port) ? TRUE : FALSE;
    case DLL_PROCESS_DETACH: vport_detach(&loaded_port); return TRUE;
    default: return TRUE;
    }
}
