#include "PVNLib/DataExchange/StreamedResult.h"

#include "PVNLib/Imaging/CellMemoryPool.h"
#include "PVNLib/Imaging/RenderingBlock.h"
#include "PVNLib/Imaging/ResultBitmapCache.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"
#include "Zelk_Graphics/Bitmap.h"

#include <algorithm>
#include <chrono>
#include <cstring>

namespace PVNLib
{

namespace G = Zelk::Graphics;

StreamedResult::StreamedResult(ResultBitmapCache& cache, std::int32_t strips_ahead, CellMemoryPool& pool)
    : m_cache(cache), m_pool(pool), m_strips_ahead(std::max(strips_ahead, 1))
{
    const BitmapCache::Size size = cache.get_wrap_size();
    const BitmapCache::Size cell = cache.get_cell_size();
    m_width = size.width;
    m_height = size.height;
    m_cell_width = cell.width;
    m_cell_height = cell.height;
    m_columns = (size.width + cell.width - 1) / cell.width;
    m_strips.resize(static_cast<std::size_t>((size.height + cell.height - 1) / cell.height));
}

StreamedResult::~StreamedResult()
{
    for (std::size_t strip = 0; strip < m_strips.size(); ++strip)
        free_rows(static_cast<std::int32_t>(strip));
    // A strip too large for the pool's free bound was kept for the next strip only.
    m_pool.release_oversized();
}

std::int32_t StreamedResult::strip_rows(std::int32_t strip) const
{
    return std::min(m_cell_height, m_height - strip * m_cell_height);
}

void StreamedResult::allocate_rows(std::int32_t strip)
{
    Strip& entry = m_strips[static_cast<std::size_t>(strip)];
    const std::size_t bytes = m_row_bytes * static_cast<std::size_t>(strip_rows(strip));
    entry.rows = static_cast<std::uint8_t*>(m_pool.take(m_strip_bytes));
    // Zeroed as fresh pages are, so that the bytes never depend on which strip had the buffer before.
    std::memset(entry.rows, 0, bytes);
    entry.bytes = bytes;
}

void StreamedResult::free_rows(std::int32_t strip)
{
    Strip& entry = m_strips[static_cast<std::size_t>(strip)];
    if (entry.rows == nullptr)
        return;
    m_pool.give(entry.rows, m_strip_bytes);
    entry.rows = nullptr;
    entry.bytes = 0;
}

void StreamedResult::update_first_unstarted()
{
    std::int32_t strip = 0;
    const auto count = static_cast<std::int32_t>(m_strips.size());
    while (strip < count && m_strips[static_cast<std::size_t>(strip)].started >= m_columns)
        ++strip;
    m_first_unstarted = strip;
}

void StreamedResult::item_started(std::int32_t y)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const std::int32_t strip = strip_of(y);
    if (strip < 0 || strip >= static_cast<std::int32_t>(m_strips.size()))
        return;
    ++m_strips[static_cast<std::size_t>(strip)].started;
    update_first_unstarted();
}

void StreamedResult::item_returned(std::int32_t y)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const std::int32_t strip = strip_of(y);
        if (strip < 0 || strip >= static_cast<std::int32_t>(m_strips.size()))
            return;
        --m_strips[static_cast<std::size_t>(strip)].started;
        update_first_unstarted();
    }
    m_room.notify_all();
}

void StreamedResult::wait_for_room(std::int32_t y, const Zelk::Threading::ExecutionContext& context)
{
    const std::int32_t strip = strip_of(y);
    std::unique_lock<std::mutex> lock(m_mutex);
    // A worker waiting here is told of the save's progress; an abort of the render reaches it by the timeout.
    while (m_mode != 2 && !m_stopped && !m_render_ended && strip >= m_first_needed + m_strips_ahead &&
           strip <= m_first_unstarted && context.is_active())
        m_room.wait_for(lock, std::chrono::milliseconds(20));
}

