// What the console shows: the status line and the menu, and the prompts of the commands.
#pragma once

#include <cstdint>

extern const char open_failed_text[];
extern const char port_count_prompt[];
extern const char value_prompt[];
extern const char led_zone_prompt[];
extern const char byte_index_prompt[];
extern const char byte_value_prompt[];

// "LED Zone z, Valeur: " and the eight buffer bytes in hex, then a line feed.
void print_status(uint8_t led_zone, const uint8_t buffer[8]);

// The eight menu texts; the last one leaves the cursor after "choix (tout en decimal) ".
void print_menu();
