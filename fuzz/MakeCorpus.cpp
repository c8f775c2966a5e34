// Writes the seed corpora of the image fuzz targets and the hostile image
// files of the tests. Every file is built here, byte by byte or through the
// codec libraries from pixels made up here; no outside sample file is used.
//   make_corpus <fuzz/corpus folder> <hostile images folder> <hostile engine files folder>
#include <cstddef>
#include <cstdio>

#include <jpeglib.h>
#include <png.h>
#include <tiffio.h>
#include <minizip/zip.h>
#include <unistd.h>
#include <zlib.h>

#include "support/InstallerArchive.h"

#include <ImfChannelList.h>
#include <ImfFrameBuffer.h>
#include <ImfHeader.h>
#include <ImfOutputFile.h>
#include <half.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <tuple>
#include <vector>

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

namespace
{

// The three output roots stay empty until main fills them from its arguments. The builders compose
// their paths from them, so a builder run before that would write relative to the current
// directory.
fs::path g_corpus;
fs::path g_hostile;
// Takes the hostile zip and XML files. There is no helper for it as there is for g_hostile:
// zip_files and the hostile_xml lambda pass the full path to save themselves.
fs::path g_hostile_engine;

// An existing file is replaced, so a second run leaves the same set of names. A file that cannot
// be opened or written ends the whole program with status 1; a corpus with silent gaps would be
// harder to notice.
void save(const fs::path& path, const Bytes& bytes)
{
    // This form of create_directories accepts folders that exist already and throws when one
    // cannot be made, so that failure does not reach the message below.
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Opening and writing are checked together: a stream that failed to open ignores the write and
    // still tests false here.
    if (!out)
    {
        std::fprintf(stderr, "make_corpus: cannot write %s\n", path.c_str());
        std::exit(1);
    }
}

// Reads the raw bytes, blanks and line ends included. A file that cannot be opened gives an empty
// result and no error, so a caller that indexes into the bytes needs the file to exist.
Bytes load(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Stores the bytes twice: under the target's own corpus and in image_probe. The target's name
// becomes a prefix there, so that equal file names of two formats cannot collide:
// image_bmp/24_bottom_up.bmp is also image_probe/image_bmp_24_bottom_up.bmp.
void seed(const std::string& target, const std::string& name, const Bytes& bytes)
{
    save(g_corpus / target / name, bytes);
    save(g_corpus / "image_probe" / (target + "_" + name), bytes);
}

// Writes to the tests' folder and to no corpus. A file wanted in both places needs a seed call as
// well, as the run-length and colour-mapped TGA files have.
void hostile(const std::string& name, const Bytes& bytes)
{
    save(g_hostile / name, bytes);
}

// Works on its own copy, so the caller's bytes can be cut again in another way. Because keep is
// capped at the size, resize can only shorten and does not pad a short file with zeros; a keep
// that is too large gives the whole input back.
Bytes truncated(Bytes bytes, std::size_t keep)
{
    bytes.resize(std::min(keep, bytes.size()));
    return bytes;
}

// Low byte first; bits above the sixteenth are dropped. 2835 (0x0B13) becomes 13 0B.
void put16le(Bytes& b, unsigned v)
{
    b.push_back(v & 0xFF);
    b.push_back((v >> 8) & 0xFF);
}
// Low byte first whatever the machine's own order is: 46340 (0xB504) becomes 04 B5 00 00. A
// negative int passed in arrives as its two's complement, which make_bmp uses for its height.
void put32le(Bytes& b, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.push_back((v >> (8 * i)) & 0xFF);
}
// High byte first, for the "MM" form of the EXIF data.
void put16be(Bytes& b, unsigned v)
{
    b.push_back((v >> 8) & 0xFF);
    b.push_back(v & 0xFF);
}
// Counts the shift down from 24 to 0 so that the highest byte goes out first: 72 becomes 00 00 00
// 48.
void put32be(Bytes& b, std::uint32_t v)
{
    for (int i = 3; i >= 0; --i)
        b.push_back((v >> (8 * i)) & 0xFF);
}
void append(Bytes& b, const std::string& text)
{
    b.insert(b.end(), text.begin(), text.end());
}

// A colourful test pattern channel value in 0..255.
std::uint8_t pattern(int x, int y, int c)
{
    // Depends on nothing but its arguments, so every run writes the same pixels. One step in x
    // adds 37, in y 91 and in c 53, modulo 256, so neighbours, rows and channels differ and a
    // mix-up of them shows. For x 2, y 1, c 1: 74 + 91 + 53 = 218.
    return static_cast<std::uint8_t>((x * 37 + y * 91 + c * 53) & 0xFF);
}

// ---------------------------------------------------------------- BMP

struct BmpOptions
{
    // The height is kept positive here; top_down decides the sign that make_bmp writes. The
    // defaults give rows of 15 bytes, which need one byte of padding.
    int width = 5, height = 3, bits = 24;
    // Without file_header the result is a bare bitmap that begins at its 40-byte information
    // header, as the .dib seeds and the picture inside make_ico need it.
    bool file_header = true, top_down = false;
    int compression = 0;
    // Red, green and blue masks, written when compression is 3 and ignored otherwise. With the
    // defaults red sits in the third byte of a pixel, so the bytes run blue, green, red.
    std::uint32_t masks[3] = {0xFF0000, 0xFF00, 0xFF};
};

// Lays out an optional 14-byte file header, the 40-byte information header, the masks if there are
// any, and then the padded rows. The sizes in the headers are computed from the same stride and
// mask length that the rows use, so the file agrees with itself.
Bytes make_bmp(const BmpOptions& o)
{
    const int bpp = o.bits / 8;
    // Rounds the row up to a multiple of 4 bytes, as the format demands: 5 pixels of 3 bytes are
    // 15, (15 + 3) & ~3 = 16; one pixel of 3 bytes gives 4.
    const int stride = (bpp * o.width + 3) & ~3;
    // Three masks of 4 bytes each. They lie between the header and the pixels and so shift both
    // the file size and the pixel offset below.
    const int masks = o.compression == 3 ? 12 : 0;
    Bytes b;
    if (o.file_header)
    {
        append(b, "BM");
        // The whole file's length; 54 is the 14-byte and the 40-byte header together. The default
        // picture has 54 + 0 + 16 * 3 = 102 bytes.
        put32le(b, 54 + masks + stride * o.height);
        put32le(b, 0);
        // Where the pixels begin: 54, or 66 with masks.
        put32le(b, 54 + masks);
    }
    put32le(b, 40);
    put32le(b, o.width);
    // A negative height marks rows stored from the top down. The rows below are written in the
    // same order in both cases, so the two forms show the same data upside down to each other.
    put32le(b, static_cast<std::uint32_t>(o.top_down ? -o.height : o.height));
    put16le(b, 1);
    put16le(b, o.bits);
    put32le(b, o.compression);
    put32le(b, stride * o.height);
    // Pixels per metre across and down, about 72 per inch.
    put32le(b, 2835);
    put32le(b, 2835);
    // No palette colours are counted; the pictures made here have 24 or 32 bits and need no
    // palette.
    put32le(b, 0);
    put32le(b, 0);
    // The masks have to come directly after the 40 header bytes and before the first row, since
    // the pixel offset written above counts them.
    if (o.compression == 3)
        for (auto m : o.masks)
            put32le(b, m);
    for (int y = 0; y < o.height; ++y)
    {
        for (int x = 0; x < o.width; ++x)
            for (int c = 0; c < bpp; ++c)
                b.push_back(pattern(x, y, c));
        // Fills the row up to the stride: one byte for the 5-pixel rows of 24 bits, three for the
        // 1 x 1 picture, none for 32 bits.
        for (int p = bpp * o.width; p < stride; ++p)
            b.push_back(0xFF);
    }
    return b;
}

// One options object is changed step by step, so a seed inherits what the earlier ones set. Moving
// a line changes the files after it: the 32-bit and bit-field seeds, for example, are top-down
// because the second seed switched that on.
void bmp_files()
{
    BmpOptions o;
    // Kept unchanged as the base of the hostile files below, whose offsets count on its 102 bytes
    // with a file header.
    const Bytes plain = make_bmp(o);
    seed("image_bmp", "24_bottom_up.bmp", plain);
    o.top_down = true;
    seed("image_bmp", "24_top_down.bmp", make_bmp(o));
    o.bits = 32;
    seed("image_bmp", "32_top_down.bmp", make_bmp(o));
    o.compression = 3;
    seed("image_bmp", "32_bitfields_bgr.bmp", make_bmp(o));
    // Swapping the red and blue masks tells the reader that the same bytes now run red, green,
    // blue.
    o.masks[0] = 0xFF;
    o.masks[2] = 0xFF0000;
    seed("image_bmp", "32_bitfields_rgb.bmp", make_bmp(o));
    o.bits = 24;
    seed("image_bmp", "24_bitfields_rgb.bmp", make_bmp(o));
    // From here on the header is missing, so a reader gets no pixel offset and has to work it out:
    // 40 + 12 with masks, 40 without.
    o.file_header = false;
    seed("image_bmp", "bare_bitfields.dib", make_bmp(o));
    o.compression = 0;
    o.width = 1;
    o.height = 1;
    // 44 bytes: the header and one row of three colour bytes and one byte of padding.
    seed("image_bmp", "bare_1x1.dib", make_bmp(o));

    // The missing byte is the last row's padding: 101 of 102 bytes remain and the colour values
    // are complete.
    hostile("bmp_one_byte_short.bmp", truncated(plain, plain.size() - 1));
    // 30 bytes end within the information header, directly after its bit count, so the compression
    // and size fields are absent.
    hostile("bmp_truncated_header.bmp", truncated(plain, 30));
    // The small picture's header rewritten to claim 46340 x 46340 pixels.
    Bytes claims = plain;
    Bytes size;
    put32le(size, 46340);
    put32le(size, 46340);
    // Width and height are adjacent words at 18 and 22, after the 14-byte file header and the
    // 4-byte header size. 46340 squared is 2147395600, just under 2^31, so the pixel count fits a
    // signed 32-bit number while the byte count, about 6.4 GB, does not.
    std::copy(size.begin(), size.end(), claims.begin() + 18);
    hostile("bmp_claims_46340x46340.bmp", claims);
}

// ---------------------------------------------------------------- TGA

struct TgaOptions
{
    // alpha_bits is a claim in the header alone; the bytes written per pixel follow from bits.
    int width = 4, height = 3, bits = 24, alpha_bits = 0;
    // Type 2 is uncompressed true colour. tga_files also uses 10 (run-length) and 1
    // (colour-mapped), for which it writes the pixel data itself, since make_tga writes plain
    // pixels.
    int image_type = 2, id_length = 0;
    // map_length counts entries, not bytes; make_tga_header derives the bytes from the bits per
    // entry.
    int map_type = 0, map_length = 0, map_entry_bits = 0;
    bool top_down = false, right_to_left = false;
};

// Writes the fixed 18-byte header, then the identification text and the colour map. Callers append
// the pixel data directly behind, so it can be of another kind than the header suggests.
Bytes make_tga_header(const TgaOptions& o)
{
    Bytes b;
    b.push_back(o.id_length);
    b.push_back(o.map_type);
    b.push_back(o.image_type);
    // Index of the first map entry, then the number of entries and the bits of one.
    put16le(b, 0);
    put16le(b, o.map_length);
    b.push_back(o.map_entry_bits);
    // The picture's origin on the screen, x and then y.
    put16le(b, 0);
    put16le(b, 0);
    put16le(b, o.width);
    put16le(b, o.height);
    b.push_back(o.bits);
    // The low four bits give the alpha depth, 0x10 means right to left and 0x20 top to bottom. 8
    // alpha bits from the top down give 0x28; the mirrored seed, without alpha, gives 0x30.
    b.push_back(o.alpha_bits | (o.right_to_left ? 0x10 : 0) | (o.top_down ? 0x20 : 0));
    // The identification text runs through the alphabet and starts again after z; a length of 7
    // gives "abcdefg".
    for (int i = 0; i < o.id_length; ++i)
        b.push_back('a' + i % 26);
    // An entry takes whole bytes, so its bits are rounded up: 256 entries of 24 bits are 768
    // bytes. Without a map the count is 0 and nothing is written.
    for (int i = 0; i < o.map_length * ((o.map_entry_bits + 7) / 8); ++i)
        b.push_back(pattern(i, 0, 1));
    return b;
}

// TGA rows have no padding, so the default picture is 18 + 4 * 3 * 3 = 54 bytes.
Bytes make_tga(const TgaOptions& o)
{
    Bytes b = make_tga_header(o);
    for (int y = 0; y < o.height; ++y)
        for (int x = 0; x < o.width; ++x)
            for (int c = 0; c < o.bits / 8; ++c)
                b.push_back(pattern(x, y, c));
    return b;
}

// The options are reset to their defaults before the map, run-length and colour-mapped files, so
// that no orientation or alpha setting carries over into them.
void tga_files()
{
    TgaOptions o;
    const Bytes plain = make_tga(o);
    seed("image_tga", "24_bottom_up.tga", plain);
    o.bits = 32;
    o.alpha_bits = 8;
    o.top_down = true;
    seed("image_tga", "32_alpha_top_down.tga", make_tga(o));
    // The pixels keep their fourth byte while the header now declares no alpha bits. The top-down
    // flag stays set from the seed before.
    o.alpha_bits = 0;
    o.right_to_left = true;
    seed("image_tga", "32_mirrored.tga", make_tga(o));
    o = TgaOptions{};
    o.id_length = 7;
    o.map_type = 1;
    o.map_length = 256;
    o.map_entry_bits = 24;
    // A true-colour picture that carries a map it does not need. Its pixels start at 18 + 7 + 768
    // = 793, which a reader finds only by skipping both the text and the map.
    seed("image_tga", "24_with_id_and_map.tga", make_tga(o));

    // Run-length data (type 10) whose first packet repeats a pixel 128 times in
    // a row of 4; the reader supports uncompressed data only.
    o = TgaOptions{};
    o.image_type = 10;
    Bytes rle = make_tga_header(o);
    // In a packet byte the high bit marks a run and the low seven bits hold its length less one:
    // 0xFF is a run of 128, while the whole picture has 12 pixels.
    rle.push_back(0xFF);
    rle.insert(rle.end(), {1, 2, 3});
    // With the packet's 4 bytes this makes 68 bytes after the header, more than the 36 that 4 x 3
    // uncompressed pixels take, so the file is not refused merely for being short.
    rle.resize(rle.size() + 64, 0);
    seed("image_tga", "rle.tga", rle);
    hostile("tga_rle_run_past_row.tga", rle);

    // Colour-mapped data (type 1) with a 2-entry map and pixel indices up to 255.
    o = TgaOptions{};
    o.image_type = 1;
    o.map_type = 1;
    o.map_length = 2;
    o.map_entry_bits = 24;
    o.bits = 8;
    Bytes mapped = make_tga_header(o);
    // The twelve indices run from 255 down to 244; with two map entries just 0 and 1 would be
    // valid.
    for (int i = 0; i < o.width * o.height; ++i)
        mapped.push_back(static_cast<std::uint8_t>(255 - i));
    seed("image_tga", "color_mapped.tga", mapped);
    hostile("tga_colormap_index_out_of_range.tga", mapped);

    // 49 of 54 bytes: the last row keeps two pixels and one byte of the third.
    hostile("tga_truncated.tga", truncated(plain, plain.size() - 5));
}

// ---------------------------------------------------------------- PFM

Bytes make_pfm(const std::string& header, int width, int height, bool big_endian, std::size_t drop = 0)
{
    // The header text is written as it is and not compared with width, height or big_endian. That
    // lets a caller claim one size and supply data for another, as the huge-dimensions file does;
    // for a sound file the two have to be kept in step by hand.
    Bytes b;
    append(b, header);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 3; ++c)
            {
                // Division by 64 is exact in binary, so no rounding blurs the values: 37 becomes
                // 0.578125. They range from 0 to just under 4, so some exceed 1.
                const float value = static_cast<float>(pattern(x, y, c)) / 64.0f;
                std::uint32_t bits;
                // Copies the float's bits into an integer, so that the put functions decide the
                // byte order and not the machine.
                std::memcpy(&bits, &value, 4);
                if (big_endian)
                    put32be(b, bits);
                else
                    put32le(b, bits);
            }
    // Cuts bytes off the end of the last number. drop must not exceed the file's size, since the
    // subtraction is unsigned.
    b.resize(b.size() - drop);
    return b;
}

void pfm_files()
{
    // The sign of the scale line states the byte order: negative means little-endian, positive
    // big-endian. The header text and the last argument therefore have to change together.
    seed("image_pfm", "little_endian.pfm", make_pfm("PF\n4 3\n-1\n", 4, 3, false));
    seed("image_pfm", "big_endian.pfm", make_pfm("PF\n4 3\n1.0\n", 4, 3, true));
    seed("image_pfm", "scaled.pfm", make_pfm("PF\n2 2\n-2.0\n", 2, 2, false));
    // Carriage returns before the line feeds, and a blank instead of a line break between the size
    // and the scale.
    seed("image_pfm", "crlf_blanks.pfm", make_pfm("PF\r\n3 1 -0.5\r\n", 3, 1, false));
    // "Pf" announces one channel, yet three numbers are written per pixel: 48 bytes where 16 would
    // fill the 2 x 2 picture.
    seed("image_pfm", "grey_type.pfm", make_pfm("Pf\n2 2\n-1\n", 2, 2, false));

    // A scale of 0 has no sign to tell the byte order by, and nothing can be divided by it.
    hostile("pfm_zero_scale.pfm", make_pfm("PF\n4 3\n0\n", 4, 3, false));
    hostile("pfm_nan_scale.pfm", make_pfm("PF\n4 3\nnan\n", 4, 3, false));
    // One byte is dropped, so the last number has three of its four bytes.
    hostile("pfm_short_data.pfm", make_pfm("PF\n4 3\n-1\n", 4, 3, false, 1));
    // Both sides are 2^32 - 1. Their product wraps to 1 in 32-bit arithmetic, and the data are
    // those of exactly one pixel, so a size check that overflows would find the file complete.
    hostile("pfm_huge_dimensions.pfm", make_pfm("PF\n4294967295 4294967295\n-1\n", 1, 1, false));
}

// ---------------------------------------------------------------- PNG

struct PngOptions
{
    // The width of 6 does not fill a whole byte at 1 bit per pixel, so the grey1 seed also has
    // unused bits at the end of its rows.
    int width = 6, height = 4, bit_depth = 8, color_type = PNG_COLOR_TYPE_RGB;
    int interlace = PNG_INTERLACE_NONE;
    // Has an effect for palette pictures alone; the other colour types ignore it.
    bool transparency = false;
};

// The callback libpng uses for its output. The pointer given to png_set_write_fn comes back
// through png_get_io_ptr, and the bytes are appended to that vector in the order of the calls.
void png_write_to_vector(png_structp png, png_bytep data, png_size_t size)
{
    auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + size);
}

