// A result cache saved while it renders. The save's writer asks for its rows from the top down; as soon as
// every cell of a strip (a row of cells) is rendered, the strip's rows go to the writer. Once the writer's
// row format is known, the worker that rendered a cell converts its block into the strip's rows at once and
// drops the cell, so that the store keeps only the converted rows the save still needs, and a worker waits
// before a cell that lies strips_ahead strips or more below the first strip the save still needs. Writers
// that ask for another row first (bottom-up files) or for floating-point rows get the whole render instead,
// once it ended, from the cache as a plain save does. The bytes are those of a save after the render.
#pragma once

#include "PVNLib/DataExchange/ResultBitmap.h"
#include "PVNLib/Imaging/CellMemoryPool.h"

#include "Zelk_Core/Threading.h"

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

namespace PVNLib
{

class ResultBitmapCache;

class StreamedResult : public Zelk::Features::NonCopyable
{
public:
    // The strips' rows take their buffers from `pool`.
    StreamedResult(ResultBitmapCache& cache, std::int32_t strips_ahead,
                   CellMemoryPool& pool = CellMemoryPool::get_instance());
    ~StreamedResult();

    // ---- The render: item_started and item_returned on the manager's thread, the others on its workers ----
    // An item of the cell at row y went to a worker; one came back unrendered (it goes back to the queue).
    void item_started(std::int32_t y);
    void item_returned(std::int32_t y);
    // Before a worker renders the cell at row y: waits while the cell lies too far below the save, unless an
    // earlier strip still has cells no worker took (that would wait forever); ends when the context stops.
    void wait_for_room(std::int32_t y, const Zelk::Threading::ExecutionContext& context);
    // After a worker rendered the cell at (x, y), holding it: a complete block becomes rows of its strip and
    // leaves the cache, or waits in it for the writer; either way the worker's cells of the cache are given up
    // before the writer may take the cell.
    void cell_rendered(std::int32_t x, std::int32_t y);
    // The render ended, complete or not: the writer waits for no more cells; an incomplete render makes it
    // fail with "The render ended before the result was complete."
    void end_render(bool complete);
    // The writer failed or went: workers wait no more and keep their cells.
    void stop();

    // ---- The save, on the writer's thread (ResultBitmap) ----
    // The first row the writer asks for and its settings: true when the rows stream; false once the render
    // ended whole (the writer then reads the cache).
    bool start_rows(std::int32_t row, const ResultBitmap::RowSettings& settings);
    // The row in the format start_rows was told, once its strip is rendered.
    void read_row(std::uint8_t* buffer, std::int32_t row, int pixel_format, bool gamma);

private:
    struct Strip
    {
        std::int32_t started = 0;       // items handed out and not returned
        std::int32_t converted = 0;     // cells whose rows are in `rows`
        std::int32_t kept = 0;          // complete cells left in the cache (rendered before the format was known)
        std::vector<bool> kept_columns; // which columns those are (empty while none)
        // A whole strip's worth (the last strip's too) from the cell memory pool, given back when the writer is
        // past the strip: the next strip takes its pages already in memory, so the workers converting into it do
        // not fault them in again (with many workers writing the same fresh pages, the faults cost more system
        // time than the conversion). `bytes` is what the strip's rows use of it.
        std::uint8_t* rows = nullptr;
        std::size_t bytes = 0;
    };

    std::int32_t strip_of(std::int32_t y) const { return y / m_cell_height; }
    std::int32_t strip_rows(std::int32_t strip) const;
    bool is_strip_rendered(const Strip& strip) const { return strip.converted + strip.kept == m_columns; }
    // Allocates the strip's rows; under the mutex.
    void allocate_rows(std::int32_t strip);
    void free_rows(std::int32_t strip);
    void update_first_unstarted();
    [[noreturn]] void raise_stopped() const;

    ResultBitmapCache& m_cache;
    CellMemoryPool& m_pool;
    const std::int32_t m_strips_ahead;
    std::int32_t m_width = 0;
    std::int32_t m_height = 0;
    std::int32_t m_cell_width = 1;
    std::int32_t m_cell_height = 1;
    std::int32_t m_columns = 0;

    std::mutex m_mutex;
    // What the rendering threads wait for (room for their strip: the writer moved on, a strip given back, the
    // row format known, the end) and what the writer waits for (a strip rendered, the end): apart, so that a
    // rendered cell wakes the writer only, and the writer's progress the rendering threads only.
    std::condition_variable m_room;
    std::condition_variable m_rendered;
    std::vector<Strip> m_strips;
    // The buffer size of a strip's rows, once the writer's row format is known.
    std::size_t m_strip_bytes = 0;
    // The first strip whose rows the writer still needs, and the first with cells no worker took.
    std::int32_t m_first_needed = 0;
    std::int32_t m_first_unstarted = 0;
    // 0 until start_rows, 1 streaming, 2 whole render.
    int m_mode = 0;
    ResultBitmap::RowSettings m_settings{};
    std::size_t m_row_bytes = 0;
    bool m_render_ended = false;
    bool m_render_complete = false;
    bool m_stopped = false;
};

} // namespace PVNLib
