// unchained: the show in a window, in real time. The dialogue runs in the terminal; the window
// opens when the program sets its graphics mode.
#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "core/demo.h"
#include "frontend/common/media.h"
#include "frontend/common/terminal.h"
#include "platform/keyboard.h"
#include "platform/machine.h"

namespace {

// SDL scancodes to PC set-1 make codes (0: not a PC key); extended keys use their base code.
uint8_t set1_code(SDL_Scancode s) {
    if (s >= SDL_SCANCODE_A && s <= SDL_SCANCODE_Z) {
        static const uint8_t letters[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                            0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                            0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
        return letters[s - SDL_SCANCODE_A];
    }
    if (s >= SDL_SCANCODE_1 && s <= SDL_SCANCODE_0) return uint8_t(0x02 + (s - SDL_SCANCODE_1));
    if (s >= SDL_SCANCODE_F1 && s <= SDL_SCANCODE_F10) return uint8_t(0x3B + (s - SDL_SCANCODE_F1));
    switch (s) {
    case SDL_SCANCODE_ESCAPE: return 0x01;
    case SDL_SCANCODE_MINUS: return 0x0C;
    case SDL_SCANCODE_EQUALS: return 0x0D;
    case SDL_SCANCODE_BACKSPACE: return 0x0E;
    case SDL_SCANCODE_TAB: return 0x0F;
    case SDL_SCANCODE_LEFTBRACKET: return 0x1A;
    case SDL_SCANCODE_RIGHTBRACKET: return 0x1B;
    case SDL_SCANCODE_RETURN: case SDL_SCANCODE_KP_ENTER: return 0x1C;
    case SDL_SCANCODE_LCTRL: case SDL_SCANCODE_RCTRL: return 0x1D;
    case SDL_SCANCODE_SEMICOLON: return 0x27;
    case SDL_SCANCODE_APOSTROPHE: return 0x28;
    case SDL_SCANCODE_GRAVE: return 0x29;
    case SDL_SCANCODE_LSHIFT: return 0x2A;
    case SDL_SCANCODE_BACKSLASH: return 0x2B;
    case SDL_SCANCODE_COMMA: return 0x33;
    case SDL_SCANCODE_PERIOD: return 0x34;
    case SDL_SCANCODE_SLASH: return 0x35;
    case SDL_SCANCODE_RSHIFT: return 0x36;
    case SDL_SCANCODE_KP_MULTIPLY: return 0x37;
    case SDL_SCANCODE_LALT: case SDL_SCANCODE_RALT: return 0x38;
    case SDL_SCANCODE_SPACE: return 0x39;
    case SDL_SCANCODE_CAPSLOCK: return 0x3A;
    case SDL_SCANCODE_F11: return 0x57;
    case SDL_SCANCODE_F12: return 0x58;
    case SDL_SCANCODE_UP: return 0x48;
    case SDL_SCANCODE_DOWN: return 0x50;
    case SDL_SCANCODE_LEFT: return 0x4B;
    case SDL_SCANCODE_RIGHT: return 0x4D;
    case SDL_SCANCODE_HOME: return 0x47;
    case SDL_SCANCODE_END: return 0x4F;
    case SDL_SCANCODE_PAGEUP: return 0x49;
    case SDL_SCANCODE_PAGEDOWN: return 0x51;
    case SDL_SCANCODE_INSERT: return 0x52;
    case SDL_SCANCODE_DELETE: return 0x53;
    default: return 0;
    }
}

// Audio queued ahead of the device: enough to ride out a late frame, little enough to stay in
// step with the picture.
constexpr uint32_t kAudioTargetBytes = platform::Machine::kAudioRate * 4 * 60 / 1000;
constexpr uint32_t kAudioMostBytes = platform::Machine::kAudioRate * 4 * 150 / 1000;

class SdlHost final : public platform::Host {
public:
    explicit SdlHost(host::Terminal& terminal) : terminal_(terminal) {}
    ~SdlHost() override { close(); }

    void attach(platform::Machine& machine) { machine_ = &machine; }

    int read_key() override { return terminal_.read_key(); }

    void video_mode_set(uint8_t mode) override {
        if (mode == 0x13) open_window();
        else close();
    }

    void frame_composed(const platform::Frame& frame) override {
        if (!renderer_) return;
        host::frame_rgb(frame, rgb_);
        SDL_UpdateTexture(texture_, nullptr, rgb_.data(), 320 * 3);
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
        SDL_RenderClear(renderer_);
        // The largest 4:3 picture the window holds, centred: 320 x 200 on a monitor's 400 lines.
        int w = 0, h = 0;
        SDL_GetRendererOutputSize(renderer_, &w, &h);
        SDL_Rect picture{0, 0, w, w * 3 / 4};
        if (picture.h > h) picture = SDL_Rect{0, 0, h * 4 / 3, h};
        picture.x = (w - picture.w) / 2;
        picture.y = (h - picture.h) / 2;
        SDL_RenderCopy(renderer_, texture_, nullptr, &picture);
        SDL_RenderPresent(renderer_);
        feed_audio();
    }

    void poll() override {
        if (!machine_) return;
        // Esc typed in the terminal counts like Esc in the window: a short tap.
        const int key = terminal_.poll_key();
        if (key == 27 && !esc_from_terminal_) {
            machine_->keyboard().press(0x01);
            esc_from_terminal_ = true;
            esc_release_at_ = machine_->now() + platform::kPicosPerSecond / 15;
        }
        if (esc_from_terminal_ && machine_->now() >= esc_release_at_) {
            machine_->keyboard().release(0x01);
            esc_from_terminal_ = false;
        }
        if (!window_) return;
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
            if (e.type == SDL_QUIT) throw platform::ProgramExit{0};
            if (e.type != SDL_KEYDOWN && e.type != SDL_KEYUP) continue;
            const SDL_Scancode s = e.key.keysym.scancode;
            const bool alt = (e.key.keysym.mod & KMOD_ALT) != 0;
            if (e.type == SDL_KEYDOWN && (s == SDL_SCANCODE_F11 || (alt && s == SDL_SCANCODE_RETURN))) {
                fullscreen_ = !fullscreen_;
                SDL_SetWindowFullscreen(window_, fullscreen_ ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
                continue;
            }
            if (e.key.repeat) continue;  // the typematic repeat is the keyboard's; not modelled
            const uint8_t code = set1_code(s);
            if (!code) continue;
            if (e.type == SDL_KEYDOWN) machine_->keyboard().press(code);
            else machine_->keyboard().release(code);
        }
        feed_audio();
    }

    void open_audio() {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return;
        SDL_AudioSpec want{};
        want.freq = platform::Machine::kAudioRate;
        want.format = AUDIO_S16SYS;
        want.channels = 2;
        want.samples = 512;
        audio_ = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
        if (audio_) SDL_PauseAudioDevice(audio_, 0);  // no device: the show goes on silent
    }

    void close() {
        if (texture_) SDL_DestroyTexture(texture_);
        if (renderer_) SDL_DestroyRenderer(renderer_);
        if (window_) SDL_DestroyWindow(window_);
        texture_ = nullptr;
        renderer_ = nullptr;
        window_ = nullptr;
    }

private:
    void open_window() {
        if (window_) return;
        SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
        window_ = SDL_CreateWindow("unchained", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 640,
                                   480, SDL_WINDOW_RESIZABLE);
        if (!window_) throw platform::ProgramExit{1};
        renderer_ = SDL_CreateRenderer(window_, -1, 0);
        if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
        texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB24, SDL_TEXTUREACCESS_STREAMING, 320, 200);
        SDL_ShowWindow(window_);
        SDL_RaiseWindow(window_);
    }

    void feed_audio() {
        std::vector<int16_t>& pending = machine_->audio_pending();
        if (!audio_) {
            pending.clear();
            return;
        }
        uint32_t queued = SDL_GetQueuedAudioSize(audio_);
        if (queued == 0 && !pending.empty()) {
            // Empty (at start or after a stall): put a little silence ahead again.
            std::vector<int16_t> lead(kAudioTargetBytes / 2, 0);
            SDL_QueueAudio(audio_, lead.data(), uint32_t(lead.size() * 2));
            queued = kAudioTargetBytes;
        }
        size_t bytes = pending.size() * 2;
        // Too far ahead (the device's clock runs slow against ours): drop the excess.
        if (queued + bytes > kAudioMostBytes) bytes = queued > kAudioMostBytes ? 0 : (kAudioMostBytes - queued) & ~3u;
        if (bytes) SDL_QueueAudio(audio_, pending.data(), uint32_t(bytes));
        pending.clear();
    }

    host::Terminal& terminal_;
    platform::Machine* machine_ = nullptr;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    SDL_AudioDeviceID audio_ = 0;
    std::vector<uint8_t> rgb_;
    bool fullscreen_ = false;
    bool esc_from_terminal_ = false;
    platform::Picos esc_release_at_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
    (void)argv;
    // Ctrl-C in the terminal and kill end the program through the terminal's own handlers,
    // which put the terminal back first; SDL would only queue an event for them.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "unchained: no display could be opened (%s)\n", SDL_GetError());
        return 1;
    }
    host::Terminal terminal;
    int status = 0;
    {
        SdlHost sdl(terminal);
        platform::MachineConfig config;
        config.clock = platform::ClockMode::Real;
        config.argument_count = argc - 1;
        platform::Machine machine(sdl, config);
        sdl.attach(machine);
        sdl.open_audio();
        machine.make_current();
        try {
            status = demo_main();
        } catch (const platform::ProgramExit& e) {
            status = e.status;
        }
        sdl.close();
    }
    terminal.restore();
    SDL_Quit();
    return status;
}
