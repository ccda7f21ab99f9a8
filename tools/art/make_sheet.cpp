// Generates the sprite sheet "GAMEBMP" (640 x 480, 8 bits per pixel, a full
// 256-entry palette, index 250 pure green as the transparent colour), the
// window icons and a labelled review picture of the sheet. All art is drawn
// here, so the sheet and the sprite catalogue cannot drift apart.
//
// usage: make_sheet [--sheet FILE] [--icons DIR] [--review FILE]
#include <zlib.h>

#include <sys/stat.h>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "make_sheet.h"
#include "video/catalogue.h"

namespace art {

// Catalogue cells are 8 pixels square, so a sprite 3 cells wide gives a width of 24. An unknown id
// ends the program, so callers need not check the result.
Rect RectOf(int id) {
    for (const SpriteDef& d : kCatalogue)
        if (d.id == id) return {d.cellX * 8, d.cellY * 8, d.cellW * 8, d.cellH * 8};
    std::fprintf(stderr, "make_sheet: id %d is not in the catalogue\n", id);
    std::exit(1);
}

// The sizes must match exactly; a picture that is too small is refused just like one that is too
// large.
void Place(Image& sheet, int id, const Image& pic) {
    Rect r = RectOf(id);
    if (pic.w != r.w || pic.h != r.h) {
        std::fprintf(stderr, "make_sheet: picture for %d is %dx%d, its cells are %dx%d\n", id,
                     pic.w, pic.h, r.w, r.h);
        std::exit(1);
    }
    // Transparent pixels are copied too, so where rectangles overlap, a later picture also erases
    // what lay beneath it.
    for (int y = 0; y < r.h; ++y)
        for (int x = 0; x < r.w; ++x) sheet.set(r.x + x, r.y + y, pic.at(x, y));
}

}  // namespace art

using namespace art;

