// TIFF reader and writer over framework streams. Every handle gets its own
// error and warning handlers, which record the first error instead of
// printing it; the client procedures keep a thrown exception and report a
// failure to the codec. Both are raised once the codec has returned.
#include "Zelk_Graphics/FileFormatTIFF.h"

#include "Zelk_Core/Strings.h"
#include "Zelk_Graphics/ImageFile.h"
#include "Zelk_Graphics/ImageReadReasons.h"

#include <Imath/half.h>
#include <tiffio.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <exception>
#include <vector>

namespace Zelk::Graphics
{

namespace
{

// Largest single allocation the codec may make for a file being read; the
// reader's own row buffers keep to it as well.
constexpr tmsize_t read_allocation_limit = tmsize_t(1) << 30;

// Rows the RGBA interface decodes per call at most, as bytes of its raster:
// a whole strip or row of tiles per call, so that no strip or tile is decoded
// once for each of its rows.
constexpr std::uint64_t raster_band_limit = std::uint64_t(64) << 20;

// State of one open handle, shared with the client procedures and handlers.
struct Client
{
    Zelk::IO::Stream* stream = nullptr;
    std::int64_t start = 0;
    std::exception_ptr pending;
    bool failed = false;
    char module[64] = {};
    char message[512] = {};
};

Client& client_of(thandle_t handle)
{
    return *static_cast<Client*>(handle);
}

tmsize_t on_read(thandle_t handle, void* buffer, tmsize_t size) noexcept
{
    Client& client = client_of(handle);
    try
    {
        const std::uint64_t total = client.stream->get_size();
        const std::int64_t position = client.stream->get_position();
        const std::uint64_t left = position >= 0 && total > static_cast<std::uint64_t>(position)
                                       ? total - static_cast<std::uint64_t>(position)
                                       : 0;
        const std::uint64_t count =
            std::min<std::uint64_t>(static_cast<std::uint64_t>(std::max<tmsize_t>(size, 0)), left);
        if (count != 0)
            client.stream->read(count, buffer);
        return static_cast<tmsize_t>(count);
    }
    catch (...)
    {
        client.pending = std::current_exception();
        return -1;
    }
}

tmsize_t on_write(thandle_t handle, void* buffer, tmsize_t size) noexcept
{
    Client& client = client_of(handle);
    try
    {
        if (size > 0)
            client.stream->write(static_cast<std::uint64_t>(size), buffer);
        return size;
    }
    catch (...)
    {
        client.pending = std::current_exception();
        return -1;
    }
}

toff_t on_seek(thandle_t handle, toff_t offset, int whence) noexcept
{
    Client& client = client_of(handle);
    try
    {
        return static_cast<toff_t>(seek_tiff_client(*client.stream, client.start, offset, whence));
    }
    catch (...)
    {
        client.pending = std::current_exception();
        return static_cast<toff_t>(-1);
    }
}

int on_close(thandle_t) noexcept
{
    return 0;
}

toff_t on_size(thandle_t handle) noexcept
{
    Client& client = client_of(handle);
    try
    {
        const std::uint64_t total = client.stream->get_size();
        return total > static_cast<std::uint64_t>(client.start) ? total - static_cast<std::uint64_t>(client.start) : 0;
    }
    catch (...)
    {
        client.pending = std::current_exception();
        return 0;
    }
}

int on_map(thandle_t, void**, toff_t*) noexcept
{
    return 0;
}

void on_unmap(thandle_t, void*, toff_t) noexcept
{
}

int on_error(TIFF*, void* user_data, const char* module, const char* format, va_list arguments) noexcept
{
    Client& client = *static_cast<Client*>(user_data);
    if (!client.failed)
    {
        client.failed = true;
        std::snprintf(client.module, sizeof(client.module), "%s", module != nullptr ? module : "");
        std::vsnprintf(client.message, sizeof(client.message), format, arguments);
    }
    return 1;
}

int on_warning(TIFF*, void*, const char*, const char*, va_list) noexcept
{
    return 1;
}

// Raises what the last codec call left behind: a kept exception of a client
// procedure, else the codec's first error.
void check(Client& client)
{
    if (client.pending)
    {
        std::exception_ptr pending = client.pending;
        client.pending = nullptr;
        std::rethrow_exception(pending);
    }
    if (client.failed)
        throw TIFFModuleError(Zelk::Strings::format(L"TIFF %hs: %hs.", client.module, client.message));
}

// Raises the pending failure or, when there is none, the given message.
[[noreturn]] void fail(Client& client, const wchar_t* message)
{
    check(client);
    throw TIFFModuleError(message);
}

// An open handle, closed on every path.
struct Handle
{
    TIFF* tiff = nullptr;
    ~Handle()
    {
        if (tiff != nullptr)
            TIFFClose(tiff);
    }
    void close(Client& client)
    {
        TIFF* open = tiff;
        tiff = nullptr;
        TIFFClose(open);
        check(client);
    }
};

TIFF* open(Client& client, const char* mode, tmsize_t allocation_limit)
{
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    if (options == nullptr)
        throw std::bad_alloc();
    TIFFOpenOptionsSetErrorHandlerExtR(options, on_error, &client);
    TIFFOpenOptionsSetWarningHandlerExtR(options, on_warning, &client);
    if (allocation_limit != 0)
        TIFFOpenOptionsSetMaxSingleMemAlloc(options, allocation_limit);
    const std::string name = Zelk::Strings::to_multibyte(client.stream->get_description());
    TIFF* tiff = TIFFClientOpenExt(name.c_str(), mode, &client, on_read, on_write, on_seek, on_close, on_size, on_map,
                                   on_unmap, options);
    TIFFOpenOptionsFree(options);
    return tiff;
}

template <class T>
T clamp_round(double value, double scale)
{
    return static_cast<T>(std::clamp(std::nearbyint(value), 0.0, scale));
}

// Divides the colours of every pixel with a non-zero alpha by it.
template <class T>
void unpremultiply_integer(T* samples, std::size_t pixels, unsigned stride, double scale)
{
    for (std::size_t i = 0; i < pixels; ++i, samples += stride)
    {
        if (samples[3] == 0)
            continue;
        const double alpha = samples[3] / scale;
        for (int c = 0; c < 3; ++c)
            samples[c] = clamp_round<T>((samples[c] / scale) * (1.0 / alpha) * scale, scale);
    }
}

template <class T>
void unpremultiply_real(T* samples, std::size_t pixels)
{
    for (std::size_t i = 0; i < pixels; ++i, samples += 4)
    {
        const T alpha = samples[3];
        if (alpha == T(0))
            continue;
        for (int c = 0; c < 3; ++c)
            samples[c] = samples[c] / alpha;
    }
}

void unpremultiply_half(Imath::half* samples, std::size_t pixels)
{
    for (std::size_t i = 0; i < pixels; ++i, samples += 4)
    {
        const float alpha = samples[3];
        if (alpha == 0.0f)
            continue;
        for (int c = 0; c < 3; ++c)
            samples[c] = Imath::half(float(samples[c]) / alpha);
    }
}

void premultiply(void* row, std::size_t pixels, int pixel_format)
{
    switch (pixel_format)
    {
    case PixelFormat::RGBA_U8:
    {
        auto* p = static_cast<std::uint8_t*>(row);
        for (std::size_t i = 0; i < pixels; ++i, p += 4)
            for (int c = 0; c < 3; ++c)
                p[c] = clamp_round<std::uint8_t>((p[c] / 255.0) * (p[3] / 255.0) * 255.0, 255.0);
        break;
    }
    case PixelFormat::RGBA_U16:
    {
        auto* p = static_cast<std::uint16_t*>(row);
        for (std::size_t i = 0; i < pixels; ++i, p += 4)
            for (int c = 0; c < 3; ++c)
                p[c] = clamp_round<std::uint16_t>((p[c] / 65535.0) * (p[3] / 65535.0) * 65535.0, 65535.0);
        break;
    }
    case PixelFormat::RGBA_F16:
    {
        auto* p = static_cast<Imath::half*>(row);
        for (std::size_t i = 0; i < pixels; ++i, p += 4)
            for (int c = 0; c < 3; ++c)
                p[c] = Imath::half(float(p[c]) * float(p[3]));
        break;
    }
    case PixelFormat::RGBA_F32:
    {
        auto* p = static_cast<float*>(row);
        for (std::size_t i = 0; i < pixels; ++i, p += 4)
            for (int c = 0; c < 3; ++c)
                p[c] *= p[3];
        break;
    }
    case PixelFormat::RGBA_F64:
    {
        auto* p = static_cast<double*>(row);
        for (std::size_t i = 0; i < pixels; ++i, p += 4)
            for (int c = 0; c < 3; ++c)
                p[c] *= p[3];
        break;
    }
    default:
        break;
    }
}

void unpremultiply(void* row, std::size_t pixels, int pixel_format)
{
    switch (pixel_format)
    {
    case PixelFormat::RGBA_U8:
        unpremultiply_integer(static_cast<std::uint8_t*>(row), pixels, 4, 255.0);
        break;
    case PixelFormat::RGBA_U16:
        unpremultiply_integer(static_cast<std::uint16_t*>(row), pixels, 4, 65535.0);
        break;
    case PixelFormat::RGBA_F16:
        unpremultiply_half(static_cast<Imath::half*>(row), pixels);
        break;
    case PixelFormat::RGBA_F32:
        unpremultiply_real(static_cast<float*>(row), pixels);
        break;
    case PixelFormat::RGBA_F64:
        unpremultiply_real(static_cast<double*>(row), pixels);
        break;
    default:
        break;
    }
}

// Refuses a picture larger than the image memory budget (unless only its header
// is read), or one whose single row the reader could not buffer, before anything
// is sized by it.
void check_size(Client& client, std::uint32_t width, std::uint32_t height, int pixel_format, std::uint64_t row_bytes,
                bool metadata_only)
{
    check(client);
    if (!metadata_only && !fits_image_memory_budget(width, height, pixel_format))
        throw ImageMemoryBudgetExceeded(image_memory_budget_message(width, height));
    if (row_bytes > std::uint64_t(read_allocation_limit))
        throw TIFFModuleError(Zelk::Strings::format(L"TIFFScanlineSize: Row of %llu bytes is too large.",
                                                    static_cast<unsigned long long>(row_bytes)));
}

// Pixel format of the direct path; -1 when the layout needs the RGBA interface.
int direct_pixel_format(unsigned sample_format, unsigned bits, unsigned samples, int extra_type)
{
    int base = -1; // the red-green-blue format of the channel format
    if (sample_format == SAMPLEFORMAT_UINT && bits == 8)
        base = PixelFormat::RGB_U8;
    else if (sample_format == SAMPLEFORMAT_UINT && bits == 16)
        base = PixelFormat::RGB_U16;
    else if (sample_format == SAMPLEFORMAT_IEEEFP && bits == 16)
        base = PixelFormat::RGB_F16;
    else if (sample_format == SAMPLEFORMAT_IEEEFP && bits == 32)
        base = PixelFormat::RGB_F32;
    else if (sample_format == SAMPLEFORMAT_IEEEFP && bits == 64)
        base = PixelFormat::RGB_F64;
    if (base < 0)
        return -1;
    if (samples == 3)
        return base;
    return extra_type == EXTRASAMPLE_UNSPECIFIED ? base + 1 : base + 2;
}

// The type of the one extra sample, or -1 when there is not exactly one.
int single_extra_sample(TIFF* tiff)
{
    std::uint16_t count = 0;
    std::uint16_t* types = nullptr;
    if (TIFFGetFieldDefaulted(tiff, TIFFTAG_EXTRASAMPLES, &count, &types) != 1 || count != 1 || types == nullptr)
        return -1;
    return types[0];
}

// The tags that decide how a picture is decoded.
struct Layout
{
    std::uint16_t photometric = 0;
    std::uint16_t planar = 0;
    std::uint16_t samples = 0;
    std::uint16_t orientation = 0;
    std::uint16_t sample_format = 0;
    std::uint16_t bits = 0;
    bool tiled = false;
    int extra_type = -1;
    bool floating_point = false;
};

Layout read_layout(TIFF* tiff, Client& client)
{
    Layout layout;
    if (TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &layout.photometric) != 1)
        fail(client, L"TIFFGetField: Failed to get photometric tag.");
    TIFFGetFieldDefaulted(tiff, TIFFTAG_PLANARCONFIG, &layout.planar);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &layout.samples);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_ORIENTATION, &layout.orientation);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLEFORMAT, &layout.sample_format);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &layout.bits);
    layout.tiled = TIFFIsTiled(tiff) != 0;
    layout.extra_type = single_extra_sample(tiff);
    layout.floating_point =
        layout.sample_format == SAMPLEFORMAT_IEEEFP || layout.sample_format == SAMPLEFORMAT_COMPLEXIEEEFP;
    check(client);
    return layout;
}

