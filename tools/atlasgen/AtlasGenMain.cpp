// atlasgen: draws every sprite of the UI atlas and packs them into resources/UI (README.md).
#include "platform/assets/Json.h"
#include "platform/assets/Resources.h"
#include "platform/render/Font.h"
#include "tools/atlasgen/Sprites.h"

#include <stb_rect_pack.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>

namespace {

namespace fs = std::filesystem;

// The width is fixed and only the height grows with the sprites, so no sprite may be wider than
// 2044 pixels once its padding is counted.
constexpr int kAtlasWidth = 2048;
constexpr int kPadding = 2; // pixels between sprites; the first ring repeats the sprite's edge

// Hands back the exit code as well, so main can return the call itself. A bad command line exits
// with 2, a failure during the run with 1.
int Usage() {
    std::fprintf(stderr,
                 "usage: atlasgen --out <resources/UI folder> --font <bold .ttf> [--portraits <folder>]\n");
    return 2;
}

// Copies a sprite into the atlas and repeats its outermost pixels one pixel further out, so that
// linear filtering at the sprite's edge never blends in the neighbour or the empty gap.
void Blit(dv::Image& atlas, const dv::Image& sprite, int left, int top) {
    // The loops run from -1 to Width() and Height() inclusive, so the write covers one pixel more
    // than the sprite on each side, and kPadding must be at least 1 to leave room for it. Clamping
    // picks the source: column -1 copies column 0, and the corners copy the corner pixels.
    for (int y = -1; y <= sprite.Height(); ++y) {
        for (int x = -1; x <= sprite.Width(); ++x) {
            const int sx = std::clamp(x, 0, sprite.Width() - 1);
            const int sy = std::clamp(y, 0, sprite.Height() - 1);
            std::memcpy(atlas.At(left + x, top + y), sprite.At(sx, sy), 4);
        }
    }
}

// The bytes go to a temporary file beside the target, which then takes the target's name, so a
// failed write leaves the old file as it was.
bool WriteAtomically(const fs::path& file, const std::string& bytes) {
    const fs::path temporary = file.string() + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!out) {
            return false;
        }
    }
    // The stream has been closed by the end of the block above, so its buffer is flushed before
    // the file is renamed.
    std::error_code ec;
    fs::rename(temporary, file, ec);
    return !ec;
}

