#include "menu.h"

#include <cstddef>
#include <cstdio>
#include <cstring>

// The é of "raté" is the single byte 0xE9 (ISO 8859-1), whatever the source encoding.
const char open_failed_text[] = "Ouverture rat\xE9.\n";
const char port_count_prompt[] = " Nombre de ports? (0..12)\n ";
const char value_prompt[] = "Valeur";
const char led_zone_prompt[] = " Led Zone? (0..3)\n ";
const char byte_index_prompt[] = " Led52 octets (0..7)\n ";
const char byte_value_prompt[] = " Led52 valeur (0..255) \n ";

namespace {

// The menu's eight texts as one, so that it goes out in one piece. Every space counts: the
// seventh text ends with the space that opens the eighth's line.
const char menu_text[] = "Selection commande  \n"
                         "1  init LC75824 on \n"
                         "2  Arret osc LC75824\n"
                         "3  Port fixe \n"
                         "4  Led Zone (DD)0..3  \n"
                         "5  Led52 valeur \n"
                         " fin 200\n "
                         " choix (tout en decimal) ";

constexpr char hex_digits[] = "0123456789abcdef";

// Puts `value` in hex, lowercase and without leading zeros, at `out`; returns the end.
char* put_hex(char* out, uint8_t value) {
    if (value >= 0x10)
        *out++ = hex_digits[value >> 4];
    *out++ = hex_digits[value & 0xF];
    return out;
}

char* put_text(char* out, const char* text, size_t length) {
    std::memcpy(out, text, length);
    return out + length;
}

} // namespace

void print_status(uint8_t led_zone, const uint8_t buffer[8]) {
    static const char zone_text[] = "LED Zone ";
    static const char values_text[] = ", Valeur: ";
    // The longest line: both texts, a two-digit zone, eight two-digit bytes with their spaces.
    char line[sizeof zone_text + sizeof values_text + 2 + 8 * 3 + 1];
    char* out = put_text(line, zone_text, sizeof zone_text - 1);
    out = put_hex(out, led_zone);
    out = put_text(out, values_text, sizeof values_text - 1);
    for (int i = 0; i < 8; ++i) {
        out = put_hex(out, buffer[i]);
        *out++ = ' ';
    }
    *out++ = '\n';
    std::fwrite(line, 1, static_cast<size_t>(out - line), stdout);
}

void print_menu() {
    std::fwrite(menu_text, 1, sizeof menu_text - 1, stdout);
}
