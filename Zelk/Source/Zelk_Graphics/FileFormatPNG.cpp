// PNG reader and writer over framework streams. libpng reports errors by
// longjmp; every library call runs inside png_protected, and the stream
// callbacks keep a thrown exception and stop the library instead of letting it
// unwind through libpng's frames. The kept exception is raised afterwards.
#include "Zelk_Graphics/FileFormatPNG.h"

#include "Zelk_Core/Strings.h"
#include "Zelk_Graphics/EncodingCrew.h"
#include "Zelk_Graphics/ImageFile.h"
#include "Zelk_Graphics/ImageReadReasons.h"

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <csetjmp>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <functional>
#include <memory>
#include <vector>

namespace Zelk::Graphics
{

namespace
{

constexpr std::size_t signature_size = 8;

// Per-call state shared with the library's callbacks.
struct PNGContext
{
    Zelk::IO::Stream* stream = nullptr;
    std::exception_ptr pending; // exception of a stream callback
    char message[256] = {};     // text of the library's error
    // Bytes of the stream after those the reader has taken.
    std::uint64_t unread = 0;
    // The PNGError raised names a property the reader does not support, not damaged data.
    bool unsupported = false;

    std::uint64_t bytes_left() const { return unread; }
};

// The library's words for data that end early.
constexpr const char* read_error = "Read Error";

// Reads the `length` bytes the library asks for from the stream.
void stream_read(PNGContext& context, png_bytep data, std::size_t length)
{
    // The library asks for the data of an empty chunk too, with no place to put them.
    if (length == 0)
        return;
    context.stream->read(length, data);
    context.unread -= std::min<std::uint64_t>(length, context.unread);
}

PNGContext& context_of(png_structp png)
{
    return *static_cast<PNGContext*>(png_get_error_ptr(png));
}

void on_error(png_structp png, png_const_charp message)
{
    PNGContext& context = context_of(png);
    std::strncpy(context.message, message != nullptr ? message : "", sizeof(context.message) - 1);
    png_longjmp(png, 1);
}

void on_warning(png_structp, png_const_charp)
{
}

// Stream transfers that never throw: false after keeping the exception.
bool try_read(PNGContext& context, png_bytep data, std::size_t length) noexcept
{
    try
    {
        stream_read(context, data, length);
        return true;
    }
    catch (const Zelk::IO::IOError&)
    {
        // Data ending early is a broken file like any other the library refuses.
        std::strncpy(context.message, read_error, sizeof(context.message) - 1);
        return false;
    }
    catch (...)
    {
        context.pending = std::current_exception();
        return false;
    }
}

bool try_write(PNGContext& context, png_bytep data, std::size_t length) noexcept
{
    try
    {
        context.stream->write(length, data);
        return true;
    }
    catch (...)
    {
        context.pending = std::current_exception();
        return false;
    }
}

// The longest chunk other than image data that the library is let read whole (and the most that a compressed
// text or profile may expand to): far above what pictures carry, far below the memory rule of a reader.
constexpr png_alloc_size_t chunk_bytes_limit = 8000000;
// The widest and highest picture read, as written (write_png).
constexpr png_uint_32 dimension_limit = 1000000;

// The library allocates a chunk other than image data whole once its header is read: a chunk longer than the
// limit, or than the data left, is refused before that (the library only warns of the first and would take
// the second at its word). False with the reason in the context's message.
bool check_chunk_header(PNGContext& context, const png_byte* header)
{
    const png_uint_32 length = png_get_uint_32(header);
    if (std::memcmp(header + 4, "IDAT", 4) == 0)
        return true;
    const std::string type(reinterpret_cast<const char*>(header + 4), 4);
    const char* reason = nullptr;
    if (length > chunk_bytes_limit)
        reason = "chunk data is too large";
    else if (std::uint64_t(length) + 4 > context.bytes_left())
        reason = "chunk data extend past the end of the file";
    else
        return true;
    // The chunk's type is printable in a header the library takes; anything else is left out.
    const bool printable =
        std::all_of(type.begin(), type.end(), [](char c) { return std::isalpha(static_cast<unsigned char>(c)); });
    std::snprintf(context.message, sizeof(context.message), "%s%s%s", printable ? type.c_str() : "",
                  printable ? ": " : "", reason);
    return false;
}

void on_read(png_structp png, png_bytep data, std::size_t length)
{
    PNGContext& context = *static_cast<PNGContext*>(png_get_io_ptr(png));
    if (!try_read(context, data, length))
        png_longjmp(png, 1);
    constexpr std::size_t chunk_header_size = 8; // length and type
    if (length == chunk_header_size && (png_get_io_state(png) & PNG_IO_CHUNK_HDR) != 0 &&
        !check_chunk_header(context, data))
        png_longjmp(png, 1);
}

void on_write(png_structp png, png_bytep data, std::size_t length)
{
    if (!try_write(*static_cast<PNGContext*>(png_get_io_ptr(png)), data, length))
        png_error(png, "stream write failed");
}

void on_flush(png_structp)
{
}

// Runs library calls that may longjmp; `call` must hold no objects with destructors.
template <class Call>
bool png_protected(png_structp png, Call&& call)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    call();
    return true;
}

// After png_protected failed: the kept stream exception, else the library's error.
[[noreturn]] void raise_failure(PNGContext& context)
{
    if (context.pending)
        std::rethrow_exception(context.pending);
    throw PNGError(Zelk::Strings::widen(context.message) + L".");
}

// Destroys the library's structures on every path.
struct ReadStructs
{
    png_structp png = nullptr;
    png_infop info = nullptr;
    ~ReadStructs() { png_destroy_read_struct(&png, info != nullptr ? &info : nullptr, nullptr); }
};

struct WriteStructs
{
    png_structp png = nullptr;
    png_infop info = nullptr;
    ~WriteStructs() { png_destroy_write_struct(&png, info != nullptr ? &info : nullptr); }
};

bool decode(BitmapBase& bitmap, PNGContext& context, bool metadata_only)
{
    ReadStructs structs;
    structs.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &context, on_error, on_warning);
    if (structs.png == nullptr)
        throw Zelk::RuntimeError(L"Failed to create read structure.");
    png_structp png = structs.png;
    structs.info = png_create_info_struct(png);
    if (structs.info == nullptr)
        throw Zelk::RuntimeError(L"Failed to create info structure.");
    png_infop info = structs.info;

