/*
 * Shows the emulated machine's picture in an SDL window, plays its sound and feeds it keys. The
 * machine calls in through the Host methods: frame_composed keeps the latest frame and redraws it
 * if it changed, poll handles events and keys, and both move pending sound to the device. Graphics
 * and text mode end in the same present, which places the picture and scales it. attach must come
 * before the first frame, because frame_composed and feed_audio use machine_ unchecked. Closing
 * the window or quitting leaves through a ProgramExit exception, not a return value.
 */
#include "frontend/sdl/window_host.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "frontend/common/media.h"
#include "frontend/sdl/console_font.h"
#include "platform/keyboard.h"
#include "platform/vga.h"

namespace host {

namespace {

// Audio queued ahead of the device: enough to ride out a late frame, little enough to stay in
// step with the picture.
constexpr uint32_t kAudioTargetBytes = platform::Machine::kAudioRate * 4 * 60 / 1000;
// The ceiling of the queue, in bytes of 16-bit stereo, four to a frame: at 44.1 kHz this is 26460
// bytes, against 10584 for the target above.
constexpr uint32_t kAudioMostBytes = platform::Machine::kAudioRate * 4 * 150 / 1000;

}  // namespace

// Swaps the descriptor rather than the stream, so text that libraries write directly to descriptor
// 2 is silenced too. This holds for the whole process, other threads included, for as long as the
// object lives.
QuietStderr::QuietStderr() {
    // Text buffered before this point must go out first, or it would end in /dev/null with the
    // rest.
    std::fflush(stderr);
    saved_ = dup(STDERR_FILENO);
    const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    // If /dev/null cannot be opened, standard error simply stays as it was. Once dup2 has made its
    // copy, the extra descriptor is no longer needed.
    if (null >= 0) {
        dup2(null, STDERR_FILENO);
        ::close(null);
    }
}

QuietStderr::~QuietStderr() {
    // Whatever was buffered during the quiet time is pushed into /dev/null here; flushed after the
    // restore, it would appear after all.
    std::fflush(stderr);
    if (saved_ < 0) return;
    dup2(saved_, STDERR_FILENO);
    ::close(saved_);
}

// Several keys share a code: both Ctrl keys, both Alt keys, and Enter with the keypad's Enter, so
// the program cannot tell them apart. Callers must treat 0 as nothing to send.
uint8_t set1_code(SDL_Scancode s) {
    if (s >= SDL_SCANCODE_A && s <= SDL_SCANCODE_Z) {
        // Indexed by the letter's place in the alphabet, since SDL numbers A to Z in a row while
        // the PC's codes follow the rows of the keyboard: A gives 0x1E, B gives 0x30.
        static const uint8_t letters[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                            0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                            0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
        return letters[s - SDL_SCANCODE_A];
    }
    // SDL puts 0 straight after 9, as the PC does, so one range covers the digits: 1 gives 0x02
    // and 0 gives 0x0B.
    if (s >= SDL_SCANCODE_1 && s <= SDL_SCANCODE_0) return uint8_t(0x02 + (s - SDL_SCANCODE_1));
    // The range stops at F7 because F8 to F12 are the host's own keys, see host_key.
    if (s >= SDL_SCANCODE_F1 && s <= SDL_SCANCODE_F7) return uint8_t(0x3B + (s - SDL_SCANCODE_F1));
    switch (s) {
    case SDL_SCANCODE_ESCAPE: return 0x01;
    case SDL_SCANCODE_MINUS: return 0x0C;
    case SDL_SCANCODE_EQUALS: return 0x0D;
    case SDL_SCANCODE_BACKSPACE: return 0x0E;
    case SDL_SCANCODE_TAB: return 0x0F;
    case SDL_SCANCODE_LEFTBRACKET: return 0x1A;
    case SDL_SCANCODE_RIGHTBRACKET: return 0x1B;
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_KP_ENTER: return 0x1C;
    case SDL_SCANCODE_LCTRL:
    case SDL_SCANCODE_RCTRL: return 0x1D;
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
    case SDL_SCANCODE_LALT:
    case SDL_SCANCODE_RALT: return 0x38;
    case SDL_SCANCODE_SPACE: return 0x39;
    case SDL_SCANCODE_CAPSLOCK: return 0x3A;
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

// The source size must not be zero, as it divides. The division of any leftover space by two
// centres the picture, with black borders left by present.
Placement place(Scaling scaling, int output_w, int output_h, int source_w, int source_h) {
    Placement p;
    if (scaling == Scaling::Integer) {
        // Whole multiples: the vertical one the nearest to 4:3 for the horizontal one.
        for (int kx = std::max(1, output_w / source_w); kx >= 1; --kx) {
            // Rounds kx * source_w * 3/4 / source_h to the nearest whole number, by doubling and
            // adding half the divisor. For 320 x 200 in 1280 x 960, kx 4 gives ky 5 and 1000
            // lines, too tall; kx 3 gives ky 4, so the picture is 960 x 800.
            const int ky = std::max(1, (kx * source_w * 3 / 4 * 2 + source_h) / (2 * source_h));
            // A factor of 1 is taken even if it does not fit, so the loop ends with a result for a
            // tiny window too; the picture then overhangs the output and its x or y turns
            // negative.
            if (kx == 1 || (kx * source_w <= output_w && ky * source_h <= output_h)) {
                p.scale_x = kx;
                p.scale_y = ky;
                break;
            }
        }
        p.picture.w = p.scale_x * source_w;
        p.picture.h = p.scale_y * source_h;
    } else {
        // Full width first, and full height only if that is too tall. An output of 1920 x 1080
        // would need 1440 lines, so the picture becomes 1440 x 1080.
        p.picture.w = output_w;
        p.picture.h = output_w * 3 / 4;
        if (p.picture.h > output_h) {
            p.picture.h = output_h;
            p.picture.w = output_h * 4 / 3;
        }
        // The whole factors that fit inside the rectangle: 1440 x 1080 from 320 x 200 gives 4 and
        // 5, an enlargement of 1280 x 1000 still to be stretched.
        p.scale_x = std::max(1, p.picture.w / source_w);
        p.scale_y = std::max(1, p.picture.h / source_h);
    }
    p.picture.x = (output_w - p.picture.w) / 2;
    p.picture.y = (output_h - p.picture.h) / 2;
    return p;
}

// The options are copied, but the terminal is kept by reference and must outlive the host.
WindowHost::WindowHost(const WindowOptions& options, Terminal& terminal)
    : options_(options), terminal_(terminal), fullscreen_(options.fullscreen) {
    // A start at a later scene begins without picture or sound; frame_composed ends this once the
    // scene is reached.
    skipping_ = options_.scene > 1;
}

WindowHost::~WindowHost() {
    close();
    if (audio_) SDL_CloseAudioDevice(audio_);
}

void WindowHost::attach(platform::Machine& machine) { machine_ = &machine; }

// May be called repeatedly, and open_window can build everything anew afterwards, since the
// pointers and the size of sharp_ are reset. The audio device is left open, so sound does not
// depend on the window.
void WindowHost::close() {
    // Textures go before their renderer, which would free them itself and leave these pointers
    // dangling, and the renderer goes before its window.
    for (SDL_Texture* t : {picture_, text_picture_, sharp_})
        if (t) SDL_DestroyTexture(t);
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
    picture_ = text_picture_ = sharp_ = nullptr;
    renderer_ = nullptr;
    window_ = nullptr;
    sharp_w_ = sharp_h_ = 0;
}

bool WindowHost::open_window(std::string& error) {
    // Each switch to graphics mode comes through here, so a window already open, for instance for
    // the dialogue, is kept.
    if (window_) return true;
    // Measured under X without a GPU, SDL's software renderer drawing straight into the
    // window's shared-memory picture costs a fifth of its OpenGL renderer on llvmpipe, and its
    // nearest-neighbour scaling is exact. SDL_RENDER_DRIVER still chooses another.
    SDL_SetHintWithPriority(SDL_HINT_RENDER_DRIVER, "software", SDL_HINT_DEFAULT);
    // Keeps SDL from passing the window's surface through an accelerated renderer. Default
    // priority lets the environment variable of the same name win.
    SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_DEFAULT);
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (fullscreen_) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    window_ = SDL_CreateWindow("unchained", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                               options_.width, options_.height, flags);
    // Target textures are asked for because present draws the enlargement into one. If the window
    // failed, renderer_ is still null, so the one test below catches both failures.
    if (window_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_TARGETTEXTURE);
    if (!renderer_) {
        // The reason is fetched before close, whose own SDL calls could replace it.
        error = std::string("the window could not be opened (") + SDL_GetError() + ")";
        close();
        return false;
    }
    picture_ =
        SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, 320, 200);
    text_picture_ =
        SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                          platform::TextScreen::kWidth, platform::TextScreen::kLines);
    if (!picture_ || !text_picture_) {
        error = std::string("the window's pictures could not be made (") + SDL_GetError() + ")";
        close();
        return false;
    }
    SDL_RendererInfo info{};
    // Decides which way present does sharp scaling, so it goes by the renderer actually obtained,
    // not by the hint.
    software_ =
        SDL_GetRendererInfo(renderer_, &info) == 0 && std::strcmp(info.name, "software") == 0;
    // Both source pictures are enlarged with hard pixel edges; smoothing is left to sharp_.
    SDL_SetTextureScaleMode(picture_, SDL_ScaleModeNearest);
    SDL_SetTextureScaleMode(text_picture_, SDL_ScaleModeNearest);
    update_title();
    SDL_ShowWindow(window_);
    SDL_RaiseWindow(window_);
    return true;
}

bool WindowHost::open_text_window(std::string& error) {
    if (!load_console_font(kConsoleFontPath, font_, error)) {
        error = "no console font for the dialogue in the window: " + error +
                " (install console-setup-linux)";
        return false;
    }
    // Set before the window opens, because present_text draws nothing without it.
    text_in_window_ = true;
    text_pixels_.assign(size_t(platform::TextScreen::kWidth) * platform::TextScreen::kLines, 0);
    if (!open_window(error)) return false;
    text_dirty_ = true;
    present_text();
    return true;
}

// Initialising and opening both happen with standard error silenced, and the message is taken from
// SDL while the failure is still its latest. On failure audio_ stays 0, which feed_audio takes as
// no device.
bool WindowHost::open_audio(std::string& error) {
    bool ok = false;
    {
        const QuietStderr quiet;
        ok = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
        if (ok) {
            SDL_AudioSpec want{};
            want.freq = platform::Machine::kAudioRate;
            want.format = AUDIO_S16SYS;
            want.channels = 2;
            // 23 ms a period, well inside the queue's 60 ms: half the audio thread's wake-ups of
            // 512 samples; 2048 saves little more and adds 23 ms of delay.
            want.samples = 1024;
            // No callback is given, so sound is pushed with SDL_QueueAudio. Passing no place for
            // an obtained format makes SDL convert to the device's own, so the queue holds what
            // want describes.
            audio_ = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
            ok = audio_ != 0;
        }
        if (!ok) error = SDL_GetError();
    }
    // SDL opens devices paused; this starts playback.
    if (ok) SDL_PauseAudioDevice(audio_, 0);
    return ok;
}

void WindowHost::console_write(std::string_view text) {
    if (text.empty()) return;
    if (text_in_window_) {
        text_.write(text);
        text_dirty_ = true;
        present_text();
    }
    // Also on standard output, where a refusal stays readable after the window has closed.
    Host::console_write(text);
    // The early return for empty text matters here as well: back() needs at least one character,
    // and an empty write leaves the line's state alone.
    console_line_open_ = text.back() != '\n';
}

int WindowHost::read_key() {
    // Prepared answers come first whatever the source of keys; once they run out, keys come from
    // the terminal or, if the dialogue is shown there, from the window.
    if (answered_ < options_.answers.size()) return options_.answers[answered_++];
    if (!text_in_window_) return terminal_.read_key();
    for (;;) {
        present_text();
        SDL_Event e;
        // The timeout brings the loop back to present_text ten times a second even when no event
        // arrives.
        if (!SDL_WaitEventTimeout(&e, 100)) continue;
        if (e.type == SDL_QUIT) throw platform::ProgramExit{0};
        if (e.type == SDL_KEYDOWN &&
            !host_key(e.key.keysym.scancode, SDL_Keymod(e.key.keysym.mod))) {
            const SDL_Keycode k = e.key.keysym.sym;
            if (k == SDLK_ESCAPE) return 27;
            // SDL's key symbols equal ASCII in this range, with letters in lower case. Enter,
            // arrows and other keys outside it fall through and the wait goes on.
            if (k >= SDLK_SPACE && k < 0x7F) return int(k);
            // SDL numbers keypad 1 to 9 in a row and puts 0 after 9, hence its own test below.
            if (k >= SDLK_KP_1 && k <= SDLK_KP_9) return '1' + int(k - SDLK_KP_1);
            if (k == SDLK_KP_0) return '0';
        }
        // Uncovering or resizing may have lost the picture, so the next turn of the loop repaints
        // it.
        if (e.type == SDL_WINDOWEVENT) text_dirty_ = true;
    }
}

void WindowHost::video_mode_set(uint8_t mode) {
    // Mode 0x13 is the one graphics mode, 320 x 200 in 256 colours; any other counts as text.
    graphics_ = mode == 0x13;
    if (graphics_) {
        std::string error;
        if (!open_window(error)) {
            std::fprintf(stderr, "unchained: %s\n", error.c_str());
            throw platform::ProgramExit{1};
        }
        // Forces the first frame of the new mode onto the screen, even if it equals the last one
        // shown before.
        have_frame_ = false;
        return;
    }
    // Back in text mode after the show: the window has done its work.
    if (have_frame_ || scenes_.scene() > 0) close();
    text_dirty_ = true;
}

bool WindowHost::wants_frame(uint64_t /*number*/) {
    // Refuses frames while skipping or without a window; a hidden or minimised window refuses them
    // too.
    if (skipping_ || !renderer_) return false;
    return (SDL_GetWindowFlags(window_) & (SDL_WINDOW_HIDDEN | SDL_WINDOW_MINIMIZED)) == 0;
}

void WindowHost::frame_composed(const platform::Frame& frame) {
    // The tracker sees each frame before any early return below, since skipping depends on its
    // scene number.
    if (scenes_.frame_composed(frame.number)) {
        update_title();
        if (skipping_ && scenes_.scene() >= options_.scene) {
            skipping_ = false;
            // Sound made while skipping belongs to the scenes passed over; it is dropped before
            // real time begins so the scene starts with its own.
            machine_->audio_pending().clear();
            machine_->switch_to_real_time();
        }
    }
    if (skipping_) {
        machine_->audio_pending().clear();
        return;
    }
    if (!renderer_ || !wants_frame(frame.number)) {
        // The show goes on with sound though nothing is drawn.
        feed_audio();
        return;
    }
    // Only a picture that changed is converted and uploaded.
    if (!have_frame_ || frame.blanked != last_.blanked || frame.dac != last_.dac ||
        frame.pixels != last_.pixels) {
        last_.blanked = frame.blanked;
        last_.dac = frame.dac;
        last_.pixels = frame.pixels;
        last_.number = frame.number;
        have_frame_ = true;
        redraw();
    }
    // Kept current for unchanged pictures too, as screenshot names its files after it.
    last_.number = frame.number;
    feed_audio();
}

void WindowHost::redraw() {
    if (!renderer_) return;
    // Text has its own path; marking it dirty makes present_text draw even if neither text nor
    // palette changed.
    if (!graphics_) {
        text_dirty_ = true;
        present_text();
        return;
    }
    std::array<uint32_t, 256> colours{};
    // Starts as 256 blacks, so a blanked frame needs no case of its own: its pixels are looked up
    // like any other.
    colours.fill(0xFF000000u);
    if (!last_.blanked) {
        for (size_t i = 0; i < 256; ++i) {
            const auto eight = [&](size_t c) {
                const uint32_t v = last_.dac[i * 3 + c] & 0x3F;
                // Widens the 6-bit DAC value to 8 bits by repeating its top bits at the bottom, so
                // full stays full: 63 gives 255, 32 gives 130, 0 gives 0.
                return (v << 2) | (v >> 4);
            };
            colours[i] |= eight(0) << 16 | eight(1) << 8 | eight(2);
        }
    }
    rgb32_.resize(last_.pixels.size());
    for (size_t i = 0; i < last_.pixels.size(); ++i) rgb32_[i] = colours[last_.pixels[i]];
    present(picture_, rgb32_.data(), 320, 200);
}

void WindowHost::present_text() {
    // Returning before the dirty mark is cleared keeps the text pending, so what is written
    // without a machine attached or in graphics mode is drawn by a later call.
    if (!text_in_window_ || !renderer_ || graphics_ || !machine_) return;
    const std::array<uint8_t, 768>& dac = machine_->vga().dac();
    // The palette is compared as well, because a change of colours alters the picture without any
    // text being written.
    if (!text_dirty_ && dac == text_dac_) return;
    text_dac_ = dac;
    text_dirty_ = false;
    text_.draw(font_, dac, text_pixels_.data());
    present(text_picture_, text_pixels_.data(), platform::TextScreen::kWidth,
            platform::TextScreen::kLines);
}

// Sharp scaling on the processor, for the software renderer whose own smooth scaling costs
// four times as much: per axis, each output pixel takes the whole-pixel enlargement's nearest
// two pixels, with a weight only where they come from different source pixels.
SharpAxis sharp_axis(int source, int scale, int out) {
    // For source 320, scale 4 and out 1440, output pixel 3 has its centre at 668/256, between
    // enlarged pixels 2 and 3, both from source 0, so its weight is 0. Pixel 4 lies at 896/256,
    // between 3 and 4, which come from sources 0 and 1, so it blends them with weight 128.
    SharpAxis axis;
    axis.first.resize(size_t(out));
    axis.weight.resize(size_t(out));
    const int64_t enlarged = int64_t(source) * scale;
    for (int o = 0; o < out; ++o) {
        // The output pixel's centre in the enlargement, in 1/256 of its pixels.
        const int64_t u = std::max<int64_t>(0, ((2 * o + 1) * enlarged * 256 / out - 256) / 2);
        const int64_t a = u >> 8;
        // The clamp makes s0 and s1 equal at the far edge, which gives weight 0. sharp_scale
        // relies on this: a weight above 0 means that first + 1 is still inside the source.
        const int s0 = int(std::min<int64_t>(source - 1, a / scale));
        const int s1 = int(std::min<int64_t>(source - 1, (a + 1) / scale));
        axis.first[size_t(o)] = uint16_t(s0);
        axis.weight[size_t(o)] = s1 != s0 ? uint8_t(u & 255) : 0;
    }
    return axis;
}

namespace {

// Mixes red and blue in one multiplication, green in another; the gaps between the channels take
// the carries. The two weights add up to 256, so the largest sum, 0xFF00FF * 256, still fits 32
// bits. Weight 128 between 0xFF and 0 gives 127.
uint32_t blend(uint32_t a, uint32_t b, uint32_t w) {
    const uint32_t rb = ((a & 0xFF00FF) * (256 - w) + (b & 0xFF00FF) * w) >> 8 & 0xFF00FF;
    const uint32_t g = ((a & 0x00FF00) * (256 - w) + (b & 0x00FF00) * w) >> 8 & 0x00FF00;
    return 0xFF000000u | rb | g;
}

}  // namespace

// Widens each source row once into rows, then builds the output lines from those, so the
// horizontal work is done h times rather than once per output line. The axes must have been made
// for this w and h. pitch is in bytes and may exceed the line's width; rows is the caller's, to
// reuse its memory.
void sharp_scale(const uint32_t* source, int w, int h, const SharpAxis& across,
                 const SharpAxis& down, uint32_t* out, int pitch, std::vector<uint32_t>& rows) {
    const size_t out_w = across.first.size();
    rows.resize(size_t(h) * out_w);
    for (int y = 0; y < h; ++y) {
        const uint32_t* in = source + size_t(y) * size_t(w);
        uint32_t* row = &rows[size_t(y) * out_w];
        for (size_t x = 0; x < out_w; ++x) {
            const uint16_t f = across.first[x];
            row[x] = across.weight[x] ? blend(in[f], in[f + 1], across.weight[x]) : in[f];
        }
    }
    for (size_t y = 0; y < down.first.size(); ++y) {
        uint32_t* line =
            reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(out) + y * size_t(pitch));
        const uint32_t* a = &rows[size_t(down.first[y]) * out_w];
        const uint32_t wy = down.weight[y];
        // Lines that fall within one source row are plain copies; only those across a border
        // between rows are blended.
        if (!wy) {
            std::memcpy(line, a, out_w * 4);
            continue;
        }
        const uint32_t* b = a + out_w;
        for (size_t x = 0; x < out_w; ++x) line[x] = blend(a[x], b[x], wy);
    }
}

