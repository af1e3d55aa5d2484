// Run-time loading of a shared library, under the Win32 names.
//
// On Windows these are the system's own functions. Elsewhere this layer provides the same three
// calls with the same meaning over the POSIX dynamic loader, so that code which loads a DLL has a
// single path on every platform:
//   - LoadLibraryA("name.dll") opens "libname.so", found along the executable's library search
//     (LD_LIBRARY_PATH, then the executable's RUNPATH, then the system's default directories;
//     never the current directory, so relative entries are skipped; the loader cache of
//     /etc/ld.so.conf is not consulted). Returns null on failure. What Windows does besides,
//     asking DllMain whether the library accepts the load, is the caller's (port/library.h).
//   - GetProcAddress returns the address of an export, or null.
//   - FreeLibrary releases a handle; a null handle is refused (FALSE) without a crash.
#pragma once

#if defined(_WIN32)
#include <windows.h>
#else
typedef void* HMODULE;
typedef int BOOL;
typedef void (*FARPROC)(void);

HMODULE LoadLibraryA(const char* file_name);
FARPROC GetProcAddress(HMODULE module, const char* proc_name);
BOOL FreeLibrary(HMODULE module);
#endif

// Loads a library by its bare file name through the system's search for libraries that belong
// to the application, leaving the current directory out (a folder the tool happens to be started
// from must not supply code). Same result as LoadLibraryA.
HMODULE load_library_safely(const char* file_name);

// Why the last load_library_safely failed, as the rest of a sentence for standard error (no line
// end), in the console's code page on Windows with '?' for what it lacks:
//   "<file looked for>, looked for in <folder>, <folder> and <folder>: <reason>" when no folder
//   has the file, else "<file>, found in <folder>: <reason>" for the first that has it.
// The reason is the system's: on Windows "error <code>: <its text>" (126 not found, 193 not a
// valid Win32 application, said to be the usual sign of a 64-bit DLL, 1114 refused by DllMain),
// elsewhere dlerror()'s text, with the machine the file is built for when it is not this
// program's. Empty until a load fails.
const char* loader_load_failure();

// Why GetProcAddress(module, proc_name) just gave null, in the same form: the file the module
// was loaded from and the system's reason. Call it right after that GetProcAddress.
const char* loader_export_failure(HMODULE module, const char* proc_name);