    int passes = 0;
    std::uint64_t stored_row = 0; // bytes of a row as stored, with its filter byte
    if (!png_protected(png, [&] {
            png_set_read_fn(png, &context, on_read);
            png_set_sig_bytes(png, static_cast<int>(signature_size));
            // The limits are set here rather than taken from the library's build.
            png_set_chunk_malloc_max(png, chunk_bytes_limit);
            png_set_user_limits(png, dimension_limit, dimension_limit);
            png_read_info(png, info);
            stored_row = (std::uint64_t(png_get_image_width(png, info)) * png_get_channels(png, info) *
                              png_get_bit_depth(png, info) +
                          7) /
                             8 +
                         1;
            const png_byte colour_type = png_get_color_type(png, info);
            if (colour_type == PNG_COLOR_TYPE_PALETTE)
                png_set_palette_to_rgb(png);
            if ((colour_type & PNG_COLOR_MASK_COLOR) == 0)
                png_set_gray_to_rgb(png);
            if (png_get_valid(png, info, PNG_INFO_tRNS) != 0)
                png_set_tRNS_to_alpha(png);
#if !defined(__BYTE_ORDER__) || __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
            png_set_swap(png);
#endif
            passes = png_set_interlace_handling(png);
        }))
        raise_failure(context);
    const auto unsupported = [&context](const std::wstring& message) {
        context.unsupported = true;
        return PNGError(message);
    };
    if (passes > 1)
        throw unsupported(L"Interlaced PNG is not supported.");