// Encodes in memory. Palette and transparency are set before png_write_info, the rows go out in
// one call, and png_write_end finishes the file; out is complete after that.
Bytes make_png(const PngOptions& o)
{
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports an error by jumping back to this point, where the second return is not 0. It
    // has to stand before the calls that write. The branch ends the program, so no local variable
    // is read after such a jump.
    if (setjmp(png_jmpbuf(png)))
    {
        std::fprintf(stderr, "make_corpus: libpng failed\n");
        std::exit(1);
    }
    png_set_write_fn(png, &out, png_write_to_vector, nullptr);
    png_set_IHDR(png, info, o.width, o.height, o.bit_depth, o.color_type, o.interlace, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (o.color_type == PNG_COLOR_TYPE_PALETTE)
    {
        // Four colours, so valid indices are 0 to 3; the row filler below keeps to that range.
        png_color palette[4] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {9, 9, 9}};
        png_set_PLTE(png, info, palette, 4);
        if (o.transparency)
        {
            // Alpha for the first two palette entries: entry 0 is fully transparent and entry 1
            // half. Entries without a value count as opaque.
            png_byte alpha[2] = {0, 128};
            png_set_tRNS(png, info, alpha, 2, nullptr);
        }
    }
    png_write_info(png, info);
    // Both values follow from the size, depth and colour type set above. A row of the default
    // picture takes 6 * 3 = 18 bytes, one of 1-bit grey a single byte.
    const int channels = png_get_channels(png, info);
    const std::size_t row_bytes = png_get_rowbytes(png, info);
    std::vector<Bytes> rows(o.height, Bytes(row_bytes));
    // 8-bit palette rows hold indices, taken modulo 4 so that none points past the palette. Other
    // rows are filled byte by byte with the pattern, whatever the bytes mean at that depth.
    for (int y = 0; y < o.height; ++y)
        for (std::size_t i = 0; i < row_bytes; ++i)
            rows[y][i] = o.color_type == PNG_COLOR_TYPE_PALETTE && o.bit_depth == 8
                             ? static_cast<std::uint8_t>((i + y) % 4)
                             : pattern(static_cast<int>(i) / std::max(channels, 1), y, static_cast<int>(i));
    // png_write_image takes an array of row pointers and goes over it once per interlace pass, so
    // the rows have to be in memory together.
    std::vector<png_bytep> pointers;
    for (auto& row : rows)
        pointers.push_back(row.data());
    png_write_image(png, pointers.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

// Covers the bytes from the first position up to but not including the second; the caller makes
// sure that the second does not pass the end.
std::uint32_t crc_of(const Bytes& b, std::size_t from, std::size_t to)
{
    return static_cast<std::uint32_t>(crc32(0, b.data() + from, static_cast<unsigned>(to - from)));
}

// Seeds go through colour types and depths. The order of the assignments matters, because colour
// type and depth must form a legal pair at the moment of the call: palette, for instance, does not
// allow 16 bits.
void png_files()
{
    PngOptions o;
    const Bytes rgb = make_png(o);
    seed("image_png", "rgb8.png", rgb);
    o.color_type = PNG_COLOR_TYPE_RGB_ALPHA;
    seed("image_png", "rgba8.png", make_png(o));
    o.bit_depth = 16;
    seed("image_png", "rgba16.png", make_png(o));
    o.color_type = PNG_COLOR_TYPE_RGB;
    seed("image_png", "rgb16.png", make_png(o));
    o.color_type = PNG_COLOR_TYPE_GRAY;
    o.bit_depth = 8;
    seed("image_png", "grey8.png", make_png(o));
    o.bit_depth = 1;
    seed("image_png", "grey1.png", make_png(o));
    o.bit_depth = 8;
    o.color_type = PNG_COLOR_TYPE_GRAY_ALPHA;
    seed("image_png", "grey_alpha8.png", make_png(o));
    o.color_type = PNG_COLOR_TYPE_PALETTE;
    o.transparency = true;
    seed("image_png", "palette_trns.png", make_png(o));
    o = PngOptions{};
    o.interlace = PNG_INTERLACE_ADAM7;
    seed("image_png", "interlaced.png", make_png(o));

    // The closing IEND chunk is 12 bytes long, so the other 8 bytes cut come from the image data:
    // the CRC and the last four bytes of the compressed stream.
    hostile("png_truncated.png", truncated(rgb, rgb.size() - 20));
    // The IHDR of the small picture rewritten to claim 46340 x 46340 pixels
    // (8.6 GB as RGBA), with its CRC fixed so that the header itself is valid.
    Bytes claims = rgb;
    // Width and height are big-endian words at 16 and 20, after the 8-byte signature, the chunk's
    // length and its type. 46340 is written as 00 00 B5 04.
    claims[16] = claims[20] = 0;
    claims[17] = claims[21] = 0;
    claims[18] = claims[22] = 46340 >> 8;
    claims[19] = claims[23] = 46340 & 0xFF;
    // A chunk's CRC covers its type and data but not its length: bytes 12 to 15 and the 13 data
    // bytes 16 to 28. It is stored big-endian at 29 to 32.
    const std::uint32_t crc = crc_of(claims, 12, 29);
    claims[29] = crc >> 24;
    claims[30] = (crc >> 16) & 0xFF;
    claims[31] = (crc >> 8) & 0xFF;
    claims[32] = crc & 0xFF;
    hostile("png_claims_46340x46340.png", claims);
}

// ---------------------------------------------------------------- JPEG

struct JpegOptions
{
    // components has to agree with space: 3 for RGB, 1 for grey, 4 for CMYK. jpeg_files changes
    // the two together.
    int width = 16, height = 8, components = 3;
    J_COLOR_SPACE space = JCS_RGB;
    bool progressive = false;
    // Rows of coding blocks between restart markers, not pixel rows; 0 leaves restarts out.
    int restart_rows = 0;
    Bytes app1; // data of an APP1 segment ("Exif" + two zero bytes + structure)
};

// Runs libjpeg's fixed sequence: create, destination, picture description, defaults, adjustments,
// start, extra marker, scan lines, finish. Most of these steps rely on the one before.
Bytes make_jpeg(const JpegOptions& o)
{
    jpeg_compress_struct cinfo;
    jpeg_error_mgr jerr;
    // The standard error handler prints a message and ends the program, which is why the calls
    // below have no checks.
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // Given a null buffer, the library allocates one itself and enlarges it as needed. buffer and
    // size hold their final values after jpeg_finish_compress.
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = o.width;
    cinfo.image_height = o.height;
    cinfo.input_components = o.components;
    cinfo.in_color_space = o.space;
    // Picks the defaults from the input colour space, so that must be set by now. It also resets
    // quality, scan script and restart settings, so the changes to those follow it.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 80, TRUE);
    if (o.progressive)
        jpeg_simple_progression(&cinfo);
    cinfo.restart_in_rows = o.restart_rows;
    jpeg_start_compress(&cinfo, TRUE);
    // An extra marker may be written just between the start and the first scan line, which places
    // it in front of the picture's own tables.
    if (!o.app1.empty())
        jpeg_write_marker(&cinfo, JPEG_APP0 + 1, o.app1.data(), static_cast<unsigned>(o.app1.size()));
    Bytes row(static_cast<std::size_t>(o.width * o.components));
    // jpeg_write_scanlines advances next_scanline; the loop has no counter of its own.
    while (cinfo.next_scanline < cinfo.image_height)
    {
        for (int i = 0; i < o.width * o.components; ++i)
            row[i] = pattern(i / o.components, cinfo.next_scanline, i % o.components);
        JSAMPROW pointer = row.data();
        jpeg_write_scanlines(&cinfo, &pointer, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    // The bytes are copied before the buffer is freed. jpeg_destroy_compress does not release a
    // memory destination's buffer, so that is left to this function.
    Bytes out(buffer, buffer + size);
    std::free(buffer);
    return out;
}

// A TIFF structure of EXIF data: directory 0 with an Exif and a GPS
// directory and a chained thumbnail directory 1. With `loop`, directory 1
// names directory 0 as its successor.
Bytes make_exif(bool little_endian, bool loop)
{
    // Builds the structure front to back. Offsets not known yet are written as 0, their position
    // is remembered, and set32 fills them in when the block they point at begins. The whole
    // structure is 160 bytes long.
    Bytes b;
    // Both lambdas take the byte order from the argument, so one sequence of calls yields the "II"
    // and the "MM" form.
    auto p16 = [&](unsigned v) { little_endian ? put16le(b, v) : put16be(b, v); };
    auto p32 = [&](std::uint32_t v) { little_endian ? put32le(b, v) : put32be(b, v); };
    // Overwrites four existing bytes and appends nothing, so the positions remembered earlier stay
    // right.
    auto set32 = [&](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b[at + i] = little_endian ? (v >> (8 * i)) & 0xFF : (v >> (8 * (3 - i))) & 0xFF;
    };
    // The order mark, the number 42 and the offset of directory 0. Offsets count from this mark,
    // not from the "Exif" prefix that exif_segment puts in front.
    append(b, little_endian ? "II" : "MM");
    p16(42);
    p32(8);
    // Directory 0 at 8: 5 entries.
    p16(5);
    // An entry is 12 bytes: tag, type, count and a 4-byte field. Here it is text (type 2) of 6
    // characters with its closing zero; that does not fit the field, which therefore holds an
    // offset.
    p16(0x010F);
    p16(2);
    p32(6);
    const std::size_t make_at = b.size();
    p32(0); // text at an offset
    p16(0x0112);
    p16(3);
    p32(1);
    // A 16-bit value occupies the first two bytes of its field in either byte order, hence two
    // 16-bit writes; a single 32-bit write would put it in the wrong half for "MM".
    p16(1);
    p16(0); // 16-bit in the field
    p16(0x011A);
    // Type 5 is a fraction of two 32-bit numbers, 8 bytes, so it also lies outside the field.
    p16(5);
    p32(1);
    const std::size_t ratio_at = b.size();
    p32(0); // fraction at an offset
    p16(0x8769);
    p16(4);
    p32(1);
    const std::size_t exif_at = b.size();
    p32(0); // Exif directory
    p16(0x8825);
    p16(4);
    p32(1);
    const std::size_t gps_at = b.size();
    p32(0); // GPS directory
    // After the five entries comes the offset of the next directory, at 8 + 2 + 5 * 12 = 70. It is
    // filled in once the position of directory 1 is known.
    const std::size_t next_at = b.size();
    p32(0);
    // The text starts where the structure ends at this moment, at 74; its 6 bytes put the fraction
    // at 80 and the Exif directory at 88.
    set32(make_at, static_cast<std::uint32_t>(b.size()));
    append(b, "Maker");
    b.push_back(0);
    set32(ratio_at, static_cast<std::uint32_t>(b.size()));
    p32(72);
    p32(1);
    set32(exif_at, static_cast<std::uint32_t>(b.size()));
    // Two entries. The first holds four bytes of type 7, which fit its field, so the text "0230"
    // stands there directly.
    p16(2);
    p16(0x9000);
    p16(7);
    p32(4);
    append(b, "0230");
    p16(0xA002);
    p16(3);
    // Three 16-bit values need 6 bytes, two more than the field has, so they follow the directory
    // at 118.
    p32(3);
    const std::size_t dims_at = b.size();
    p32(0); // 3 values at an offset
    // Ends the Exif directory: no directory follows it in its chain.
    p32(0);
    set32(dims_at, static_cast<std::uint32_t>(b.size()));
    p16(640);
    p16(480);
    p16(1);
    set32(gps_at, static_cast<std::uint32_t>(b.size()));
    // One entry of four single bytes, which fit the field exactly.
    p16(1);
    p16(0x0000);
    p16(1);
    p32(4);
    b.insert(b.end(), {2, 3, 0, 0});
    p32(0);
    // Directory 1 starts at 142.
    const std::uint32_t thumb = static_cast<std::uint32_t>(b.size());
    set32(next_at, thumb);
    p16(1);
    p16(0x0103);
    p16(3);
    p32(1);
    p16(6);
    p16(0);
    // Offset 8 leads back to directory 0, so the chain runs 0, 1, 0 and on without end for a
    // reader that does not remember where it has been. 0 ends the chain.
    p32(loop ? 8 : 0);
    return b;
}

// Puts the six bytes "Exif", 0, 0 before the structure, as an APP1 segment carries it.
Bytes exif_segment(const Bytes& structure)
{
    Bytes b;
    append(b, "Exif");
    b.push_back(0);
    b.push_back(0);
    b.insert(b.end(), structure.begin(), structure.end());
    return b;
}

// Progressive and restart settings are switched off again after their seeds, so the grey and CMYK
// pictures differ from the first one in colour alone.
void jpeg_files()
{
    JpegOptions o;
    const Bytes rgb = make_jpeg(o);
    seed("image_jpeg", "rgb.jpg", rgb);
    o.progressive = true;
    seed("image_jpeg", "progressive.jpg", make_jpeg(o));
    o.progressive = false;
    o.restart_rows = 1;
    seed("image_jpeg", "restart.jpg", make_jpeg(o));
    o.restart_rows = 0;
    o.components = 1;
    o.space = JCS_GRAYSCALE;
    seed("image_jpeg", "grey.jpg", make_jpeg(o));
    o.components = 4;
    o.space = JCS_CMYK;
    seed("image_jpeg", "cmyk.jpg", make_jpeg(o));
    o = JpegOptions{};
    o.app1 = exif_segment(make_exif(true, false));
    seed("image_jpeg", "exif_ii.jpg", make_jpeg(o));
    o.app1 = exif_segment(make_exif(false, false));
    seed("image_jpeg", "exif_mm.jpg", make_jpeg(o));
    o.app1 = exif_segment(make_exif(true, true));
    const Bytes looping = make_jpeg(o);
    // As a whole JPEG the loop goes to the tests' folder; the exif corpus below gets the same
    // structure without a picture around it.
    hostile("jpeg_exif_looping_directory.jpg", looping);

    // The exif target's seeds are bare structures, without the six prefix bytes and without a
    // JPEG.
    save(g_corpus / "exif" / "ii.tiff", make_exif(true, false));
    save(g_corpus / "exif" / "mm.tiff", make_exif(false, false));
    save(g_corpus / "exif" / "loop.tiff", make_exif(true, true));
    // A complete 8-byte header whose first directory offset is 0, so it points at the header
    // itself.
    save(g_corpus / "exif" / "first_offset_0.tiff", Bytes{'I', 'I', 42, 0, 0, 0, 0, 0});

    // The start marker and the JFIF segment take 20 bytes, so 40 bytes end inside the first
    // quantisation table.
    hostile("jpeg_header_only.jpg", truncated(rgb, 40));
    // The frame header of the small picture rewritten to claim 65000 x 65000.
    Bytes claims = rgb;
    // Searches for the baseline frame marker FF C0, from behind the start marker. After it come
    // two length bytes and the precision, so the height is at i + 5 and the width at i + 7, both
    // high byte first. The bound keeps all these positions inside the file.
    for (std::size_t i = 2; i + 9 < claims.size(); ++i)
        if (claims[i] == 0xFF && claims[i + 1] == 0xC0)
        {
            // 65000 is 0xFDE8. It stays under the 65500 per side that libjpeg accepts by default,
            // so the library's own limit does not turn the header away.
            claims[i + 5] = claims[i + 7] = 65000 >> 8;
            claims[i + 6] = claims[i + 8] = 65000 & 0xFF;
            break;
        }
    hostile("jpeg_claims_65000x65000.jpg", claims);
    hostile("jpeg_soi_only.jpg", Bytes{0xFF, 0xD8});
    hostile("jpeg_truncated_scan.jpg", truncated(rgb, rgb.size() - 60));
}

// ---------------------------------------------------------------- TIFF

struct TiffOptions
{
    // samples counts the extra one too: the alpha seeds set 4 together with extra.
    int width = 6, height = 4, samples = 3, bits = 8;
    int sample_format = SAMPLEFORMAT_UINT, photometric = PHOTOMETRIC_RGB;
    int compression = COMPRESSION_NONE, orientation = ORIENTATION_TOPLEFT;
    int extra = -1; // EXTRASAMPLE_* of a fourth sample
    // planar_separate stores each sample in a plane of its own; make_tiff then writes one sample
    // per pixel and repeats the rows per plane.
    bool tiled = false, planar_separate = false;
};

// Writes through a temporary file and reads it back. The process id in the name keeps two runs
// apart; calls within one run share the name, which works because each removes its file before it
// returns.
Bytes make_tiff(const TiffOptions& o)
{
    const fs::path path = fs::temp_directory_path() / ("parvane_corpus_" + std::to_string(getpid()) + ".tif");
    TIFF* tiff = TIFFOpen(path.c_str(), "w");
    if (tiff == nullptr)
    {
        std::fprintf(stderr, "make_corpus: cannot write a TIFF file\n");
        std::exit(1);
    }
    // The tags come before any picture data: libtiff derives strip, tile and row sizes from them.
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, o.width);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, o.height);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, o.samples);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, o.bits);
    TIFFSetField(tiff, TIFFTAG_SAMPLEFORMAT, o.sample_format);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, o.photometric);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, o.compression);
    TIFFSetField(tiff, TIFFTAG_ORIENTATION, o.orientation);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, o.planar_separate ? PLANARCONFIG_SEPARATE : PLANARCONFIG_CONTIG);
    if (o.extra >= 0)
    {
        // The library expects a count and the address of 16-bit values through a variable argument
        // list, where nothing converts a wrong type.
        const std::uint16_t extra = static_cast<std::uint16_t>(o.extra);
        TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, 1, &extra);
    }
    if (o.photometric == PHOTOMETRIC_PALETTE)
    {
        // One entry per possible pixel value: 16 for 4 bits, the last being 15 * 4111 = 61665,
        // which still fits 16 bits. The same table serves red, green and blue, so the palette is a
        // grey ramp.
        std::vector<std::uint16_t> map(1u << o.bits);
        for (std::size_t i = 0; i < map.size(); ++i)
            map[i] = static_cast<std::uint16_t>(i * 4111);
        TIFFSetField(tiff, TIFFTAG_COLORMAP, map.data(), map.data(), map.data());
    }
    // Separate planes of an RGB picture mean three passes with one sample per pixel; otherwise it
    // is one pass with three.
    const int planes = o.planar_separate ? o.samples : 1;
    const int per_pixel = o.planar_separate ? 1 : o.samples;
    if (o.tiled)
    {
        // TIFF tile sides must be multiples of 16, so the 6 x 4 picture lies in the corner of one
        // tile of 16 * 16 * 3 = 768 bytes.
        TIFFSetField(tiff, TIFFTAG_TILEWIDTH, 16);
        TIFFSetField(tiff, TIFFTAG_TILELENGTH, 16);
        Bytes tile(static_cast<std::size_t>(TIFFTileSize(tiff)));
        for (std::size_t i = 0; i < tile.size(); ++i)
            tile[i] = pattern(static_cast<int>(i), 1, 2);
        // Steps through the tile corners; a picture larger than 16 in either direction would get
        // several tiles of equal content.
        for (int y = 0; y < o.height; y += 16)
            for (int x = 0; x < o.width; x += 16)
                for (int s = 0; s < planes; ++s)
                    TIFFWriteTile(tiff, tile.data(), x, y, 0, static_cast<std::uint16_t>(s));
    }
    else
    {
        // Two rows per strip, so the four rows make two strips per plane and a reader has to cross
        // a strip border.
        TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, 2);
        // Rounds the bits up to whole bytes: 6 pixels of 4 bits take 3 bytes, 6 RGB pixels of 8
        // bits take 18.
        Bytes row(static_cast<std::size_t>((o.width * per_pixel * o.bits + 7) / 8));
        // The plane is the outer loop because scan lines have to be written in order within a
        // strip, and separate planes have strips of their own.
        for (int s = 0; s < planes; ++s)
            for (int y = 0; y < o.height; ++y)
            {
                for (std::size_t i = 0; i < row.size(); ++i)
                    row[i] = pattern(static_cast<int>(i), y, s);
                // Turns each group of four pattern bytes into one number from 0 to 2.55, taken
                // from the group's first byte before it is overwritten. Floats of 16 and 64 bits
                // keep the raw pattern bytes, whatever numbers those form.
                if (o.sample_format == SAMPLEFORMAT_IEEEFP && o.bits == 32)
                    for (std::size_t i = 0; i + 4 <= row.size(); i += 4)
                    {
                        const float v = static_cast<float>(row[i]) / 100.0f;
                        std::memcpy(&row[i], &v, 4);
                    }
                TIFFWriteScanline(tiff, row.data(), y, static_cast<std::uint16_t>(s));
            }
    }
    // Closing writes the buffered data and the directory, so it has to come before load.
    TIFFClose(tiff);
    Bytes out = load(path);
    fs::remove(path);
    return out;
}

