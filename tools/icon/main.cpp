// make_icon DIR SIZE...: the desktop icon, cut from the title picture as the program decodes it,
// written as DIR/SIZExSIZE/apps/unchained.png for each SIZE, in the icon theme's own layout.
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "core/state.h"
#include "display/picture.h"
#include "frontend/common/media.h"

namespace {

// The plaque's left end: its corner rosette, the "U" and the "N". The screen shows 320 x 200 at
// 4:3, so each pixel is 1.2 times as tall as wide, and 96 x 80 pixels look square.
constexpr int kCropLeft = 8, kCropTop = 50, kCropWidth = 96, kCropHeight = 80;
constexpr long kLargestSize = 1024;

// Area-weighted resampling: each output pixel is the average of the source area it covers.
// Downwards it is a box filter; upwards whole pixels stay sharp and only the pixels that straddle
// a source edge are blended.
std::vector<uint8_t> resample(const std::vector<uint8_t>& rgb, int width, int height, int size) {
    // On a grid of width * size by height * size cells, an output pixel spans width x height
    // cells and a source pixel size x size.
    auto weights = [size](int out, int source_length) {
        std::vector<std::pair<int, int>> w;  // source index, cells
        const int from = out * source_length, to = from + source_length;
        for (int s = from / size; s * size < to; ++s) {
            const int lo = std::max(from, s * size), hi = std::min(to, (s + 1) * size);
            w.emplace_back(s, hi - lo);
        }
        return w;
    };
    std::vector<uint8_t> out(size_t(size) * size_t(size) * 3);
    const uint64_t area = uint64_t(width) * uint64_t(height);
    for (int y = 0; y < size; ++y) {
        const auto wy = weights(y, height);
        for (int x = 0; x < size; ++x) {
            const auto wx = weights(x, width);
            for (int c = 0; c < 3; ++c) {
                uint64_t sum = 0;
                for (const auto& [sy, ny] : wy)
                    for (const auto& [sx, nx] : wx)
                        sum += uint64_t(ny) * uint64_t(nx) *
                               rgb[(size_t(sy) * size_t(width) + size_t(sx)) * 3 + size_t(c)];
                out[(size_t(y) * size_t(size) + size_t(x)) * 3 + size_t(c)] =
                    uint8_t((sum + area / 2) / area);
            }
        }
    }
    return out;
}

bool make_directory(const std::string& path) {
    if (mkdir(path.c_str(), 0777) == 0 || errno == EEXIST) return true;
    std::fprintf(stderr, "make_icon: cannot create %s: %s\n", path.c_str(), std::strerror(errno));
    return false;
}

// Written under a temporary name and renamed when complete, so no half-written icon is left.
bool write_icon(const std::string& path, const std::vector<uint8_t>& rgb, int size) {
    const std::string temporary = path + ".part";
    errno = 0;
    if (!host::write_png(temporary, rgb.data(), size, size) ||
        std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::fprintf(stderr, "make_icon: cannot write %s: %s\n", path.c_str(),
                     errno ? std::strerror(errno) : "PNG error");
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s DIR SIZE...\n", argv[0]);
        return 64;
    }
    std::vector<int> sizes;
    for (int i = 2; i < argc; ++i) {
        char* end = nullptr;
        const long size = std::strtol(argv[i], &end, 10);
        if (*argv[i] == 0 || *end != 0 || size < 1 || size > kLargestSize) {
            std::fprintf(stderr, "make_icon: size %s is not 1 to %ld\n", argv[i], kLargestSize);
            return 64;
        }
        sizes.push_back(int(size));
    }

    set_picture_bank();
    build_picture_offsets();
    fade_first = 0;
    fade_count = 256;
    std::vector<uint8_t> pixels(kPicturePixels);
    uint8_t palette[768];
    if (load_picture(pixels.data(), palette, 0) != 0) {
        std::fprintf(stderr, "make_icon: the title picture does not decode\n");
        return 1;
    }
    std::vector<uint8_t> crop(size_t(kCropWidth) * kCropHeight * 3);
    for (int y = 0; y < kCropHeight; ++y) {
        for (int x = 0; x < kCropWidth; ++x) {
            const uint8_t* entry =
                &palette[pixels[size_t(kCropTop + y) * 320 + size_t(kCropLeft + x)] * 3];
            for (int c = 0; c < 3; ++c) {
                // 6-bit DAC components widened as the hosts widen them.
                crop[(size_t(y) * kCropWidth + size_t(x)) * 3 + size_t(c)] =
                    uint8_t((entry[c] << 2) | (entry[c] >> 4));
            }
        }
    }

    const std::string dir = argv[1];
    if (!make_directory(dir)) return 73;
    for (const int size : sizes) {
        const std::string theme_dir = dir + "/" + std::to_string(size) + "x" + std::to_string(size);
        if (!make_directory(theme_dir) || !make_directory(theme_dir + "/apps")) return 73;
        if (!write_icon(theme_dir + "/apps/unchained.png",
                        resample(crop, kCropWidth, kCropHeight, size), size)) {
            return 74;
        }
    }
    return 0;
}