    if (!png_protected(png, [&] { png_read_update_info(png, info); }))
        raise_failure(context);
    const unsigned colour_type = png_get_color_type(png, info);
    const unsigned depth = png_get_bit_depth(png, info);
    int pixel_format = -1;
    if (colour_type == PNG_COLOR_TYPE_RGB_ALPHA)
    {
        if (depth != 8 && depth != 16)
            throw unsupported(Zelk::Strings::format(L"Unsupported PNG RGBA bit depth %u.", depth));
        pixel_format = depth == 8 ? 5 : 13;
    }
    else if (colour_type == PNG_COLOR_TYPE_RGB)
    {
        if (depth != 8 && depth != 16)
            throw unsupported(Zelk::Strings::format(L"Unsupported PNG RGB bit depth %u.", depth));
        pixel_format = depth == 8 ? 3 : 11;
    }
    else
    {
        throw unsupported(Zelk::Strings::format(L"Unsupported PNG color type %u.", colour_type));
    }

    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    if (width > 0x7FFFFFFF || height > 0x7FFFFFFF)
        throw PNGError(L"Invalid PNG image dimensions.");
    // A size beyond the budget is named as such, whatever the rest of the file holds; a header read alone
    // sizes nothing.
    if (!metadata_only && !fits_image_memory_budget(width, height, pixel_format))
        throw ImageMemoryBudgetExceeded(image_memory_budget_message(width, height));
    // Deflate packs at most 1032 bytes into one: refuse a picture whose rows
    // the rest of the stream cannot hold before anything is allocated for it.
    if (!metadata_only && stored_row * height > (context.bytes_left() + 64) * 1032)
        throw PNGError(L"Image data are too short for the PNG image dimensions.");
    bitmap.reset(static_cast<int>(width), static_cast<int>(height), pixel_format, false);
    if (metadata_only)
        return true;

    // The bitmap accepted the size, so the row is a few hundred kilobytes at most.
    std::vector<png_byte> row(png_get_rowbytes(png, info));
    png_bytep row_pointer = row.data();
    for (png_uint_32 y = 0; y < height; ++y)
    {
        if (!png_protected(png, [&] { png_read_row(png, row_pointer, nullptr); }))
            raise_failure(context);
        bitmap.fetch_scanline(row_pointer, pixel_format, static_cast<int>(y), false);
    }
    if (!png_protected(png, [&] { png_read_end(png, nullptr); }))
        raise_failure(context);
    return true;
}

// ---- Writing large pictures ----
//
// Deflate at a high level spends nearly all of a large picture's saving time
// in zlib's match search. A picture whose filtered rows exceed one piece is
// compressed piece by piece, each piece a deflate stream continuation primed
// with the 32 KiB before it (so matches reach as far back as in one stream)
// and closed by a sync flush, the pieces on several threads. The pieces do not
// depend on the thread count, so neither do the file's bytes. The rows are
// filtered as libpng does by default: every filter tried, the one with the
// smallest sum of absolute byte values kept.
//
// The work on the rows already read goes in bounded steps (step_bytes filtered or deflated): at each step the
// reading thread asks the bitmap to report again, so that a cancelled save ends within a step, and the other
// threads leave their work once it ended.

constexpr std::size_t piece_bytes = std::size_t(256) << 10;
constexpr std::size_t window_bytes = std::size_t(32) << 10;
constexpr std::size_t step_bytes = std::size_t(64) << 10;
// How often the reading thread reports while it waits for the other threads' last steps.
constexpr std::chrono::milliseconds wait_report_interval{10};
// zlib's level for Z_DEFAULT_COMPRESSION.
constexpr int default_deflate_level = 6;

// Sixteen bytes and eight 16-bit lanes in the compiler's vector types, so that the filters below run sixteen
// bytes at a time on any target.
using Bytes16 = std::uint8_t __attribute__((vector_size(16)));
using Bytes8 = std::uint8_t __attribute__((vector_size(8)));
using Lanes8 = std::int16_t __attribute__((vector_size(16)));
using Sums8 = std::uint16_t __attribute__((vector_size(16)));

