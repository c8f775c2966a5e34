// The picture format dispatcher and the size-only bitmap.
#include "Zelk_Graphics/ImageFile.h"
#include "Zelk_Graphics/ImageReadReasons.h"

#include "Zelk_Core/Strings.h"
#include "Zelk_Graphics/Pixel.h"

#include <atomic>

namespace Zelk::Graphics
{

namespace
{

// Runs one reader; true when it read the picture.
bool run_reader(int storage_format, BitmapBase& bitmap, Zelk::IO::Stream& stream, bool hdr, bool metadata_only,
                ImageMetaDataPtr& extra, bool* hdr_applied)
{
    bool read = false;
    switch (storage_format)
    {
    case storage_bmp:
        return read_bmp(bitmap, stream, metadata_only);
    case storage_tga:
        return read_tga(bitmap, stream, metadata_only);
    case storage_jpeg:
        return read_jpeg(bitmap, stream, extra, metadata_only);
    case storage_png:
        return read_png(bitmap, stream, metadata_only);
    case storage_tiff:
        read = read_tiff(bitmap, stream, hdr, metadata_only);
        break;
    case storage_pfm:
        read = read_pfm(bitmap, stream, hdr, metadata_only);
        break;
    case storage_openexr:
        read = read_openexr(bitmap, stream, hdr, metadata_only);
        break;
    default:
        return false;
    }
    // Reached only by the three readers that take the hdr flag; the others return from the switch
    // and leave the caller's value alone. A failed read leaves it alone too, so while probing one
    // reader cannot spoil the answer of the next.
    if (read && hdr_applied != nullptr)
        *hdr_applied = hdr;
    return read;
}

// Order in which storage format 0 tries the readers.
constexpr int probe_order[] = {storage_tga, storage_jpeg,    storage_tiff, storage_png,
                               storage_pfm, storage_openexr, storage_bmp};

// Atomic because the budget is shared by all threads. Relaxed access is enough, as no other data
// is published along with the number.
std::atomic<std::uint64_t> image_memory_budget{default_image_memory_budget};

// The note of the reader load_bitmap runs on this thread; null outside load_bitmap.
thread_local std::wstring* unread_reason = nullptr;

// Lets the readers' notes reach `reason` while it lives.
class UnreadReasonScope
{
public:
    // Remembers the previous target, so a load_bitmap running inside another one on the same
    // thread hands the notes back to the outer one when it ends.
    explicit UnreadReasonScope(std::wstring& reason) : m_outer(unread_reason) { unread_reason = &reason; }
    UnreadReasonScope(const UnreadReasonScope&) = delete;
    UnreadReasonScope& operator=(const UnreadReasonScope&) = delete;
    ~UnreadReasonScope() { unread_reason = m_outer; }

private:
    std::wstring* m_outer;
};

// Names the format for the error text; a number without a reader of its own, such as storage_any,
// becomes "unknown".
const wchar_t* format_name(int storage_format)
{
    switch (storage_format)
    {
    case storage_bmp:
        return L"BMP";
    case storage_tga:
        return L"TGA";
    case storage_jpeg:
        return L"JPEG";
    case storage_tiff:
        return L"TIFF";
    case storage_png:
        return L"PNG";
    case storage_pfm:
        return L"PFM";
    case storage_openexr:
        return L"OpenEXR";
    default:
        return L"unknown";
    }
}

// The number shown is the format the caller asked for, so an automatic probe reports 0 and not the
// reader that came closest.
std::wstring unknown_format_message(const Zelk::IO::Stream& stream, int storage_format)
{
    return Zelk::Strings::format(L"Unknown bitmap storage format in %ls (%i was expected).",
                                 stream.get_description().c_str(), storage_format);
}

} // namespace

void note_unread_reason(const std::wstring& reason)
{
    // The first note wins, so a reader should note the most telling reason first. Outside
    // load_bitmap there is no target and the note is dropped.
    if (unread_reason != nullptr && unread_reason->empty())
        *unread_reason = reason;
}

void check_image_memory_budget(std::int64_t width, std::int64_t height, int pixel_format,
                               const Zelk::IO::Stream& stream, int storage_format)
{
    if (!fits_image_memory_budget(width, height, pixel_format))
        throw ImageMemoryBudgetExceeded(unknown_format_message(stream, storage_format) + L"\n" +
                                        image_memory_budget_message(width, height));
}

void set_image_memory_budget(std::uint64_t bytes)
{
    image_memory_budget.store(bytes, std::memory_order_relaxed);
}

std::uint64_t get_image_memory_budget()
{
    return image_memory_budget.load(std::memory_order_relaxed);
}

bool fits_image_memory_budget(std::int64_t width, std::int64_t height, int pixel_format)
{
    // Must come before the casts below, where a width of -1 would turn into a huge unsigned
    // number, and before pixel_format_size is asked about a format outside the table's range.
    if (width < 0 || height < 0 || pixel_format < 0 || pixel_format >= PixelFormat::count)
        return false;
    std::uint64_t pixels = 0;
    std::uint64_t bytes = 0;
    // Both products are checked because a wrapped one could look small: 2^33 by 2^33 pixels would
    // wrap to 0 and seem to fit. Overflow counts as not fitting.
    if (__builtin_mul_overflow(static_cast<std::uint64_t>(width), static_cast<std::uint64_t>(height), &pixels) ||
        __builtin_mul_overflow(pixels, static_cast<std::uint64_t>(pixel_format_size(pixel_format)), &bytes))
        return false;
    // A picture of exactly the budget still fits: 1000x1000 pixels of 4 bytes pass with a budget
    // of 4000000.
    return bytes <= get_image_memory_budget();
}

std::wstring image_memory_budget_message(std::int64_t width, std::int64_t height)
{
    return Zelk::Strings::format(L"Image of %llux%llu pixels exceeds the image memory budget of %llu bytes.",
                                 static_cast<long long>(width), static_cast<long long>(height),
                                 static_cast<unsigned long long>(get_image_memory_budget()));
}

// Runs the one reader asked for, or with storage_any each in probe_order until one succeeds. A
// reader answers false for data it does not take, and only when none succeeds does that become an
// exception. On success the stream stays where the reader left it; on any exception it goes back
// to where it stood on entry. The returned metadata can be filled by the JPEG reader only.
ImageMetaDataPtr load_bitmap(BitmapBase& bitmap, Zelk::IO::Stream& stream, bool hdr, int storage_format,
                             bool metadata_only, bool* hdr_applied)
{
    ImageMetaDataPtr extra;
    // Cleared first, so that the caller finds false even when the load throws.
    if (hdr_applied != nullptr)
        *hdr_applied = false;
    // The picture may begin in the middle of a stream, so every rewind goes to this position and
    // not to 0.
    const std::int64_t start = stream.get_position();
    try
    {
        if (storage_format < 0 || storage_format > storage_openexr)
            throw InvalidBitmapStorageFormat(Zelk::Strings::format(L"Invalid bitmap storage format %i in %ls.",
                                                                   storage_format, stream.get_description().c_str()));
        // The first reason noted by a reader that knew the data, and its format.
        std::wstring reason;
        int reason_format = storage_any;
        const auto run = [&](int format) {
            // A fresh string for each reader: note_unread_reason writes only into an empty one, so
            // a shared string would credit a later reader with an earlier reader's note.
            std::wstring noted;
            bool done = false;
            {
                // The inner block ends the scope before the note is examined, and also when the
                // reader throws, so the thread's pointer never outlives the string it points to.
                UnreadReasonScope scope(noted);
                done = run_reader(format, bitmap, stream, hdr, metadata_only, extra, hdr_applied);
            }
            // Only the first reader with a reason is kept. If TIFF and then PNG both note one, the
            // message names TIFF.
            if (!done && !noted.empty() && reason.empty())
            {
                reason = noted;
                reason_format = format;
            }
            return done;
        };
        bool read = false;
        if (storage_format != storage_any)
        {
            read = run(storage_format);
        }
        else
        {
            bool first = true;
            for (int format : probe_order)
            {
                // A failed reader may have consumed bytes, so each later one starts from a rewound
                // stream. The first finds it in place already.
                if (!first)
                    stream.seek(start, Zelk::IO::Stream::seek_from_start);
                first = false;
                // Only an answer of false moves on to the next format; an exception from a reader
                // ends the probing.
                if ((read = run(format)))
                    break;
            }
        }
        // A reader that knew the data adds why it could not read them, on a line of its own.
        if (!read && !reason.empty())
            throw UnknownBitmapStorageFormat(unknown_format_message(stream, storage_format) + L"\n" +
                                             Zelk::Strings::format(L"The %ls picture in %ls cannot be read: %ls",
                                                                   format_name(reason_format),
                                                                   stream.get_description().c_str(), reason.c_str()));
        if (!read)
            throw UnknownBitmapStorageFormat(unknown_format_message(stream, storage_format));
    }
    catch (const ImageMemoryBudgetExceeded& error)
    {
        // The picture is not read, as for any data no reader takes; the budget's message says why.
        stream.seek(start, Zelk::IO::Stream::seek_from_start);
        // Keeps the exception type, so callers can tell an oversized picture from an unknown
        // format. The handler below does not see what is thrown here, which is why this one
        // rewinds the stream itself.
        throw ImageMemoryBudgetExceeded(unknown_format_message(stream, storage_format) + L"\n" + error.get_message());
    }
    catch (...)
    {
        // Rewinds before passing the same exception on, so the caller can try the data again.
        stream.seek(start, Zelk::IO::Stream::seek_from_start);
        throw;
    }
    return extra;
}

// Loads into this object with metadata_only set, then puts the stream back so the picture can be
// read in full afterwards. When the load throws, load_bitmap has already rewound the stream to the
// same place.
BitmapMetadata::BitmapMetadata(Zelk::IO::Stream& stream, int storage_format)
{
    const std::int64_t position = stream.get_position();
    load_bitmap(*this, stream, false, storage_format, true, nullptr);
    stream.seek(position, Zelk::IO::Stream::seek_from_start);
}

int BitmapMetadata::get_channel_format() const
{
    // Channel format, channel size and alpha are all derived from the one stored pixel format, so
    // they cannot disagree with each other.
    return pixel_format_channel_format(m_pixel_format);
}

int BitmapMetadata::get_channel_size() const
{
    return pixel_format_channel_size(m_pixel_format);
}

bool BitmapMetadata::has_alpha() const
{
    return pixel_format_has_alpha(m_pixel_format);
}

bool BitmapMetadata::has_pixel_format(int pixel_format) const
{
    return pixel_format == m_pixel_format;
}

// Records size and format without allocating pixels. A picture over the budget still passes while
// both sides are within max_dimension, and a longer side that fits the budget goes on to
// set_dimensions.
void BitmapMetadata::reset(int width, int height, int pixel_format, bool floating_point)
{
    // A header read alone is not held against the budget, but a size that no bitmap can hold is named for the
    // budget it exceeds, as the decoding's refusal would name it.
    if ((width > max_dimension || height > max_dimension) && !fits_image_memory_budget(width, height, pixel_format))
        throw ImageMemoryBudgetExceeded(image_memory_budget_message(width, height));
    // The results are dropped. Both calls stand before the first change, so if either raises, the
    // object keeps its former size and format.
    pixel_format_channel_format(pixel_format);
    pixel_format_has_alpha(pixel_format);
    set_dimensions(width, height);
    m_pixel_format = pixel_format;
    m_floating_point = floating_point;
}

// There are no pixels here to copy, so fetching and storing both raise an error and leave the
// caller's buffer untouched.
void BitmapMetadata::fetch_scanline(const void*, int, int, bool)
{
    throw Zelk::LogicError(Zelk::Strings::format(L"Scanline fetching is not implemented for bitmap metadata %p.",
                                                 static_cast<void*>(this)));
}

void BitmapMetadata::store_scanline(void*, int, int, bool)
{
    throw Zelk::LogicError(Zelk::Strings::format(L"Scanline storing is not implemented for bitmap metadata %p.",
                                                 static_cast<void*>(this)));
}

} // namespace Zelk::Graphics
