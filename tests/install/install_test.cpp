// cmake --install of this build tree into a fresh prefix: the programs with their music, the
// manual pages, the desktop entry and the icon.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A file that cannot be opened gives an empty vector, so callers check the size or contents before
// relying on it.
std::vector<char> read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Tells whether the bytes just before offset `end` equal tail. Passing an offset below the file
// size lets the caller look for a second copy in front of the last. The size check comes first, so
// the subtraction cannot wrap.
bool ends_with(const std::vector<char>& data, size_t end, const std::vector<char>& tail) {
    return end >= tail.size() &&
           std::equal(tail.begin(), tail.end(), data.begin() + long(end - tail.size()));
}

// Standard output and standard error of a shell command, and its exit status.
struct Outcome {
    // The value from pclose as it stands, zero only for a normal exit with status 0; -1 if the
    // command could not be started.
    int status = -1;
    std::string output;
};

Outcome run(const std::string& command) {
    Outcome r;
    std::FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe) return r;
    char buffer[4096];
    // Reads to the end before pclose, so the command never writes into a closed pipe.
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        r.output.append(buffer, n);
    r.status = pclose(pipe);
    return r;
}

// A prefix of its own for each install: the tests of this folder run side by side.
class Installed {
public:
    // Does not throw when the install fails: ok() turns false and log() says why, so each test
    // must check ok() before using the paths.
    explicit Installed(bool strip) {
        std::string pattern = testing::TempDir() + "unchained-install-XXXXXX";
        // mkdtemp fills in the X's inside the string itself. On failure prefix_ stays empty and
        // the destructor removes nothing.
        if (!mkdtemp(pattern.data())) {
            log_ = "cannot create " + pattern;
            return;
        }
        // Set before the install runs, so that a half-finished one is removed too.
        prefix_ = pattern;
        const Outcome r = run(std::string(UNCHAINED_CMAKE_COMMAND) +
                              " --install " UNCHAINED_BINARY_DIR " --prefix " + prefix_.string() +
                              (strip ? " --strip" : ""));
        ok_ = r.status == 0;
        log_ = r.output;
    }
    ~Installed() {
        // The overload with an error code reports failure without throwing, as a destructor must.
        std::error_code ignored;
        if (!prefix_.empty()) fs::remove_all(prefix_, ignored);
    }
    bool ok() const { return ok_; }
    const std::string& log() const { return log_; }
    // An absolute directory on the right of / would replace the prefix, so the configured install
    // directories have to be relative.
    fs::path bin(const char* name) const { return prefix_ / UNCHAINED_INSTALL_BINDIR / name; }
    fs::path man(const char* section, const char* name) const {
        return prefix_ / UNCHAINED_INSTALL_MANDIR / section / name;
    }
    fs::path data(const std::string& name) const {
        return prefix_ / UNCHAINED_INSTALL_DATADIR / name;
    }
    const fs::path& prefix() const { return prefix_; }

private:
    fs::path prefix_;
    bool ok_ = false;
    std::string log_;
};

// The recorder's sound of a short Sound Blaster run, cut short by Esc so the show ends itself.
std::vector<char> recorded_sound(const fs::path& recorder, const fs::path& wav) {
    const Outcome r = run(recorder.string() + " --quiet --answers 2,2,1,3 --esc-at 150 --wav " +
                          wav.string() + " > /dev/null");
    EXPECT_EQ(r.status, 0) << recorder << "\n" << r.output;
    return read_file(wav);
}

// Looks only at the bytes after the header. A missing file or a bare header counts as silent, so
// the check on the reference catches those as well.
bool silent(const std::vector<char>& wav) {
    constexpr size_t kHeaderBytes = 44;
    for (size_t i = kHeaderBytes; i < wav.size(); ++i)
        if (wav[i] != 0) return false;
    return true;
}

