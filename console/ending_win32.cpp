#include "ending.h"

#include "port/port.h"

#include <io.h>
#include <windows.h>

namespace {

// Where the main flow is, as the console-control handler (in a thread of its own) finds it.
// Only the main flow enters the wait and leaves it; only the handler takes it to `ending`, and
// only from the wait, so the two agree on who ends the session.
enum : LONG {
    running = 0, // a command, a transfer, a write: the handler only notes the ending
    waiting = 1, // in the read of an entry: nothing is under way, the handler may end it all
    ending = 2,  // the handler is releasing the port library and ending the process
};
volatile LONG flow = running;

volatile LONG noted_event = 0;
bool begun = false;
// Set by ending_lower_lines_at_end: the walk holds a line high while it waits.
volatile LONG lower_lines = 0;

// A read of standard input, from a pipe kept open or from a console that Ctrl+C does not cut
// short (Windows XP has no CancelSynchronousIo, Wine's console does not return), can wait for
// ever. Nothing is under way then but that read: the port library is released (completing the
// virtual chip's files) and the process ends here. Everything printed went out before the read.
void end_from_the_wait() {
    if (lower_lines != 0)
        port_write_data(0);
    port_close();
    ExitProcess(static_cast<UINT>(STATUS_CONTROL_C_EXIT));
}

BOOL WINAPI note(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT)
        return FALSE;
    InterlockedCompareExchange(&noted_event, static_cast<LONG>(event) + 1, 0);
    if (InterlockedCompareExchange(&flow, ending, waiting) == waiting)
        end_from_the_wait();
    // Returning from the close event would end the process at once; the main flow ends it
    // instead, once the port library is released (the system allows 5 seconds). The same wait
    // while another event's handler ends it.
    if (event == CTRL_CLOSE_EVENT || flow == ending)
        Sleep(INFINITE);
    return TRUE;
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
    // The read itself is the wait: the handler ends the process while it lasts. An ending
    // noted before it began is the main flow's to carry out.
    InterlockedExchange(&flow, waiting);
    if (noted_event == 0)
        return true;
    ending_wait_over();
    return false;
}

namespace {

// Whether the console's input holds a key that makes a character, the start of a line; the other
// records (a key's release, a bare Shift, focus or mouse events) are taken from it, since they
// would keep its handle signalled.
bool console_has_character(HANDLE console) {
    INPUT_RECORD records[64];
    DWORD count = 0;
    if (!PeekConsoleInputA(console, records, 64, &count))
        return true; // for the read to report
    for (DWORD i = 0; i < count; ++i) {
        const KEY_EVENT_RECORD& key = records[i].Event.KeyEvent;
        if (records[i].EventType == KEY_EVENT && key.bKeyDown && key.uChar.AsciiChar != 0)
            return true;
    }
    DWORD taken = 0;
    ReadConsoleInputA(console, records, count, &taken);
    return false;
}

// Whether `handle` has bytes to read (or its end, or an error, for the read to report) within
// `milliseconds`.
bool readable_within(HANDLE handle, DWORD milliseconds) {
    const DWORD start = GetTickCount();
    DWORD mode = 0;
    switch (GetFileType(handle)) {
    case FILE_TYPE_PIPE:
        // An anonymous pipe's handle is never signalled: looked into every 10 ms. A pipe that
        // cannot be looked into (its writer gone, or under Wine a shell's pipe, which is no
        // Windows pipe) leaves the wait to the read.
        for (;;) {
            DWORD available = 0;
            if (!PeekNamedPipe(handle, nullptr, 0, nullptr, &available, nullptr) || available > 0)
                return true;
            if (GetTickCount() - start >= milliseconds)
                return false;
            Sleep(10);
        }
    case FILE_TYPE_CHAR:
        if (!GetConsoleMode(handle, &mode))
            return true; // the null device, a serial line: the read does not wait for long
        for (;;) {
            DWORD spent = GetTickCount() - start;
            if (spent >= milliseconds ||
                WaitForSingleObject(handle, milliseconds - spent) != WAIT_OBJECT_0)
                return false;
            if (console_has_character(handle))
                return true;
        }
    default: return true; // a file: its bytes are there
    }
}

} // namespace

wait_result ending_wait_readable_within(int fd, uint32_t milliseconds) {
    if (!ending_wait_readable(fd))
        return wait_ended;
    // Nothing is under way while the input is looked at: an ending there is the handler's.
    HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
    if (readable_within(handle, milliseconds))
        return wait_readable;
    ending_wait_over();
    return wait_timed_out;
}

void ending_lower_lines_at_end() {
    InterlockedExchange(&lower_lines, 1);
}

void ending_wait_over() {
    // The handler has taken the wait to `ending`: the process ends in its thread, nothing more
    // may touch the port here.
    if (InterlockedCompareExchange(&flow, running, waiting) != waiting)
        Sleep(INFINITE);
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
    flow = running;
    lower_lines = 0;
}