// The pixel format of the direct path for the layout; -1 when it needs the RGBA interface.
int direct_pixel_format(const Layout& layout)
{
    const unsigned samples = layout.samples;
    if (layout.photometric == PHOTOMETRIC_RGB && layout.planar == PLANARCONFIG_CONTIG &&
        (samples == 3 || samples == 4) && layout.orientation == ORIENTATION_TOPLEFT && !layout.tiled &&
        (samples == 3 || (layout.extra_type >= EXTRASAMPLE_UNSPECIFIED && layout.extra_type <= EXTRASAMPLE_UNASSALPHA)))
        return direct_pixel_format(layout.sample_format, layout.bits, samples, layout.extra_type);
    return -1;
}

// Contiguous RGB rows, top row first, read scanline by scanline in their own format.
void decode_direct(BitmapBase& bitmap, Client& client, Handle& handle, const Layout& layout, int pixel_format, bool hdr,
                   bool metadata_only)
{
    TIFF* tiff = handle.tiff;
    const unsigned bits = layout.bits;
    const unsigned samples = layout.samples;
    std::uint32_t width = 0, height = 0;
    if (TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width) != 1 || TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height) != 1)
        fail(client, L"TIFFGetField: Failed to get width/height tags.");
    check_size(client, width, height, pixel_format, std::uint64_t(bits / 8) * samples * width, metadata_only);
    bitmap.reset(static_cast<int>(std::min<std::uint32_t>(width, 0x7FFFFFFF)),
                 static_cast<int>(std::min<std::uint32_t>(height, 0x7FFFFFFF)), pixel_format, layout.floating_point);
    if (metadata_only)
    {
        handle.close(client);
        return;
    }
    const bool associated = samples == 4 && layout.extra_type == EXTRASAMPLE_ASSOCALPHA;
    const std::size_t row_bytes = std::size_t(bits / 8) * samples * width;
    const tmsize_t scanline = TIFFScanlineSize(tiff);
    check(client);
    std::vector<std::uint8_t> buffer(std::max<std::size_t>(row_bytes, scanline > 0 ? std::size_t(scanline) : 0));
    for (std::uint32_t row = 0; row < height; ++row)
    {
        if (TIFFReadScanline(tiff, buffer.data(), row, 0) != 1)
            fail(client, L"TIFFReadScanline: Failed to read scanline.");
        check(client);
        if (associated)
            unpremultiply(buffer.data(), width, pixel_format);
        bitmap.fetch_scanline(buffer.data(), pixel_format, static_cast<int>(row), layout.floating_point && hdr);
    }
    handle.close(client);
}

