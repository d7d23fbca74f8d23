// Conventional memory: the first megabyte as bytes, with DOS-like allocation of paragraph
// blocks in the area left free for the program.
#pragma once
#include <cstdint>
#include <vector>

namespace platform {

class Memory {
public:
    static constexpr uint32_t kTop = 0xA0000;  // 640 KB
    // Lowest paragraph the program's free area may begin at (below: DOS, vectors, the program).
    static constexpr uint32_t kLowest = 0x01000;

    explicit Memory(uint32_t free_bytes);

    uint8_t* bytes() { return bytes_.data(); }
    uint8_t& at(uint32_t linear) { return bytes_[linear & 0xFFFFF]; }
    uint8_t* address(uint32_t linear) { return &bytes_[linear & 0xFFFFF]; }

    // Returns the segment of a new block, or 0 when no free block is large enough.
    uint16_t allocate(uint32_t bytes);
    bool release(uint16_t segment);
    uint32_t largest_free() const;
    uint32_t arena_start() const { return start_; }
    uint32_t arena_end() const { return end_; }

private:
    struct Block {
        uint32_t start = 0;  // linear address, a multiple of 16
        uint32_t size = 0;   // bytes (the last block may end off a paragraph)
        bool used = false;
    };
    // The megabyte, plus a segment's worth so a window reaching past the top stays in bounds.
    std::vector<uint8_t> bytes_;
    std::vector<Block> blocks_;
    uint32_t start_ = 0;
    uint32_t end_ = 0;
};

}  // namespace platform
