// make_pictures BANK_DIR [DOCS_DIR]: draws the five pictures and writes BANK_DIR/pictures.bin,
// the bank the program embeds, and a PNG and an IFF PBM file of each picture into DOCS_DIR
// (BANK_DIR when not given).
#include <cstdio>
#include <string>

#include "art.h"
#include "encode.h"

namespace {

struct Entry {
    const char* name;
    art::Picture (*draw)();
    // Size budget in bytes handed to pack_picture; a picture that needs more is reported and fails
    // the run.
    size_t body_bytes;
};

// Order matters: the index becomes the number in the file names and the position of the record in
// the bank.
const Entry kPictures[] = {
    {"title", art::draw_title_card, 11465}, {"initial", art::draw_initial, 5259},
    {"rose", art::draw_rose, 7254},         {"greetings", art::draw_greetings, 12714},
    {"leaves", art::draw_leaves, 5466},
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: %s BANK_DIR [DOCS_DIR]\n", argv[0]);
        return 2;
    }
    const std::string bank_dir = argv[1];
    const std::string docs_dir = argc == 3 ? argv[2] : argv[1];
    art::Bytes bank;
    // A failure clears this flag but the loop goes on, so one run reports the problems of all five
    // pictures.
    bool ok = true;
    for (size_t i = 0; i < std::size(kPictures); ++i) {
        const Entry& e = kPictures[i];
        const art::Picture picture = e.draw();
        size_t unpadded = 0;
        const art::Bytes body = art::pack_picture(picture, e.body_bytes, &unpadded);
        std::printf("%zu %-10s %6zu of %6zu compressed bytes\n", i, e.name, unpadded, e.body_bytes);
        // With DOCS_DIR "docs", entry 4 gives docs/4-leaves, to which .png and .iff are added.
        const std::string stem = docs_dir + "/" + std::to_string(i) + "-" + e.name;
        // Written before the size check, so a picture that is too big can still be looked at.
        if (!art::write_png(stem + ".png", picture)) {
            std::fprintf(stderr, "cannot write %s.png\n", stem.c_str());
            ok = false;
        }
        if (body.empty()) {
            std::fprintf(stderr, "picture %zu needs %zu bytes, more than its %zu\n", i, unpadded,
                         e.body_bytes);
            ok = false;
            continue;
        }
        const art::Bytes record = art::make_record(picture, body);
        // Records are joined end to end in table order, with no index or count added here.
        bank.insert(bank.end(), record.begin(), record.end());
        if (!art::write_file(stem + ".iff", art::make_iff_pbm(picture, body))) {
            std::fprintf(stderr, "cannot write %s.iff\n", stem.c_str());
            ok = false;
        }
    }
    // Even a failed PNG or IFF stops here, leaving any earlier pictures.bin untouched.
    if (!ok) return 1;
    if (!art::write_file(bank_dir + "/pictures.bin", bank)) {
        std::fprintf(stderr, "cannot write %s/pictures.bin\n", bank_dir.c_str());
        return 1;
    }
    return 0;
}