// The codec's RGBA image interface, ended when it was begun, with the tile buffer the codec reads into until
// the file is closed.
struct RGBAImage
{
    TIFFRGBAImage image{};
    bool begun = false;
    std::vector<std::uint8_t> tile_buffer;
    ~RGBAImage()
    {
        if (begun)
            TIFFRGBAImageEnd(&image);
    }
    void end()
    {
        TIFFRGBAImageEnd(&image);
        begun = false;
    }
};

// The codec checks that an uncompressed tile fills its read buffer, whose size it rounds up to whole kilobytes
// when the file is not mapped into memory: a buffer of exactly one tile lets it read such tiles. Empty when
// none is needed.
std::vector<std::uint8_t> set_up_tile_buffer(TIFF* tiff, Client& client, bool tiled)
{
    std::vector<std::uint8_t> tile_buffer;
    std::uint16_t compression = COMPRESSION_NONE;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_COMPRESSION, &compression);
    if (tiled && compression == COMPRESSION_NONE)
    {
        const tmsize_t tile_size = TIFFTileSize(tiff);
        check(client);
        if (tile_size <= 0 || tile_size > read_allocation_limit)
            fail(client, L"TIFFTileSize: Invalid tile size.");
        tile_buffer.resize(static_cast<std::size_t>(tile_size));
        if (TIFFReadBufferSetup(tiff, tile_buffer.data(), tile_size) != 1)
            fail(client, L"TIFFReadBufferSetup: Failed to set up the tile buffer.");
        check(client);
    }
    return tile_buffer;
}

