// Lookup tables in whole degrees and the integer square roots, built once by the main line.
#pragma once
#include <cstdint>

extern int16_t* sine_table;        // 451 entries, degrees 0..450, scale 32767
extern int16_t* cosine_table;      // = sine_table + 90
extern int16_t* sine_table_127;    // sine_table / 258
extern int16_t* cosine_table_127;  // = sine_table_127 + 90
extern uint8_t* sqrt_table;        // 4096 entries, floor square root

void build_sqrt_table();
void build_sine_table();
void build_sine_table_127();
