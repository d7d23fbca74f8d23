// The window host: the stand-in's screen in an SDL window (text mode too, for the dialogue when
// there is no terminal), its sound through SDL audio, the window's keys as PC scan codes.
#pragma once
#include <SDL.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "frontend/common/scene_tracker.h"
#include "frontend/common/terminal.h"
#include "frontend/sdl/options.h"
#include "platform/machine.h"
#include "platform/text_screen.h"

namespace host {

// Standard error sent to /dev/null while it lives: system libraries (audio, display) write
// their complaints there when no server answers; the one line that matters is ours.
class QuietStderr {
public:
    QuietStderr();
    ~QuietStderr();
    QuietStderr(const QuietStderr&) = delete;
    QuietStderr& operator=(const QuietStderr&) = delete;

private:
    int saved_ = -1;
};

// SDL scancodes to PC set-1 make codes (0: not a PC key); extended keys use their base code.
uint8_t set1_code(SDL_Scancode s);

// The largest 4:3 rectangle the output holds, centred, and the whole-pixel enlargement of a
// source of w x h that each scaling mode draws first (sharp: then smoothed to the rectangle).
struct Placement {
    SDL_Rect picture{};  // where the picture goes
    int scale_x = 1, scale_y = 1;
};
Placement place(Scaling scaling, int output_w, int output_h, int source_w, int source_h);

// Sharp scaling of one axis: output pixel o takes source pixel first[o] and, with weight[o] of
// 256, first[o] + 1.
struct SharpAxis {
    std::vector<uint16_t> first;
    std::vector<uint8_t> weight;
};
SharpAxis sharp_axis(int source, int scale, int out);
// The picture of w x h pixels (0xRRGGBB) sharply scaled into out, of the axes' sizes.
void sharp_scale(const uint32_t* source, int w, int h, const SharpAxis& across,
                 const SharpAxis& down, uint32_t* out, int pitch, std::vector<uint32_t>& rows);

class WindowHost final : public platform::Host {
public:
    WindowHost(const WindowOptions& options, Terminal& terminal);
    ~WindowHost() override;
    WindowHost(const WindowHost&) = delete;
    WindowHost& operator=(const WindowHost&) = delete;

    void attach(platform::Machine& machine);
    // Loads the console font and shows text mode in the window. False: error says why.
    bool open_text_window(std::string& error);
    // Opens the audio device; false when there is none (the show plays silent).
    bool open_audio(std::string& error);
    void close();

    void console_write(std::string_view text) override;
    int read_key() override;
    void video_mode_set(uint8_t mode) override;
    bool wants_frame(uint64_t number) override;
    void frame_composed(const platform::Frame& frame) override;
    void poll() override;

    SDL_Renderer* renderer() const { return renderer_; }
    // Whether the console's last text ended its line (for the shell's prompt after the show).
    bool console_line_open() const { return console_line_open_; }
    uint64_t frames_presented() const { return frames_presented_; }
    // What a key of the host does; true when it was one.
    bool host_key(SDL_Scancode s, SDL_Keymod mod);

private:
    bool open_window(std::string& error);
    void handle_event(const SDL_Event& e);
    void present_text();
    void present(SDL_Texture* texture, const uint32_t* pixels, int w, int h);
    void redraw();
    void paused_loop();
    void screenshot();
    void feed_audio();
    void update_title();

    WindowOptions options_;
    Terminal& terminal_;
    platform::Machine* machine_ = nullptr;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* picture_ = nullptr;       // 320 x 200, the graphics mode
    SDL_Texture* text_picture_ = nullptr;  // 720 x 400, text mode
    SDL_Texture* sharp_ = nullptr;         // the whole-pixel enlargement of sharp scaling
    int sharp_w_ = 0, sharp_h_ = 0;
    bool software_ = false;  // SDL's software renderer: sharp scaling on the processor
    std::vector<uint32_t> rgb32_;
    std::vector<uint32_t> sharp_rows_;
    SharpAxis across_, down_;
    int sharp_source_w_ = 0, sharp_source_h_ = 0;
    SDL_AudioDeviceID audio_ = 0;
    bool graphics_ = false;
    bool text_in_window_ = false;
    bool text_dirty_ = false;
    std::array<uint8_t, 768> text_dac_{};
    platform::TextScreen text_;
    platform::TextFont font_;
    std::vector<uint32_t> text_pixels_;
    size_t answered_ = 0;
    bool console_line_open_ = false;
    bool fullscreen_ = false;
    bool skipping_ = false;  // virtual time up to the scene asked for
    SceneTracker scenes_;
    bool have_frame_ = false;
    platform::Frame last_{};
    uint64_t frames_presented_ = 0;
    int volume_ = 10;  // tenths of full volume
    bool muted_ = false;
    bool esc_from_terminal_ = false;
    platform::Picos esc_release_at_ = 0;
    std::vector<int16_t> scaled_audio_;
};

}  // namespace host
