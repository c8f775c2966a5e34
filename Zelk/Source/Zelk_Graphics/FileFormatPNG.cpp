// PNG reader and writer over framework streams. libpng reports errors by
// longjmp; every library call runs inside png_protected, and the stream
// callbacks keep a thrown exception and stop the library instead of letting it
// unwind through libpng's frames. The kept exception is raised afterwards.
#include "Zelk_Graphics/FileFormatPNG.h"

#include "Zelk_Core/Strings.h"
#include "Zelk_Graphics/ImageFile.h"
#include "Zelk_Graphics/ImageReadReasons.h"

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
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