// Packs into the shortest power-of-two height that holds everything; 0 when nothing fits.
int Pack(const std::vector<atlasgen::SpriteArt>& sprites, std::vector<stbrp_rect>& rects) {
    rects.resize(sprites.size());
    // Tries 256, 512, 1024, 2048 and 4096 in turn and stops at the first that holds every sprite.
    // The rectangles are filled in afresh for each try because a failed one has already written
    // positions into them.
    for (int height = 256; height <= 4096; height *= 2) {
        for (size_t i = 0; i < sprites.size(); ++i) {
            rects[i] = {};
            // The id ties a packed rectangle back to its sprite, and main looks the sprite up by
            // it.
            rects[i].id = static_cast<int>(i);
            // Padding is added on both sides: a 60x40 sprite asks for 64x44, and two neighbours
            // end up at least 4 pixels apart.
            rects[i].w = sprites[i].image.Width() + 2 * kPadding;
            rects[i].h = sprites[i].image.Height() + 2 * kPadding;
        }
        // One node for each pixel of width lets the packer place rectangles at any x without
        // rounding their widths up. The context points into this vector, so it has to live until
        // the packing is done.
        std::vector<stbrp_node> nodes(kAtlasWidth);
        stbrp_context context;
        stbrp_init_target(&context, kAtlasWidth, height, nodes.data(), static_cast<int>(nodes.size()));
        if (stbrp_pack_rects(&context, rects.data(), static_cast<int>(rects.size())) == 1) {
            return height;
        }
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    std::optional<fs::path> out;
    std::optional<fs::path> fontFile;
    std::optional<fs::path> portraits;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Each option takes a value, so an argument in last place is wrong whatever it says. This
        // also keeps the ++i below inside argv.
        if (i + 1 >= argc) {
            return Usage();
        }
        if (arg == "--out") {
            out = argv[++i];
        } else if (arg == "--font") {
            fontFile = argv[++i];
        } else if (arg == "--portraits") {
            portraits = argv[++i];
        } else {
            return Usage();
        }
    }
    if (!out || !fontFile) {
        return Usage();
    }
    auto fontBytes = dv::Resources::ReadFile(*fontFile);
    // An unreadable file and one that is no usable font both end as a null font and share the
    // message below.
    auto font = fontBytes ? dv::Font::FromBytes(fontFile->string(), std::move(*fontBytes)) : nullptr;
    if (font == nullptr) {
        std::fprintf(stderr, "atlasgen: cannot use the font %s\n", fontFile->string().c_str());
        return 1;
    }
    if (portraits && !fs::is_directory(*portraits)) {
        std::fprintf(stderr, "atlasgen: no portrait folder %s; drawing placeholder portraits\n",
                     portraits->string().c_str());
        // A missing portrait folder does not stop the run: with the option emptied, the drawing
        // goes on as if it had not been given.
        portraits.reset();
    }

    std::vector<std::string> report;
    const std::vector<atlasgen::SpriteArt> sprites = atlasgen::DrawAllSprites(*font, portraits, report);
    for (const std::string& line : report) {
        std::fprintf(stderr, "atlasgen: %s\n", line.c_str());
    }
    // Names must be unique because the entries below are keyed by name: a second sprite of the
    // same name would take up room in the atlas but replace the first one's entry.
    std::set<std::string> names;
    for (const auto& sprite : sprites) {
        if (!names.insert(sprite.name).second) {
            std::fprintf(stderr, "atlasgen: sprite %s is drawn twice\n", sprite.name.c_str());
            return 1;
        }
    }

    std::vector<stbrp_rect> rects;
    const int height = Pack(sprites, rects);
    if (height == 0) {
        std::fprintf(stderr, "atlasgen: the sprites do not fit a %dx4096 atlas\n", kAtlasWidth);
        return 1;
    }
    dv::Image atlas(kAtlasWidth, height, dv::PixelFormat::RGBA8);
    std::map<std::string, dv::OrderedJson> entries; // by name, so the file reads in a stable order
    for (const stbrp_rect& rect : rects) {
        const atlasgen::SpriteArt& sprite = sprites[static_cast<size_t>(rect.id)];
        // The packed rectangle includes the padding, so the sprite starts inside it. A rectangle
        // at (0, 0) puts the sprite at (2, 2), its repeated edge at 1, and leaves pixel 0 clear.
        const int x = rect.x + kPadding;
        const int y = rect.y + kPadding;
        Blit(atlas, sprite.image, x, y);
        dv::OrderedJson entry;
        entry["x"] = x;
        entry["y"] = y;
        entry["w"] = sprite.image.Width();
        entry["h"] = sprite.image.Height();
        // Pivot and border are written only when they differ from the centre and from zero, so an
        // entry without them stands for those values.
        if (sprite.pivot[0] != 0.5f || sprite.pivot[1] != 0.5f) {
            entry["pivot"] = {sprite.pivot[0], sprite.pivot[1]};
        }
        if (sprite.border != std::array<int, 4>{0, 0, 0, 0}) {
            entry["border"] = sprite.border;
        }
        entries[sprite.name] = std::move(entry);
    }
    // One sprite a line: the file stays readable and a changed sprite shows as one changed line.
    std::string description =
        "{\n \"image\": \"UI/Atlas_image\",\n \"width\": " + std::to_string(kAtlasWidth) +
        ",\n \"height\": " + std::to_string(height) + ",\n \"sprites\": {\n";
    // dump() quotes and escapes the name, and std::next finds the last entry, which must go
    // without a comma to stay valid JSON.
    for (auto it = entries.begin(); it != entries.end(); ++it) {
        description += "  " + dv::OrderedJson(it->first).dump() + ": " + it->second.dump() +
                       (std::next(it) != entries.end() ? ",\n" : "\n");
    }
    description += " }\n}\n";

    std::error_code ec;
    fs::create_directories(*out, ec);
    const fs::path imageFile = *out / "Atlas_image.png";
    const fs::path temporaryImage = *out / "Atlas_image.png.tmp";
    // The image is written under a temporary name first, so a failure here leaves both the old
    // image and the old description in place.
    if (!atlas.WritePng(temporaryImage)) {
        std::fprintf(stderr, "atlasgen: cannot write %s\n", temporaryImage.string().c_str());
        return 1;
    }
    fs::rename(temporaryImage, imageFile, ec);
    // The description is written only once the image has its final name.
    if (ec || !WriteAtomically(*out / "Atlas.json", description)) {
        std::fprintf(stderr, "atlasgen: cannot write the atlas into %s\n", out->string().c_str());
        return 1;
    }
    std::printf("atlasgen: %zu sprites in a %dx%d atlas, %s\n", sprites.size(), kAtlasWidth, height,
                out->string().c_str());
    return 0;
}