// Variants that need few changes start from reset options; the others build on the seed before, as
// the 16-bit alpha picture does on the 8-bit one.
void tiff_files()
{
    TiffOptions o;
    const Bytes rgb = make_tiff(o);
    seed("image_tiff", "rgb8.tif", rgb);
    o.samples = 4;
    o.extra = EXTRASAMPLE_ASSOCALPHA;
    seed("image_tiff", "rgba8_associated.tif", make_tiff(o));
    o.bits = 16;
    o.extra = EXTRASAMPLE_UNASSALPHA;
    seed("image_tiff", "rgba16_unassociated.tif", make_tiff(o));
    o = TiffOptions{};
    o.bits = 32;
    o.sample_format = SAMPLEFORMAT_IEEEFP;
    seed("image_tiff", "rgb_float32.tif", make_tiff(o));
    o.bits = 16;
    seed("image_tiff", "rgb_float16.tif", make_tiff(o));
    o.bits = 64;
    seed("image_tiff", "rgb_float64.tif", make_tiff(o));
    o = TiffOptions{};
    o.compression = COMPRESSION_LZW;
    seed("image_tiff", "rgb8_lzw.tif", make_tiff(o));
    o.compression = COMPRESSION_ADOBE_DEFLATE;
    seed("image_tiff", "rgb8_deflate.tif", make_tiff(o));
    // Tests two things in one file: PackBits compression and rows stored from the bottom up.
    o.compression = COMPRESSION_PACKBITS;
    o.orientation = ORIENTATION_BOTLEFT;
    seed("image_tiff", "rgb8_bottom_left.tif", make_tiff(o));
    o = TiffOptions{};
    o.tiled = true;
    seed("image_tiff", "rgb8_tiled.tif", make_tiff(o));
    o = TiffOptions{};
    o.planar_separate = true;
    seed("image_tiff", "rgb8_planar.tif", make_tiff(o));
    o = TiffOptions{};
    o.samples = 1;
    o.photometric = PHOTOMETRIC_MINISBLACK;
    seed("image_tiff", "grey8.tif", make_tiff(o));
    // Still one sample per pixel from the grey seed, which a palette picture requires.
    o.photometric = PHOTOMETRIC_PALETTE;
    o.bits = 4;
    seed("image_tiff", "palette4.tif", make_tiff(o));

    hostile("tiff_truncated.tif", truncated(rgb, rgb.size() / 2));
    // The image width and length tags of the small picture rewritten to claim
    // 65000 x 65000 (little-endian directory).
    Bytes claims = rgb;
    // Bytes 4 to 7 hold the offset of the first directory. The highest byte is widened to unsigned
    // before its shift, since a shift by 24 as a plain int could reach the sign bit.
    const std::uint32_t ifd =
        claims[4] | claims[5] << 8 | claims[6] << 16 | static_cast<std::uint32_t>(claims[7]) << 24;
    const unsigned count = claims[ifd] | claims[ifd + 1] << 8;
    // A directory is a 2-byte count followed by entries of 12 bytes, each with its tag in the
    // first two.
    for (unsigned e = 0; e < count; ++e)
    {
        const std::size_t at = ifd + 2 + 12 * e;
        const unsigned tag = claims[at] | claims[at + 1] << 8;
        if (tag == TIFFTAG_IMAGEWIDTH || tag == TIFFTAG_IMAGELENGTH)
        {
            // The value starts 8 bytes into the entry. Setting its two low bytes is enough: the
            // old values 6 and 4 left the upper ones 0, so the result is 65000 whether the field
            // is read as 16 or 32 bits.
            claims[at + 8] = 65000 & 0xFF;
            claims[at + 9] = 65000 >> 8;
        }
    }
    hostile("tiff_claims_65000x65000.tif", claims);
}

// ---------------------------------------------------------------- OpenEXR

struct ExrOptions
{
    int width = 5, height = 4;
    // The names are kept as plain pointers, so they must outlive the options; string literals do.
    std::vector<std::pair<const char*, Imf::PixelType>> channels{{"R", Imf::HALF}, {"G", Imf::HALF}, {"B", Imf::HALF}};
    Imf::Compression compression = Imf::ZIP_COMPRESSION;
    Imf::LineOrder order = Imf::INCREASING_Y;
    // Used for x and y alike: the first pixel is at (origin, origin).
    int origin = 0;
};

// Builds one buffer per channel, describes them in a frame buffer and writes the file through a
// temporary name, as make_tiff does.
Bytes make_exr(const ExrOptions& o)
{
    const fs::path path = fs::temp_directory_path() / ("parvane_corpus_" + std::to_string(getpid()) + ".exr");
    // OpenEXR windows include their last pixel, hence the - 1: a 5 x 4 picture with origin 3 spans
    // (3, 3) to (7, 6).
    const Imath::Box2i window(Imath::V2i(o.origin, o.origin),
                              Imath::V2i(o.origin + o.width - 1, o.origin + o.height - 1));
    Imf::Header header(window, window);
    header.compression() = o.compression;
    header.lineOrder() = o.order;
    // The frame buffer keeps raw pointers into these vectors, so they have to live until the
    // pixels are written. When an outer vector grows, its inner ones are moved and keep their
    // memory, so earlier pointers stay good.
    std::vector<std::vector<float>> floats;
    std::vector<std::vector<half>> halves;
    Imf::FrameBuffer frame;
    const std::size_t count = static_cast<std::size_t>(o.width) * o.height;
    for (std::size_t c = 0; c < o.channels.size(); ++c)
    {
        const auto& [name, type] = o.channels[c];
        header.channels().insert(name, Imf::Channel(type));
        // OpenEXR finds a pixel at base + x + y * width, counted from (0, 0) and not from the
        // window's corner. The base is therefore moved back: for origin 3 and width 5 by 3 * 5 + 3
        // = 18 elements, which puts pixel (3, 3) on element 0.
        const long shift = -(static_cast<long>(o.origin) * o.width + o.origin);
        if (type == Imf::HALF)
        {
            halves.emplace_back(count);
            // Values from 0 to 5.1, so part of them lies above 1, as high-range data do.
            for (std::size_t i = 0; i < count; ++i)
                halves.back()[i] = static_cast<float>(pattern(static_cast<int>(i), 0, static_cast<int>(c))) / 50.0f;
            frame.insert(name, Imf::Slice(Imf::HALF, reinterpret_cast<char*>(halves.back().data() + shift),
                                          sizeof(half), sizeof(half) * o.width));
        }
        else
        {
            floats.emplace_back(count);
            for (std::size_t i = 0; i < count; ++i)
                floats.back()[i] = static_cast<float>(pattern(static_cast<int>(i), 1, static_cast<int>(c))) / 50.0f;
            frame.insert(name, Imf::Slice(Imf::FLOAT, reinterpret_cast<char*>(floats.back().data() + shift),
                                          sizeof(float), sizeof(float) * o.width));
        }
    }
    {
        // The block makes the file object end before load: its destructor completes the file with
        // the line offset table.
        Imf::OutputFile file(path.c_str(), header, 1);
        file.setFrameBuffer(frame);
        file.writePixels(o.height);
    }
    Bytes out = load(path);
    fs::remove(path);
    return out;
}

// Between them the seeds cover the half and float types, several compressions, both line orders, a
// window away from the origin and channels other than RGB.
void exr_files()
{
    ExrOptions o;
    const Bytes rgb = make_exr(o);
    seed("image_openexr", "rgb_half_zip.exr", rgb);
    o.channels.push_back({"A", Imf::HALF});
    o.compression = Imf::PIZ_COMPRESSION;
    seed("image_openexr", "rgba_half_piz.exr", make_exr(o));
    // Changes the alpha channel alone, so one picture mixes half and float channels.
    o.channels.back().second = Imf::FLOAT;
    o.compression = Imf::RLE_COMPRESSION;
    seed("image_openexr", "rgb_half_alpha_float_rle.exr", make_exr(o));
    o = ExrOptions{};
    for (auto& channel : o.channels)
        channel.second = Imf::FLOAT;
    o.compression = Imf::PXR24_COMPRESSION;
    seed("image_openexr", "rgb_float_pxr24.exr", make_exr(o));
    o.compression = Imf::NO_COMPRESSION;
    o.order = Imf::DECREASING_Y;
    seed("image_openexr", "rgb_float_decreasing.exr", make_exr(o));
    o = ExrOptions{};
    o.compression = Imf::ZIPS_COMPRESSION;
    o.origin = 3;
    seed("image_openexr", "rgb_half_zips_offset_window.exr", make_exr(o));
    o = ExrOptions{};
    o.channels = {{"Y", Imf::HALF}};
    o.compression = Imf::B44_COMPRESSION;
    seed("image_openexr", "luminance_b44.exr", make_exr(o));
    o = ExrOptions{};
    o.channels.push_back({"Z", Imf::FLOAT});
    o.compression = Imf::DWAA_COMPRESSION;
    seed("image_openexr", "rgbz_dwaa.exr", make_exr(o));

    hostile("exr_truncated.exr", truncated(rgb, rgb.size() - 30));
    // A data window that ends before it begins, which the library refuses as an argument it cannot take.
    {
        Bytes inverted = rgb;
        // The length is given because the text contains zero bytes: 10 letters, a zero, 5 letters
        // and a zero make 17. Without it the string would end after "dataWindow".
        const std::string attribute("dataWindow\0box2i\0", 17);
        const auto at = std::search(inverted.begin(), inverted.end(), attribute.begin(), attribute.end());
        if (at != inverted.end())
        {
            const std::int32_t before_start = -5;
            // Behind the two names come a 4-byte size and then the window's left, top, right and
            // bottom. 4 + 8 skips the size, left and top, so the right edge becomes -5 while the
            // left one is 0.
            std::memcpy(&*at + attribute.size() + 4 + 8, &before_start, sizeof(before_start));
        }
        hostile("exr_inverted_data_window.exr", inverted);
    }
    // Data windows far larger than their files hold, as in OpenEXR's own damaged test file of PIZ data for 13569 x 1
    // pixels: the one chunk of the picture keeps its line and gives its size as none, or (uncompressed) as half
    // of what its pixels need. The library reads either from its buffers as they were.
    for (const auto& [name, compression, kept] :
         {std::tuple{"exr_piz_13569x1_chunk_of_no_bytes.exr", Imf::PIZ_COMPRESSION, 0.0},
          std::tuple{"exr_uncompressed_chunk_of_half_its_bytes.exr", Imf::NO_COMPRESSION, 0.5}})
    {
        // o is reset for each of the two files; a height of 1 guarantees a single chunk and with
        // it a single table entry.
        o = ExrOptions{};
        o.width = 13569;
        o.height = 1;
        o.compression = compression;
        Bytes bytes = make_exr(o);
        // The table's one entry is followed by the chunk it points at: its line, then its size.
        for (std::size_t at = 0; at + 16 <= bytes.size(); ++at)
        {
            std::uint64_t offset = 0;
            std::memcpy(&offset, bytes.data() + at, sizeof(offset));
            // The table entry is recognised by its value: it is the one 8-byte number that gives
            // the position directly behind itself.
            if (offset != at + 8)
                continue;
            std::int32_t size = 0;
            // The chunk begins with its line number, 4 bytes, so its size lies at offset + 4.
            std::memcpy(&size, bytes.data() + offset + 4, sizeof(size));
            // 0.0 leaves a size of 0. Uncompressed, the line needs 13569 * 3 * 2 = 81414 bytes, of
            // which 0.5 keeps 40707.
            size = static_cast<std::int32_t>(size * kept);
            std::memcpy(bytes.data() + offset + 4, &size, sizeof(size));
            // The file ends exactly where the shortened chunk does; the 8 bytes are its line and
            // size. Chunk and file thus agree, and just the window asks for more.
            bytes.resize(offset + 8 + static_cast<std::size_t>(size));
            break;
        }
        hostile(name, bytes);
    }
    // A header claiming 65000 x 65000 pixels and its line offset table, with
    // no pixel data.
    {
        const fs::path path = fs::temp_directory_path() / ("parvane_corpus_" + std::to_string(getpid()) + ".exr");
        const Imath::Box2i window(Imath::V2i(0, 0), Imath::V2i(64999, 64999));
        Imf::Header header(window, window);
        header.compression() = Imf::PIZ_COMPRESSION;
        // Three half channels over this window would take 65000 * 65000 * 6 bytes, about 25 GB.
        for (const char* name : {"R", "G", "B"})
            header.channels().insert(name, Imf::Channel(Imf::HALF));
        {
            // Opening and closing the file without writing a row is what leaves the header and
            // table alone in it.
            Imf::OutputFile file(path.c_str(), header, 1);
        }
        hostile("exr_claims_65000x65000.exr", load(path));
        fs::remove(path);
    }
}