TEST(Install, ProgramsKeepTheirMusicStrippedOrNot) {
    const std::vector<char> module = read_file(UNCHAINED_SOURCE_DIR "/data/music.mod");
    // Checked first because an empty module would match the end of any file.
    ASSERT_EQ(module.size(), 80264u);
    const fs::path build = UNCHAINED_BINARY_DIR;
    for (const bool strip : {false, true}) {
        SCOPED_TRACE(strip ? "--strip" : "not stripped");
        const Installed installed(strip);
        ASSERT_TRUE(installed.ok()) << installed.log();
        // Made by the recorder in the build tree and kept under the prefix, so it is deleted with
        // the install. It must not be silent, or the comparison with the installed recorder would
        // prove nothing about the music.
        const std::vector<char> reference =
            recorded_sound(build / "unchained-record", installed.prefix() / "built.wav");
        ASSERT_FALSE(silent(reference));
        for (const char* program : {"unchained", "unchained-record"}) {
            SCOPED_TRACE(program);
            const std::vector<char> built = read_file(build / program);
            const std::vector<char> file = read_file(installed.bin(program));
            // Exactly one copy at the end: the module, with no second one in front of it.
            ASSERT_TRUE(ends_with(file, file.size(), module));
            // For a file of 500000 bytes this looks at the 80264 bytes that end at 419736. The
            // check before it guarantees that the file is at least as long as the module.
            EXPECT_FALSE(ends_with(file, file.size() - module.size(), module));
            if (strip) {
                // GNU strip drops data appended after the program image, so this is the case in
                // which the music could get lost. The file must have shrunk and still end with the
                // module.
                EXPECT_LT(file.size(), built.size());
            } else {
                EXPECT_EQ(file, built);
            }
        }
        EXPECT_TRUE(fs::exists(installed.bin("unchained-mod")));
        EXPECT_EQ(
            recorded_sound(installed.bin("unchained-record"), installed.prefix() / "installed.wav"),
            reference);
    }
}

TEST(Install, ManualPagesRenderWithoutWarnings) {
    const Installed installed(true);
    ASSERT_TRUE(installed.ok()) << installed.log();
    for (const fs::path& page :
         {installed.man("man6", "unchained.6"), installed.man("man1", "unchained-record.1"),
          installed.man("man1", "unchained-mod.1")}) {
        ASSERT_TRUE(fs::is_regular_file(page)) << page;
        // -z suppresses the formatted page and -ww turns on all warnings, so any output at all is
        // a complaint.
        const Outcome r = run("groff -man -ww -z " + page.string());
        EXPECT_EQ(r.status, 0) << page;
        EXPECT_EQ(r.output, "") << page;
    }
}

// Big-endian, as PNG stores its numbers: bytes 00 00 00 30 in hex give 48. The caller checks the
// length first.
uint32_t be32(const std::vector<char>& d, size_t at) {
    return uint32_t(uint8_t(d[at])) << 24 | uint32_t(uint8_t(d[at + 1])) << 16 |
           uint32_t(uint8_t(d[at + 2])) << 8 | uint8_t(d[at + 3]);
}

TEST(Install, DesktopEntryRunsTheShowWithItsIcon) {
    const Installed installed(true);
    ASSERT_TRUE(installed.ok()) << installed.log();
    const fs::path entry = installed.data("applications/unchained.desktop");
    const std::vector<char> text = read_file(entry);
    const std::string desktop(text.begin(), text.end());
    // The newlines on both sides make each a whole line, so "TryExec=unchained" or "Exec=unchained
    // %f" would not match.
    for (const char* line : {"\nExec=unchained\n", "\nIcon=unchained\n", "\nTerminal=false\n"})
        EXPECT_NE(desktop.find(line), std::string::npos) << line;
    // The validator is optional: without it only the three lines above are checked.
    if (run("command -v desktop-file-validate").status == 0) {
        const Outcome r = run("desktop-file-validate " + entry.string());
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.output, "");
    }
    for (const uint32_t size : {48u, 64u, 128u, 256u}) {
        const std::string side = std::to_string(size) + "x" + std::to_string(size);
        const std::vector<char> png =
            read_file(installed.data("icons/hicolor/" + side + "/apps/unchained.png"));
        // Covers all that is read below: the 8-byte signature, the length and type of the first
        // chunk, then width at 16 and height at 20.
        ASSERT_GE(png.size(), 24u) << side;
        EXPECT_EQ(std::string(png.begin() + 1, png.begin() + 4), "PNG") << side;
        EXPECT_EQ(std::string(png.begin() + 12, png.begin() + 16), "IHDR") << side;
        EXPECT_EQ(be32(png, 16), size) << side;
        EXPECT_EQ(be32(png, 20), size) << side;
    }
}

}  // namespace