Bytes16 load16(const png_byte* data)
{
    Bytes16 v;
    std::memcpy(&v, data, sizeof(v));
    return v;
}

void store16(png_byte* data, Bytes16 v)
{
    std::memcpy(data, &v, sizeof(v));
}

// The sum of the bytes' magnitudes read as signed bytes (v below 128 counts v, else 256 - v): the measure
// libpng's filter choice minimises.
unsigned magnitude_sum(const png_byte* data, std::size_t length)
{
    unsigned sum = 0;
    std::size_t i = 0;
    // Eight unsigned 16-bit lane sums, each at most 2 x 128 a step, emptied every 128 steps (32768 at most).
    while (length - i >= 16)
    {
        Sums8 lanes{};
        for (int steps = 0; steps < 128 && length - i >= 16; ++steps, i += 16)
        {
            const Bytes16 v = load16(data + i);
            const Bytes16 negated = Bytes16{} - v;
            const Bytes16 m = v < negated ? v : negated;
            Bytes8 low, high;
            std::memcpy(&low, &m, 8);
            std::memcpy(&high, reinterpret_cast<const std::uint8_t*>(&m) + 8, 8);
            lanes += __builtin_convertvector(low, Sums8) + __builtin_convertvector(high, Sums8);
        }
        for (int k = 0; k < 8; ++k)
            sum += lanes[k];
    }
    for (; i < length; ++i)
    {
        const unsigned v = data[i];
        sum += v < 128 ? v : 256 - v;
    }
    return sum;
}

png_byte paeth(unsigned a, unsigned b, unsigned c)
{
    const int p = int(b) - int(c);
    const int q = int(a) - int(c);
    const int pa = std::abs(p);
    const int pb = std::abs(q);
    const int pc = std::abs(p + q);
    return static_cast<png_byte>(pa <= pb && pa <= pc ? a : pb <= pc ? b : c);
}

// The Paeth predictor of eight bytes at once, in 16-bit lanes.
Lanes8 paeth8(Lanes8 a, Lanes8 b, Lanes8 c)
{
    const Lanes8 p = b - c;
    const Lanes8 q = a - c;
    const Lanes8 r = p + q;
    const Lanes8 pa = p < 0 ? -p : p;
    const Lanes8 pb = q < 0 ? -q : q;
    const Lanes8 pc = r < 0 ? -r : r;
    return (pa <= pb) & (pa <= pc) ? a : (pb <= pc ? b : c);
}

Lanes8 widen(const png_byte* data)
{
    Bytes8 v;
    std::memcpy(&v, data, 8);
    return __builtin_convertvector(v, Lanes8);
}