// ---------------------------------------------------------------- zip

struct ZipEntrySpec
{
    // Used as written, with no check: the unsafe names below depend on that.
    std::string name;
    std::string data;
    // 0 stores the data unchanged. That is what makes single data bytes addressable in the damaged
    // archive further down.
    int method = Z_DEFLATED;
};

// Entries appear in the archive in the order of the list, which matters for project files, where
// the version comes first. The archive is written to a temporary file and read back.
Bytes make_zip(const std::vector<ZipEntrySpec>& entries)
{
    const fs::path path = fs::temp_directory_path() / ("parvane_corpus_" + std::to_string(getpid()) + ".zip");
    zipFile zip = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    if (zip == nullptr)
    {
        std::fprintf(stderr, "make_corpus: cannot write a zip file\n");
        std::exit(1);
    }
    for (const auto& entry : entries)
    {
        // Left at zero, so no time of day enters the archive.
        zip_fileinfo info{};
        // Level 1, raw deflate data (the negative window bits), no password. 0x800 is the flag for
        // names in UTF-8, and the final 0 keeps the plain format without 64-bit extra fields.
        zipOpenNewFileInZip4_64(zip, entry.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, entry.method, 1, 0,
                                -MAX_WBITS, 8, Z_DEFAULT_STRATEGY, nullptr, 0, 0, 0x800, 0);
        zipWriteInFileInZip(zip, entry.data.data(), static_cast<unsigned>(entry.data.size()));
        zipCloseFileInZip(zip);
    }
    // Writes the central directory at the end of the file; before this call the archive could not
    // be read.
    zipClose(zip, nullptr);
    Bytes out = load(path);
    fs::remove(path);
    return out;
}

void zip_files()
{
    // One compressed and one stored picture entry beside the XML, so both methods occur in one
    // archive. The bytes are also the base of the cut archive below.
    const Bytes project = make_zip({{"project.xml", "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<Project/>\r\n"},
                                    {"images/a.png", std::string(300, 'a')},
                                    {"images/b.png", "stored", 0}});
    save(g_corpus / "zip_extract" / "project.zip", project);
    save(g_corpus / "zip_extract" / "backup.zip",
         make_zip({{"System/Version", "1.000"}, {"Library/Library.xml", "<Library/>"}, {"empty", ""}}));
    // A parent folder, an absolute path and parents behind backslashes, then an ordinary name that
    // a reader reaches only if it gets past the others.
    save(g_corpus / "zip_extract" / "unsafe_names.zip",
         make_zip({{"../x", "up"}, {"/etc/x", "root"}, {"a\\..\\..\\x", "back"}, {"ok.txt", "fine"}}));

    // Project files: the 4-byte version entry (10.8, little-endian) first, then the work folder's layout.
    const std::string version("\x0a\x00\x08\x00", 4);
    const std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<Project><Version><Major value=\"10\"/>"
                            "<Minor value=\"8\"/></Version><Artboards/><Images/></Project>\r\n";
    // Names that end in a slash and have no data stand for folders. One picture is compressed and
    // the thumbnail is stored.
    save(g_corpus / "project_archive" / "project.pvproj", make_zip({{"version", version},
                                                                    {"project.xml", xml},
                                                                    {"Images/", ""},
                                                                    {"Images/3735928559.png", std::string(300, 'p')},
                                                                    {"Thumbnails/Artboards/0.png", "stored", 0}}));
    // The same layout with version 9.20 (0x14 is 20).
    save(g_corpus / "project_archive" / "older_version.pvproj",
         make_zip({{"version", std::string("\x09\x00\x14\x00", 4)}, {"project.xml", xml}}));
    save(g_corpus / "project_archive" / "unsafe_names.pvproj", make_zip({{"version", version},
                                                                         {"Images/../../x", "up"},
                                                                         {"Images//x", "empty part"},
                                                                         {"Images\\x", "back"},
                                                                         {"ok.txt", "fine"}}));
    save(g_hostile_engine / "zip_parent_entry.zip", make_zip({{"../x", "escape"}}));
    save(g_hostile_engine / "zip_absolute_entry.zip", make_zip({{"/etc/x", "escape"}}));
    save(g_hostile_engine / "zip_backslash_parent_entry.zip", make_zip({{"a\\..\\..\\x", "escape"}}));
    // The directory at the end of the archive is lost with the second half.
    save(g_hostile_engine / "zip_truncated.zip", truncated(project, project.size() / 2));
    // A stored entry whose data no longer match their CRC.
    Bytes damaged = make_zip({{"a.txt", "hello world", 0}});
    // The local header has 30 bytes and the name 5, so this is the fourth data byte: the first "l"
    // of "hello" turns into "L" (0x6C ^ 0x20 = 0x4C). The length still fits, so the CRC alone
    // gives the change away.
    damaged[30 + 5 + 3] ^= 0x20;
    save(g_hostile_engine / "zip_bad_crc.zip", damaged);
}

// ---------------------------------------------------------------- XML

Bytes text(const std::string& s)
{
    // Uses the string's own length, so zero bytes inside it survive. Several builders rely on that
    // for their first byte or for separators.
    return Bytes(s.begin(), s.end());
}

void xml_files()
{
    const std::string declaration = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n";
    // Adds the UTF-8 declaration. Documents that need another one, such as latin1.xml, are passed
    // to save directly.
    const auto seed_xml = [&](const std::string& name, const std::string& body) {
        save(g_corpus / "xml_schema" / name, text(declaration + body));
    };
    // Numbers at the upper limits of 32-bit, signed 64-bit and unsigned 64-bit types, all five
    // predefined entities, and base64 that decodes to 00 01 02 FF. An element with free attributes
    // and a "nan" are there too.
    seed_xml("all_types.xml",
             "<Doc flag=\"true\" count=\"-12\" size=\"4294967295\" offset=\"9223372036854775807\" "
             "length=\"18446744073709551615\" scale=\"0.10000000000000001\" id=\"a&amp;b&lt;&gt;&quot;&apos;\" "
             "title-en=\"Title\" title-de=\"Titel\" data=\"AAEC/w==\">\r\n"
             "\t<Header version=\"3\"/>\r\n"
             "\t<Options anything=\"goes\" at-all=\"x\"/>\r\n"
             "\t<Item name=\"one\" value=\"1.0000000000000000e-04\">\r\n"
             "\t\t<Inner text=\"\">\r\n\t\t\t<Leaf bits=\"QUJD\"/>\r\n\t\t</Inner>\r\n"
             "\t</Item>\r\n"
             "\t<Item name=\"two\" value=\"nan\"/>\r\n"
             "\t<RequiredHDRInput/>\r\n"
             "</Doc>\r\n");
    seed_xml("minimal.xml", "<Doc>\r\n\t<Header version=\"0\"/>\r\n</Doc>\r\n");
    seed_xml("class_definition.xml",
             "<Doc>\r\n\t<Header version=\"1\"/>\r\n\t<CustomClasses>\r\n"
             "\t\t<Definition name=\"Mine\"/>\r\n\t</CustomClasses>\r\n\t<Components/>\r\n</Doc>\r\n");
    // Things a tolerant reader has to step over: an unknown attribute, an unknown element with a
    // known one inside, a comment, a processing instruction and stray text.
    seed_xml("lenient.xml", "<Doc unknown=\"1\"><Header version=\"1\"/><Unknown><Item name=\"x\"/></Unknown>"
                            "<!-- comment --><?pi data?>text</Doc>");
    // The entity and the character reference make the id "expandedA". The document type also
    // supplies a default for that attribute, which is not used because the attribute is present.
    seed_xml("doctype_entities.xml", "<!DOCTYPE Doc [<!ENTITY e \"expanded\"><!ATTLIST Doc id CDATA \"default\">]>"
                                     "<Doc id=\"&e;&#x41;\"><Header version=\"1\"/></Doc>");
    // Filter files: the required items, then the optional ones of every kind.
    const auto seed_filter = [&](const std::string& name, const std::string& body) {
        save(g_corpus / "xml_filter" / name, text(declaration + body));
    };
    // The information element is shared, so the filter seeds differ just in the sections around
    // it.
    const std::string information = "\t<Information author=\"me\" name-en=\"Seed\" major_version=\"1\" "
                                    "minor_version=\"0\"/>\r\n";
    seed_filter("minimal.pvxml", "<Filter>\r\n\t<Components/>\r\n" + information + "</Filter>\r\n");
    seed_filter("sections.pvxml",
                "<Filter>\r\n\t<CustomClasses>\r\n\t\t<MapGroup name=\"Mine\" display_name-en=\"Mine\">\r\n"
                "\t\t\t<Color name=\"in\" display_name=\"In\"/>\r\n"
                "\t\t\t<IntSlider name=\"n\" display_name=\"N\">\r\n\t\t\t\t<Range min=\"0\" max=\"9\"/>\r\n"
                "\t\t\t</IntSlider>\r\n\t\t</MapGroup>\r\n\t</CustomClasses>\r\n"
                "\t<Components/>\r\n"
                "\t<GroupNames>\r\n\t\t<Group id=\"g\">\r\n\t\t\t<Components>\r\n"
                "\t\t\t\t<Component name=\"c\" group_id=\"g\"/>\r\n\t\t\t</Components>\r\n\t\t</Group>\r\n"
                "\t</GroupNames>\r\n"
                "\t<Groups>\r\n\t\t<Group id=\"g\">\r\n\t\t\t<Components/>\r\n\t\t</Group>\r\n\t</Groups>\r\n"
                "\t<SettingsOverride>\r\n\t\t<Size value=\"1\"/>\r\n\t\t<Variation value=\"2\"/>\r\n"
                "\t\t<Seamless value=\"0\"/>\r\n\t\t<ResultBlending value=\"1\"/>\r\n\t</SettingsOverride>\r\n"
                "\t<Locks>\r\n\t\t<Settings size=\"true\" variation=\"false\"/>\r\n\t\t<Controls>\r\n"
                "\t\t\t<Control id=\"c\" lock=\"true\"/>\r\n\t\t</Controls>\r\n\t</Locks>\r\n" +
                    information +
                    "\t<ControlsOrder>\r\n\t\t<Automatic value=\"false\"/>\r\n\t\t<Items>\r\n"
                    "\t\t\t<Item id=\"c\" order=\"1\"/>\r\n\t\t</Items>\r\n\t</ControlsOrder>\r\n"
                    "\t<FilterEditor>\r\n\t\t<Item id=\"c\">\r\n\t\t\t<Position left=\"1\" top=\"-2\"/>\r\n"
                    "\t\t</Item>\r\n\t\t<ThumbnailSize value=\"64\"/>\r\n"
                    "\t\t<Canvas left=\"0\" top=\"0\" zoom_factor=\"100\"/>\r\n"
                    "\t\t<Viewport left=\"0\" top=\"0\" zoom_factor=\"-1\"/>\r\n"
                    "\t\t<LockPreview>\r\n\t\t\t<Locked value=\"true\"/>\r\n"
                    "\t\t\t<LockedComponent name=\"c\"/>\r\n\t\t</LockPreview>\r\n\t</FilterEditor>\r\n"
                    "</Filter>\r\n");
    seed_filter("presets.pvxml",
                "<Filter>\r\n\t<Components/>\r\n\t<Presets>\r\n\t\t<DefaultPreset notes-en=\"n\">\r\n"
                "\t\t\t<Settings size_factor=\"1\" variation=\"0\" seamless=\"false\" antialiasing=\"2\" "
                "map_type=\"0\" edges_only=\"false\"/>\r\n"
                "\t\t\t<Lighting>\r\n\t\t\t\t<Height value=\"0.5\"/>\r\n\t\t\t\t<Environment>\r\n"
                "\t\t\t\t\t<Source value=\"sky\"/>\r\n\t\t\t\t\t<Brightness value=\"1\"/>\r\n"
                "\t\t\t\t\t<Saturation value=\"1\"/>\r\n\t\t\t\t\t<Rotation value=\"0\"/>\r\n"
                "\t\t\t\t</Environment>\r\n\t\t\t\t<Light>\r\n"
                "\t\t\t\t\t<Color red=\"1\" green=\"1\" blue=\"1\"/>\r\n\t\t\t\t\t<Latitude value=\"45\"/>\r\n"
                "\t\t\t\t\t<Longitude value=\"0\"/>\r\n\t\t\t\t\t<AngularWidthIndex value=\"1\"/>\r\n"
                "\t\t\t\t\t<AffectDiffuseSpecular value=\"0\"/>\r\n\t\t\t\t</Light>\r\n"
                "\t\t\t</Lighting>\r\n\t\t\t<Controls/>\r\n\t\t</DefaultPreset>\r\n\t</Presets>\r\n" +
                    information + "</Filter>\r\n");

    // Hostile documents of the serializer's tests (root "Doc").
    const auto hostile_xml = [&](const std::string& name, const std::string& body) {
        save(g_hostile_engine / name, text(declaration + body));
    };
    // Each level refers ten times to the one below. &l9; therefore stands for 10^9 copies of "ha",
    // two billion characters, from a document of well under a thousand.
    std::string laughs = "<!DOCTYPE Doc [\n<!ENTITY l0 \"ha\">\n";
    for (int i = 1; i <= 9; ++i)
        laughs += "<!ENTITY l" + std::to_string(i) + " \"" + [&] {
            // Ten references to the previous level, built in place for the entity's value.
            std::string refs;
            for (int k = 0; k < 10; ++k)
                refs += "&l" + std::to_string(i - 1) + ";";
            return refs;
        }() + "\">\n";
    hostile_xml("xml_billion_laughs.xml", laughs + "]>\n<Doc id=\"&l9;\"/>\n");
    std::string quadratic = "<!DOCTYPE Doc [<!ENTITY big \"" + std::string(100000, 'x') + "\">]>\n<Doc id=\"";
    // No nesting here: 20000 references to one text of 100000 characters also make two billion,
    // from about 200 KB. A limit on depth alone would not stop this one.
    for (int i = 0; i < 20000; ++i)
        quadratic += "&big;";
    hostile_xml("xml_quadratic_blowup.xml", quadratic + "\"/>\n");
    // The same outside file is named in four ways: from an attribute, from element content, as the
    // document type itself and through a parameter entity. They take different paths through a
    // parser.
    hostile_xml("xml_external_entity_attribute.xml",
                "<!DOCTYPE Doc [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>\n<Doc id=\"&x;\"/>\n");
    hostile_xml("xml_external_entity_content.xml",
                "<!DOCTYPE Doc [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>\n<Doc>&x;</Doc>\n");
    hostile_xml("xml_external_dtd.xml", "<!DOCTYPE Doc SYSTEM \"file:///etc/passwd\">\n<Doc/>\n");
    hostile_xml("xml_external_parameter_entity.xml",
                "<!DOCTYPE Doc [<!ENTITY % p SYSTEM \"file:///etc/passwd\"> %p;]>\n<Doc/>\n");
    hostile_xml("xml_undefined_entity.xml", "<Doc id=\"&nothing;\"/>\n");
    // Ends within a start tag, before its closing bracket.
    hostile_xml("xml_truncated.xml", "<Doc><Item name=\"a\"");

    // E9 is an accented e in ISO-8859-1 and no complete character in UTF-8, so the text comes out
    // right only if the declaration is obeyed.
    save(
        g_corpus / "xml_schema" / "latin1.xml",
        text("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><Doc title-fr=\"caf\xE9\"><Header version=\"1\"/></Doc>"));
}

