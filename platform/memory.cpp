/*
 * Hands out paragraph-aligned blocks from a list that covers the whole arena in address order,
 * each block starting where the one before it ends. Allocation splits the first free block that
 * fits, and release merges with free neighbours, so two free blocks never sit side by side.
 */
#include "platform/memory.h"

#include <algorithm>

namespace platform {

Memory::Memory(uint32_t free_bytes) : bytes_(0x100000 + 0x10000, 0) {
    free_bytes = std::min(free_bytes, kTop - kLowest);
    // Rounding down keeps the full size: 1000 bytes give start 0x9FC10 and end 0x9FFF8, a little
    // short of kTop.
    start_ = (kTop - free_bytes) & ~15u;
    end_ = start_ + free_bytes;
    blocks_.push_back(Block{start_, free_bytes, false});
}

uint16_t Memory::allocate(uint32_t bytes) {
    const uint32_t need = (std::max<uint32_t>(bytes, 1) + 15) & ~15u;
    for (size_t i = 0; i < blocks_.size(); ++i) {
        Block& b = blocks_[i];
        if (b.used || b.size < need) continue;
        if (b.size > need)
            blocks_.insert(blocks_.begin() + long(i) + 1,
                           Block{b.start + need, b.size - need, false});
        // The insert may have moved the vector's storage and left b dangling, so the block is
        // looked up again.
        Block& taken = blocks_[i];
        taken.size = need;
        taken.used = true;
        return uint16_t(taken.start >> 4);
    }
    return 0;
}

bool Memory::release(uint16_t segment) {
    const uint32_t start = uint32_t(segment) << 4;
    for (size_t i = 0; i < blocks_.size(); ++i) {
        if (blocks_[i].start != start || !blocks_[i].used) continue;
        blocks_[i].used = false;
        // The following block is merged first because erasing it leaves index i valid for the
        // merge below.
        if (i + 1 < blocks_.size() && !blocks_[i + 1].used) {
            blocks_[i].size += blocks_[i + 1].size;
            blocks_.erase(blocks_.begin() + long(i) + 1);
        }
        if (i > 0 && !blocks_[i - 1].used) {
            blocks_[i - 1].size += blocks_[i].size;
            blocks_.erase(blocks_.begin() + long(i));
        }
        return true;
    }
    return false;
}

uint32_t Memory::largest_free() const {
    uint32_t best = 0;
    for (const Block& b : blocks_)
        if (!b.used) best = std::max(best, b.size);
    return best;
}

}  // namespace platform