// A band of stored rows per call: a whole strip or row of tiles as far as the raster limit allows. The rows
// come out top row first; pictures stored bottom row first are read from their last band, which the codec
// turns over.
void read_rgba_bands(BitmapBase& bitmap, Client& client, TIFF* tiff, RGBAImage& rgba, const Layout& layout,
                     bool premultiplied)
{
    const std::uint32_t width = rgba.image.width;
    const std::uint32_t height = rgba.image.height;
    rgba.image.req_orientation = ORIENTATION_TOPLEFT;
    const std::uint16_t orientation = layout.orientation;
    const bool bottom_up = orientation == ORIENTATION_BOTRIGHT || orientation == ORIENTATION_BOTLEFT ||
                           orientation == ORIENTATION_RIGHTBOT || orientation == ORIENTATION_LEFTBOT;
    std::uint32_t band = 1;
    TIFFGetFieldDefaulted(tiff, layout.tiled ? TIFFTAG_TILELENGTH : TIFFTAG_ROWSPERSTRIP, &band);
    band = std::clamp<std::uint32_t>(band, 1, height);
    band = static_cast<std::uint32_t>(
        std::min<std::uint64_t>(band, std::max<std::uint64_t>(1, raster_band_limit / (std::uint64_t(width) * 4))));
    rgba.tile_buffer = set_up_tile_buffer(tiff, client, layout.tiled);

    std::vector<std::uint32_t> raster(std::size_t(width) * band);
    const std::uint32_t bands = (height - 1) / band + 1;
    for (std::uint32_t i = 0; i < bands; ++i)
    {
        // Stored rows first .. first + count - 1, which are picture rows
        // top .. top + count - 1.
        const std::uint32_t first = (bottom_up ? bands - 1 - i : i) * band;
        const std::uint32_t count = std::min(band, height - first);
        const std::uint32_t top = bottom_up ? height - first - count : first;
        rgba.image.row_offset = static_cast<int>(first);
        rgba.image.col_offset = 0;
        if (TIFFRGBAImageGet(&rgba.image, raster.data(), width, count) <= 0)
            fail(client, L"TIFFRGBAImageGet: Failed to get image.");
        check(client);
        for (std::uint32_t r = 0; r < count; ++r)
        {
            std::uint32_t* row = raster.data() + std::size_t(r) * width;
            // Packed as red in the low byte: red, green, blue, alpha in memory.
            for (std::uint32_t x = 0; x < width; ++x)
            {
                const std::uint32_t pixel = row[x];
                const std::uint8_t bytes[4] = {
                    static_cast<std::uint8_t>(TIFFGetR(pixel)), static_cast<std::uint8_t>(TIFFGetG(pixel)),
                    static_cast<std::uint8_t>(TIFFGetB(pixel)), static_cast<std::uint8_t>(TIFFGetA(pixel))};
                std::memcpy(row + x, bytes, 4);
            }
            if (premultiplied)
                unpremultiply(row, width, PixelFormat::RGBA_U8);
            bitmap.fetch_scanline(row, PixelFormat::RGBA_U8, static_cast<int>(top + r), layout.floating_point);
        }
    }
}