namespace {

// BMP fields are little-endian: 0x0102 is stored as the bytes 02 01.
void Put16(std::string& s, unsigned v) {
    s += char(v & 255);
    s += char((v >> 8) & 255);
}
void Put32(std::string& s, unsigned v) {
    Put16(s, v & 0xffff);
    Put16(s, v >> 16);
}

bool WriteFile(const std::string& path, const std::string& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // The file is closed even after a short write, and the close counts towards success because
    // buffered bytes may fail to reach the disk only then.
    return std::fclose(f) == 0 && ok;
}

// Windows BMP: file header, 40-byte info header, 256 colours, bottom-up rows.
std::string EncodeBmp(const Image& im, const std::array<Rgb, 256>& pal) {
    // BMP rows are padded to a multiple of 4 bytes: a width of 637 gives 640, and 640 stays 640.
    const unsigned stride = (unsigned(im.w) + 3) & ~3u;
    // The pixels start after both headers and 256 palette entries of 4 bytes, at offset 1078.
    const unsigned offBits = 14 + 40 + 1024, imageSize = stride * unsigned(im.h);
    std::string s;
    s += "BM";
    Put32(s, offBits + imageSize);
    Put32(s, 0);
    Put32(s, offBits);
    Put32(s, 40);
    Put32(s, unsigned(im.w));
    // A positive height is what tells readers that the rows run from bottom to top.
    Put32(s, unsigned(im.h));
    Put16(s, 1);
    Put16(s, 8);
    Put32(s, 0);  // no compression
    Put32(s, imageSize);
    Put32(s, 2835);  // 72 dpi
    Put32(s, 2835);
    Put32(s, 0);  // all 256 colours used
    Put32(s, 0);
    // BMP stores palette entries as blue, green, red and a zero byte, not in the order of Rgb.
    for (const Rgb& c : pal) {
        s += char(c.b);
        s += char(c.g);
        s += char(c.r);
        s += char(0);
    }
    for (int y = im.h - 1; y >= 0; --y) {
        for (int x = 0; x < im.w; ++x) s += char(im.at(x, y));
        for (unsigned p = unsigned(im.w); p < stride; ++p) s += char(0);
    }
    return s;
}

// The length counts the data alone, while the checksum also covers the four type letters. Both are
// written high byte first, as PNG requires.
void PngChunk(std::string& out, const char* type, const std::string& data) {
    std::string body = std::string(type, 4) + data;
    unsigned len = unsigned(data.size());
    for (int i = 3; i >= 0; --i) out += char((len >> (8 * i)) & 255);
    out += body;
    unsigned crc =
        unsigned(crc32(0, reinterpret_cast<const Bytef*>(body.data()), uInt(body.size())));
    for (int i = 3; i >= 0; --i) out += char((crc >> (8 * i)) & 255);
}

std::string Be32(unsigned v) {
    std::string s;
    for (int i = 3; i >= 0; --i) s += char((v >> (8 * i)) & 255);
    return s;
}

// PNG from raw scanlines (each already starting with its filter byte).
std::string EncodePng(int w, int h, int depth, int colorType, const std::string& rows,
                      const std::string& plte, const std::string& trns) {
    // The escape \x89 ends at the P because that is not a hex digit; a letter from A to F there
    // would be read as part of it.
    std::string out = "\x89PNG\r\n\x1a\n";
    std::string ihdr = Be32(unsigned(w)) + Be32(unsigned(h));
    ihdr += char(depth);
    ihdr += char(colorType);
    // Zeros for the compression method, the filter method and no interlacing.
    ihdr += std::string(3, '\0');
    PngChunk(out, "IHDR", ihdr);
    // PNG wants the palette before the transparency chunk, and both before the image data.
    if (!plte.empty()) PngChunk(out, "PLTE", plte);
    if (!trns.empty()) PngChunk(out, "tRNS", trns);
    // compressBound gives the largest size the result can need. compress2 then puts the real
    // length in cap, and the resize drops the unused tail.
    uLongf cap = compressBound(uLong(rows.size()));
    std::string z(cap, '\0');
    compress2(reinterpret_cast<Bytef*>(z.data()), &cap, reinterpret_cast<const Bytef*>(rows.data()),
              uLong(rows.size()), 9);
    z.resize(cap);
    PngChunk(out, "IDAT", z);
    PngChunk(out, "IEND", "");
    return out;
}

std::string EncodeRgbPng(int w, int h, const std::vector<uint8_t>& rgb) {
    std::string rows;
    for (int y = 0; y < h; ++y) {
        // Filter type 0 means the row's bytes are stored as they are.
        rows += char(0);
        rows.append(reinterpret_cast<const char*>(rgb.data()) + size_t(y) * w * 3, size_t(w) * 3);
    }
    return EncodePng(w, h, 8, 2, rows, "", "");
}

// An icon as PNG: a 4-bit palette image when it keeps to 16 colours
// (index 0 transparent), RGBA otherwise.
std::string EncodeIcon(const RgbaImage& icon, bool paletted) {
    if (paletted) {
        std::vector<uint32_t> cols{0};  // transparent first
        std::vector<uint8_t> idx(size_t(icon.w) * icon.h);
        for (int i = 0; i < icon.w * icon.h; ++i) {
            const uint8_t* p = &icon.px[size_t(i) * 4];
            // Alpha is reduced to on or off at 128. Opaque colours carry 0xff in the top byte, so
            // opaque black, 0xff000000, stays apart from the transparent entry 0.
            uint32_t c = p[3] < 128 ? 0 : (0xff000000u | p[0] << 16 | p[1] << 8 | p[2]);
            size_t k = 0;
            while (k < cols.size() && cols[k] != c) ++k;
            if (k == cols.size()) cols.push_back(c);
            idx[size_t(i)] = uint8_t(k);
        }
        // The limit counts the transparent entry, leaving 15 opaque colours. Indices must fit in 4
        // bits, or they would spill into the neighbouring pixel when packed below.
        if (cols.size() > 16) {
            std::fprintf(stderr, "make_sheet: a small icon uses %zu colours\n", cols.size());
            std::exit(1);
        }
        std::string plte, trns;
        for (uint32_t c : cols) {
            plte += char((c >> 16) & 255);
            plte += char((c >> 8) & 255);
            plte += char(c & 255);
        }
        // One alpha byte is enough, since PNG treats palette entries beyond the end of tRNS as
        // opaque.
        trns += char(0);
        std::string rows;
        for (int y = 0; y < icon.h; ++y) {
            rows += char(0);
            // Two pixels share a byte with the left one in the high half, so indices 3 and 10
            // become 0x3A. With an odd width the last low half is filled with 0.
            for (int x = 0; x < icon.w; x += 2) {
                int a = idx[size_t(y) * icon.w + x];
                int b = x + 1 < icon.w ? idx[size_t(y) * icon.w + x + 1] : 0;
                rows += char(a << 4 | b);
            }
        }
        return EncodePng(icon.w, icon.h, 4, 3, rows, plte, trns);
    }
    std::string rows;
    for (int y = 0; y < icon.h; ++y) {
        rows += char(0);
        rows.append(reinterpret_cast<const char*>(icon.px.data()) + size_t(y) * icon.w * 4,
                    size_t(icon.w) * 4);
    }
    return EncodePng(icon.w, icon.h, 8, 6, rows, "", "");
}

Image BuildSheet() {
    // Whatever no painter touches stays transparent.
    Image sheet(640, 480, KEY);
    // The never-drawn entries first: the items painted later sit over them.
    PaintUnused(sheet);
    PaintText(sheet);
    PaintLogo(sheet);
    PaintBoard(sheet);
    PaintPlayer(sheet);
    PaintEnemies(sheet);
    PaintShots(sheet);
    PaintEffects(sheet);
    // The cell shared by the wall sprite 75 and the creature sprite 344 stays
    // empty, and so does the blank sprite 0.
    for (auto [cx, cy] : {std::pair{28, 56}, std::pair{0, 0}})
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                if (sheet.solid(cx * 8 + x, cy * 8 + y)) {
                    std::fprintf(stderr, "make_sheet: cell (%d, %d) must stay empty\n", cx, cy);
                    std::exit(1);
                }
    // Reached only after the check on the finished sheet, so stray pixels from any painter stop
    // the program before a file is written.
    return sheet;
}

// The sheet at twice its size on a dark checker, every rectangle framed and
// labelled with its id.
std::vector<uint8_t> ReviewPicture(const Image& sheet, const std::array<Rgb, 256>& pal, int& w,
                                   int& h) {
    const int s = 2;
    w = sheet.w * s;
    h = sheet.h * s;
    std::vector<uint8_t> rgb(size_t(w) * h * 3);
    // Clips at the picture's border, so that frames and labels near an edge need no checks of
    // their own.
    auto put = [&](int x, int y, Rgb c) {
        if (x < 0 || y < 0 || x >= w || y >= h) return;
        uint8_t* p = &rgb[(size_t(y) * w + x) * 3];
        p[0] = c.r;
        p[1] = c.g;
        p[2] = c.b;
    };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t i = sheet.at(x / s, y / s);
            Rgb c = pal[i];
            // The checker squares are 8 review pixels wide, which is 4 sheet pixels.
            if (i == KEY) c = ((x / 8 + y / 8) & 1) ? Rgb{40, 44, 48} : Rgb{52, 56, 60};
            put(x, y, c);
        }
    for (const SpriteDef& d : kCatalogue) {
        int x0 = d.cellX * 8 * s, y0 = d.cellY * 8 * s, rw = d.cellW * 8 * s, rh = d.cellH * 8 * s;
        Rgb frame{255, 0, 255};
        for (int x = x0; x < x0 + rw; ++x) {
            put(x, y0, frame);
            put(x, y0 + rh - 1, frame);
        }
        for (int y = y0; y < y0 + rh; ++y) {
            put(x0, y, frame);
            put(x0 + rw - 1, y, frame);
        }
    }
    // Labels after all frames, so that none is cut by a neighbour's frame;
    // ids sharing a rectangle share one label.
    std::vector<std::pair<const SpriteDef*, std::string>> labels;
    // Ids are grouped by comparing all four cell values, so ids 5 and 6 on the same rectangle
    // would read "5/6". Rectangles that merely overlap keep separate labels.
    for (const SpriteDef& d : kCatalogue) {
        auto same = [&](const auto& l) {
            return l.first->cellX == d.cellX && l.first->cellY == d.cellY &&
                   l.first->cellW == d.cellW && l.first->cellH == d.cellH;
        };
        auto it = std::find_if(labels.begin(), labels.end(), same);
        if (it == labels.end())
            labels.push_back({&d, std::to_string(d.id)});
        else
            it->second.append("/").append(std::to_string(d.id));
    }
    for (const auto& [d, label] : labels) {
        // The black plate is 2 pixels wider and taller than the 5-pixel-high text, leaving a
        // margin of one pixel on each side.
        int tw = TinyWidth(label);
        int x0 = d->cellX * 8 * s + 1, y0 = d->cellY * 8 * s + 1;
        for (int y = y0; y < y0 + 7; ++y)
            for (int x = x0; x < x0 + tw + 2; ++x) put(x, y, Rgb{0, 0, 0});
        // The text goes to a scratch image first because TinyText writes palette indices while the
        // review picture is RGB. WHITE only marks the pixels as solid; the colour shown is the
        // pale yellow below.
        Image tag(tw, 5);
        TinyText(tag, 0, 0, label, WHITE);
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < tw; ++x)
                if (tag.solid(x, y)) put(x0 + 1 + x, y0 + 1 + y, Rgb{255, 255, 120});
    }
    return rgb;
}

