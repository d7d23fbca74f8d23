// The dialogue in the window's text mode on SDL's offscreen driver: the picture read back from
// the renderer decodes to the dialogue's text, keys come from the window's events, and the
// DAC's fade shows.
#include <gtest/gtest.h>

#include <cstdlib>

#include "core/dialogue.h"
#include "frontend/sdl/console_font.h"
#include "frontend/sdl/window_host.h"
#include "pc/pc.h"
#include "platform/machine.h"

namespace {

using platform::TextScreen;

struct OffscreenVideo {
    OffscreenVideo() {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        ok = SDL_Init(SDL_INIT_VIDEO) == 0;
    }
    ~OffscreenVideo() { SDL_Quit(); }
    bool ok = false;
};

void type_key(SDL_Keycode key, SDL_Scancode scancode) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = key;
    e.key.keysym.scancode = scancode;
    SDL_PushEvent(&e);
}

std::vector<uint32_t> read_back(SDL_Renderer* renderer) {
    std::vector<uint32_t> pixels(size_t(TextScreen::kWidth) * TextScreen::kLines);
    const SDL_Rect all{0, 0, TextScreen::kWidth, TextScreen::kLines};
    EXPECT_EQ(SDL_RenderReadPixels(renderer, &all, SDL_PIXELFORMAT_ARGB8888, pixels.data(),
                                   TextScreen::kWidth * 4),
              0)
        << SDL_GetError();
    return pixels;
}

// The characters of one row of cells: each cell is matched against every glyph of the font.
std::string decode_row(const std::vector<uint32_t>& pixels, const platform::TextFont& font,
                       int row) {
    std::string text;
    for (int column = 0; column < TextScreen::kColumns; ++column) {
        char found = '?';
        for (int c = 0x20; c < 0x7F && found == '?'; ++c) {
            bool same = true;
            for (int y = 0; y < 16 && same; ++y) {
                const uint8_t bits = font.glyphs[size_t(c) * 16 + size_t(y)];
                for (int x = 0; x < 8 && same; ++x) {
                    const uint32_t p = pixels[size_t(row * 16 + y) * TextScreen::kWidth +
                                              size_t(column * TextScreen::kCellWidth + x)];
                    same = ((p & 0xFFFFFF) != 0) == ((bits << x & 0x80) != 0);
                }
            }
            if (same) found = char(c);
        }
        text += found;
    }
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

TEST(TextWindow, TheDialogueIsReadBackFromTheWindowAndFades) {
    OffscreenVideo video;
    ASSERT_TRUE(video.ok) << SDL_GetError();
    platform::TextFont font;
    std::string error;
    ASSERT_TRUE(host::load_console_font(host::kConsoleFontPath, font, error)) << error;

    host::WindowOptions options;
    options.dialogue = host::DialogueWhere::Window;
    options.width = TextScreen::kWidth;  // one dot a pixel
    options.height = TextScreen::kLines;
    options.scaling = host::Scaling::Integer;
    host::Terminal terminal;
    host::WindowHost window(options, terminal);
    platform::MachineConfig config;
    config.collect_audio = false;
    platform::Machine machine(window, config);
    window.attach(machine);
    machine.make_current();
    ASSERT_TRUE(window.open_text_window(error)) << error;

    type_key(SDLK_x, SDL_SCANCODE_X);  // not offered: ignored
    type_key(SDLK_4, SDL_SCANCODE_4);
    start_up_dialogue();
    std::vector<uint32_t> pixels = read_back(window.renderer());
    EXPECT_EQ(decode_row(pixels, font, 0), "");
    EXPECT_EQ(decode_row(pixels, font, 1), "Specify your sound hardware.");
    EXPECT_EQ(decode_row(pixels, font, 2), "(In few words, please.)");
    EXPECT_EQ(decode_row(pixels, font, 5), "2: Creative Labs Sound Blaster");
    EXPECT_EQ(decode_row(pixels, font, 7), "4: No soundcard");
    EXPECT_EQ(decode_row(pixels, font, 8), std::string(32, ' ') + "4");
    // Light grey on black, through the attribute palette and the text palette.
    const uint32_t grey = 0xAAAAAA;
    EXPECT_NE(std::find_if(pixels.begin(), pixels.end(),
                           [&](uint32_t p) { return (p & 0xFFFFFF) == grey; }),
              pixels.end());

    // Halfway through the fade the text is dimmer: the window shows the DAC as it is.
    port_out8(0x3C8, 7);
    for (int i = 0; i < 3; ++i) port_out8(0x3C9, 0x15);
    window.poll();
    pixels = read_back(window.renderer());
    EXPECT_EQ(decode_row(pixels, font, 7), "4: No soundcard");
    for (uint32_t p : pixels)
        EXPECT_TRUE((p & 0xFFFFFF) == 0 || (p & 0xFFFFFF) == 0x555555) << std::hex << p;
}

}  // namespace