// ---------------------------------------------------------------- host exchange

// A host's answers: the first byte chooses the client's requests, then the
// version check state and the 55-byte host description in the host's byte
// order, then an answer of each requested kind.
void host_exchange_files()
{
    // Yields exactly 55 bytes: four words, a double, a word, a double, four words and three single
    // bytes (16 + 8 + 4 + 8 + 16 + 3).
    const auto host_info = [](bool big_endian, int width, int height, int image_format, int mask_format) {
        Bytes b;
        auto p32 = [&](std::uint32_t v) { big_endian ? put32be(b, v) : put32le(b, v); };
        auto p64 = [&](double d) {
            std::uint64_t v;
            // Takes the double's bits as an integer, so that the loop can put them out in the
            // host's byte order: shifts of 0 to 56 for little-endian, 56 to 0 for big-endian.
            std::memcpy(&v, &d, 8);
            for (int i = 0; i < 8; ++i)
                b.push_back(static_cast<std::uint8_t>(v >> (8 * (big_endian ? 7 - i : i))));
        };
        p32(width);
        p32(height);
        p32(image_format);
        p32(mask_format);
        p64(72.0);
        p32(1);
        p64(2.2);
        p32(0);
        p32(0);
        p32(width);
        p32(height);
        b.insert(b.end(), {1, 1, 1});
        return b;
    };
    const auto session = [&](std::uint8_t choice, bool big_endian, const Bytes& tail) {
        // The braces create a vector of one byte with this value; parentheses would create that
        // many zero bytes.
        Bytes b{choice};
        // A state of 0 looks the same in both orders; the branch keeps the order right should the
        // value change. With the 55-byte description a session without answers is 60 bytes.
        if (big_endian)
            put32be(b, 0);
        else
            put32le(b, 0);
        const Bytes info = host_info(big_endian, 8, 6, 0, 0);
        b.insert(b.end(), info.begin(), info.end());
        b.insert(b.end(), tail.begin(), tail.end());
        return b;
    };
    save(g_corpus / "host_exchange" / "start_little_endian.bin", session(0, false, {}));
    save(g_corpus / "host_exchange" / "start_big_endian.bin", session(0, true, {}));
    // Every request answered "declined".
    Bytes declined;
    // Eight answers of one word each, all little-endian like the host description in this session.
    for (int i = 0; i < 8; ++i)
        put32le(declined, 1);
    save(g_corpus / "host_exchange" / "all_declined.bin", session(0xFF, false, declined));
    // Every request answered "failed" with a message.
    Bytes failed;
    for (int i = 0; i < 8; ++i)
    {
        // One answer is 16 bytes: the state 2, the message length 2, and then each character as a
        // 32-bit word.
        put32le(failed, 2);
        put32le(failed, 2);
        put32le(failed, 'n');
        put32le(failed, 'o');
    }
    save(g_corpus / "host_exchange" / "all_failed.bin", session(0xFF, false, failed));
    // Choice byte 0 and at once a failed state with a message of three characters; no host
    // description follows, since the exchange ends at the version check.
    Bytes version_failed{0};
    put32le(version_failed, 2);
    put32le(version_failed, 3);
    for (char c : std::string("old"))
        put32le(version_failed, static_cast<std::uint8_t>(c));
    save(g_corpus / "host_exchange" / "version_failed.bin", version_failed);
}

// ---------------------------------------------------------------- plug-in server

// Requests of an application to the host plug-in, in this machine's order; the first byte chooses the host's
// document (bits 0-2 mode: RGB 8/16/32, CMYK 8/16, Lab 8/16; 8 transparency; 16 mask; 32 no colour suite;
// 64 rows as wide as the image; 128 absolute planes). The document is 12 by 9 pixels.
void plugin_server_files()
{
    // pixel_bytes must fit the mode in the choice byte: four channels of 1, 2 or 4 bytes give 4, 8
    // or 16. The block has no length field, so a wrong value would shift all requests behind it.
    const auto session = [](std::uint8_t choice, int pixel_bytes) {
        Bytes b{choice};
        const auto u32 = [&](std::uint32_t v) { put32le(b, v); };
        // Left, top, right, bottom, with right and bottom just outside: 2, 2, 4, 4 is a block of 2
        // by 2.
        const auto rect = [&](int l, int t, int r, int bottom) {
            u32(l);
            u32(t);
            u32(r);
            u32(bottom);
        };
        u32(10); // version check
        u32(3);
        u32(0); // host description
        u32(1); // histogram
        u32(2); // recorded settings
        u32(3); // read image
        rect(0, 0, 4, 3);
        u32(4); // read mask
        rect(1, 1, 5, 4);
        // The order is part of the seed: start comes before the block, the block before the
        // progress report, and finish before the cancel, which is refused for coming late.
        u32(6); // start, two blocks
        u32(2);
        u32(5); // write a block of 2 by 2
        rect(2, 2, 4, 4);
        // Four pixels of pixel_bytes each, so 16, 32 or 64 bytes; the values wrap at 256.
        for (int i = 0; i < 4 * pixel_bytes; ++i)
            b.push_back(static_cast<std::uint8_t>(i * 29));
        u32(7); // progress
        u32(0);
        u32(8); // finish with a settings block of 3 bytes
        b.push_back(1);
        u32(3);
        b.insert(b.end(), {7, 8, 9});
        u32(9); // cancel after finishing: refused
        return b;
    };
    save(g_corpus / "plugin_server" / "rgb8_session.bin", session(0x00, 4));
    // Mode 4 is 16-bit CMYK; 0x08 adds transparency and 0x10 a mask. The next two are 8-bit Lab
    // (5) with a mask and no colour suite, and 32-bit RGB (2) with transparency, wide rows and
    // absolute planes.
    save(g_corpus / "plugin_server" / "cmyk16_layer_mask_session.bin", session(0x04 | 0x08 | 0x10, 8));
    save(g_corpus / "plugin_server" / "lab8_services_mask_session.bin", session(0x05 | 0x10 | 0x20, 4));
    save(g_corpus / "plugin_server" / "rgb32_absolute_layer_wide_rows.bin", session(0x02 | 0x08 | 0x40 | 0x80, 16));
    // Refused requests, then one after which the exchange cannot go on.
    Bytes hostile{0x10};
    const auto u32 = [&](std::uint32_t v) { put32le(hostile, v); };
    u32(10);
    u32(3);
    // Three read requests with bad rectangles: one that reaches far past the 12 by 9 document, one
    // whose right and bottom lie before its left and top, and one whose left edge is -1 as a
    // signed number.
    for (const auto& r : {std::vector<std::uint32_t>{0, 0, 100, 100}, {5, 5, 1, 1}, {0xFFFFFFFF, 0, 2, 2}})
    {
        u32(3);
        for (const std::uint32_t v : r)
            u32(v);
    }
    // Progress and then a block, though no start was sent. The block 11, 8 to 13, 10 also crosses
    // the document's right and bottom edges, and no pixels follow it.
    u32(7);
    u32(1);
    u32(5);
    for (const std::uint32_t v : {11u, 8u, 13u, 10u})
        u32(v);
    save(g_corpus / "plugin_server" / "hostile.bin", hostile);
}

// ---------------------------------------------------------------- task lists

// Task lists of the renderer in the form of examples/tasks: global settings,
// tasks with every optional item, then cut and nested variants.
void task_list_files()
{
    // Adds no declaration, unlike the XML helpers: the cut variants have to start at any chosen
    // state of the text.
    const auto seed_tasks = [](const std::string& name, const std::string& body) {
        save(g_corpus / "task_list" / name, text(body));
    };
    const std::string declaration = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n";
    const std::string gamma = "\t\t<Gamma>\n\t\t\t<GammaValue value=\"2.2\"/>\n"
                              "\t\t\t<GammaCorrection value=\"true\"/>\n\t\t</Gamma>\n";
    // The texts are inserted without escaping, and that is used: an image text that closes its own
    // quote can add attributes to the element.
    const auto task = [](const std::string& image, const std::string& result, const std::string& extra) {
        return "\t<Task>\n\t\t<Image value=\"" + image +
               "\"/>\n\t\t<Selection value=\"\"/>\n"
               "\t\t<Result path=\"" +
               result +
               "\" format=\"PNG\"/>\n"
               "\t\t<Filter value=\"filters/Flat.pvxml\"/>\n\t\t<Preset value=\"0\"/>\n" +
               extra + "\t</Task>\n";
    };
    // The image text gives <Image value="" width="256" height="256"/>; the last quote comes from
    // the template.
    const std::string flat = declaration + "<Tasks>\n\t<GlobalSettings>\n" + gamma + "\t</GlobalSettings>\n" +
                             task("\" width=\"256\" height=\"256", "output/flat.png", "") + "</Tasks>\n";
    seed_tasks("flat_color.xml", flat);
    const std::string two = declaration + "<Tasks>\n" + task("images/a.png", "output/a.png", "") +
                            task("images/b.png", "output/b.png", "") + "</Tasks>\n";
    seed_tasks("two_tasks.xml", two);

    const auto value = [](const std::string& name, const std::string& v) {
        return "<" + name + " value=\"" + v + "\"/>";
    };
    // One string with every rendering option, used three times in the full list: twice globally
    // and once inside a task.
    const std::string rendering = value("UseMultithreading", "true") + value("Dither", "false") +
                                  value("Progressive", "true") + value("ProgressivePasses", "3") +
                                  value("ProgressiveDegradation", "0.5") +
                                  value("DoublePrecisionOutputCache", "false") + value("OptimizeBlurs", "true") +
                                  value("AntiAliasBitmapComponentSources", "true") + value("Jitter", "0.25") +
                                  value("TemporaryFilesLocation", "tmp") + value("RAMUsageLimit", "512") +
                                  value("ReducePreviewSize", "false") + value("ShowRenderingCompleteNotice", "false") +
                                  value("NormalMapFlipY", "true") + value("UseCachePreservation", "true") +
                                  value("CachePreservationMegapixels", "16") + value("UseDebugScripts", "false");
    // Begins with the DefaultFormat element; bad_values.xml depends on that when it cuts off the
    // first element.
    const std::string formats =
        value("DefaultFormat", "TIF") + "<BMP>" + value("BitDepth", "24") + value("FlipRowOrder", "false") +
        "</BMP><JPG>" + value("Quality", "90") + value("FullPrecision", "true") + "</JPG><TIF>" +
        value("BitDepth", "16") + value("FloatFormat", "false") + value("IncludeTransparency", "true") +
        value("ImageCompression", "LZW") + "</TIF><TGA>" + value("BitDepth", "32") +
        value("IncludeTransparency", "true") + value("FlipRowOrder", "true") + "</TGA><PNG>" + value("BitDepth", "8") +
        value("IncludeTransparency", "false") + value("ImageCompression", "BEST") + "</PNG><EXR>" +
        value("BitDepth", "16") + value("IncludeTransparency", "true") + value("ImageCompression", "PIZ") +
        value("FlipRowOrder", "false") + "</EXR><PFM/>";
    const std::string options_task =
        "\t<Task>\n\t\t<Image value=\"images/a.png\" width=\"7\" height=\"5\"/>\n"
        "\t\t<Selection value=\"images/mask.png\"/>\n\t\t<Result path=\"output/a.tif\" format=\"tif\">"
        "<Options>" +
        value("BitDepth", "32") + value("IncludeTransparency", "true") + value("ImageCompression", "DEFLATE") +
        value("FlipRowOrder", "false") + value("FloatFormat", "true") + value("Quality", "75") +
        value("FullPrecision", "false") +
        "</Options></Result>\n"
        "\t\t<RenderingOptions>" +
        rendering +
        "</RenderingOptions>\n"
        "\t\t<Filter value=\"filters/Flat.pvxml\"/>\n\t\t<Preset value=\"4294967295\"/>\n"
        "\t\t<Gamma>" +
        value("GammaValue", "1.0") + value("GammaCorrection", "false") + "</Gamma>\n\t</Task>\n";
    const std::string full = declaration + "<Tasks>\n\t<GlobalRenderingOptions>" + rendering +
                             "</GlobalRenderingOptions>\n\t<GlobalSettings>\n\t\t<RenderingOptions>" + rendering +
                             "</RenderingOptions>\n\t\t<BitmapFormatOptions>" + formats + "</BitmapFormatOptions>\n" +
                             gamma + "\t</GlobalSettings>\n" + options_task + task("images/b.png", "output/b.jpg", "") +
                             "</Tasks>\n";
    seed_tasks("every_item.xml", full);
    // A list without tasks, as an empty element.
    seed_tasks("empty_list.xml", declaration + "<Tasks/>\n");

    // Cut inside the declaration, a start tag, an attribute value and a task.
    for (std::size_t keep : {std::size_t{20}, std::size_t{60}, std::size_t{150}, full.size() / 2, full.size() - 10})
        seed_tasks("every_item_cut_" + std::to_string(keep) + ".xml", full.substr(0, keep));
    // Items nested where they do not belong, deeply and repeatedly.
    std::string deep = declaration + "<Tasks>";
    // 64 levels of one element, opened and then closed in equal number, so the text is well-formed
    // and just its nesting is wrong.
    for (int i = 0; i < 64; ++i)
        deep += "<Task>";
    for (int i = 0; i < 64; ++i)
        deep += "</Task>";
    seed_tasks("nested_tasks.xml", deep + "</Tasks>\n");
    seed_tasks("nested_settings.xml", declaration + "<Tasks><GlobalSettings><GlobalSettings>" + gamma +
                                          "</GlobalSettings></GlobalSettings><Task><Task>" + task("a", "b", "") +
                                          "</Task></Task></Tasks>\n");
    // Elements that may occur once appear twice: the gamma within a task, and the global settings.
    seed_tasks("repeated_unique.xml", declaration + "<Tasks>" + task("a", "b", gamma + gamma) +
                                          "<GlobalSettings/><GlobalSettings/></Tasks>\n");
    seed_tasks("missing_required.xml",
               declaration + "<Tasks><Task><Image value=\"a\"/><Preset value=\"-1\"/></Task></Tasks>\n");
    // Everything after the first "/>" of formats, which removes its DefaultFormat so that the bad
    // one stands alone. 1e999 is beyond a double, whose largest value is about 1.8e308, and the
    // width does not fit 32 bits.
    seed_tasks("bad_values.xml", declaration + "<Tasks><GlobalSettings><BitmapFormatOptions>" +
                                     formats.substr(formats.find("/>") + 2) + value("DefaultFormat", "NOPE") +
                                     "</BitmapFormatOptions><Gamma>" + value("GammaValue", "1e999") +
                                     value("GammaCorrection", "maybe") + "</Gamma></GlobalSettings>" +
                                     task("\" width=\"99999999999", "output/x.qqq", "") + "</Tasks>\n");
}

