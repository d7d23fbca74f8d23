/*
 * Expands x86 row templates into 200-row column routines and reproduces in C++ what a far call to
 * one would do. build_column_routine fills a buffer once; for each span a caller cuts it after the
 * last wanted row, runs it and mends it. The run functions take only the row displacements and the
 * cut byte from the buffer, while the arithmetic is written out per template, so a template, its
 * shape entry and its run function must change together. A cut left in place would end later,
 * taller spans early.
 */
#include "render/column_routine.h"

#include "display/vga.h"
#include "pc/pc.h"

// clang-format off
const uint8_t code_templates[112] = {
    // texture span: mov bx,si; mov bl,dh; mov al,ds:[bx]; mov es:[di+d16],al; add si,bp; add dx,cx
    0x8B, 0xDE, 0x8A, 0xDE, 0x3E, 0x8A, 0x07, 0x26, 0x88, 0x85, 0x00, 0x00, 0x03, 0xF5, 0x03, 0xD1,
    0x00,
    // shade span: mov es:[di+d16],dh; add dx,cx
    0x26, 0x88, 0xB5, 0x00, 0x00, 0x03, 0xD1,
    0x00,
    // shaded texture span: texel from fs:[bx]; add bl,dh with the shade in the high word of edx
    0x8B, 0xDE, 0x8A, 0xDE, 0x66, 0xC1, 0xC2, 0x10, 0x64, 0x8A, 0x1F, 0x02, 0xDE, 0x26, 0x88, 0x9D,
    0x00, 0x00, 0x03, 0xD0, 0x66, 0xC1, 0xC2, 0x10, 0x03, 0xF5, 0x03, 0xD1,
    0x00,
    // doubled texture span: the texture span with a second store
    0x8B, 0xDE, 0x8A, 0xDE, 0x3E, 0x8A, 0x07, 0x26, 0x88, 0x85, 0x00, 0x00, 0x26, 0x88, 0x85, 0x00,
    0x00, 0x03, 0xF5, 0x03, 0xD1,
    0x00,
    // squares span: cx = bp + T[si >> 7] + T[dx >> 7]; mov es:[di],ch; add di,80; add si,ax;
    // mov bx,fs; add dx,bx
    0x8B, 0xCD, 0x8B, 0xDE, 0xC1, 0xEB, 0x06, 0x81, 0xE3, 0xFE, 0xFF, 0x03, 0x0F, 0x8B, 0xDA, 0xC1,
    0xEB, 0x06, 0x81, 0xE3, 0xFE, 0xFF, 0x03, 0x0F, 0x26, 0x88, 0x2D, 0x83, 0xC7, 0x50, 0x03, 0xF0,
    0x8C, 0xE3, 0x03, 0xD3,
};
// clang-format on

