#include "ending.h"

#include <io.h>
#include <windows.h>

namespace {

// The console runs the handler in a thread of its own, so the flag is all it touches.
volatile LONG noted_event = 0;
bool begun = false;

BOOL WINAPI note(DWORD event) {
    switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
        InterlockedCompareExchange(&noted_event, static_cast<LONG>(event) + 1, 0);
        return TRUE;
    case CTRL_CLOSE_EVENT:
        InterlockedCompareExchange(&noted_event, static_cast<LONG>(event) + 1, 0);
        // Returning would end the process at once; the main thread ends it instead, once the
        // port library is released (the system allows 5 seconds).
        Sleep(INFINITE);
        return TRUE;
    default: return FALSE;
    }
}

} // namespace

void ending_begin() {
    // A process started with Ctrl+C ignored is never sent it, so nothing is left to keep.
    SetConsoleCtrlHandler(note, TRUE);
    begun = true;
}

bool ending_requested() {
    return noted_event != 0;
}

int ending_status() {
    return static_cast<int>(STATUS_CONTROL_C_EXIT);
}

void ending_finish() {
    // A process Ctrl+C ends has STATUS_CONTROL_C_EXIT, which ending_status already gives.
}

bool ending_from_write_error(int) {
    // Windows has no SIGPIPE convention: a reader gone is a write error like any other.
    return false;
}

bool ending_wait_readable(int) {
    // A console read returns when Ctrl+C is pressed; a pipe's read cannot be cut short here
    // without calls Windows XP lacks, so it ends when input comes or the pipe closes.
    return noted_event == 0;
}

void ending_settle(int fd) {
    HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
    if (GetFileType(handle) != FILE_TYPE_CHAR)
        return;
    for (int waited = 0; waited < 250 && noted_event == 0; waited += 10)
        Sleep(10);
}

void ending_reset() {
    if (begun)
        SetConsoleCtrlHandler(note, FALSE);
    begun = false;
    noted_event = 0;
}