// Everything else through the RGBA image interface, as 8-bit RGB or RGBA; false when the codec cannot decode
// the layout (the reason noted).
bool decode_through_rgba(BitmapBase& bitmap, Client& client, Handle& handle, const Layout& layout, bool metadata_only)
{
    TIFF* tiff = handle.tiff;
    char message[1024] = {};
    if (TIFFRGBAImageOK(tiff, message) != 1)
    {
        // The codec's own words for the layout it cannot decode.
        note_unread_reason(message[0] != '\0' ? Zelk::Strings::format(L"%hs.", message)
                                              : std::wstring(L"The TIFF layout is not supported."));
        handle.close(client);
        return false;
    }
    client.failed = false; // the test's own complaints are no error of the file
    RGBAImage rgba;
    if (TIFFRGBAImageBegin(&rgba.image, tiff, 1, message) != 1)
    {
        check(client);
        if (message[0] != '\0')
            throw TIFFModuleError(Zelk::Strings::format(L"TIFFRGBAImageBegin: %hs.", message));
        throw TIFFModuleError(L"TIFFRGBAImageBegin: Failed to begin decoding.");
    }
    rgba.begun = true;
    check(client);

    const int extra_type = layout.extra_type;
    const bool alpha = extra_type == EXTRASAMPLE_ASSOCALPHA || extra_type == EXTRASAMPLE_UNASSALPHA;
    // The interface hands out premultiplied colours: associated alpha as
    // stored, and RGB with unassociated alpha multiplied by the codec.
    const bool premultiplied = extra_type == EXTRASAMPLE_ASSOCALPHA ||
                               (extra_type == EXTRASAMPLE_UNASSALPHA && layout.photometric == PHOTOMETRIC_RGB);
    const int pixel_format = alpha ? PixelFormat::RGBA_U8 : PixelFormat::RGB_U8;
    const std::uint32_t width = rgba.image.width;
    const std::uint32_t height = rgba.image.height;
    check_size(client, width, height, pixel_format, std::uint64_t(width) * 4, metadata_only);
    bitmap.reset(static_cast<int>(std::min<std::uint32_t>(width, 0x7FFFFFFF)),
                 static_cast<int>(std::min<std::uint32_t>(height, 0x7FFFFFFF)), pixel_format, layout.floating_point);
    if (!metadata_only)
        read_rgba_bands(bitmap, client, tiff, rgba, layout, premultiplied);
    rgba.end();
    handle.close(client);
    return true;
}