// Has three ways to draw: sharp scaling on the processor, sharp scaling through a target texture,
// and a direct copy with hard edges. The last also serves as the fallback when sharp_ cannot be
// made, locked or drawn into.
void WindowHost::present(SDL_Texture* texture, const uint32_t* pixels, int w, int h) {
    int out_w = 0, out_h = 0;
    SDL_GetRendererOutputSize(renderer_, &out_w, &out_h);
    const Placement p = place(options_.scaling, out_w, out_h, w, h);
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    // Smoothing is skipped when the whole factors already fill the rectangle: 320 x 200 in 1600 x
    // 1200 is exactly 5 by 6.
    const bool sharp = options_.scaling == Scaling::Sharp &&
                       (p.scale_x * w != p.picture.w || p.scale_y * h != p.picture.h);
    // The enlargement: the whole picture on the processor (software renderer), else the whole
    // pixels drawn by the renderer into a texture that it then smooths to the 4:3 size.
    const int sw = software_ ? p.picture.w : p.scale_x * w;
    const int sh = software_ ? p.picture.h : p.scale_y * h;
    // Made again only when the size changes, as on a resize or a change between text and graphics.
    if (sharp && (!sharp_ || sw != sharp_w_ || sh != sharp_h_)) {
        if (sharp_) SDL_DestroyTexture(sharp_);
        sharp_ = SDL_CreateTexture(
            renderer_, SDL_PIXELFORMAT_RGB888,
            software_ ? SDL_TEXTUREACCESS_STREAMING : SDL_TEXTUREACCESS_TARGET, sw, sh);
        if (sharp_) SDL_SetTextureScaleMode(sharp_, SDL_ScaleModeLinear);
        sharp_w_ = sw;
        sharp_h_ = sh;
    }
    // The scale needs no test of its own, since it follows from the source and output sizes. The
    // source size does: text of 720 x 400 and graphics of 320 x 200 can fill the same rectangle.
    if (sharp && software_ &&
        (across_.first.size() != size_t(sw) || down_.first.size() != size_t(sh) ||
         sharp_source_w_ != w || sharp_source_h_ != h)) {
        across_ = sharp_axis(w, p.scale_x, sw);
        down_ = sharp_axis(h, p.scale_y, sh);
        sharp_source_w_ = w;
        sharp_source_h_ = h;
    }
    void* memory = nullptr;
    int pitch = 0;
    if (sharp && software_ && sharp_ && SDL_LockTexture(sharp_, nullptr, &memory, &pitch) == 0) {
        sharp_scale(pixels, w, h, across_, down_, static_cast<uint32_t*>(memory), pitch,
                    sharp_rows_);
        SDL_UnlockTexture(sharp_);
        SDL_RenderCopy(renderer_, sharp_, nullptr, &p.picture);
    } else {
        SDL_UpdateTexture(texture, nullptr, pixels, w * 4);
        // The first copy fills sharp_ with whole pixels. The target must be set back to the window
        // before the second copy, which stretches sharp_ smoothly to the 4:3 rectangle.
        if (sharp && !software_ && sharp_ && SDL_SetRenderTarget(renderer_, sharp_) == 0) {
            SDL_RenderCopy(renderer_, texture, nullptr, nullptr);
            SDL_SetRenderTarget(renderer_, nullptr);
            SDL_RenderCopy(renderer_, sharp_, nullptr, &p.picture);
        } else {
            SDL_RenderCopy(renderer_, texture, nullptr, &p.picture);
        }
    }
    SDL_RenderPresent(renderer_);
    ++frames_presented_;
}

