// The remote writing run of a data exchange: start, finish or cancel in the host editor.
#include "PVNLib/DataExchange/DataExchange.h"

#include "PVNLib/Imaging/OutputConversion.h"
#include "PVNLib/Imaging/RenderingBlock.h"
#include "PVNLib/Imaging/ResultBitmapCache.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"

namespace PVNLib
{

using Zelk::Strings::format;

// A non-zero m_remote_block_total is what marks a run as in progress: write_remote_block needs it,
// a second start is refused because of it, and finish_remote_writing clears it. A total of zero is
// rejected because it could not be told from no run at all.
bool DataExchange::start_remote_writing(std::int32_t total)
{
    if (total == 0)
        throw Zelk::StateError(
            format(L"Zero total block count for remote data exchange %p.", static_cast<const void*>(this)));
    Zelk::Threading::RecursiveMutex::Guard guard(m_lock);
    if (m_remote_block_total != 0)
        throw Zelk::StateError(
            format(L"Remote writing already started for data exchange %p.", static_cast<const void*>(this)));
    const bool accepted = get_host_client().start_processing(total);
    // When the host declines, both counters stay as they were, so the exchange still counts as not
    // started and a later start is possible.
    if (accepted)
    {
        m_remote_block_total = total;
        m_remote_blocks_written = 0;
    }
    return accepted;
}

// Applies gamma, shade and output conversion to a copy, in that order, then sends it. False means
// that the host declined either the pixels or the progress update. The block count changes here
// without a lock of its own, so the caller has to hold m_lock, as write_remote_block does.
template <class BitmapType>
bool DataExchange::write_remote_bitmap(const BitmapType& source, std::int32_t left, std::int32_t top)
{
    const bool gamma_correction = get_gamma_correction();
    const Shade shade = get_shade();
    HostXI::Client& client = get_host_client();
    const HostXI::HostInfo& info = client.get_host_info();
    // The block itself is not changed.
    BitmapType working(source);
    if (info.gamma > 0)
    {
        // The exponent is the ratio of the two gammas: 2.2 here and 1.1 in the host give 2. Gammas
        // within 1e-6 of each other leave the pixels alone, and the outer test keeps a zero host
        // gamma out of the division.
        const double gamma = get_gamma();
        if (gamma_correction && std::fabs(gamma - info.gamma) > 1e-6)
            adjust_gamma(working, 0, 0, working.get_width(), working.get_height(), gamma / info.gamma);
    }
    if (shade.m_offset_x > 0 && shade.m_offset_y > 0)
        for (std::int32_t y = 0; y < working.get_height(); ++y)
        {
            auto* row = working.get_row(y);
            // The shade covers everything outside the top left m_offset_x by m_offset_y rectangle
            // of the image. With offsets (100;50) and a block at (64;0), row 10 is painted from x
            // = 36, which is image column 100, and row 50 from x = 0. In a block 64 wide at left =
            // 0, row 10 would start at 100, so nothing in it is painted.
            const std::int32_t from = top + y >= shade.m_offset_y ? 0 : std::max(shade.m_offset_x - left, 0);
            for (std::int32_t x = from; x < working.get_width(); ++x)
                for (int k = 0; k < 4; ++k)
                    row[x].channels[k] = static_cast<typename BitmapType::pixel_type::channel_type>(shade.m_color[k]);
        }
    convert_output(working, left, top, info.image_format, shade.m_dither);
    bool accepted;
    if constexpr (std::is_same_v<BitmapType, Zelk::Graphics::BitmapRGBA_F64>)
        accepted = client.write_high_precision_image(working, left, top);
    else
        accepted = client.write_low_precision_image(working, left, top);
    if (!accepted)
        return false;
    // Counted once the host has taken the pixels, so a declined progress update still leaves the
    // block counted. The update gets the zero-based number of the block: 0 after the first one.
    ++m_remote_blocks_written;
    return client.update_processing(m_remote_blocks_written - 1);
}

bool DataExchange::write_remote_block(const RenderingBlock& block)
{
    const auto& r = block.get_rectangle();
    if (!block.is_complete())
        throw Zelk::ArgumentError(format(L"Incomplete remote write rendering block (%i;%i %i;%i) in data exchange %p.",
                                         r.x0, r.y0, r.x1, r.y1, static_cast<const void*>(this)));
    Zelk::Threading::RecursiveMutex::Guard guard(m_lock);
    if (m_remote_block_total == 0)
        throw Zelk::StateError(
            format(L"Remote writing not started for data exchange %p.", static_cast<const void*>(this)));
    // Checked before anything is sent, so the written count can reach the total but not pass it;
    // finish_remote_writing compares the two for equality.
    if (m_remote_blocks_written >= m_remote_block_total)
        throw Zelk::StateError(
            format(L"Remote write block count %u is larger than total count %u for data exchange %p.",
                   static_cast<unsigned>(m_remote_blocks_written), static_cast<unsigned>(m_remote_block_total),
                   static_cast<const void*>(this)));
    if (block.is_high_precision())
        return write_remote_bitmap(block.get_high_precision_bitmap(), r.x0, r.y0);
    return write_remote_bitmap(block.get_low_precision_bitmap(), r.x0, r.y0);
}

bool DataExchange::write_result_cache(ResultBitmapCache& cache, const std::vector<std::uint8_t>* settings)
{
    if (is_local())
        throw Zelk::StateError(format(L"Cannot write result bitmap cache %p for remote data exchange %p.",
                                      static_cast<const void*>(&cache), static_cast<const void*>(this)));
    // Held for the whole run, so no other thread can start, write or finish in between. The start,
    // block and finish calls below lock it again, which works because the mutex is recursive.
    Zelk::Threading::RecursiveMutex::Guard guard(m_lock);
    const BitmapCache::Size size = cache.get_wrap_size();
    std::int32_t width, height;
    get_working_image_size(width, height);
    // The working size is that of the reduced image in proxy mode, so a cache made for the full
    // image is refused then.
    if (size.width != width || size.height != height)
        throw Zelk::StateError(format(
            L"Result bitmap cache %p has mismatching size (%i;%i) instead of (%i;%i) for remote data exchange %p.",
            static_cast<const void*>(&cache), size.width, size.height, width, height, static_cast<const void*>(this)));
    const BitmapCache::Size cell = cache.get_cell_size();
    // Rounded up so that a partly filled last column or row counts as well: a width of 1000 with
    // cells of 256 gives 1255 / 256 = 4 columns. The total has to match the number of steps of the
    // loops below, or the finish would cancel.
    const std::int32_t columns = (width + cell.width - 1) / cell.width;
    const std::int32_t rows = (height + cell.height - 1) / cell.height;
    // The answers of the start and of the blocks are not consulted: a declined block is not counted, so the
    // finish then cancels; after a declined start the first block finds no run.
    start_remote_writing(columns * rows);
    struct Release
    {
        ResultBitmapCache& cache;
        ~Release()
        {
            Zelk::DeferredException deferred;
            deferred.run([this] { cache.release_current_cell(); });
        }
    };
    try
    {
        // The scope ends before the finish, and on an error before the catch block, so the cache
        // has its current cell back before the host hears of the end. A failure of that release is
        // dropped.
        Release release{cache};
        for (std::int32_t y = 0; y < height; y += cell.height)
            for (std::int32_t x = 0; x < width; x += cell.width)
                write_remote_block(*static_cast<const RenderingBlock*>(cache.get_data(cache.get_cell(x, y))));
    }
    catch (...)
    {
        // The run started here ends here: the host learns that it is over (cancel) and the exchange can
        // start again; a failing cancel does not hide the first error.
        Zelk::DeferredException deferred;
        deferred.run([&] { finish_remote_writing(nullptr); });
        throw;
    }
    return finish_remote_writing(settings);
}

bool DataExchange::finish_remote_writing(const std::vector<std::uint8_t>* settings)
{
    Zelk::Threading::RecursiveMutex::Guard guard(m_lock);
    if (m_remote_block_total == 0)
        throw Zelk::StateError(format(L"Cannot finish remote writing when not started for data exchange %p.",
                                      static_cast<const void*>(this)));
    const bool complete = m_remote_blocks_written == m_remote_block_total;
    // Cleared before the host is called, so that a throwing host call still leaves the exchange
    // ready for a new start. With 12 blocks announced and 12 written the host is told to finish;
    // with 11 written the exchange is cancelled and the result is false.
    m_remote_block_total = 0;
    if (complete)
        return get_host_client().finish_processing(settings);
    get_host_client().cancel_exchange();
    return false;
}

void DataExchange::cancel_remote_processing()
{
    Zelk::Threading::RecursiveMutex::Guard guard(m_lock);
    // Only for an exchange with no run in progress; a started run is ended through
    // finish_remote_writing, which also clears the block total.
    if (m_remote_block_total != 0)
        throw Zelk::StateError(format(L"Cannot cancel remote processing when writing is started for data exchange %p.",
                                      static_cast<const void*>(this)));
    get_host_client().cancel_exchange();
}

void DataExchange::cancel_host_exchange(const std::wstring& pipe_name)
{
    cancel_host_exchange(pipe_name, Zelk::IO::PipeLocation());
}

// Uses no state of this exchange: a temporary pipe and client are opened just to send the
// cancellation, and both are gone on return.
void DataExchange::cancel_host_exchange(const std::wstring& pipe_name, const Zelk::IO::PipeLocation& location)
{
    Zelk::SharedObjectRef<Zelk::IO::SlavePipe> pipe(new Zelk::IO::SlavePipe(pipe_name, location));
    HostXI::Client client(*pipe);
    client.cancel_exchange();
}

} // namespace PVNLib