void StreamedResult::cell_rendered(std::int32_t x, std::int32_t y)
{
    const RenderingBlock* block = nullptr;
    {
        BitmapCache::Cell& cell = m_cache.get_cell(x, y);
        block = static_cast<const RenderingBlock*>(m_cache.get_data(cell));
    }
    if (!block->is_complete())
        return; // stopped half-way: it renders again
    const std::int32_t strip = strip_of(block->get_rectangle().y0);
    std::unique_lock<std::mutex> lock(m_mutex);
    Strip& entry = m_strips[static_cast<std::size_t>(strip)];
    if (m_mode == 2 || m_stopped)
    {
        m_cache.release_current_cell();
        return;
    }
    if (m_mode == 0)
    {
        // The writer's row format is not known yet: the cell waits in the cache for the writer, which drops it
        // once converted. This thread lets go of it first: once told, the writer may drop it at any moment.
        m_cache.release_current_cell();
        if (entry.kept_columns.empty())
            entry.kept_columns.assign(static_cast<std::size_t>(m_columns), false);
        entry.kept_columns[static_cast<std::size_t>(x / m_cell_width)] = true;
        ++entry.kept;
        if (is_strip_rendered(entry))
            m_rendered.notify_all();
        return;
    }
    if (entry.rows == nullptr)
        allocate_rows(strip);
    std::uint8_t* rows = entry.rows;
    const ResultBitmap::RowSettings settings = m_settings;
    const std::size_t row_bytes = m_row_bytes;
    lock.unlock();
    // The strip's rows stay until every cell of it is counted, this one included; each cell writes its own
    // columns of them.
    ResultBitmap::store_block_rows(*block, rows, row_bytes, strip * m_cell_height, settings);
    m_cache.release_current_cell();
    m_cache.drop_cell_data_at(x, y);
    lock.lock();
    ++entry.converted;
    if (is_strip_rendered(entry))
        m_rendered.notify_all();
}

void StreamedResult::end_render(bool complete)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_render_ended = true;
        m_render_complete = complete;
    }
    m_room.notify_all();
    m_rendered.notify_all();
}

void StreamedResult::stop()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopped = true;
    }
    m_room.notify_all();
    m_rendered.notify_all();
}

void StreamedResult::raise_stopped() const
{
    throw Zelk::RuntimeError(L"The render ended before the result was complete.");
}

bool StreamedResult::start_rows(std::int32_t row, const ResultBitmap::RowSettings& settings)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    if (m_mode == 0)
    {
        const int channel_format = G::pixel_format_channel_format(settings.pixel_format);
        // Rows from the top in integer channels stream; the others wait for the whole render.
        if (row == 0 && channel_format <= 2)
        {
            m_settings = settings;
            m_row_bytes = static_cast<std::size_t>(m_width) *
                          static_cast<std::size_t>(G::pixel_format_size(settings.pixel_format));
            m_strip_bytes = m_row_bytes * static_cast<std::size_t>(m_cell_height);
            m_mode = 1;
        }
        else
            m_mode = 2;
    }
    m_room.notify_all();
    if (m_mode == 1)
        return true;
    m_rendered.wait(lock, [&] { return m_render_ended || m_stopped; });
    if (!m_render_complete)
        raise_stopped();
    return false;
}

void StreamedResult::read_row(std::uint8_t* buffer, std::int32_t row, int pixel_format, bool gamma)
{
    const std::int32_t strip = strip_of(row);
    std::unique_lock<std::mutex> lock(m_mutex);
    if (m_mode != 1 || pixel_format != m_settings.pixel_format || gamma != m_settings.gamma ||
        strip != m_first_needed || row < 0 || row >= m_height)
        throw Zelk::LogicError(
            Zelk::Strings::format(L"Unexpected row %i (pixel format %i) of a streamed result, strip %i expected.", row,
                                  pixel_format, m_first_needed));
    Strip& entry = m_strips[static_cast<std::size_t>(strip)];
    m_rendered.wait(lock, [&] { return is_strip_rendered(entry) || m_stopped || m_render_ended; });
    if (!is_strip_rendered(entry) && !m_render_complete)
        raise_stopped();
    if (entry.kept != 0 || !is_strip_rendered(entry))
    {
        // Cells that waited in the cache: converted here, then dropped.
        if (entry.rows == nullptr)
            allocate_rows(strip);
        const std::int32_t top = strip * m_cell_height;
        const std::vector<bool> kept_columns = std::move(entry.kept_columns);
        entry.kept_columns.clear();
        lock.unlock();
        for (std::int32_t x = 0; x < m_width; x += m_cell_width)
        {
            // A kept cell is read back from the scratch file when it left memory meanwhile; of the others, only
            // those still in memory were rendered and not converted.
            const std::size_t column = static_cast<std::size_t>(x / m_cell_width);
            const bool kept = column < kept_columns.size() && kept_columns[column];
            if (!kept && !m_cache.has_cell_data(x, top))
                continue;
            const auto& block = *static_cast<const RenderingBlock*>(m_cache.get_data(m_cache.get_cell(x, top)));
            ResultBitmap::store_block_rows(block, entry.rows, m_row_bytes, top, m_settings);
            m_cache.release_current_cell();
            m_cache.drop_cell_data_at(x, top);
        }
        lock.lock();
        entry.converted = m_columns;
        entry.kept = 0;
    }
    const std::int32_t top = strip * m_cell_height;
    std::memcpy(buffer, entry.rows + m_row_bytes * static_cast<std::size_t>(row - top), m_row_bytes);
    if (row + 1 == top + strip_rows(strip))
    {
        free_rows(strip);
        ++m_first_needed;
        lock.unlock();
        m_room.notify_all();
    }
}

} // namespace PVNLib
