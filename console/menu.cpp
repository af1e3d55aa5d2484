#include "menu.h"

#include <cstdio>

// The é of "raté" is the single byte 0xE9 (ISO 8859-1), whatever the source encoding.
const char open_failed_text[] = "Ouverture rat\xE9.\n";
const char port_count_prompt[] = " Nombre de ports? (0..12)\n ";
const char value_prompt[] = "Valeur";
const char led_zone_prompt[] = " Led Zone? (0..3)\n ";
const char byte_index_prompt[] = " Led52 octets (0..7)\n ";
const char byte_value_prompt[] = " Led52 valeur (0..255) \n ";

namespace {

// Every space counts: the seventh text ends with the space that opens the eighth's line.
const char* const menu_texts[] = {
    "Selection commande  \n",
    "1  init LC75824 on \n",
    "2  Arret osc LC75824\n",
    "3  Port fixe \n",
    "4  Led Zone (DD)0..3  \n",
    "5  Led52 valeur \n",
    " fin 200\n ",
    " choix (tout en decimal) ",
};

} // namespace

void print_status(uint8_t led_zone, const uint8_t buffer[8]) {
    std::printf("LED Zone %x, Valeur: ", led_zone);
    for (int i = 0; i < 8; ++i)
        std::printf("%x ", buffer[i]);
    std::printf("\n");
}

void print_menu() {
    for (const char* text : menu_texts)
        std::printf("%s", text);
}
