// 8259 interrupt controller (master only): request, in-service and mask registers, and the
// non-specific end of interrupt. IRQ n arrives on vector 8 + n.
#pragma once
#include <bit>
#include <cstdint>

#include "platform/machine.h"

namespace platform {

class Pic final : public Device {
public:
    explicit Pic(Machine& machine);
    uint8_t in8(uint16_t port) override;
    void out8(uint16_t port, uint8_t value) override;

    void raise(int irq) { request_ |= uint8_t(1 << irq); }
    // The highest-priority deliverable IRQ, or -1: the lowest unmasked request, unless that
    // or a higher priority is still being served. Asked at every port access.
    int pending() const {
        const unsigned ready = request_ & ~unsigned(mask_) & 0xFFu;
        if (ready == 0) return -1;
        const int irq = std::countr_zero(ready);
        return (in_service_ & ((2u << irq) - 1)) ? -1 : irq;
    }
    void acknowledge(int irq);  // the processor takes it: request -> in service
    uint8_t requests() const { return request_; }
    uint8_t in_service() const { return in_service_; }
    uint64_t end_of_interrupts() const { return eoi_count_; }

private:
    uint8_t request_ = 0;
    uint8_t in_service_ = 0;
    uint8_t mask_ = 0;
    bool read_in_service_ = false;
    int init_words_left_ = 0;
    uint64_t eoi_count_ = 0;
};

}  // namespace platform