void WindowHost::update_title() {
    // Keys may change volume or pause without a window; open_window calls this again, so the title
    // then catches up.
    if (!window_) return;
    std::string title = "unchained";
    if (scenes_.scene() > 0)
        title += ": scene " + std::to_string(scenes_.scene()) + ", " + scenes_.name();
    if (machine_ && machine_->paused()) title += " (paused)";
    if (muted_) title += " (muted)";
    else if (volume_ < 10) title += " (volume " + std::to_string(volume_ * 10) + " %)";
    SDL_SetWindowTitle(window_, title.c_str());
}

// Cases that break go on to the fullscreen switch at the end; the others return by themselves.
// Enter without Alt is not the host's and returns false, so it reaches the program.
bool WindowHost::host_key(SDL_Scancode s, SDL_Keymod mod) {
    switch (s) {
    case SDL_SCANCODE_F11: break;
    case SDL_SCANCODE_RETURN:
        if (!(mod & KMOD_ALT)) return false;
        break;
    case SDL_SCANCODE_PAUSE:
        if (machine_) {
            machine_->pause(!machine_->paused());
            // Stops the device along with the machine, so the sound already queued waits instead
            // of playing on.
            if (audio_) SDL_PauseAudioDevice(audio_, machine_->paused() ? 1 : 0);
            update_title();
        }
        return true;
    case SDL_SCANCODE_F12: screenshot(); return true;
    case SDL_SCANCODE_F8:
        muted_ = !muted_;
        update_title();
        return true;
    case SDL_SCANCODE_F9:
        volume_ = std::max(0, volume_ - 1);
        update_title();
        return true;
    case SDL_SCANCODE_F10:
        volume_ = std::min(10, volume_ + 1);
        update_title();
        return true;
    default: return false;
    }
    // Remembered even without a window, for open_window to use when it creates one.
    fullscreen_ = !fullscreen_;
    if (window_) SDL_SetWindowFullscreen(window_, fullscreen_ ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    return true;
}

void WindowHost::handle_event(const SDL_Event& e) {
    if (e.type == SDL_QUIT) throw platform::ProgramExit{0};
    if (e.type == SDL_WINDOWEVENT) {
        // Repaints at once from the kept frame, since frame_composed draws only pictures that
        // differ and a still scene would not be redrawn.
        if (e.window.event == SDL_WINDOWEVENT_EXPOSED ||
            e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
            (graphics_ && have_frame_) ? redraw() : present_text();
        return;
    }
    if (e.type != SDL_KEYDOWN && e.type != SDL_KEYUP) return;
    const SDL_Scancode s = e.key.keysym.scancode;
    // The host's keys are taken on the press, before the repeat test, and are not passed to the
    // program.
    if (e.type == SDL_KEYDOWN && host_key(s, SDL_Keymod(e.key.keysym.mod))) return;
    if (s == SDL_SCANCODE_PAUSE || (s >= SDL_SCANCODE_F8 && s <= SDL_SCANCODE_F12)) return;
    if (e.key.repeat) return;  // the typematic repeat is the keyboard's; not modelled
    const uint8_t code = set1_code(s);
    if (!code || !machine_) return;
    if (e.type == SDL_KEYDOWN) machine_->keyboard().press(code);
    else machine_->keyboard().tap_release(code);
}

// While paused the program does not run: only the window's events are waited for.
void WindowHost::paused_loop() {
    // The Pause key ends this through handle_event and host_key; closing the window leaves it by
    // the exception.
    while (machine_->paused()) {
        SDL_Event e;
        if (SDL_WaitEvent(&e)) handle_event(e);
    }
}

void WindowHost::poll() {
    if (!machine_) return;
    // Esc typed in the terminal counts like Esc in the window: a short tap.
    const int key = terminal_.poll_key();
    // A second Esc while the first is still held is ignored, so each press gets its one release.
    if (key == 27 && !esc_from_terminal_) {
        machine_->keyboard().press(0x01);
        esc_from_terminal_ = true;
        // A terminal reports no key release, so one is made up a fifteenth of a second later,
        // about 67 ms on the machine's own clock; a later poll carries it out.
        esc_release_at_ = machine_->now() + platform::kPicosPerSecond / 15;
    }
    if (esc_from_terminal_ && machine_->now() >= esc_release_at_) {
        machine_->keyboard().release(0x01);
        esc_from_terminal_ = false;
    }
    if (!window_) return;
    SDL_Event e;
    while (SDL_PollEvent(&e)) handle_event(e);
    // Tested after the events, since one of them may have just paused the machine; nothing is
    // drawn or fed until it runs on.
    if (machine_->paused()) paused_loop();
    present_text();
    if (!skipping_) feed_audio();
}

void WindowHost::screenshot() {
    // There is nothing to save in text mode or before the first frame of a graphics mode.
    if (!have_frame_ || !graphics_) return;
    platform::Frame frame = last_;
    std::vector<uint8_t> rgb;
    frame_rgb(frame, rgb);
    char name[64];
    std::snprintf(name, sizeof name, "unchained-%05llu",
                  static_cast<unsigned long long>(last_.number));
    // 4:3 by whole pixels: five dots across and six lines down for each pixel.
    std::vector<uint8_t> large(size_t(1600) * 1200 * 3);
    // Dividing by 6 and 5 maps each dot back to its pixel: the last, 1599 and 1199, reads 319 and
    // 199.
    for (int y = 0; y < 1200; ++y)
        for (int x = 0; x < 1600; ++x)
            std::memcpy(&large[(size_t(y) * 1600 + size_t(x)) * 3],
                        &rgb[(size_t(y / 6) * 320 + size_t(x / 5)) * 3], 3);
    const std::string small_path = std::string(name) + ".png";
    const std::string large_path = std::string(name) + "-4x3.png";
    if (!write_png(small_path, rgb.data(), 320, 200) ||
        !write_png(large_path, large.data(), 1600, 1200))
        std::fprintf(stderr, "unchained: the screenshot %s could not be written (%s)\n",
                     small_path.c_str(), std::strerror(errno));
}

// Empties the machine's pending samples in each case, queued or not, so they cannot pile up when
// there is no device.
void WindowHost::feed_audio() {
    std::vector<int16_t>& pending = machine_->audio_pending();
    if (!audio_ || pending.empty()) {
        pending.clear();
        return;
    }
    uint32_t queued = SDL_GetQueuedAudioSize(audio_);
    if (queued == 0) {
        // Empty (at start or after a stall): put a little silence ahead again.
        std::vector<int16_t> lead(kAudioTargetBytes / 2, 0);
        SDL_QueueAudio(audio_, lead.data(), uint32_t(lead.size() * 2));
        queued = kAudioTargetBytes;
    }
    // Two bytes a sample. With 26000 bytes queued and 1000 pending at 44.1 kHz, the limit of 26460
    // leaves room for 460; the rest, the newest sound, is lost. The mask keeps to whole stereo
    // frames of four bytes, so left and right do not swap.
    size_t bytes = pending.size() * 2;
    // Too far ahead (the device's clock runs slow against ours): drop the excess.
    if (queued + bytes > kAudioMostBytes)
        bytes = queued > kAudioMostBytes ? 0 : (kAudioMostBytes - queued) & ~3u;
    const int gain = muted_ ? 0 : volume_;
    // Mute queues zeros rather than nothing, which keeps the queue filled and its timing unbroken.
    // At volume 7 a sample of 1000 becomes 700; full volume skips the copy.
    if (bytes && gain < 10) {
        scaled_audio_.resize(bytes / 2);
        for (size_t i = 0; i < scaled_audio_.size(); ++i)
            scaled_audio_[i] = int16_t(pending[i] * gain / 10);
        SDL_QueueAudio(audio_, scaled_audio_.data(), uint32_t(bytes));
    } else if (bytes) {
        SDL_QueueAudio(audio_, pending.data(), uint32_t(bytes));
    }
    pending.clear();
}

}  // namespace host