// Reports a failure without exiting, so main can still try the remaining files.
bool Save(const std::string& path, const std::string& bytes) {
    if (WriteFile(path, bytes)) return true;
    std::fprintf(stderr, "make_sheet: cannot write %s\n", path.c_str());
    return false;
}

}  // namespace

// Exits with 2 for a bad command line and with 1 when a file cannot be written or the art fails a
// check.
int main(int argc, char** argv) {
    std::string sheetPath, iconDir, reviewPath;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Advances the loop's own i, so the value is not read again as an option.
        auto next = [&]() -> std::string {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "make_sheet: %s needs a value\n", a.c_str());
                std::exit(2);
            }
            return argv[++i];
        };
        if (a == "--sheet")
            sheetPath = next();
        else if (a == "--icons")
            iconDir = next();
        else if (a == "--review")
            reviewPath = next();
        else {
            std::fprintf(stderr,
                         "usage: make_sheet [--sheet FILE] [--icons DIR] [--review FILE]\n");
            return 2;
        }
    }
    const auto pal = MakePalette();
    // Built even when no output is asked for, so a run without options still performs the checks
    // on the art.
    const Image sheet = BuildSheet();
    bool ok = true;
    // Save stands left of && so that it runs even after an earlier failure, while ok stays false
    // once any file has failed.
    if (!sheetPath.empty()) ok = Save(sheetPath, EncodeBmp(sheet, pal)) && ok;
    if (!reviewPath.empty()) {
        int w, h;
        auto rgb = ReviewPicture(sheet, pal, w, h);
        ok = Save(reviewPath, EncodeRgbPng(w, h, rgb)) && ok;
    }
    if (!iconDir.empty()) {
        ok = Save(iconDir + "/icon107-32.png", EncodeIcon(MakeIcon(32, true), true)) && ok;
        ok = Save(iconDir + "/icon107-16.png", EncodeIcon(MakeIcon(16, true), true)) && ok;
        ok = Save(iconDir + "/icon108-16.png", EncodeIcon(MakeIcon(16, true), true)) && ok;
        // Creates only the last directory, so iconDir itself must exist. The result is not needed:
        // the directory may be there already, and if it is missing the saves below report it.
        mkdir((iconDir + "/icons").c_str(), 0755);
        for (int size : {48, 64, 128, 256})
            ok = Save(iconDir + "/icons/torvalune-" + std::to_string(size) + ".png",
                      EncodeIcon(MakeIcon(size, false), false)) &&
                 ok;
    }
    return ok ? 0 : 1;
}