// Filter f (0 sub, 1 up, 2 average, 3 Paeth) of the bytes [begin, end) of the row into out; `previous` is the
// raw row above. The bytes of the first pixel have no left neighbour (taken as 0).
void filter_bytes(int f, const png_byte* row, const png_byte* previous, std::size_t begin, std::size_t end,
                  std::size_t bpp, png_byte* out)
{
    std::size_t i = begin;
    for (; i < end && i < bpp; ++i)
    {
        const unsigned b = previous[i];
        out[i] = static_cast<png_byte>(f == 0 ? row[i] : f == 2 ? row[i] - (b >> 1) : row[i] - b);
    }
    switch (f)
    {
    case 0:
        for (; i + 16 <= end; i += 16)
            store16(out + i, load16(row + i) - load16(row + i - bpp));
        for (; i < end; ++i)
            out[i] = static_cast<png_byte>(row[i] - row[i - bpp]);
        break;
    case 1:
        for (; i + 16 <= end; i += 16)
            store16(out + i, load16(row + i) - load16(previous + i));
        for (; i < end; ++i)
            out[i] = static_cast<png_byte>(row[i] - previous[i]);
        break;
    case 2:
        for (; i + 16 <= end; i += 16)
        {
            // The floor of the mean of two bytes without leaving eight bits.
            const Bytes16 a = load16(row + i - bpp);
            const Bytes16 b = load16(previous + i);
            store16(out + i, load16(row + i) - ((a & b) + ((a ^ b) >> 1)));
        }
        for (; i < end; ++i)
            out[i] = static_cast<png_byte>(row[i] - ((unsigned(row[i - bpp]) + previous[i]) >> 1));
        break;
    default:
        for (; i + 8 <= end; i += 8)
        {
            const Lanes8 predicted = paeth8(widen(row + i - bpp), widen(previous + i), widen(previous + i - bpp));
            const Lanes8 filtered = widen(row + i) - predicted;
            const Bytes8 bytes = __builtin_convertvector(filtered & 0xFF, Bytes8);
            std::memcpy(out + i, &bytes, 8);
        }
        for (; i < end; ++i)
            out[i] = static_cast<png_byte>(row[i] - paeth(row[i - bpp], previous[i], previous[i - bpp]));
        break;
    }
}

// Appends the filter byte and the filtered row; `previous` is the raw row above (zeros for the first). Every
// filter is tried in the order none, sub, up, average, Paeth and the first with the smallest magnitude sum
// kept, as libpng chooses; a filter is given up as soon as its sum so far exceeds the best one's, piece by
// piece of the row.
void filter_row(const png_byte* row, const png_byte* previous, std::size_t length, std::size_t bpp,
                std::vector<png_byte> (&trial)[4], std::vector<png_byte>& out)
{
    constexpr std::size_t piece = 512;
    unsigned best_sum = magnitude_sum(row, length);
    int best = 0;
    for (int f = 0; f < 4; ++f)
    {
        trial[f].resize(length);
        png_byte* bytes = trial[f].data();
        unsigned sum = 0;
        for (std::size_t begin = 0; begin < length && sum <= best_sum; begin += piece)
        {
            const std::size_t end = std::min(begin + piece, length);
            filter_bytes(f, row, previous, begin, end, bpp, bytes);
            sum += magnitude_sum(bytes + begin, end - begin);
        }
        if (sum < best_sum)
        {
            best_sum = sum;
            best = f + 1;
        }
    }
    out.push_back(static_cast<png_byte>(best));
    const png_byte* chosen = best == 0 ? row : trial[best - 1].data();
    out.insert(out.end(), chosen, chosen + length);
}

// Bytes before a piece's deflate output: room for the zlib header of the stream's first piece.
constexpr std::size_t header_room = 2;

// A deflate stream kept from piece to piece (reset, not created again, for each).
struct Deflater
{
    z_stream z{};
    bool ready = false;
    Deflater() = default;
    Deflater(const Deflater&) = delete;
    Deflater& operator=(const Deflater&) = delete;
    ~Deflater()
    {
        if (ready)
            deflateEnd(&z);
    }
};

struct Piece
{
    std::vector<png_byte> above;    // the raw row before the piece (zeros for the first)
    std::vector<png_byte> raw;      // its raw rows
    std::vector<png_byte> data;     // its filtered rows
    std::vector<png_byte> trial[4]; // the rows as each filter gives them
    std::unique_ptr<Deflater> deflater;
    // The chunk buffer: header_room bytes, the deflate output (`compressed` bytes), room for the adler-32.
    // Left uninitialised and kept from batch to batch, so that only the bytes deflate writes take memory.
    std::unique_ptr<png_byte[]> chunk;
    std::size_t chunk_capacity = 0;
    std::size_t compressed = 0;
    uLong adler = 1;
    bool failed = false;
};