bool decode(BitmapBase& bitmap, Client& client, bool hdr, bool metadata_only)
{
    Handle handle;
    handle.tiff = open(client, "rb", read_allocation_limit);
    if (handle.tiff == nullptr)
        fail(client, L"TIFFClientOpen: Failed to open TIFF.");
    check(client);
    const Layout layout = read_layout(handle.tiff, client);
    const int pixel_format = direct_pixel_format(layout);
    if (pixel_format >= 0)
    {
        decode_direct(bitmap, client, handle, layout, pixel_format, hdr, metadata_only);
        return true;
    }
    return decode_through_rgba(bitmap, client, handle, layout, metadata_only);
}

} // namespace


std::uint64_t seek_tiff_client(Zelk::IO::Stream& stream, std::int64_t start, std::uint64_t offset, int whence)
{
    const auto signed_offset = static_cast<std::int64_t>(offset);
    std::int64_t position = 0;
    switch (whence)
    {
    case SEEK_SET:
        position = stream.seek(start + signed_offset, Zelk::IO::Stream::seek_from_start);
        break;
    case SEEK_CUR:
        position = stream.seek(signed_offset, Zelk::IO::Stream::seek_from_current);
        break;
    case SEEK_END:
        // An absolute target: the stream classes differ in the sign of their end-relative seeks (a file seeks to
        // size + offset, a memory stream to size - offset), while the codec always means size + offset.
        position = stream.seek(static_cast<std::int64_t>(stream.get_size()) + signed_offset,
                               Zelk::IO::Stream::seek_from_start);
        break;
    default:
        throw Zelk::ArgumentError(
            Zelk::Strings::format(L"Invalid seek whence %i (TIFF %ls).", whence, stream.get_description().c_str()));
    }
    return static_cast<std::uint64_t>(position - start);
}

bool read_tiff(BitmapBase& bitmap, Zelk::IO::Stream& stream, bool hdr, bool metadata_only)
{
    const std::int64_t start = stream.get_position();
    const std::uint64_t size = stream.get_size();
    if (start < 0 || size < static_cast<std::uint64_t>(start) || size - static_cast<std::uint64_t>(start) < 4)
        return false;
    std::uint8_t magic[4];
    stream.read(sizeof(magic), magic);
    const bool little = magic[0] == 'I' && magic[1] == 'I' && magic[2] == 42 && magic[3] == 0;
    const bool big = magic[0] == 'M' && magic[1] == 'M' && magic[2] == 0 && magic[3] == 42;
    if (!little && !big)
        return false;
    stream.seek(start, Zelk::IO::Stream::seek_from_start);

    Client client;
    client.stream = &stream;
    client.start = start;
    try
    {
        return decode(bitmap, client, hdr, metadata_only);
    }
    catch (const TIFFModuleError& error)
    {
        note_unread_reason(L"damaged: " + error.get_message());
        return false;
    }
}