// The online library's structure store: the first byte picks the file (even:
// "LibraryStructure.xml", odd: "Library.xml" next to a valid structure).
void library_structure_files()
{
    // The first byte is a number, not a digit: which 0 puts a zero byte in front of the XML. text
    // keeps it because it goes by the string's length.
    const auto seed_file = [](const std::string& name, char which, const std::string& body) {
        save(g_corpus / "library_structure" / name, text(std::string(1, which) + body));
    };
    const std::string header = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n";
    const auto family = [](const std::string& id, const std::string& category, const std::string& rank) {
        return "<Family id=\"" + id + "\" category=\"" + category + "\" rank=\"" + rank +
               "\" download_count=\"7\" award_status=\"true\" editor_pick=\"false\" author_filters_count=\"2\" "
               "author_prizewinner_status=\"false\"/>";
    };
    const auto filter = [](const std::string& family_id, const std::string& version, const std::string& viewed) {
        return "<Filter family_id=\"" + family_id + "\" version=\"" + version +
               "\" client_version=\"3\" name-en=\"F\" author_stamp=\"ann &amp; co\" viewed=\"" + viewed + "\"/>";
    };
    // Groups and categories are fixed, 10 and 11 being the known category ids; the caller supplies
    // families and filters that fit them or not.
    const auto structure = [&](const std::string& families, const std::string& filters) {
        return header +
               "<LibraryStructure><CategoriesListRevision value=\"3\"/><ContentRevision value=\"-4\"/>"
               "<Groups><Group id=\"1\" name-en=\"Effects\" filter_type=\"1\" order=\"5\"/>"
               "<Group id=\"2\" name-en=\"Textures\" filter_type=\"2\" order=\"1\"/></Groups>"
               "<Categories><Category name-en=\"Wood\" id=\"10\" group=\"1\"/>"
               "<Category name-en=\"Stone\" id=\"11\" group=\"2\"/></Categories>"
               "<Families>" +
               families + "</Families><Filters>" + filters + "</Filters></LibraryStructure>\r\n";
    };
    // Family 200 has two filter versions, and ranks run against the order of the ids, so neither
    // sorting nor grouping is trivial.
    const std::string good =
        structure(family("100", "10", "3") + family("200", "11", "1"),
                  filter("100", "1", "false") + filter("200", "1", "true") + filter("200", "2", "false"));
    seed_file("structure.xml", 0, good);
    seed_file("structure_cut.xml", 0, good.substr(0, good.size() / 2));
    seed_file("structure_empty.xml", 0, header + "<LibraryStructure/>");
    // Filters without a family, a family in an unknown category, ranks and ids out of range, duplicates.
    seed_file("structure_odd_values.xml", 0,
              structure(family("-2147483647", "77", "0") + family("2147483647", "10", "4") + family("5", "10", "2") +
                            family("5", "11", "2"),
                        filter("300", "-1", "maybe") + filter("2147483647", "2147483647", "true") +
                            filter("5", "1", "false") + filter("5", "1", "true")));
    // Counters at their 32-bit and 64-bit limits, a search term given twice, an empty one, and
    // statistics for a family 999 that this document does not explain. The base64 text decodes to
    // 1, 2, 3.
    const std::string library =
        header + "<Library><StoredInfo value=\"AQID\"/><LastRatingSyncTime value=\"133000000000000000\"/>"
                 "<LastVoteSyncTime value=\"18446744073709551615\"/><LibraryRunCount value=\"4294967295\"/>"
                 "<LibraryFirstRunDay value=\"63104\"/><DownloadFilterCount value=\"9\"/>"
                 "<DownloadFilterFirstDay value=\"63200\"/><LastBalloonPermissionFormDisplayedDay value=\"0\"/>"
                 "<LastUsagePermissionFormDisplayedDay value=\"1\"/>"
                 "<StatsSearch><Request string=\"oak\"/><Request string=\"oak\"/><Request string=\"\"/></StatsSearch>"
                 "<StatsFamilies><Family id=\"100\" usage_count=\"5\" eye_count=\"6\"/>"
                 "<Family id=\"999\" usage_count=\"4294967295\" eye_count=\"1\"/></StatsFamilies></Library>\r\n";
    seed_file("library.xml", 1, library);
    seed_file("library_cut.xml", 1, library.substr(0, 200));
    // Padding characters in the middle of the base64 text.
    seed_file("library_bad_base64.xml", 1, header + "<Library><StoredInfo value=\"A=Q=\"/></Library>");
}

// The filter library's bookkeeping files: the first byte picks the file (0
// favourites, 1 saved searches, 2 history, 3 new filters, 4 user storages,
// 5 positions, 6 cached infos). The library folder holds the filter "Library_5".
void filter_library_files()
{
    const auto seed_file = [](const std::string& name, char which, const std::string& body) {
        save(g_corpus / "filter_library" / name, text(std::string(1, which) + body));
    };
    const std::string header = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n";
    // Two storages claim to be the default, one name contains a slash and one is two dots, beside
    // a regular storage with a category inside a category.
    seed_file("favourites.xml", 0,
              header + "<Storages><Storage name=\"My Favorites\" default=\"true\"><Filter path=\"Library_5\"/>"
                       "<Category name=\"Work\" location=\"My Favorites/Work\"><Filter path=\"Library_5\"/>"
                       "<Category name=\"Blue\"/></Category></Storage>"
                       "<Storage name=\"Other\" default=\"true\"/><Storage name=\"x/y\"/><Storage name=\"..\"/>"
                       "</Storages>\r\n");
    seed_file("favourites_older_form.xml", 0,
              "<FilterShortcuts><Filter path=\"Library_5\"/><Filter path=\"Nothing\"/></FilterShortcuts>");
    // The location contains parent steps, and two sibling categories share a name; another
    // category has neither name nor location.
    seed_file("favourites_deep.xml", 0,
              header + "<Storages><Storage name=\"A\"><Category name=\"a\" location=\"a/b/c/../..\">"
                       "<Category name=\"b\"/><Category name=\"b\"/></Category>"
                       "<Category name=\"\" location=\"\"/></Storage></Storages>");
    // Eight terms with a repeat, an empty one and one with a slash.
    std::string terms = "<SearchTerms>";
    for (const char* term : {"oak", "wood", "", "a/b", "oak", "x", "y", "z"})
        terms += std::string("<Term text=\"") + term + "\"/>";
    seed_file("searches.xml", 1, terms + "</SearchTerms>");
    // The same filter at two times, and times at both ends of the signed 64-bit range; "Gone" is
    // not in the library folder.
    seed_file("history.xml", 2,
              "<FilterShortcuts><Filter path=\"Library_5\" time=\"1700000000\"/>"
              "<Filter path=\"Library_5\" time=\"-9223372036854775807\"/>"
              "<Filter path=\"Gone\" time=\"9223372036854775807\"/></FilterShortcuts>");
    seed_file("new_filters.xml", 3,
              "<FilterShortcuts><Filter path=\"Library_5\"/><Filter path=\"Library_5\"/>"
              "<Filter path=\"Gone\"/></FilterShortcuts>");
    // Two defaults, a root path, an empty path, and a name used twice where one path lies inside
    // the other.
    seed_file("user_storages.xml", 4,
              "<UserStorages><UserStorage name=\"A\" path=\"a\"/><UserStorage name=\"B\" default=\"true\" path=\"b\"/>"
              "<UserStorage name=\"C\" default=\"true\" path=\"/\"/><UserStorage name=\"D\" path=\"\"/>"
              "<UserStorage name=\"A\" path=\"a/x\"/></UserStorages>");
    seed_file("positions.xml", 5,
              "<Positions><Position path=\"Library_5\" category_kind=\"library\" category_id=\"10\"/>"
              "<Position path=\"Nothing\" category_kind=\"library\" category_id=\"10\"/>"
              "<Position path=\"Library_5\" category_kind=\"user\" category_name=\"x\" category_path=\"/etc\"/>"
              "<LastCategory category_kind=\"root\" category_name=\"Gone\"/></Positions>");
    // Two entries share an id but have different times and versions, so the reader has to settle
    // which one counts.
    seed_file("cached_infos.xml", 6,
              header +
                  "<FilterCachedInfos>\n<Info id=\"Library_5\" time=\"1\" author=\"a\" name-en=\"One\" "
                  "keywords-en=\"\" description-en=\"\" major_version=\"10\" minor_version=\"8\"/>\n"
                  "<Info id=\"Library_5\" time=\"18446744073709551615\" author=\"b\" name-en=\"Two\" keywords-en=\"k\" "
                  "description-en=\"\" major_version=\"99\" minor_version=\"0\"/>\n"
                  "<Info id=\"Other\" time=\"3\" author=\"\" name-en=\"\" keywords-en=\"\" description-en=\"\" "
                  "major_version=\"1\" minor_version=\"4294967295\"/>\n</FilterCachedInfos>\n");
    seed_file("cached_infos_missing.xml", 6, header + "<FilterCachedInfos><Info time=\"3\"/></FilterCachedInfos>");
    seed_file("cached_infos_cut.xml", 6, header + "<FilterCachedInfos><Info id=\"Library_5\" ti");
}

// A library package's files: the first byte picks the file (0 library
// structure, 1 library, 2 cached infos, 3 transaction list). The package holds
// the filters Library_5-1 and Library_6-2 that its structure lists, and
// Library_7-1 that it does not.
void filter_package_files()
{
    const auto seed_file = [](const std::string& name, char which, const std::string& body) {
        save(g_corpus / "filter_package" / name, text(std::string(1, which) + body));
    };
    const std::string header = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n";
    // Category 11 names group 9, which the document does not define, and family 6 lies in that
    // category. The package therefore has one filter in a sound category and one in a dangling
    // one.
    const std::string structure =
        header + "<LibraryStructure><CategoriesListRevision value=\"1\"/><ContentRevision value=\"1\"/>"
                 "<Groups><Group id=\"2\" name-en=\"Texture Filters\" filter_type=\"2\" order=\"1\"/></Groups>"
                 "<Categories><Category name-en=\"Wood\" id=\"10\" group=\"2\"/>"
                 "<Category name-en=\"Stone\" id=\"11\" group=\"9\"/></Categories><Families>"
                 "<Family id=\"5\" category=\"10\" rank=\"1\" download_count=\"7\" award_status=\"true\" "
                 "editor_pick=\"false\" author_filters_count=\"2\" author_prizewinner_status=\"false\"/>"
                 "<Family id=\"6\" category=\"11\" rank=\"2\" download_count=\"0\" award_status=\"false\" "
                 "editor_pick=\"true\" author_filters_count=\"1\" author_prizewinner_status=\"false\"/>"
                 "</Families><Filters><Filter family_id=\"5\" version=\"1\" client_version=\"3\" name-en=\"F\" "
                 "author_stamp=\"ann\" viewed=\"false\"/><Filter family_id=\"6\" version=\"2\" client_version=\"3\" "
                 "name-en=\"G\" author_stamp=\"bob\" viewed=\"true\"/></Filters></LibraryStructure>\r\n";
    seed_file("structure.xml", 0, structure);
    seed_file("structure_cut.xml", 0, structure.substr(0, structure.size() / 3));
    seed_file("library.xml", 1, header + "<Library><LibraryRunCount value=\"3\"/></Library>\r\n");
    seed_file("cached_infos.xml", 2,
              header + "<FilterCachedInfos>\n<Info id=\"Library_5-1\" time=\"1\" author=\"a\" name-en=\"One\" "
                       "keywords-en=\"\" description-en=\"\" major_version=\"10\" minor_version=\"8\"/>\n"
                       "<Info id=\"Library_6-2\" time=\"2\" author=\"b\" name-en=\"Two\" keywords-en=\"\" "
                       "description-en=\"\" major_version=\"9\" minor_version=\"0\"/>\n</FilterCachedInfos>\n");
    seed_file("cached_infos_cut.xml", 2, header + "<FilterCachedInfos><Info id=\"Library_5-1\" ti");
    // A path without version, a listed one, an unknown one and an empty one; there is no XML
    // declaration.
    seed_file("transaction.xml", 3,
              "<FilterShortcuts><Filter path=\"Library_5\"/><Filter path=\"Library_5-1\"/>"
              "<Filter path=\"Gone\"/><Filter path=\"\"/></FilterShortcuts>");
}

// Thumbnail files of a filter with three presets (first byte even: the rest
// follows the filter's time stamp) and library preview files (first byte odd).
void filter_binary_cache_files()
{
    // A square picture of one value, three bytes per pixel: 48 gives 6912 bytes, 84 gives 21168
    // and 128 gives 49152. The parentheses matter, since braces would make a two-byte vector.
    const auto picture = [](std::size_t size, std::uint8_t value) { return Bytes(size * size * 3, value); };
    const auto seed_file = [](const std::string& name, char which, const Bytes& body) {
        Bytes bytes(1, static_cast<std::uint8_t>(which));
        bytes.insert(bytes.end(), body.begin(), body.end());
        save(g_corpus / "filter_binary_cache" / name, bytes);
    };
    // A leading word, one 48-pixel picture, the words 0 and 2, then two pictures of 84 pixels: 4 +
    // 6912 + 8 + 42336 = 49260 bytes. Pictures have no length of their own, so their sizes must be
    // exact.
    Bytes thumbnails;
    put32le(thumbnails, 0x80000002u);
    Bytes pixels = picture(48, 7);
    thumbnails.insert(thumbnails.end(), pixels.begin(), pixels.end());
    put32le(thumbnails, 0);
    put32le(thumbnails, 2);
    // Different fill values let a test tell the two pictures apart.
    for (std::uint8_t value : {10, 12})
    {
        pixels = picture(84, value);
        thumbnails.insert(thumbnails.end(), pixels.begin(), pixels.end());
    }
    seed_file("thumbnails.bin", 0, thumbnails);
    // One byte less, so the last picture is the incomplete one.
    seed_file("thumbnails_cut.bin", 0, truncated(thumbnails, thumbnails.size() - 1));
    Bytes only_thumbnail;
    put32le(only_thumbnail, 0x80000000u);
    pixels = picture(48, 3);
    only_thumbnail.insert(only_thumbnail.end(), pixels.begin(), pixels.end());
    seed_file("thumbnail_only.bin", 0, only_thumbnail);
    Bytes many;
    // The leading word is all there is: whatever it announces, no data follow.
    put32le(many, 0x7FFFFFFFu);
    seed_file("preset_count_large.bin", 0, many);

    // The 128-pixel picture alone, without the words that the other previews have in front.
    seed_file("preview_bare.bin", 1, picture(128, 9));
    // A first word, then a word 1 before the 128-pixel picture and another 1 before the 48-pixel
    // one. In the last seed of this function a 0 stands in the place of the large picture.
    Bytes preview;
    put32le(preview, 1);
    put32le(preview, 1);
    pixels = picture(128, 5);
    preview.insert(preview.end(), pixels.begin(), pixels.end());
    put32le(preview, 1);
    pixels = picture(48, 6);
    preview.insert(preview.end(), pixels.begin(), pixels.end());
    seed_file("preview_both.bin", 1, preview);
    // Both words and the first 1000 of the large picture's 49152 bytes.
    seed_file("preview_cut.bin", 1, truncated(preview, 4 + 4 + 1000));
    Bytes thumbnail_only;
    put32le(thumbnail_only, 1);
    put32le(thumbnail_only, 0);
    put32le(thumbnail_only, 1);
    pixels = picture(48, 6);
    thumbnail_only.insert(thumbnail_only.end(), pixels.begin(), pixels.end());
    seed_file("preview_thumbnail_only.bin", 1, thumbnail_only);
}

// Preview pictures of the library service: PNG and JPEG seeds of the image
// corpora, and a PNG whose header claims more pixels than the cap allows.
void library_preview_files()
{
    // Reads back what png_files and jpeg_files have saved, so both have to run first. load reports
    // no missing file, and the patching of the header below needs a real one.
    for (const char* name : {"rgb8.png", "rgba16.png", "interlaced.png", "palette_trns.png"})
        save(g_corpus / "library_preview" / name, load(g_corpus / "image_png" / name));
    for (const char* name : {"rgb.jpg", "grey.jpg", "progressive.jpg", "cmyk.jpg"})
        save(g_corpus / "library_preview" / name, load(g_corpus / "image_jpeg" / name));
    // IHDR: 8-byte signature, length, type, then width and height (big-endian) and the chunk's CRC.
    Bytes large = load(g_corpus / "image_png" / "rgb8.png");
    // Writes 8193 high byte first, as 00 00 20 01, into the width at 16 and the height at 20.
    for (std::size_t i = 0; i < 4; ++i)
    {
        large[16 + i] = static_cast<std::uint8_t>(8193u >> (24 - 8 * i));
        large[20 + i] = static_cast<std::uint8_t>(8193u >> (24 - 8 * i));
    }
    // The CRC is computed anew over type and data, so that the header counts as undamaged and the
    // claimed size itself gets judged.
    const std::uint32_t crc = crc_of(large, 12, 29);
    for (std::size_t i = 0; i < 4; ++i)
        large[29 + i] = static_cast<std::uint8_t>(crc >> (24 - 8 * i));
    save(g_corpus / "library_preview" / "over_the_cap.png", large);
    // Six signature bytes of a third format and nothing else.
    save(g_corpus / "library_preview" / "neither.gif", text("GIF89a"));
}

} // namespace

// ---------------------------------------------------------------- request channel and backups

// What a second start sends the running instance: 32-bit words in machine order (little-endian here), texts
// in 32-bit code units ending with a zero unit.
void request_channel_files()
{
    // Writes the length, one 32-bit word per character and a closing zero word. The length counts
    // that zero and is given in bytes or in units: a link of 20 characters has length 21 in units
    // and 84 in bytes. This lambda hides the text function.
    const auto text = [](Bytes& b, const std::string& value, bool length_in_bytes) {
        put32le(b, static_cast<std::uint32_t>((value.size() + 1) * (length_in_bytes ? 4 : 1)));
        // The detour through unsigned char keeps a byte above 127 from being extended with its
        // sign.
        for (const char c : value)
            put32le(b, static_cast<unsigned char>(c));
        put32le(b, 0);
    };
    const fs::path folder = g_corpus / "request_channel";
    // Each of the three files starts with these two words; they are copied, and the requests
    // follow.
    Bytes handshake;
    put32le(handshake, 1); // version
    put32le(handshake, 7); // protocol
    Bytes b = handshake;
    put32le(b, 3); // a filter: its path, its bytes
    text(b, "/home/user/Bark.pvxml", true);
    const std::string filter = "<?xml version=\"1.0\"?><Filter/>";
    put32le(b, static_cast<std::uint32_t>(filter.size()));
    append(b, filter);
    put32le(b, 5);
    save(folder / "filter.bin", b);
    // Starts the next file from the handshake again; without this the requests of the previous one
    // would stay in front.
    b = handshake;
    put32le(b, 2); // a command document
    const std::string command =
        "<ParvaneCommands><OpenFilters><Filter family_id=\"17\"/></OpenFilters></ParvaneCommands>";
    // Documents travel as plain bytes behind a byte count, unlike the texts with their 32-bit
    // units and closing zero.
    put32le(b, static_cast<std::uint32_t>(command.size()));
    append(b, command);
    put32le(b, 5);
    save(folder / "command.bin", b);
    b = handshake;
    // Several requests in one connection, which end with the word 5 as the other two files do.
    put32le(b, 8); // a link: its length in units
    text(b, "parvane://filter/123", false);
    put32le(b, 9); // a project
    text(b, "/home/user/work.pvproj", true);
    put32le(b, 6); // set active
    put32le(b, 4); // nothing
    put32le(b, 5);
    save(folder / "link_project_active.bin", b);
}

