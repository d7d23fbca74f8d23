// Generated column routines: an optional two-byte prefix and 200 copies of one row template,
// copy r drawing row r of a vertical span. To draw h + 1 rows the caller cuts the routine
// after copy h (a far return over the first byte of copy h's stepping part), calls it and
// mends the cut. The templates are 16-bit x86 code, which this machine cannot execute: each
// run_*_routine below stands in for a far call to offset 0 of a routine built from its
// template. It walks the built copies, takes each copy's patched displacement from the
// routine's own bytes, does that copy's arithmetic and returns at the far return.
#pragma once
#include <cstdint>

enum class ColumnTemplate : uint8_t {
    TextureSpan,         // texel to the row, then v and u step
    ShadeSpan,           // high byte of the shade accumulator to the row
    ShadedTextureSpan,   // texel plus the high byte of the shade accumulator
    DoubledTextureSpan,  // texel to the row and again 32,000 bytes further
    SquaresSpan,         // high byte of base + T[a >> 7] + T[b >> 7], then 80 bytes on
};

// The five row templates one after another, separated by single zero bytes.
extern const uint8_t code_templates[112];

struct ColumnTemplateShape {
    uint16_t offset;        // where the template starts in code_templates
    uint8_t length;         // bytes per copy
    uint8_t cut;            // offset of the byte a cut replaces
    int8_t displacement;    // offset of the 16-bit row displacement, -1 if none
    int8_t displacement2;   // the second store's displacement, -1 if none
    uint8_t prefix_length;  // 0 or 2
    uint8_t prefix[2];
};
const ColumnTemplateShape& column_template_shape(ColumnTemplate t);

constexpr int kColumnRoutineCopies = 200;
constexpr uint8_t kFarReturn = 0xCB;
constexpr uint16_t kSavedLayerDistance = 32000;  // the doubled span's second store

// Bytes of a routine built from template t (3,202 for the texture span and so on).
uint16_t column_routine_size(ColumnTemplate t);

// Writes the prefix and the 200 copies into buffer, copy r's displacement set to 80 r (and
// the doubled span's second to 80 r + 32,000). No return instruction of its own.
void build_column_routine(uint8_t* buffer, ColumnTemplate t);

// Cut after copy h. Copies exist for rows 0..199 only: a taller span is cut after the last
// copy rather than patching a byte beyond the routine.
struct ColumnRoutineCut {
    uint8_t* byte = nullptr;
    uint8_t saved = 0;
};
ColumnRoutineCut cut_column_routine(uint8_t* routine, ColumnTemplate t, int16_t h);
void mend_column_routine(ColumnRoutineCut cut);

// Register contents on entry, per template; the destination is ES:DI with ES = A000h.
struct TextureSpanRegisters {
    const uint8_t* texture = nullptr;  // DS, loaded by the prefix from AX
    uint16_t u = 0;                    // DX, 8.8, texel column in the high byte
    uint16_t v = 0;                    // SI, 8.8, texel row in the high byte
    uint16_t u_step = 0;               // CX
    uint16_t v_step = 0;               // BP
    uint16_t destination = 0;          // DI
};
struct ShadeSpanRegisters {
    uint16_t shade = 0;       // DX, colour in the high byte
    uint16_t shade_step = 0;  // CX
    uint16_t destination = 0;
};
struct ShadedTextureSpanRegisters {
    const uint8_t* texture = nullptr;  // FS
    uint16_t u = 0;                    // DX
    uint16_t v = 0;                    // SI
    uint16_t shade = 0;                // high word of EDX
    uint16_t u_step = 0;               // CX
    uint16_t v_step = 0;               // BP
    uint16_t shade_step = 0;           // AX
    uint16_t destination = 0;
};
struct SquaresSpanRegisters {
    const uint16_t* table = nullptr;  // DS, loaded by the prefix from BX
    uint16_t base = 0;                // BP
    uint16_t b = 0;                   // SI
    uint16_t c = 0;                   // DX
    uint16_t b_step = 0;              // AX
    uint16_t c_step = 0;              // FS
    uint16_t destination = 0;         // DI, advanced 80 bytes a row
};

void run_texture_span_routine(const uint8_t* routine, const TextureSpanRegisters& r);
void run_doubled_texture_span_routine(const uint8_t* routine, const TextureSpanRegisters& r);
void run_shade_span_routine(const uint8_t* routine, const ShadeSpanRegisters& r);
void run_shaded_texture_span_routine(const uint8_t* routine, const ShadedTextureSpanRegisters& r);
void run_squares_span_routine(const uint8_t* routine, const SquaresSpanRegisters& r);
