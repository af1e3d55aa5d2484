// The least the tool's benchmark session can cost: the port library loaded the same way, the
// same Out32 calls, the same bytes on standard output in the same writes, and nothing else (no
// entry is read; the session's shape is known in advance).
//
// The session: start-up, then `transfers` times command 5 with byte index i % 8 and value
// (37 * i + 11) % 256 in LED zone 0, then 200. bench/speed.sh compares the output with the
// tool's byte for byte before timing either.
//   floor TRANSFERS
#include "port/library.h"
#include "portlib/inpout32.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace {

out32_entry out32 = nullptr;
char out[16384];
size_t used = 0;

void put(const char* text) {
    size_t length = std::strlen(text);
    std::memcpy(out + used, text, length);
    used += length;
}

void flush() {
    size_t done = 0;
    while (done < used) {
        ssize_t n = write(STDOUT_FILENO, out + done, used - done);
        if (n <= 0)
            break;
        done += static_cast<size_t>(n);
    }
    used = 0;
}

void change(uint8_t lines) {
    out32(0x378, lines);
    out[used] = static_cast<char>('0' + lines);
    out[used + 1] = ' ';
    used += 2;
}

void bits(uint8_t value, int count, uint8_t ce) {
    for (int i = 0; i < count; ++i) {
        uint8_t lines = static_cast<uint8_t>(ce | ((value >> i) & 1));
        change(lines);
        change(static_cast<uint8_t>(lines | 2));
        change(lines);
    }
}

// Zone 0 only: the control byte goes out with every transfer and DI ends low.
void frame(const uint8_t data[8]) {
    change(0);
    bits(0x41, 8, 0);
    change(4);
    for (int i = 0; i < 6; ++i)
        bits(data[i], 8, 4);
    bits(data[6], 4, 4);
    bits(0, 2, 4);
    bits(0x20, 8, 4);
    bits(0, 2, 4);
    change(0);
}

void status_and_menu(const uint8_t data[8]) {
    static const char hex[] = "0123456789abcdef";
    put("LED Zone 0, Valeur: ");
    for (int i = 0; i < 8; ++i) {
        if (data[i] >= 16)
            out[used++] = hex[data[i] >> 4];
        out[used++] = hex[data[i] & 15];
        out[used++] = ' ';
    }
    put("\nSelection commande  \n1  init LC75824 on \n2  Arret osc LC75824\n3  Port fixe \n4  "
        "Led Zone (DD)0..3  \n5  Led52 valeur \n fin 200\n  choix (tout en decimal) ");
}

} // namespace

int main(int argc, char** argv) {
    long transfers = argc > 1 ? std::atol(argv[1]) : 0;
    HMODULE library = port_library_load("inpout32.dll");
    if (library == nullptr)
        return 1;
    auto entry = [&](const char* name) {
        return reinterpret_cast<void (*)(void)>(GetProcAddress(library, name));
    };
    if (entry("Inp32") == nullptr || entry("Out32") == nullptr)
        return 1;
    out32 = reinterpret_cast<out32_entry>(entry("Out32"));

    uint8_t data[8] = {};
    change(0);
    frame(data);
    status_and_menu(data);
    flush();
    for (long i = 0; i < transfers; ++i) {
        put(" Led52 octets (0..7)\n ");
        flush();
        put(" Led52 valeur (0..255) \n ");
        flush();
        data[i % 8] = static_cast<uint8_t>((37 * i + 11) % 256);
        frame(data);
        status_and_menu(data);
        flush();
    }
    FreeLibrary(library);
    return 0;
}
