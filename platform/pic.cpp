#include "platform/pic.h"

namespace platform {

Pic::Pic(Machine& machine) { machine.claim(0x20, 0x21, this); }

void Pic::acknowledge(int irq) {
    request_ &= uint8_t(~(1 << irq));
    in_service_ |= uint8_t(1 << irq);
}

uint8_t Pic::in8(uint16_t port) {
    if (port == 0x21) return mask_;
    return read_in_service_ ? in_service_ : request_;
}

void Pic::out8(uint16_t port, uint8_t value) {
    if (port == 0x21) {
        if (init_words_left_ > 0) --init_words_left_;
        else mask_ = value;
        return;
    }
    if (value & 0x10) {  // ICW1: the next words set up vectors and cascading; kept as they are
        init_words_left_ = (value & 1) ? 3 : 2;
        in_service_ = 0;
        mask_ = 0;
        return;
    }
    if ((value & 0x18) == 0x08) {  // OCW3
        if (value & 0x02) read_in_service_ = (value & 1) != 0;
        return;
    }
    if ((value & 0xE0) == 0x20) {  // non-specific EOI: the highest priority in service ends
        ++eoi_count_;
        for (int irq = 0; irq < 8; ++irq) {
            if (in_service_ & (1 << irq)) {
                in_service_ &= uint8_t(~(1 << irq));
                break;
            }
        }
    } else if ((value & 0xE0) == 0x60) {  // specific EOI
        ++eoi_count_;
        in_service_ &= uint8_t(~(1 << (value & 7)));
    }
}

}  // namespace platform