// The start documents: the first byte picks the arguments (0 a command document, 1 a filter file, 2 a project
// file, 3 a link, 4 a command document and a filter file split at the middle of the rest).
void start_documents_files()
{
    const fs::path folder = g_corpus / "start_documents";
    // Hides the image helper of the same name: here a kind byte comes first and there is one copy
    // of the file.
    const auto seed = [&](const std::string& name, std::uint8_t kind, const std::string& body) {
        Bytes b{kind};
        append(b, body);
        save(folder / name, b);
    };
    // One id in decimal and one in hexadecimal.
    const std::string command =
        "<ParvaneCommands><OpenFilters><Filter family_id=\"17\"/><Filter family_id=\"0x2A\"/></OpenFilters>"
        "</ParvaneCommands>";
    const std::string filter = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<Filter>\r\n\t<Components/>\r\n"
                               "\t<Information author=\"me\" name-en=\"Seed\" major_version=\"1\" "
                               "minor_version=\"0\"/>\r\n</Filter>\r\n";
    seed("command.bin", 0, command);
    seed("command_bogus.bin", 0, "<ParvaneCommands><Bogus/></ParvaneCommands>");
    // A complete document with six bytes of rubbish behind the root. The length is given because
    // one of them is zero.
    seed("command_after_root.bin", 0, command + std::string("\x01\xff<\x80\0z", 6));
    seed("filter_invalid.bin", 1, filter);
    // The tests' smallest whole filter, which the library takes in.
    std::ifstream whole(g_corpus.parent_path().parent_path() / "tests" / "data" / "PVNLib" / "filters" /
                            "minimal_filter.pvxml",
                        std::ios::binary);
    // The extra parentheses around the first iterator keep this from being read as a function
    // declaration.
    const std::string minimal((std::istreambuf_iterator<char>(whole)), std::istreambuf_iterator<char>());
    // A missing file reads as empty, so emptiness is the test. The path climbs two levels from the
    // corpus folder, which therefore has to be fuzz/corpus below the source tree, given without a
    // slash at its end.
    if (minimal.empty())
    {
        std::fprintf(stderr, "make_corpus: tests/data/PVNLib/filters/minimal_filter.pvxml is missing\n");
        std::exit(1);
    }
    seed("filter.bin", 1, minimal);
    // The signature of a zip's closing record and nothing after it.
    seed("project.bin", 2, "PK\x05\x06");
    seed("link.bin", 3, "open-0x2A");
    // Both halves of 2 × 57 bytes: a whole command document and the start of a filter.
    std::string pair = "<ParvaneCommands><OpenFilters/></ParvaneCommands>        ";
    // pair still has its 57 characters while the right side is evaluated; the filter has 30, so 27
    // blanks bring the second half to 57 as well. Any change to either text has to keep the halves
    // equal, because the split is at the middle.
    pair += "<Filter><Components/></Filter>" + std::string(pair.size() - 30, ' ');
    seed("command_and_filter.bin", 4, pair);
}

void backup_reader_files()
{
    // Eight bytes: 10 and 8 as little-endian 32-bit numbers, where the project archives use 16-bit
    // ones.
    std::string version(8, '\0');
    version[0] = 10;
    version[4] = 8;
    const fs::path folder = g_corpus / "backup_reader";
    save(folder / "backup.pvbak", make_zip({{"System/Version", version},
                                            {"Options.xml", "<Options/>"},
                                            {"My Filters/Sub/b.pvxml", "<Filter/>"},
                                            {"Updates/a/b/kept.txt", "deep"}}));
    save(folder / "left_out.pvbak", make_zip({{"System/Version", version},
                                              {"System/UserStorages.xml", "<UserStorages/>"},
                                              {"Updates/setup.tar.gz", "x"},
                                              {"My Filters/a.pvxml", "<Filter/>"}}));
    // The last two names differ in the slash alone, so they are one path for a reader that treats
    // a backslash as a separator. The first three try to leave the target folder or to name a
    // system file by a backslash.
    save(folder / "hostile_names.pvbak", make_zip({{"../outside.txt", "up"},
                                                   {"/tmp/absolute.txt", "root"},
                                                   {"System\\UserStorages.xml", "back"},
                                                   {"a/b.txt", "first"},
                                                   {"a\\b.txt", "second"}}));
}

// ---------------------------------------------------------------- project descriptions

// An artboard of project.xml as the project writes it: an image source when image is not 0, else a colour, with
// one stored filter state.
std::string project_artboard(unsigned id, const std::string& name, unsigned image, unsigned width, unsigned height,
                             int zoom)
{
    // An image id of 0 means no image, so 0 cannot be the id of a real one. Width and height are
    // written in both cases and the colour just without an image.
    std::string source = image != 0 ? "<ImageID value=\"" + std::to_string(image) + "\"/>" : "";
    source += "<Width value=\"" + std::to_string(width) + "\"/><Height value=\"" + std::to_string(height) + "\"/>";
    if (image == 0)
        source += "<Color red=\"0.25\" green=\"0.5\" blue=\"0.75\" alpha=\"1\"/>";
    // The name goes in without escaping and has to be plain text. Apart from the arguments all
    // artboards are the same.
    return "<Artboard><ID value=\"" + std::to_string(id) + "\"/><Name value=\"" + name +
           "\"/><FilterID value=\"lib:7\"/><Source>" + source +
           "</Source><ArtboardUISettings><PreviewZoomFactor value=\"" + std::to_string(zoom) +
           "\"/></ArtboardUISettings><ArtboardSettings><UseOutputDithering value=\"false\"/>"
           "<EnforceConsistentGamma value=\"true\"/><Gamma value=\"1.8\"/></ArtboardSettings><FiltersData>"
           "<FilterData><SessionInfo><FilterID value=\"lib:7\"/><ChannelsMask value=\"5\"/>"
           "<Preset preview_image=\"LIFESAVER_OPAQUE\" notes-en=\"\"><Settings size_factor=\"1\" variation=\"3\" "
           "seamless=\"false\" antialiasing=\"1\" channels_type=\"4294967295\" channels_set=\"4294967295\" "
           "channels_variant=\"4294967295\" map_type=\"0\" edges_only=\"true\" clip_hdr_for_result=\"false\" "
           "jittering_sampling=\"0\"/><Controls/></Preset></SessionInfo></FilterData></FiltersData></Artboard>";
}

std::string project_image(unsigned id, const std::string& extension)
{
    // The extension is not checked, which extension.xml needs for its "../x".
    return "<Image><ImageID value=\"" + std::to_string(id) + "\"/><DisplayName value=\"Holiday\"/><FileExt value=\"" +
           extension + "\"/><Width value=\"640\"/><Height value=\"480\"/><FileSize value=\"20\"/></Image>";
}

// Joins the three lists into a document of version 10.8. The selected artboard is always 0,
// whether or not the artboards include it.
std::string project_xml(const std::string& order, const std::string& artboards, const std::string& images)
{
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Project><Version><Major value=\"10\"/><Minor value=\"8\"/>"
           "</Version><ProjectSettings><SelectedArtboardID value=\"0\"/><FilterSettingsTabIndex value=\"2\"/>"
           "<ArtboardsUIOrder>" +
           order + "</ArtboardsUIOrder></ProjectSettings><Artboards>" + artboards + "</Artboards><Images>" + images +
           "</Images></Project>\n";
}

void project_description_files()
{
    const fs::path folder = g_corpus / "project_description";
    const auto text = [](const std::string& xml) { return Bytes(xml.begin(), xml.end()); };
    // One artboard with a colour and one that refers to image 4242, whose size matches the 640 x
    // 480 in project_image.
    const std::string two =
        project_artboard(0, "Sky", 0, 300, 200, 2) + project_artboard(1, "Photo", 4242, 640, 480, 1);
    save(folder / "project.xml",
         text(project_xml("<ID value=\"1\"/><ID value=\"0\"/>", two, project_image(4242, "png"))));
    save(folder / "empty.xml", text(project_xml("", "", "")));
    // Repeated and unknown ids in the order; the selected artboard is not among them.
    save(folder / "order.xml", text(project_xml("<ID value=\"1\"/><ID value=\"1\"/><ID value=\"9\"/>", two, "")));
    // Each refused: a repeated artboard id, a repeated image id, a zoom factor the preview lacks, an extension
    // that would change a path, a side of 0.
    save(folder / "twice_artboard.xml",
         text(project_xml("", project_artboard(5, "A", 0, 10, 10, 1) + project_artboard(5, "B", 0, 10, 10, 1), "")));
    save(folder / "twice_image.xml", text(project_xml("", "", project_image(1, "png") + project_image(1, "jpg"))));
    save(folder / "zoom.xml", text(project_xml("", project_artboard(0, "A", 0, 10, 10, 3), "")));
    save(folder / "extension.xml", text(project_xml("", "", project_image(1, "../x"))));
    save(folder / "side.xml", text(project_xml("", project_artboard(0, "A", 0, 0, 10, 1), "")));
}


// ---------------------------------------------------------------- outside input of the application

// A ustar archive of the files, ended by two zero blocks, as the update installer is packed (the tests' own).
Bytes make_tar(const std::vector<std::pair<std::string, std::string>>& files)
{
    // The archive comes as a string and is turned into bytes with its zero bytes intact.
    return text(ParvaneTests::make_tar(files));
}

