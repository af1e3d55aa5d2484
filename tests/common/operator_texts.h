// The console's texts exactly as the operator sees them, written down here from the operator's
// side rather than taken from the console's code. In a namespace of their own: the fuzz target
// links them beside the console, whose texts have the same names.
#pragma once

namespace operator_texts {

inline constexpr char menu_text[] = "Selection commande  \n"
                                    "1  init LC75824 on \n"
                                    "2  Arret osc LC75824\n"
                                    "3  Port fixe \n"
                                    "4  Led Zone (DD)0..3  \n"
                                    "5  Led52 valeur \n"
                                    " fin 200\n"
                                    "  choix (tout en decimal) ";
inline constexpr char port_count_prompt[] = " Nombre de ports? (0..12)\n ";
inline constexpr char value_prompt[] = "Valeur";
inline constexpr char zone_prompt[] = " Led Zone? (0..3)\n ";
inline constexpr char index_prompt[] = " Led52 octets (0..7)\n ";
inline constexpr char byte_value_prompt[] = " Led52 valeur (0..255) \n ";
inline constexpr char open_failed[] = "Ouverture rat\xe9.\n";

} // namespace operator_texts
