// The host exchange operations of the local application: the host's image, mask, histogram and recorded settings
// for the application, its result written back, progress, abort and the settings block it leaves.
#include "Plugin/LocalApplication.h"

#include "Plugin/HostColorConverter.h"

#include "PVNLib/Imaging/Histogram.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace PVN_Plugin
{

using FilterHost::FilterRecord;
using PVNLib::HostXI::ResponseState;
using Zelk::Strings::format;

namespace
{

// Bounds for the tile sides the host suggests in read_histogram. A suggestion of 0 becomes 64 and
// one of 5000 becomes 1024, so the tile loops always advance and a single request stays bounded.
constexpr std::int32_t MIN_HISTOGRAM_TILE = 64;
constexpr std::int32_t MAX_HISTOGRAM_TILE = 1024;

// One request to the host: the rectangles and planes are set and advanceState is called; closing empties the
// rectangles and calls advanceState once more so that the host releases or commits its buffers, also when the
// caller leaves with an exception.
class HostRequest
{
public:
    explicit HostRequest(FilterRecord& record) : m_record(record) {}
    ~HostRequest() { close(); }
    // A copy would carry m_open along, and both destructors would then call advanceState for the
    // same request.
    HostRequest(const HostRequest&) = delete;
    HostRequest& operator=(const HostRequest&) = delete;

    // The host's answer: 0 when its buffers are ready. Planes apply to the rectangle given for reading or
    // writing; a mask request leaves them alone.
    FilterHost::OSErr open(const FilterHost::Rect* in, const FilterHost::Rect* out, const FilterHost::Rect* mask,
                           std::int16_t first_plane, std::int16_t last_plane)
    {
        // One object can serve several requests in turn. The earlier one is closed first, so
        // pointers taken from its buffers must not be used after this call.
        close();
        // close() returns early when nothing was open, so rectangles left in the record by other
        // code are cleared here; otherwise the host would be asked for them as well.
        empty();
        if (in != nullptr)
        {
            m_record.inRect = *in;
            m_record.inLoPlane = first_plane;
            m_record.inHiPlane = last_plane;
        }
        if (out != nullptr)
        {
            m_record.outRect = *out;
            m_record.outLoPlane = first_plane;
            m_record.outHiPlane = last_plane;
        }
        if (mask != nullptr)
            m_record.maskRect = *mask;
        // Set before the call, so that a request the host answers with an error is closed in the
        // same way as a successful one.
        m_open = true;
        return m_record.advanceState();
    }

    void close()
    {
        if (!m_open)
            return;
        // Cleared before the host is called, so a second close(), for example by the destructor
        // after an explicit one, does nothing.
        m_open = false;
        empty();
        m_record.advanceState();
    }

private:
    // Resets the rectangles alone; the plane numbers keep their last values until open() sets them
    // for a new rectangle.
    void empty()
    {
        m_record.inRect = FilterHost::Rect();
        m_record.outRect = FilterHost::Rect();
        m_record.maskRect = FilterHost::Rect();
    }

    // Held by reference: the record has to outlive the request, because the destructor still
    // writes to it and calls through it.
    FilterRecord& m_record;
    bool m_open = false;
};

// The state of a host answer: the user's cancel declines, another error fails with the message.
ResponseState state_of(FilterHost::OSErr answer, const wchar_t* failure, std::wstring& message)
{
    if (answer == 0)
        return PVNLib::HostXI::Success;
    // The message stays untouched here, since a cancel by the user is not an error to report.
    if (answer == FilterHost::result_cancelled)
        return PVNLib::HostXI::Declined;
    // The failure text must hold exactly one %i, which receives the host's error code.
    message = format(failure, static_cast<int>(answer));
    return PVNLib::HostXI::Failed;
}

// Rows of a host buffer. The host gives the distance between rows, or 0 for rows as wide as the document;
// a buffer without data, or with rows narrower than the rectangle, is refused before it is touched.
struct HostRows
{
    std::uint8_t* data = nullptr;
    std::ptrdiff_t stride = 0;

    // y counts from the top of the requested rectangle, not of the document. The product is formed
    // in ptrdiff_t, as the stride has that type.
    std::uint8_t* row(std::int32_t y) const { return data + y * stride; }
};

bool get_host_rows(void* data, std::int32_t row_bytes, std::int32_t pixel_bytes, std::int32_t width,
                   std::int32_t image_width, HostRows& rows, std::wstring& message)
{
    rows.data = static_cast<std::uint8_t*>(data);
    // With a row length of 0, 3 bytes per pixel and a document 1000 pixels wide, the stride
    // becomes 3000, even if the rectangle itself is narrower.
    rows.stride = row_bytes != 0 ? row_bytes : static_cast<std::ptrdiff_t>(pixel_bytes) * image_width;
    // A rectangle 100 pixels wide with 4 bytes per pixel needs a stride of at least 400; 399 is
    // refused. A negative row length fails here too, because the callers' widths are at least 1.
    if (rows.data != nullptr && rows.stride >= static_cast<std::ptrdiff_t>(pixel_bytes) * width)
        return true;
    message = format(L"Unexpected host buffer (data %p, row length %i).", data, row_bytes);
    return false;
}

// A new RGBA bitmap of the depth with its rows.
std::unique_ptr<Zelk::Graphics::BitmapBase> new_rgba_bitmap(std::int32_t depth, std::int32_t width, std::int32_t height,
                                                            std::vector<std::uint8_t*>& rows)
{
    // The argument is a null pointer that carries nothing but the bitmap type; it is not
    // dereferenced.
    const auto make = [&](auto* type) -> std::unique_ptr<Zelk::Graphics::BitmapBase> {
        using Type = std::remove_pointer_t<decltype(type)>;
        auto bitmap = std::make_unique<Type>(width, height);
        // Rows are appended, so the vector must come in empty for rows[y] to be row y. The
        // pointers lead into the bitmap and are usable only as long as it lives; moving the
        // unique_ptr does not disturb them.
        for (std::int32_t y = 0; y < height; ++y)
            rows.push_back(bitmap->get_row_data(y));
        return bitmap;
    };
    if (depth == 8)
        return make(static_cast<Zelk::Graphics::BitmapRGBA_U8*>(nullptr));
    if (depth == 16)
        return make(static_cast<Zelk::Graphics::BitmapRGBA_U15*>(nullptr));
    // A depth other than 8 or 16 is handled as 32-bit float, here and in get_rgba_rows.
    return make(static_cast<Zelk::Graphics::BitmapRGBA_F32*>(nullptr));
}

// The rows of an RGBA bitmap of the depth; StateError for a bitmap of another kind.
void get_rgba_rows(Zelk::Graphics::BitmapBase& bitmap, std::int32_t depth, std::vector<std::uint8_t*>& rows)
{
    // The rows follow the bitmap's own height, so a caller that loops over a rectangle has to
    // compare the sizes first, as write_image does.
    const auto take = [&](auto* typed) {
        if (typed == nullptr)
            throw Zelk::StateError(format(L"Unexpected image bitmap for a host image of %i bits.", depth));
        for (std::int32_t y = 0; y < typed->get_height(); ++y)
            rows.push_back(typed->get_row_data(y));
    };
    // The dynamic_cast yields null when the bitmap's type does not fit the host depth, and take
    // turns that into the exception.
    if (depth == 8)
        take(dynamic_cast<Zelk::Graphics::BitmapRGBA_U8*>(&bitmap));
    else if (depth == 16)
        take(dynamic_cast<Zelk::Graphics::BitmapRGBA_U15*>(&bitmap));
    else
        take(dynamic_cast<Zelk::Graphics::BitmapRGBA_F32*>(&bitmap));
}

} // namespace

bool LocalApplication::to_host_rect(const PVNLib::HostXI::Rect& rect, FilterHost::Rect& host_rect, const wchar_t* what,
                                    std::wstring& message) const
{
    // Host rectangles have 16-bit coordinates. An edge at 32767 passes, while 32768 is refused
    // instead of wrapping to a negative number.
    constexpr std::int32_t limit = std::numeric_limits<std::int16_t>::max();
    // Empty and inverted rectangles are refused along with those outside the document, so after
    // success the callers can rely on a width and height of at least 1.
    if (rect.left < 0 || rect.top < 0 || rect.right > m_host_info.width || rect.bottom > m_host_info.height ||
        rect.right <= rect.left || rect.bottom <= rect.top || rect.right > limit || rect.bottom > limit)
    {
        message = format(L"Invalid %ls rectangle (%i;%i %i;%i).", what, rect.left, rect.top, rect.right, rect.bottom);
        return false;
    }
    host_rect.top = static_cast<std::int16_t>(rect.top);
    host_rect.left = static_cast<std::int16_t>(rect.left);
    host_rect.bottom = static_cast<std::int16_t>(rect.bottom);
    host_rect.right = static_cast<std::int16_t>(rect.right);
    return true;
}

// Reads in two host requests, first the colour planes and then, if there are any, the transparency
// planes, and merges both into one RGBA bitmap of the host's depth.
ResponseState LocalApplication::read_image(const PVNLib::HostXI::Rect& rect,
                                           std::unique_ptr<Zelk::Graphics::BitmapBase>& bitmap, std::wstring& message)
{
    FilterRecord& record = get_filter_record();
    FilterHost::Rect area;
    if (!to_host_rect(rect, area, L"read image", message))
        return PVNLib::HostXI::Failed;
    const std::int32_t width = rect.right - rect.left;
    const std::int32_t height = rect.bottom - rect.top;
    const std::int32_t sample = get_sample_size();
    HostColorConverter converter(m_color_model, m_bit_depth, m_color_space_suite, record.colorServices);

    HostRequest request(record);
    FilterHost::OSErr answer =
        request.open(&area, nullptr, nullptr, m_input_planes.image_first, m_input_planes.image_last);
    if (answer != 0)
        return state_of(answer, L"Failed to read host image (advanceState() returned %i).", message);
    // The row check uses whole host pixels: 3 samples of 2 bytes make 6 bytes, so 10 pixels need a
    // row of at least 60 bytes.
    HostRows host;
    if (!get_host_rows(record.inData, record.inRowBytes, converter.get_host_samples() * sample, width, m_image_width,
                       host, message))
        return PVNLib::HostXI::Failed;
    std::vector<std::uint8_t*> rows;
    std::unique_ptr<Zelk::Graphics::BitmapBase> result = new_rgba_bitmap(m_bit_depth, width, height, rows);
    for (std::int32_t y = 0; y < height; ++y)
        converter.read_row(host.row(y), rows[y], width);

    if (m_input_planes.has_transparency())
    {
        // Opening again closes the colour request and gives inData a new meaning. The colours must
        // therefore be copied out before this point, and the host rows fetched anew after it.
        answer =
            request.open(&area, nullptr, nullptr, m_input_planes.transparency_first, m_input_planes.transparency_last);
        if (answer != 0)
            return state_of(answer, L"Failed to read host transparency (advanceState() returned %i).", message);
        // The transparency is read as a single plane, so a pixel is one sample wide here.
        if (!get_host_rows(record.inData, record.inRowBytes, sample, width, m_image_width, host, message))
            return PVNLib::HostXI::Failed;
        // Each value goes to the fourth sample of its RGBA pixel. With 2-byte samples, pixel 5 is
        // copied from byte 10 of the host row to byte (4 * 5 + 3) * 2 = 46 of the bitmap row.
        for (std::int32_t y = 0; y < height; ++y)
            for (std::int32_t x = 0; x < width; ++x)
                std::memcpy(rows[y] + (4 * x + 3) * sample, host.row(y) + x * sample, sample);
    }
    // Handed over only now, so a failed or declined read leaves the caller's bitmap as it was.
    bitmap = std::move(result);
    return PVNLib::HostXI::Success;
}

ResponseState LocalApplication::read_mask(const PVNLib::HostXI::Rect& rect,
                                          std::unique_ptr<Zelk::Graphics::BitmapBase>& bitmap, std::wstring& message)
{
    FilterRecord& record = get_filter_record();
    // Checked before a request is opened: without a mask the host is not called at all.
    if (!record.haveMask)
    {
        message = L"No host mask present.";
        return PVNLib::HostXI::Failed;
    }
    FilterHost::Rect area;
    if (!to_host_rect(rect, area, L"read mask", message))
        return PVNLib::HostXI::Failed;
    const std::int32_t width = rect.right - rect.left;
    const std::int32_t height = rect.bottom - rect.top;
    HostRequest request(record);
    // The plane numbers are placeholders, as open() stores them only with an input or output
    // rectangle.
    const FilterHost::OSErr answer = request.open(nullptr, nullptr, &area, 0, 0);
    if (answer != 0)
        return state_of(answer, L"Failed to read host mask (advanceState() returned %i).", message);
    HostRows host;
    // The mask has one byte per pixel whatever the depth of the image.
    if (!get_host_rows(record.maskData, record.maskRowBytes, 1, width, m_image_width, host, message))
        return PVNLib::HostXI::Failed;
    auto mask = std::make_unique<Zelk::Graphics::BitmapGREY_U8>(width, height);
    // Copied row by row because the host's stride may be larger than the width.
    for (std::int32_t y = 0; y < height; ++y)
        std::memcpy(mask->get_row_data(y), host.row(y), static_cast<std::size_t>(width));
    bitmap = std::move(mask);
    return PVNLib::HostXI::Success;
}

// Adds up the colour planes tile by tile, so that the host need not supply the whole document in
// one buffer. The transparency planes are not read.
ResponseState LocalApplication::read_histogram(std::unique_ptr<PVNLib::Histogram>& histogram, std::wstring& message)
{
    FilterRecord& record = get_filter_record();
    const std::int32_t sample = get_sample_size();
    HostColorConverter converter(m_color_model, m_bit_depth, m_color_space_suite, record.colorServices);
    auto result = std::make_unique<PVNLib::Histogram>(m_host_info.image_format);
    const std::int32_t tile_width =
        std::clamp<std::int32_t>(record.inTileWidth, MIN_HISTOGRAM_TILE, MAX_HISTOGRAM_TILE);
    const std::int32_t tile_height =
        std::clamp<std::int32_t>(record.inTileHeight, MIN_HISTOGRAM_TILE, MAX_HISTOGRAM_TILE);
    // The whole document, not only the selection, in rows of tiles from the top.
    for (std::int32_t top = 0; top < m_host_info.height; top += tile_height)
        for (std::int32_t left = 0; left < m_host_info.width; left += tile_width)
        {
            // The last tile of a row or column is cut at the document's edge: at a width of 2500
            // and tiles of 1024, the tiles start at 0, 1024 and 2048 and the last is 452 wide.
            const PVNLib::HostXI::Rect tile{left, top, std::min(left + tile_width, m_host_info.width),
                                            std::min(top + tile_height, m_host_info.height)};
            FilterHost::Rect area;
            // The 16-bit limit applies here as well: a document larger than 32767 in one direction
            // fails at the first tile that reaches past it.
            if (!to_host_rect(tile, area, L"histogram", message))
                return PVNLib::HostXI::Failed;
            // Lives for one tile; its destructor releases the host's buffer before the next tile
            // is requested.
            HostRequest request(record);
            const FilterHost::OSErr answer =
                request.open(&area, nullptr, nullptr, m_input_planes.image_first, m_input_planes.image_last);
            // A cancel or error at one tile drops the counts gathered so far, and the caller's
            // histogram is left alone.
            if (answer != 0)
                return state_of(answer, L"Failed to read histogram host image (advanceState() returned %i).", message);
            const std::int32_t width = tile.right - tile.left;
            HostRows host;
            if (!get_host_rows(record.inData, record.inRowBytes, converter.get_host_samples() * sample, width,
                               m_image_width, host, message))
                return PVNLib::HostXI::Failed;
            for (std::int32_t y = 0; y < tile.bottom - tile.top; ++y)
                converter.add_to_histogram(host.row(y), width, *result);
        }
    histogram = std::move(result);
    return PVNLib::HostXI::Success;
}

ResponseState LocalApplication::read_additional_data(std::vector<std::uint8_t>& data, std::wstring& message)
{
    // Emptied first, so that a document without recorded settings gives success with no data
    // rather than the caller's old bytes.
    data.clear();
    if (!m_host_info.has_additional_data)
        return PVNLib::HostXI::Success;
    return read_recorded_settings(get_filter_record(), &data, message) ? PVNLib::HostXI::Success
                                                                       : PVNLib::HostXI::Failed;
}

// The reverse of read_image: colour planes first, then transparency from the fourth sample, each
// in its own request.
ResponseState LocalApplication::write_image(const PVNLib::HostXI::Rect& rect, Zelk::Graphics::BitmapBase& bitmap,
                                            std::wstring& message)
{
    FilterRecord& record = get_filter_record();
    FilterHost::Rect area;
    if (!to_host_rect(rect, area, L"write image", message))
        return PVNLib::HostXI::Failed;
    const std::int32_t width = rect.right - rect.left;
    const std::int32_t height = rect.bottom - rect.top;
    const std::int32_t sample = get_sample_size();
    HostColorConverter converter(m_color_model, m_bit_depth, m_color_space_suite, record.colorServices);

    HostRequest request(record);
    // Set before the request opens, so that the host does not itself confine the written pixels to
    // the selection. The record keeps this value after the call.
    record.autoMask = 0;
    FilterHost::OSErr answer =
        request.open(nullptr, &area, nullptr, m_output_planes.image_first, m_output_planes.image_last);
    if (answer != 0)
        return state_of(answer, L"Failed to write host image (advanceState() returned %i).", message);
    // A bitmap of another kind or size throws before a row is written; closing the request still releases the
    // host's buffers.
    std::vector<std::uint8_t*> rows;
    get_rgba_rows(bitmap, m_bit_depth, rows);
    // The loops below use the rectangle's size for both sides, so a smaller bitmap would be read
    // past its end.
    if (bitmap.get_width() != width || bitmap.get_height() != height)
        throw Zelk::StateError(
            format(L"Unexpected image bitmap size %ix%i for the rectangle.", bitmap.get_width(), bitmap.get_height()));
    HostRows host;
    if (!get_host_rows(record.outData, record.outRowBytes, converter.get_host_samples() * sample, width, m_image_width,
                       host, message))
        return PVNLib::HostXI::Failed;
    for (std::int32_t y = 0; y < height; ++y)
        converter.write_row(rows[y], host.row(y), width);

    if (m_output_planes.has_transparency())
    {
        // Opening this request closes the colour request and so commits the colour rows. If the
        // transparency then fails, the colours have already gone to the host.
        answer = request.open(nullptr, &area, nullptr, m_output_planes.transparency_first,
                              m_output_planes.transparency_last);
        if (answer != 0)
            return state_of(answer, L"Failed to write host transparency (advanceState() returned %i).", message);
        if (!get_host_rows(record.outData, record.outRowBytes, sample, width, m_image_width, host, message))
            return PVNLib::HostXI::Failed;
        // With 2-byte samples, pixel 5 goes from byte 46 of the bitmap row to byte 10 of the host
        // row.
        for (std::int32_t y = 0; y < height; ++y)
            for (std::int32_t x = 0; x < width; ++x)
                std::memcpy(host.row(y) + x * sample, rows[y] + (4 * x + 3) * sample, sample);
    }
    // Closing the request commits the written rows to the host.
    return PVNLib::HostXI::Success;
}

ResponseState LocalApplication::start_processing(std::int32_t total, std::wstring&)
{
    FilterRecord& record = get_filter_record();
    // A run the user has already aborted is declined before any state changes.
    if (record.abortProc != nullptr && record.abortProc())
        return PVNLib::HostXI::Declined;
    // Opens the results again after an earlier finish or cancel; without this, update_processing,
    // finish_processing and cancel_exchange would refuse.
    m_results_complete = false;
    m_progress_total = total;
    return PVNLib::HostXI::Success;
}

// The count done starts at 0, so the host is shown one more: with a total of 10, done 0 shows 1
// and done 9 or more shows 10. The sum is made in 64 bits, so the largest done value does not
// overflow.
ResponseState LocalApplication::update_processing(std::int32_t done, std::wstring& message)
{
    FilterRecord& record = get_filter_record();
    if (m_results_complete)
    {
        message = L"Cannot update complete results.";
        return PVNLib::HostXI::Failed;
    }
    // Asked on each update, which makes this the point where a user's abort reaches the
    // application while it works.
    if (record.abortProc != nullptr && record.abortProc())
        return PVNLib::HostXI::Declined;
    // The application's count reaches the host only within the total it announced.
    if (record.progressProc != nullptr && m_progress_total > 0)
        record.progressProc(static_cast<std::int32_t>(
                                std::clamp<std::int64_t>(static_cast<std::int64_t>(done) + 1, 0, m_progress_total)),
                            m_progress_total);
    return PVNLib::HostXI::Success;
}

// A null settings pointer leaves the host's stored settings as they are, while an empty block
// removes them. Settings that cannot be stored do not make the call fail; the results still count
// as complete.
ResponseState LocalApplication::finish_processing(const std::vector<std::uint8_t>* settings, std::wstring& message)
{
    FilterRecord& record = get_filter_record();
    if (m_results_complete)
    {
        message = L"Failed to finish when results are marked as complete.";
        return PVNLib::HostXI::Failed;
    }
    // The host's newProc takes a signed 32-bit size, so 0x7fffffff bytes is the largest block that
    // can be passed on.
    if (settings != nullptr && settings->size() >= 0x80000000ull)
    {
        message = format(L"Data size is too large (%llu bytes).", static_cast<unsigned long long>(settings->size()));
        return PVNLib::HostXI::Failed;
    }
    const FilterHost::HandleProcs* handles = record.handleProcs;
    // The version and count are tested before the procedure pointers, as they tell whether the
    // table has the expected layout. If a test fails, nothing in the record is touched.
    if (settings != nullptr && handles != nullptr && handles->handleProcsVersion == 1 && handles->numHandleProcs >= 6 &&
        handles->newProc != nullptr && handles->disposeProc != nullptr && handles->setSizeProc != nullptr &&
        handles->lockProc != nullptr && handles->unlockProc != nullptr)
    {
        if (record.parameters != nullptr)
        {
            handles->disposeProc(record.parameters);
            // Set to null at once, so that an empty block or a failed allocation does not leave a
            // disposed handle in the record.
            record.parameters = nullptr;
        }
        if (!settings->empty())
        {
            record.parameters = handles->newProc(static_cast<std::int32_t>(settings->size()));
            if (record.parameters != nullptr)
            {
                // The handle's memory may be written only between lock and unlock.
                if (void* data = handles->lockProc(record.parameters, 0))
                {
                    std::memcpy(data, settings->data(), settings->size());
                    handles->unlockProc(record.parameters);
                }
                else
                {
                    // A block that cannot be locked was not filled, so it is given back instead of
                    // being left for the host as settings.
                    handles->disposeProc(record.parameters);
                    record.parameters = nullptr;
                }
            }
        }
        FilterHost::DescriptorParameters* descriptor = record.descriptorParameters;
        const FilterHost::WriteDescriptorProcs* procs =
            descriptor != nullptr ? descriptor->writeDescriptorProcs : nullptr;
        // The descriptor text is taken from the parameters handle, so this part is skipped when
        // that handle is missing.
        if (record.parameters != nullptr && descriptor != nullptr && descriptor->descriptorParametersVersion == 0 &&
            procs != nullptr && procs->writeDescriptorProcsVersion == 0 && procs->numWriteDescriptorProcs >= 8 &&
            procs->openWriteDescriptorProc != nullptr && procs->closeWriteDescriptorProc != nullptr &&
            procs->putTextProc != nullptr)
        {
            if (FilterHost::WriteDescriptorRef writer = procs->openWriteDescriptorProc())
            {
                FilterHost::DescriptorHandle written = nullptr;
                if (procs->putTextProc(writer, SETTINGS_KEY, record.parameters) == 0)
                {
                    // The old descriptor is disposed only after the new text was accepted; a
                    // failed putTextProc leaves it in place.
                    if (descriptor->descriptor != nullptr)
                        handles->disposeProc(descriptor->descriptor);
                    descriptor->descriptor = nullptr;
                    procs->closeWriteDescriptorProc(writer, &written);
                    descriptor->descriptor = written;
                }
                else
                {
                    // The writer has to be closed on failure too. What it hands back lacks the
                    // settings, so it is disposed and not stored.
                    procs->closeWriteDescriptorProc(writer, &written);
                    if (written != nullptr)
                        handles->disposeProc(written);
                }
            }
            // Set even if no writer could be opened or the text was refused.
            descriptor->recordInfo = FilterHost::record_dialog_optional;
        }
    }
    m_results_complete = true;
    // Tells a finished run from a cancelled one, as both set m_results_complete.
    m_results_cancelled = false;
    return PVNLib::HostXI::Success;
}

ResponseState LocalApplication::cancel_exchange(std::wstring& message)
{
    if (m_results_complete)
    {
        message = L"Failed to cancel when results are marked as complete.";
        return PVNLib::HostXI::Failed;
    }
    // A cancel completes the exchange as well: a later update, finish or second cancel is refused
    // until start_processing is called again.
    m_results_complete = true;
    m_results_cancelled = true;
    return PVNLib::HostXI::Success;
}

} // namespace PVN_Plugin