// Compresses one piece as raw deflate, primed with `window` (may be empty); the last piece ends the stream.
// step() comes between parts of the input.
template <class Step>
void compress_piece(Piece& piece, const png_byte* window, std::size_t window_length, int level, bool last,
                    const Step& step)
{
    piece.adler = adler32(1, piece.data.data(), static_cast<uInt>(piece.data.size()));
    if (!piece.deflater)
        piece.deflater = std::make_unique<Deflater>();
    Deflater& deflater = *piece.deflater;
    z_stream& z = deflater.z;
    // libpng's own settings for filtered rows: 32 KiB window, memory level 8, filtered-data strategy. A reset
    // stream codes as a new one would.
    int status = Z_OK;
    if (deflater.ready)
    {
        status = deflateReset(&z);
    }
    else
    {
        status = deflateInit2(&z, level, Z_DEFLATED, -15, 8, Z_FILTERED);
        deflater.ready = status == Z_OK;
    }
    if (status != Z_OK)
    {
        piece.failed = true;
        return;
    }
    bool ok = window_length == 0 || deflateSetDictionary(&z, window, static_cast<uInt>(window_length)) == Z_OK;
    // One call with room for the worst case: the bytes then never depend on how the output was divided.
    const std::size_t bound = deflateBound(&z, static_cast<uLong>(piece.data.size())) + 16;
    if (piece.chunk_capacity < header_room + bound + 4)
    {
        piece.chunk_capacity = header_room + bound + 4;
        piece.chunk.reset(new png_byte[piece.chunk_capacity]);
    }
    z.next_in = piece.data.data();
    z.next_out = piece.chunk.get() + header_room;
    z.avail_out = static_cast<uInt>(bound);
    // The input in parts without a flush: deflate waits for a full lookahead before it codes, so the bytes do
    // not depend on the division. Stored blocks (level 0) follow the input's division, so they take it whole.
    std::size_t left = piece.data.size();
    const std::size_t part = level == 0 ? left : step_bytes;
    while (ok && left > part)
    {
        z.avail_in = static_cast<uInt>(part);
        left -= part;
        ok = deflate(&z, Z_NO_FLUSH) == Z_OK && z.avail_in == 0;
        step();
    }
    z.avail_in = static_cast<uInt>(left);
    if (ok)
    {
        const int result = deflate(&z, last ? Z_FINISH : Z_SYNC_FLUSH);
        ok = last ? result == Z_STREAM_END : result == Z_OK && z.avail_out != 0;
    }
    piece.compressed = bound - z.avail_out;
    piece.failed = !ok;
}

// The zlib stream header libpng's deflate would write for a 32 KiB window at that level.
void append_zlib_header(std::vector<png_byte>& out, int level)
{
    const unsigned flags = level < 2 ? 0 : level < 6 ? 1 : level == 6 ? 2 : 3;
    unsigned header = (Z_DEFLATED + (7u << 4)) << 8 | flags << 6;
    header += 31 - header % 31;
    out.push_back(static_cast<png_byte>(header >> 8));
    out.push_back(static_cast<png_byte>(header & 0xFF));
}

