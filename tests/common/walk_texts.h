// The line walk (lc75824-test --walk) as the operator sees it, written down here from the
// operator's side rather than taken from the console's code: its texts, and what each step puts
// on the port's data register.
#pragma once

#include <cstdint>

namespace walk_texts {

// é is the byte 0xE9 and à 0xE0, as in "Ouverture raté."; the é is written in octal (351) where
// a hexadecimal escape would take the "e" after it for a digit.

inline constexpr char intro[] = "Test des lignes (masse: broches 18 \xe0 25 du DB-25)\n ";

struct step {
    const char* prompt;
    uint8_t lines; // the data register for the step: the line alone high
    bool toggles;  // the line then alternates with all lines low, high first, every 0.5 s
};
inline constexpr step steps[] = {
    {"D2 (broche 4) -> CE: haute seule, Entr\351e pour continuer\n ", 0x04, false},
    {"D1 (broche 3) -> CL: haute seule, Entr\351e pour continuer\n ", 0x02, false},
    {"D0 (broche 2) -> DI: haute seule, Entr\351e pour continuer\n ", 0x01, false},
    {"D2 (broche 4) -> CE: clignote (1 Hz), Entr\351e pour continuer\n ", 0x04, true},
    {"D1 (broche 3) -> CL: clignote (1 Hz), Entr\351e pour continuer\n ", 0x02, true},
    {"D0 (broche 2) -> DI: clignote (1 Hz), Entr\351e pour continuer\n ", 0x01, true},
};
inline constexpr int step_count = sizeof steps / sizeof steps[0];

inline constexpr char end[] = "Toutes les lignes basses, fin du test\n";

} // namespace walk_texts