namespace {

// Indexed by ColumnTemplate, so the order must match the enum. Each offset is the previous offset
// plus its length plus one separator byte: 0 + 16 + 1 = 17, then 17 + 7 + 1 = 25. The cut offset
// is the first byte after the row's last store.
constexpr ColumnTemplateShape kShapes[] = {
    {0, 16, 12, 10, -1, 2, {0x8E, 0xD8}},   // mov ds,ax
    {17, 7, 5, 3, -1, 0, {0, 0}},           //
    {25, 28, 18, 16, -1, 0, {0, 0}},        //
    {54, 21, 17, 10, 15, 2, {0x8E, 0xD8}},  // mov ds,ax
    {76, 36, 27, -1, -1, 2, {0x8E, 0xDB}},  // mov ds,bx
};

uint16_t word_at(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

}  // namespace

const ColumnTemplateShape& column_template_shape(ColumnTemplate t) {
    return kShapes[static_cast<int>(t)];
}

// The doubled texture span, for example, takes 2 + 200 * 21 = 4,202 bytes.
uint16_t column_routine_size(ColumnTemplate t) {
    const ColumnTemplateShape& s = column_template_shape(t);
    return uint16_t(s.prefix_length + kColumnRoutineCopies * s.length);
}

// The buffer must hold column_routine_size(t) bytes.
void build_column_routine(uint8_t* buffer, ColumnTemplate t) {
    const ColumnTemplateShape& s = column_template_shape(t);
    for (int i = 0; i < s.prefix_length; ++i) buffer[i] = s.prefix[i];
    for (int k = 0; k < kColumnRoutineCopies; ++k) {
        uint8_t* copy = buffer + s.prefix_length + s.length * k;
        for (int i = 0; i < s.length; ++i) copy[i] = code_templates[s.offset + i];
        if (s.displacement >= 0) {
            // Stored low byte first, as the processor reads it: copy 5 gets 400 = 190h, written as
            // 90h, 01h.
            const uint16_t d = uint16_t(kBytesPerRow * k);
            copy[s.displacement] = uint8_t(d);
            copy[s.displacement + 1] = uint8_t(d >> 8);
        }
        if (s.displacement2 >= 0) {
            // The largest value, 15,920 + 32,000 = 47,920, still fits an unsigned word.
            const uint16_t d = uint16_t(kBytesPerRow * k + kSavedLayerDistance);
            copy[s.displacement2] = uint8_t(d);
            copy[s.displacement2 + 1] = uint8_t(d >> 8);
        }
    }
}

// h is the index of the last row, not a row count. A negative h still draws one row, and 250 is
// treated as 199. For the texture span h = 3 cuts at byte 2 + 16 * 3 + 12 = 62.
ColumnRoutineCut cut_column_routine(uint8_t* routine, ColumnTemplate t, int16_t h) {
    const ColumnTemplateShape& s = column_template_shape(t);
    if (h < 0) h = 0;
    if (h > kColumnRoutineCopies - 1) h = kColumnRoutineCopies - 1;
    ColumnRoutineCut cut;
    cut.byte = routine + s.prefix_length + s.length * h + s.cut;
    // Read before the overwrite below; cutting the same place twice without mending would save the
    // return itself.
    cut.saved = *cut.byte;
    *cut.byte = kFarReturn;
    return cut;
}

void mend_column_routine(ColumnRoutineCut cut) { *cut.byte = cut.saved; }

// The store comes before the test for the return, so a routine cut after copy 0 draws one row, and
// the accumulators are not stepped after the last row.
void run_texture_span_routine(const uint8_t* routine, const TextureSpanRegisters& r) {
    const ColumnTemplateShape& s = kShapes[0];
    uint16_t u = r.u, v = r.v;
    const uint8_t* copy = routine + s.prefix_length;
    for (int k = 0; k < kColumnRoutineCopies; ++k, copy += s.length) {
        // The high bytes form the index: v = 0380h and u = 1240h give 0312h, row 3, column 18. It
        // stays within 65,536 texels for every u and v.
        const uint8_t texel = r.texture[(v & 0xFF00) | (u >> 8)];
        video_write(uint16_t(r.destination + word_at(copy + s.displacement)), texel);
        // An uncut copy holds an add opcode here, 03h or 83h in the squares span, so only a cut
        // matches.
        if (copy[s.cut] == kFarReturn) return;
        v = uint16_t(v + r.v_step);  // both accumulators wrap at 16 bits
        u = uint16_t(u + r.u_step);
    }
}

// One texel is fetched per row and stored twice, so both layers receive identical pixels.
void run_doubled_texture_span_routine(const uint8_t* routine, const TextureSpanRegisters& r) {
    const ColumnTemplateShape& s = kShapes[3];
    uint16_t u = r.u, v = r.v;
    const uint8_t* copy = routine + s.prefix_length;
    for (int k = 0; k < kColumnRoutineCopies; ++k, copy += s.length) {
        const uint8_t texel = r.texture[(v & 0xFF00) | (u >> 8)];
        video_write(uint16_t(r.destination + word_at(copy + s.displacement)), texel);
        video_write(uint16_t(r.destination + word_at(copy + s.displacement2)), texel);
        if (copy[s.cut] == kFarReturn) return;
        v = uint16_t(v + r.v_step);
        u = uint16_t(u + r.u_step);
    }
}

// A falling shade uses a step that wraps: 2000h + FF00h gives 1F00h.
void run_shade_span_routine(const uint8_t* routine, const ShadeSpanRegisters& r) {
    const ColumnTemplateShape& s = kShapes[1];
    uint16_t shade = r.shade;
    const uint8_t* copy = routine + s.prefix_length;
    for (int k = 0; k < kColumnRoutineCopies; ++k, copy += s.length) {
        video_write(uint16_t(r.destination + word_at(copy + s.displacement)), uint8_t(shade >> 8));
        if (copy[s.cut] == kFarReturn) return;
        shade = uint16_t(shade + r.shade_step);
    }
}

void run_shaded_texture_span_routine(const uint8_t* routine, const ShadedTextureSpanRegisters& r) {
    const ColumnTemplateShape& s = kShapes[2];
    uint16_t u = r.u, v = r.v, shade = r.shade;
    const uint8_t* copy = routine + s.prefix_length;
    for (int k = 0; k < kColumnRoutineCopies; ++k, copy += s.length) {
        const uint8_t texel = r.texture[(v & 0xFF00) | (u >> 8)];
        const uint8_t colour = uint8_t(texel + (shade >> 8));  // 8-bit sum
        video_write(uint16_t(r.destination + word_at(copy + s.displacement)), colour);
        if (copy[s.cut] == kFarReturn) return;
        shade = uint16_t(shade + r.shade_step);
        v = uint16_t(v + r.v_step);
        u = uint16_t(u + r.u_step);
    }
}

// b >> 7 and c >> 7 lie in 0..511, exactly the table's 512 words, so no range test is needed.
void run_squares_span_routine(const uint8_t* routine, const SquaresSpanRegisters& r) {
    const ColumnTemplateShape& s = kShapes[4];
    uint16_t b = r.b, c = r.c, destination = r.destination;
    const uint8_t* copy = routine + s.prefix_length;
    for (int k = 0; k < kColumnRoutineCopies; ++k, copy += s.length) {
        // (x >> 6) & FFFEh is the byte offset of word x >> 7; the sum wraps at 16 bits.
        const uint16_t sum = uint16_t(r.base + r.table[b >> 7] + r.table[c >> 7]);
        video_write(destination, uint8_t(sum >> 8));
        if (copy[s.cut] == kFarReturn) return;
        // This template has no displacement to patch, so the destination itself moves down a row.
        destination = uint16_t(destination + 80);
        b = uint16_t(b + r.b_step);
        c = uint16_t(c + r.c_step);
    }
}