// Writes the rows as IDAT chunks made of pieces compressed on several threads, then IEND.
void write_pieces(BitmapBase& bitmap, png_structp png, PNGContext& context, int pixel_format, int bit_depth, int level)
{
    const int width = bitmap.get_width();
    const int height = bitmap.get_height();
    const std::size_t pixel_bytes = static_cast<std::size_t>(pixel_format_size(pixel_format));
    const std::size_t row_bytes = static_cast<std::size_t>(width) * pixel_bytes;
    const int threads = std::clamp(bitmap.get_encoding_threads(), 1, 256);
    // One piece per thread in flight: the pieces' buffers are most of the writer's memory.
    std::vector<Piece> pieces(static_cast<std::size_t>(threads));
    EncodingCrew crew(threads, wait_report_interval);
    std::vector<png_byte> window;
    std::vector<png_byte> above(row_bytes, 0); // the raw row above the next piece
    uLong adler = 1;
    bool first = true;
    for (int y = 0; y < height;)
    {
        // The caller reads the rows (the bitmap's rows come in order); the threads filter and compress them.
        std::size_t count = 0;
        for (; count < pieces.size() && y < height; ++count)
        {
            Piece& piece = pieces[count];
            piece.above = above;
            piece.raw.clear();
            for (; y < height && piece.raw.size() + piece.raw.size() / row_bytes < piece_bytes; ++y)
            {
                piece.raw.resize(piece.raw.size() + row_bytes);
                png_byte* raw = piece.raw.data() + piece.raw.size() - row_bytes;
                bitmap.store_scanline(raw, pixel_format, y, false);
#if !defined(__BYTE_ORDER__) || __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
                if (bit_depth == 16)
                    for (std::size_t i = 0; i + 1 < row_bytes; i += 2)
                        std::swap(raw[i], raw[i + 1]);
#endif
            }
            above.assign(piece.raw.end() - static_cast<std::ptrdiff_t>(row_bytes), piece.raw.end());
        }
        const bool ends_stream = y == height;
        const std::function<void()> report = [&] { bitmap.report_encoding(); };
        crew.run(count, report, [&](std::size_t i, const EncodingCrew::Step& step) {
            Piece& piece = pieces[i];
            piece.data.clear();
            const png_byte* previous = piece.above.data();
            std::size_t since_step = 0;
            for (std::size_t at = 0; at < piece.raw.size(); at += row_bytes)
            {
                filter_row(piece.raw.data() + at, previous, row_bytes, pixel_bytes, piece.trial, piece.data);
                previous = piece.raw.data() + at;
                if ((since_step += row_bytes) >= step_bytes)
                {
                    since_step = 0;
                    step();
                }
            }
        });
        crew.run(count, report, [&](std::size_t i, const EncodingCrew::Step& step) {
            const std::vector<png_byte>& before = i == 0 ? window : pieces[i - 1].data;
            const std::size_t length = std::min(window_bytes, before.size());
            compress_piece(pieces[i], before.data() + before.size() - length, length, level,
                           ends_stream && i + 1 == count, step);
        });
        for (std::size_t i = 0; i < count; ++i)
        {
            Piece& piece = pieces[i];
            if (piece.failed)
                throw PNGError(L"Compression failed.");
            adler = adler32_combine(adler, piece.adler, static_cast<z_off_t>(piece.data.size()));
            // The chunk: the zlib header before the first piece, the adler-32 after the last.
            png_byte* out = piece.chunk.get() + header_room;
            std::size_t length = piece.compressed;
            if (first)
            {
                std::vector<png_byte> header;
                append_zlib_header(header, level);
                out -= header.size();
                length += header.size();
                std::copy(header.begin(), header.end(), out);
                first = false;
            }
            if (ends_stream && i + 1 == count)
                for (int shift = 24; shift >= 0; shift -= 8)
                    out[length++] = static_cast<png_byte>(adler >> shift);
            if (!png_protected(png,
                               [&] { png_write_chunk(png, reinterpret_cast<png_const_bytep>("IDAT"), out, length); }))
                raise_failure(context);
        }
        const std::vector<png_byte>& tail = pieces[count - 1].data;
        const std::size_t kept = std::min(window_bytes, tail.size());
        window.assign(tail.end() - static_cast<std::ptrdiff_t>(kept), tail.end());
    }
    if (!png_protected(png, [&] { png_write_chunk(png, reinterpret_cast<png_const_bytep>("IEND"), nullptr, 0); }))
        raise_failure(context);
}

} // namespace

bool read_png(BitmapBase& bitmap, Zelk::IO::Stream& stream, bool metadata_only)
{
    const std::int64_t start = stream.get_position();
    const std::uint64_t size = stream.get_size();
    if (start < 0 || size < static_cast<std::uint64_t>(start) ||
        size - static_cast<std::uint64_t>(start) < signature_size)
        return false;
    png_byte signature[signature_size];
    stream.read(signature_size, signature);
    if (png_sig_cmp(signature, 0, signature_size) != 0)
        return false;

    PNGContext context;
    context.stream = &stream;
    context.unread = size - static_cast<std::uint64_t>(start) - signature_size;
    try
    {
        return decode(bitmap, context, metadata_only);
    }
    catch (const PNGError& error)
    {
        note_unread_reason(context.unsupported ? error.get_message() : L"damaged: " + error.get_message());
        return false;
    }
}