void write_tiff(BitmapBase& bitmap, Zelk::IO::Stream& stream, bool hdr, int format, int channel_format, int compression)
{
    if (format < tiff_automatic || format > tiff_rgba)
        throw InvalidTIFFBitmapFormat(
            Zelk::Strings::format(L"Invalid TIFF bitmap format %i (%ls).", format, stream.get_description().c_str()));
    const bool alpha = format == tiff_rgba || (format == tiff_automatic && bitmap.has_alpha());
    const unsigned samples = alpha ? 4 : 3;

    // Bits per sample and whether samples are floating point.
    unsigned bits = 0;
    bool floating_point = false;
    const int own = bitmap.get_channel_format();
    switch (channel_format)
    {
    case tiff_channel_automatic:
        bits = own == 0 ? 8 : 16;
        break;
    case tiff_channel_as_bitmap:
        bits = own == 0 ? 8 : own <= 3 ? 16 : own == 4 ? 32 : 64;
        floating_point = own >= 3;
        break;
    case tiff_channel_8_bits:
        bits = 8;
        break;
    case tiff_channel_16_bits:
        bits = 16;
        break;
    case tiff_channel_half:
        bits = 16;
        floating_point = true;
        break;
    case tiff_channel_float:
        bits = 32;
        floating_point = true;
        break;
    case tiff_channel_double:
        bits = 64;
        floating_point = true;
        break;
    default:
        throw InvalidTIFFChannelFormat(Zelk::Strings::format(L"Invalid TIFF channel format %i (%ls).", channel_format,
                                                             stream.get_description().c_str()));
    }
    int pixel_format = direct_pixel_format(floating_point ? SAMPLEFORMAT_IEEEFP : SAMPLEFORMAT_UINT, bits, 3, -1);
    if (alpha)
        pixel_format += 2;

    const std::uint32_t width = static_cast<std::uint32_t>(bitmap.get_width());
    const std::uint32_t height = static_cast<std::uint32_t>(bitmap.get_height());
    const std::uint64_t bytes_per_pixel = static_cast<std::uint64_t>(pixel_format_size(pixel_format));
    if (bytes_per_pixel * width * height > 0xFFF00000u)
        throw InvalidBitmapDimensions(Zelk::Strings::format(L"Invalid TIFF bitmap dimensions %ux%u, pixel format %i.",
                                                            width, height, pixel_format));
    if (compression < tiff_compression_none || compression > tiff_compression_deflate)
        throw InvalidTIFFCompression(Zelk::Strings::format(L"Invalid TIFF compression %i (%ls).", compression,
                                                           stream.get_description().c_str()));
    static constexpr std::uint16_t codes[] = {COMPRESSION_NONE, COMPRESSION_LZW, COMPRESSION_ADOBE_DEFLATE};

    Client client;
    client.stream = &stream;
    client.start = stream.get_position();
    Handle handle;
    handle.tiff = open(client, "wb", 0);
    if (handle.tiff == nullptr)
        fail(client, L"TIFFClientOpen: Failed to open TIFF.");
    TIFF* tiff = handle.tiff;

    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(tiff, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, bits);
    TIFFSetField(tiff, TIFFTAG_SAMPLEFORMAT, floating_point ? SAMPLEFORMAT_IEEEFP : SAMPLEFORMAT_UINT);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, samples);
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tiff, 0));
    if (alpha)
    {
        const std::uint16_t extra = EXTRASAMPLE_ASSOCALPHA;
        TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, 1, &extra);
    }
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, codes[compression]);
    check(client);

    std::vector<std::uint8_t> row(static_cast<std::size_t>(bytes_per_pixel) * width);
    for (std::uint32_t y = 0; y < height; ++y)
    {
        bitmap.store_scanline(row.data(), pixel_format, static_cast<int>(y), floating_point && hdr);
        if (alpha)
            premultiply(row.data(), width, pixel_format);
        if (TIFFWriteScanline(tiff, row.data(), y, 0) < 1)
            fail(client, L"TIFFWriteScanline: Failed to write scanline.");
        check(client);
    }
    handle.close(client);
}

} // namespace Zelk::Graphics