Bytes make_gzip(const Bytes& bytes)
{
    z_stream stream{};
    // 15 is the largest window; adding 16 asks zlib for a gzip header and trailer instead of its
    // own.
    if (deflateInit2(&stream, 9, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        std::exit(1);
    // deflateBound gives the largest size the output can have, so one call with Z_FINISH has to
    // reach the end. Any other result is treated as a failure.
    Bytes out(deflateBound(&stream, bytes.size()));
    // zlib's input pointer is not const in its type, although the library just reads through it.
    stream.next_in = const_cast<Bytef*>(bytes.data());
    stream.avail_in = static_cast<uInt>(bytes.size());
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    if (deflate(&stream, Z_FINISH) != Z_STREAM_END)
        std::exit(1);
    // Cuts the buffer from the bound down to the bytes written.
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

// Puts the byte in front by which a fuzz target picks its mode; the rest follows unchanged.
Bytes with_first(std::uint8_t first, const Bytes& rest)
{
    Bytes bytes{first};
    bytes.insert(bytes.end(), rest.begin(), rest.end());
    return bytes;
}

// ---------------------------------------------------------------- lighting environments

// The environment store's scrambling of a block: a 12-byte header (the plain data's CRC-32 XORed with the seed's
// upper word, least significant byte first, then the 64-bit seed, most significant byte first), then the data
// XORed with the store's generator seeded from the header.
Bytes scrambled_block(const Bytes& plain, std::uint64_t seed)
{
    Bytes header(12);
    // The seed goes to header bytes 4 to 11. The reader needs it to run the same generator, so the
    // header itself is not scrambled.
    for (int i = 0; i < 8; ++i)
        header[4 + i] = static_cast<std::uint8_t>(seed >> (56 - 8 * i));
    // Taken over the plain data, so a reader can check it just after undoing the XOR.
    const auto crc = static_cast<std::uint32_t>(crc32(0L, plain.data(), static_cast<uInt>(plain.size())));
    const std::uint32_t check = crc ^ static_cast<std::uint32_t>(seed >> 32);
    for (int i = 0; i < 4; ++i)
        header[i] = static_cast<std::uint8_t>(check >> (8 * i));
    // Folds the upper bits into the lower ones, of which the next line keeps 32 as the generator's
    // state.
    const std::uint64_t folded = seed ^ (seed >> 13) ^ (seed >> 29) ^ (seed >> 47);
    std::uint32_t state = static_cast<std::uint32_t>(folded);
    const auto step = [&state] {
        // The unsigned arithmetic wraps at 2^32 by design. Just the upper 16 bits of the state
        // leave the step.
        state = state * 1103515245u + 12345u;
        return state >> 16;
    };
    const auto next = [&] {
        // Three steps in this order make one word; the declarations are evaluated from left to
        // right. 11, 10 and 11 bits go to the positions 21, 11 and 0 and fill all 32.
        const std::uint32_t a = step(), b = step(), c = step();
        return ((a & 0x7FF) << 21) | ((b & 0x3FF) << 11) | (c & 0x7FF);
    };
    Bytes block = header;
    block.insert(block.end(), plain.begin(), plain.end());
    // Taken after the insert, which may move the vector's memory.
    std::uint8_t* data = block.data() + 12;
    const std::size_t words = plain.size() / 4;
    for (std::size_t i = 0; i < words; ++i)
    {
        std::uint32_t word;
        // Copying avoids an unaligned access. The word is read and written in the machine's own
        // order, so files match between machines of the same byte order.
        std::memcpy(&word, data + 4 * i, 4);
        word ^= next();
        std::memcpy(data + 4 * i, &word, 4);
    }
    // The up to three bytes left over use one generator word each and of it the low byte: 10 bytes
    // of data take two words and then two more for the single bytes.
    for (std::size_t i = words * 4; i < plain.size(); ++i)
        data[i] = static_cast<std::uint8_t>(data[i] ^ (next() & 0xFF));
    return block;
}

struct EnvironmentOptions
{
    // The number of exponents is also the number of bands, and so sets the map's height.
    std::vector<std::uint32_t> exponents{1, 8};
    // An area light's map and preview are one pixel wide.
    bool light = false;
    // The map's number type; the preview is written as half in every case.
    Imf::PixelType type = Imf::HALF;
    std::string descriptor =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<Environment id=\"Sky\" name-en=\"Sky\"/>\r\n";
};

// An OpenEXR picture of red, green and blue channels of one type.
Bytes make_rgb_exr(int width, int height, Imf::PixelType type, Imf::Compression compression)
{
    ExrOptions options;
    options.width = width;
    options.height = height;
    // Sets the type of the three default channels, R, G and B.
    for (auto& channel : options.channels)
        channel.second = type;
    options.compression = compression;
    return make_exr(options);
}

// An environment file as the store writes one: the map's block (its size, the exponents, the scrambled OpenEXR
// of the bands stacked, PIZ), the preview's block (its size, the scrambled OpenEXR, uncompressed), then the
// descriptor's XML. The map is 8 wide (a light's 1) with bands 4 high, the preview 4 by 2 (a light's 1 by 2).
Bytes make_environment(const EnvironmentOptions& o)
{
    const int band_count = static_cast<int>(o.exponents.size());
    // Bands are stacked in one picture: two exponents give 8 x 8 pixels, three give 8 x 12.
    const Bytes map = make_rgb_exr(o.light ? 1 : 8, 4 * band_count, o.type, Imf::PIZ_COMPRESSION);
    const Bytes preview = make_rgb_exr(o.light ? 1 : 4, 2, Imf::HALF, Imf::NO_COMPRESSION);
    // Fixed and different seeds for the two blocks: the files come out the same on every run, and
    // the blocks do not share a generator sequence.
    const Bytes map_block = scrambled_block(map, 0x7F4A7C159E3779B9ull);
    const Bytes preview_block = scrambled_block(preview, 0x2545F4914F6CDD1Dull);
    Bytes b;
    // The size leaves itself out: 4 for the count, 4 per exponent and the scrambled block. With
    // two exponents that is 12 plus the block.
    put32le(b, static_cast<std::uint32_t>(4 + 4 * o.exponents.size() + map_block.size()));
    put32le(b, static_cast<std::uint32_t>(o.exponents.size()));
    for (std::uint32_t exponent : o.exponents)
        put32le(b, exponent);
    b.insert(b.end(), map_block.begin(), map_block.end());
    put32le(b, static_cast<std::uint32_t>(preview_block.size()));
    b.insert(b.end(), preview_block.begin(), preview_block.end());
    // Has no size in front, so it reaches to the end of the file and must come last.
    append(b, o.descriptor);
    return b;
}

// Environment files (first byte even) and area-light files (odd) of the factory folder.
void environment_files()
{
    const fs::path folder = g_corpus / "environment_files";
    // Also the base of the wide, damaged and cut files below.
    const Bytes sky = make_environment(EnvironmentOptions{});
    save(folder / "sky.pvenv", with_first(0, sky));
    EnvironmentOptions o;
    o.light = true;
    o.descriptor = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<Environment id=\"Lamp\" name-en=\"Lamp\"/>\r\n";
    save(folder / "lamp.pvlight", with_first(1, make_environment(o)));
    o.exponents = {1};
    save(folder / "one_level.pvlight", with_first(1, make_environment(o)));
    // Marked as an area light by its first byte, but with a map 8 pixels wide instead of 1.
    save(folder / "wide.pvlight", with_first(1, sky));
    o = EnvironmentOptions{};
    o.type = Imf::FLOAT;
    o.exponents = {2, 4, 16};
    save(folder / "float_three_levels.pvenv", with_first(0, make_environment(o)));
    Bytes damaged = sky;
    // This is byte 64 of the file. The map's block starts at 16 and its data at 28, so the changed
    // bit lies in the scrambled data and the checksum in the header stays as it was.
    damaged[4 + 4 * 2 + 12 + 40] ^= 0x10;
    save(folder / "checksum_wrong.pvenv", with_first(0, damaged));
    save(folder / "cut_in_map.pvenv", with_first(0, truncated(sky, 300)));
    o = EnvironmentOptions{};
    o.descriptor.clear();
    // The descriptor is empty, so the file ends with the preview's block.
    save(folder / "no_descriptor.pvenv", with_first(0, make_environment(o)));
}

void update_body_files()
{
    const fs::path folder = g_corpus / "update_body";
    // A script, a file of 1500 bytes, which does not end on a 512-byte block, and a folder entry.
    const Bytes tar = make_tar({{"Parvane/install.sh", "#!/bin/sh\necho install\n"},
                                {"Parvane/bin/parvane", std::string(1500, 'p')},
                                {"Parvane/share/", ""}});
    save(folder / "installer.tar.gz", with_first(7, make_gzip(tar)));
    save(folder / "empty_file.tar.gz", with_first(0, make_gzip(make_tar({{"empty", ""}}))));
    save(folder / "cut_short.tar.gz", with_first(3, truncated(make_gzip(tar), 60)));
    // The 1024 bytes removed are the two closing zero blocks; the gzip layer around the shortened
    // archive is complete.
    save(folder / "no_end.tar.gz", with_first(1, make_gzip(truncated(tar, tar.size() - 1024))));
    save(folder / "not_gzip.bin", with_first(2, text("PK\x03\x04 not an archive")));
}

void login_blob_files()
{
    const fs::path folder = g_corpus / "login_blob";
    Bytes blob = text("PVNLG1");
    // 58 bytes after the 6-letter mark, 64 in all, counted from 0 and wrapping at 256.
    for (int i = 0; i < 16 + 12 + 14 + 16; ++i)
        blob.push_back(static_cast<std::uint8_t>(i * 37));
    save(folder / "stored_blob.bin", with_first(0, blob));
    // The first byte 1 chooses another kind of input: two texts with a zero byte between them. The
    // length of 12 has to be given, or the string would end at that zero.
    save(folder / "login.bin", with_first(1, text(std::string("anna\0pw-4711", 12))));
    save(folder / "unicode_login.bin", with_first(1, text(std::string("\xc3\xa9l\xc3\xa8ve\0\xe2\x82\xac uro", 15))));
    // Ten bytes, zero but for the lowest bit of the last one.
    Bytes mask(10, 0);
    mask.back() = 0x01;
    save(folder / "one_bit.bin", with_first(2, mask));
    Bytes cut(20, 0);
    // Twenty bytes with just the highest bit of the last one set.
    cut.back() = 0x80;
    save(folder / "cut.bin", with_first(2, cut));
}

void preferences_files()
{
    // The first byte selects the file: 0 for the preferences, 1 for the options.
    const fs::path folder = g_corpus / "preferences";
    save(folder / "preferences.xml",
         with_first(0, text("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Preferences><Globals><Gamma value=\"2.2\"/>"
                            "<AllowLanguageSwitchControls value=\"true\"/></Globals><FilterEditor>"
                            "<LastUsedAuthor value=\"A. Author\"/><SnapToGrid value=\"false\"/></FilterEditor>"
                            "<FilterLibrary><HideAlreadyDownloaded value=\"true\"/><LowRankSorting value=\"false\"/>"
                            "</FilterLibrary><Randomization level=\"2\" affects_size=\"true\"/>"
                            "<RecentImages><File name=\"/home/anna/a.png\"/><File name=\"/tmp/b.jpg\"/></RecentImages>"
                            "<NewImage><Width value=\"640\"/><Height value=\"480\"/></NewImage>"
                            "<Positions><BrowserWindow><Maximized value=\"false\"/></BrowserWindow></Positions>"
                            "</Preferences>\n")));
    save(folder / "options.xml",
         with_first(1, text("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Options><Interface>"
                            "<ShowMapDescription value=\"false\"/></Interface><Gamma><GammaValue value=\"1.8\"/>"
                            "</Gamma><Scripts><LuaInstructionsLimit value=\"100000\"/></Scripts><FilterLibrary>"
                            "<LibraryCheckType value=\"1\"/><InternetConnectionType value=\"2\"/><ProxySettings>"
                            "</ProxySettings></FilterLibrary></Options>\n")));
    // Ends in the middle of an attribute, before its value.
    save(folder / "not_xml.xml", with_first(0, text("<Preferences><Globals><Gamma value=")));
}

void curve_presets_files()
{
    // The program's own presets file.
    save(g_corpus / "curve_presets" / "CurvePresets.xml",
         load(g_corpus / ".." / ".." / "resources" / "CurvePresets.xml"));
    // An index without a single preset.
    save(g_corpus / "curve_presets" / "empty_index.xml",
         text("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<CurvePresets><Index/></CurvePresets>\n"));
}

void script_markup_files()
{
    const fs::path folder = g_corpus / "script_markup";
    save(folder / "plain.txt", text("Glow of the night"));
    // A tag in this markup is set off by carriage returns, one after the opening bracket and one
    // after the closing one, which keeps ordinary brackets in a text apart from it.
    save(folder / "styled.txt", text("[\rb]\rBold[\r/b]\r and [\ru]\rline[\r/u]\r[\rbr]\r[\rc]\rcursive[\r/c]\r"));
    save(folder / "sizes.txt",
         text("[\rsize=Small]\rsmall[\r/size]\r[\rsize=Large]\rlarge[\r/size]\r[\rwr]\rred[\r/wr]\r"));
    save(folder / "link.txt", text("See [\rlink=help]\rHelp: Gamma[\r/link]\r now."));
    // A break tag without the carriage returns, beside both kinds of real line end.
    save(folder / "stored_breaks.txt", text("first[br]second\r\nthird\n"));
    // Two tags open and neither closes.
    save(folder / "unclosed.txt", text("[\rb]\r[\ru]\rnever closed"));
}

void url_list_files()
{
    const fs::path folder = g_corpus / "url_list";
    save(folder / "files.txt", text("file:///home/anna/picture.png\r\nfile:///tmp/My%20Filter.pvxml\r\n"));
    // A comment line, an address that is no file, and a file: one usable entry among three lines.
    save(folder / "comment_and_remote.txt", text("# a comment\r\nhttps://example.invalid/a.png\r\nfile:///a\r\n"));
    // A file on a named host, a relative one, and an absolute one with a single slash.
    save(folder / "host_and_relative.txt", text("file://host/share/x.png\r\nfile:relative.png\r\nfile:/abs.png\r\n"));
    // %00 decodes to a zero byte, %2e%2e to two dots and %2f to a slash, so the dangerous parts
    // appear only after decoding.
    save(folder / "escapes.txt", text("file:///a%00b\r\nfile:///%2e%2e/%2fetc\r\n"));
}

void picture_load_files()
{
    // Pictures as the source image and as its mask (bit 0), an error ending the load or not (bit 1).
    const fs::path folder = g_corpus / "picture_load";
    const Bytes png = make_png(PngOptions{});
    const Bytes bmp = make_bmp(BmpOptions{});
    const Bytes jpeg = make_jpeg(JpegOptions{});
    // 0 to 3 are the four combinations of the two bits, so every picture is tried as image and as
    // mask, with errors that end the load and without.
    for (std::uint8_t mode = 0; mode < 4; ++mode)
    {
        const std::string suffix = std::to_string(mode);
        save(folder / ("png_" + suffix), with_first(mode, png));
        save(folder / ("bmp_" + suffix), with_first(mode, bmp));
        save(folder / ("jpeg_" + suffix), with_first(mode, jpeg));
        save(folder / ("truncated_png_" + suffix), with_first(mode, truncated(png, png.size() / 2)));
        save(folder / ("unknown_" + suffix), with_first(mode, text("not a picture at all")));
    }
}

// A GIF of a four-colour palette whose codes never grow past three bits (a clear code before every second pixel);
// without `pixels` its image has no data.
Bytes make_gif(int width, int height, bool pixels, bool transparency = false)
{
    Bytes b;
    append(b, "GIF89a");
    put16le(b, width);
    put16le(b, height);
    // 0x91 announces a palette of 2^(1 + 1) = 4 colours; the background index and the aspect ratio
    // are 0.
    for (std::uint8_t byte : {0x91, 0x00, 0x00})
        b.push_back(byte);
    for (int colour = 0; colour < 4; ++colour)
        for (int c = 0; c < 3; ++c)
            b.push_back(pattern(colour, colour, c));
    // A graphic control block that makes palette entry 2 transparent.
    if (transparency)
        for (std::uint8_t byte : {0x21, 0xF9, 0x04, 0x01, 0x00, 0x00, 0x02, 0x00})
            b.push_back(byte);
    // The image descriptor: position 0, 0, the full size, and no palette of its own.
    b.push_back(0x2C);
    put16le(b, 0);
    put16le(b, 0);
    put16le(b, width);
    put16le(b, height);
    b.push_back(0x00);
    if (pixels)
    {
        // Two bits per colour: codes 0 to 3 are colours, 4 clears the table and 5 ends the data.
        // Codes start at three bits.
        b.push_back(2);
        Bytes codes;
        std::uint32_t bits = 0;
        int count = 0;
        // Packs codes from the low bit upwards. The codes 4, 0 and 1 fill nine bits: the byte 0x44
        // goes out and one bit waits for the next code.
        const auto put = [&](unsigned code) {
            bits |= code << count;
            for (count += 3; count >= 8; count -= 8, bits >>= 8)
                codes.push_back(static_cast<std::uint8_t>(bits & 0xFF));
        };
        for (int i = 0; i < width * height; ++i)
        {
            // Clearing before every second pixel keeps the decoder's table too small to need
            // four-bit codes, so put can use a fixed width of three.
            if (i % 2 == 0)
                put(4);
            // Column plus row modulo 4, so the colours run in diagonal stripes.
            put(static_cast<unsigned>((i % width + i / width) % 4));
        }
        put(5);
        // The last bits do not fill a byte in general; without this the end code could be lost.
        if (count > 0)
            codes.push_back(static_cast<std::uint8_t>(bits & 0xFF));
        // GIF data come in pieces of at most 255 bytes, each behind its length; the zero length
        // after the loop ends them.
        for (std::size_t at = 0; at < codes.size(); at += 255)
        {
            const std::size_t piece = std::min<std::size_t>(255, codes.size() - at);
            b.push_back(static_cast<std::uint8_t>(piece));
            b.insert(b.end(), codes.begin() + static_cast<std::ptrdiff_t>(at),
                     codes.begin() + static_cast<std::ptrdiff_t>(at + piece));
        }
        b.push_back(0x00);
    }
    b.push_back(0x3B);
    return b;
}

// An icon file of one 32-bit 4 x 4 picture, its colour rows followed by an empty mask.
Bytes make_ico()
{
    // Reuses the bare bitmap, since an icon holds a picture without its file header: 40 + 4 * 4 *
    // 4 = 104 bytes.
    BmpOptions o;
    o.width = 4;
    o.height = 4;
    o.bits = 32;
    o.file_header = false;
    Bytes picture = make_bmp(o);
    // Byte 8 is the low byte of the height. An icon counts colour and mask rows together, so 4
    // becomes 8.
    picture[8] = 8; // the colour rows and the mask rows
    // One mask bit per pixel, padded to 4 bytes a row: 16 bytes for four rows, 120 for the
    // picture.
    picture.resize(picture.size() + 4 * 4, 0x00);
    Bytes b;
    // Reserved, the type 1 for an icon, and one picture.
    put16le(b, 0);
    put16le(b, 1);
    put16le(b, 1);
    for (std::uint8_t byte : {4, 4, 0, 0})
        b.push_back(byte);
    put16le(b, 1);
    put16le(b, 32);
    put32le(b, static_cast<std::uint32_t>(picture.size()));
    // The picture starts after the 6-byte header and one 16-byte entry.
    put32le(b, 22);
    b.insert(b.end(), picture.begin(), picture.end());
    return b;
}

// What the clipboard's conversion of foreign images reads: every format Qt's readers know here, pictures that
// claim more pixels than the target's cap (2^20), cut short, and no picture.
void clipboard_image_files()
{
    const fs::path folder = g_corpus / "clipboard_image";
    save(folder / "picture.bmp", make_bmp(BmpOptions{}));
    save(folder / "picture.jpg", make_jpeg(JpegOptions{}));
    save(folder / "picture.png", make_png(PngOptions{}));
    save(folder / "picture.gif", make_gif(5, 3, true));
    save(folder / "transparent.gif", make_gif(4, 4, true, true));
    // Header, palette, image descriptor and code size take 36 bytes and the piece's length one, so
    // three bytes of code data remain.
    save(folder / "cut_short.gif", truncated(make_gif(5, 3, true), 40));
    // 2048 * 1024 is 2^21, twice the cap. There are no pixels, so the file stays tiny and its
    // header alone has to trigger the refusal.
    save(folder / "over_the_cap.gif", make_gif(2048, 1024, false));
    save(folder / "picture.ico", make_ico());
    Bytes ppm = text("P6\n3 2\n255\n");
    // Nine bytes a row, so i / 9 is the row. The channel also serves as x, which makes all pixels
    // of a row alike.
    for (int i = 0; i < 3 * 2 * 3; ++i)
        ppm.push_back(pattern(i % 3, i / 9, i % 3));
    save(folder / "picture.ppm", ppm);
    save(folder / "over_the_cap.ppm", text("P6\n4096 4096\n255\n"));
    save(folder / "picture.pgm", text("P2\n3 2\n15\n0 5 10\n15 7 3\n"));
    // Eight pixels fit one byte, so two bytes are two rows, and their bits are opposite to each
    // other.
    save(folder / "picture.pbm", text("P4\n8 2\n\x55\xaa"));
    save(folder / "picture.xbm", text("#define pic_width 8\n#define pic_height 2\n"
                                      "static unsigned char pic_bits[] = { 0x55, 0xaa };\n"));
    save(folder / "picture.xpm", text("/* XPM */\nstatic char *pic[] = {\n\"4 2 2 1\",\n\"a c #FF0000\",\n"
                                      "\"b c None\",\n\"abab\",\n\"baba\"};\n"));
    // Four million pixels claimed against a cap of about one million, with a single short row
    // behind it.
    save(folder / "over_the_cap.xpm", text("/* XPM */\nstatic char *pic[] = {\n\"2000 2000 1 1\",\n\"a c #00FF00\",\n"
                                           "\"aaaa\"};\n"));
    save(folder / "no_picture.txt", text("not a picture at all"));
}

// Fills the roots and runs the builders one after another in one thread; they share the roots and
// the temporary names, so they must not overlap. The order is mostly free, but
// library_preview_files needs the PNG and JPEG seeds on disk.
int main(int argc, char** argv)
{
    // Wrong usage returns 2; a builder that cannot make or write its file ends the program with 1.
    if (argc != 4)
    {
        std::fprintf(stderr, "usage: %s <corpus folder> <hostile images folder> <hostile engine files folder>\n",
                     argv[0]);
        return 2;
    }
    g_corpus = argv[1];
    g_hostile = argv[2];
    g_hostile_engine = argv[3];
    bmp_files();
    tga_files();
    pfm_files();
    png_files();
    jpeg_files();
    tiff_files();
    exr_files();
    zip_files();
    xml_files();
    host_exchange_files();
    plugin_server_files();
    task_list_files();
    library_structure_files();
    filter_library_files();
    filter_package_files();
    filter_binary_cache_files();
    library_preview_files();
    request_channel_files();
    start_documents_files();
    backup_reader_files();
    project_description_files();
    update_body_files();
    login_blob_files();
    preferences_files();
    curve_presets_files();
    script_markup_files();
    url_list_files();
    picture_load_files();
    clipboard_image_files();
    environment_files();
    return 0;
}