void write_png(BitmapBase& bitmap, Zelk::IO::Stream& stream, int format, int channel_format, int compression)
{
    const int width = bitmap.get_width();
    const int height = bitmap.get_height();
    if (width > 1000000 || height > 1000000)
        throw InvalidBitmapDimensions(Zelk::Strings::format(
            L"Invalid bitmap dimensions %ux%u for Portable Network Graphics bitmap (%ls).",
            static_cast<unsigned>(width), static_cast<unsigned>(height), stream.get_description().c_str()));
    if (format < png_automatic || format > png_rgba)
        throw InvalidPNGBitmapFormat(
            Zelk::Strings::format(L"Invalid PNG bitmap format %i (%ls).", format, stream.get_description().c_str()));
    if (channel_format < png_channel_automatic || channel_format > png_channel_16_bits)
        throw InvalidPNGChannelFormat(Zelk::Strings::format(L"Invalid PNG channel format %i (%ls).", channel_format,
                                                            stream.get_description().c_str()));
    if (compression < png_compression_default || compression > png_compression_best)
        throw InvalidPNGCompression(
            Zelk::Strings::format(L"Invalid PNG compression %i (%ls).", compression, stream.get_description().c_str()));

    const bool alpha = format == png_rgba || (format == png_automatic && bitmap.has_alpha());
    const bool wide = channel_format == png_channel_16_bits ||
                      (channel_format == png_channel_automatic && bitmap.get_channel_format() != 0);
    const int pixel_format = wide ? (alpha ? 13 : 11) : (alpha ? 5 : 3);
    const int bit_depth = wide ? 16 : 8;
    static constexpr int levels[] = {-1, 0, 1, 9};
    const int level = levels[compression];

    PNGContext context;
    context.stream = &stream;
    try
    {
        WriteStructs structs;
        structs.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &context, on_error, on_warning);
        if (structs.png == nullptr)
            throw Zelk::RuntimeError(L"Failed to create write structure.");
        png_structp png = structs.png;
        structs.info = png_create_info_struct(png);
        if (structs.info == nullptr)
            throw Zelk::RuntimeError(L"Failed to create info structure.");
        png_infop info = structs.info;

        if (!png_protected(png, [&] {
                png_set_write_fn(png, &context, on_write, on_flush);
                png_set_compression_level(png, level);
                png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), bit_depth,
                             alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                             PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
                png_write_info(png, info);
#if !defined(__BYTE_ORDER__) || __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
                if (bit_depth == 16)
                    png_set_swap(png);
#endif
            }))
            raise_failure(context);

        const std::size_t row_bytes =
            static_cast<std::size_t>(width) * static_cast<std::size_t>(pixel_format_size(pixel_format));
        if ((row_bytes + 1) * static_cast<std::size_t>(height) > piece_bytes)
        {
            write_pieces(bitmap, png, context, pixel_format, bit_depth, level < 0 ? default_deflate_level : level);
            return;
        }
        std::vector<png_byte> row(row_bytes);
        png_bytep row_pointer = row.data();
        for (int y = 0; y < height; ++y)
        {
            bitmap.store_scanline(row_pointer, pixel_format, y, false);
            if (!png_protected(png, [&] { png_write_row(png, row_pointer); }))
                raise_failure(context);
        }
        if (!png_protected(png, [&] { png_write_end(png, nullptr); }))
            raise_failure(context);
    }
    catch (PNGError& error)
    {
        error.append_message(Zelk::Strings::format(L" Source: %ls.", stream.get_description().c_str()));
        throw;
    }
}

} // namespace Zelk::Graphics
