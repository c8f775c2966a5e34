// Base of the tiled bitmap caches: a plane of integer pixel coordinates divided into fixed-size cells whose
// data the derived cache creates, fills, saves and frees. Cell data lives as items of the shared cache storage;
// with a scratch file evicted cells are written to their scratch block and read back later. Each thread keeps
// one locked current cell per cache, so that consecutive reads inside it take no lock at all; a read outside it
// locks the new cell in the storage and unlocks the old one.
#pragma once

#include "PVNLib/Imaging/Cache.h"
#include "PVNLib/Imaging/CacheStorage.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Object.h"
#include "Zelk_Core/ThreadRecords.h"
#include "Zelk_Core/Threading.h"
#include "Zelk_Graphics/UserInt.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace Zelk::IO
{
class ScratchFile;
}

namespace PVNLib
{

class BitmapCache : public Cache, public virtual Zelk::Features::NonCopyable
{
public:
    // Width and height of a cell or of a wrapped region.
    struct Size
    {
        int32_t width = 0;
        int32_t height = 0;
    };

    // Tiling: coordinates fold into width x height (both non-zero means wrapped) and a folded coordinate is
    // scaled by the factor of its axis (0 < factor <= 1).
    struct WrappingRegion
    {
        int32_t width = 0;
        int32_t height = 0;
        double scale_x = 1.0;
        double scale_y = 1.0;
    };

    class Cell : public Zelk::Features::NonCopyable
    {
    public:
        // A cell of the grid, set up by the cache after the grid is made.
        Cell() = default;
        Cell(BitmapCache* cache, const Zelk::Graphics::IntRect& rect);

        const Zelk::Graphics::IntRect& get_rect() const { return m_rect; }
        bool contains(int32_t x, int32_t y) const
        {
            return x >= m_rect.left && x < m_rect.right && y >= m_rect.top && y < m_rect.bottom;
        }

    private:
        friend class BitmapCache;

        BitmapCache* m_cache = nullptr;
        Zelk::Graphics::IntRect m_rect;
        // The scratch block; 0 without a scratch file.
        int32_t m_block = 0;
        bool m_modified = false;
        Zelk::Threading::Mutex m_mutex;
        // Read without the mutex by threads waiting for the cell and by has_cell_data.
        std::atomic<bool> m_filling{false};
        std::atomic<void*> m_data{nullptr};
    };

    // A scratch block size above 0 makes the cache keep evicted cells in a scratch file, one block per cell,
    // created in the storage's temporary folder; the blocks' buffers keep the byte at the data offset aligned.
    BitmapCache(CacheStorage* storage, const Size& cell_size, const WrappingRegion& wrapping_region, bool fixed,
                int32_t scratch_block_size, bool sparse_only, int32_t scratch_data_offset = 0);
    ~BitmapCache() override;

    void release() override;
    // Gives up the calling thread's current cell and frees the grid; each derived cache destroys all its cells.
    void dispose() override;

    void release_current_item() override { release_current_cell(); }
    bool try_evict_item(const void* item) override;

    const Size& get_cell_size() const { return m_cell_size; }
    bool is_fixed() const { return m_fixed; }
    bool is_sparse_only() const { return m_sparse_only; }
    int32_t get_scratch_block_size() const { return m_scratch_block_size; }
    // StateError "No scratch file available for bitmap cache %ls." for a cache without one.
    Zelk::IO::ScratchFile& get_scratch_file() const;
    bool is_wrapped() const { return m_wrapping_region.width != 0 && m_wrapping_region.height != 0; }
    // StateError "Bitmap cache %ls is not wrapped." unless both sides are non-zero.
    Size get_wrap_size() const;
    const WrappingRegion& get_wrapping_region() const { return m_wrapping_region; }

    // The cell holding the point, its data present and locked for the calling thread, which keeps it as its
    // current cell until it asks for a point outside it or calls release_current_cell. `fill_argument` goes to
    // fill_cell.
    Cell& get_cell(int32_t x, int32_t y, void* fill_argument = nullptr)
    {
        if (is_wrapped())
            wrap_point(x, y);
        return get_folded_cell(x, y, fill_argument);
    }
    // The same for a point already folded into the wrapping region (or of an unwrapped cache): folding it
    // again would leave it as it is.
    Cell& get_folded_cell(int32_t x, int32_t y, void* fill_argument = nullptr)
    {
        const CurrentCell* current = m_current_cell.find();
        if (current != nullptr && current->cell != nullptr && current->cell->contains(x, y))
            return *current->cell;
        return get_cell_slow(x, y, fill_argument);
    }
    // StateError "Missing data from bitmap cache cell %p (cache %ls)." when the cell has none.
    void* get_data(Cell& cell) const
    {
        void* data = cell.m_data.load(std::memory_order_acquire);
        if (data == nullptr)
            raise_missing_data(cell);
        return data;
    }
    // The same, marking the cell modified so that its data is written out when evicted.
    void* get_data_for_writing(Cell& cell) const;
    Zelk::Graphics::IntRect get_cell_rect(int32_t x, int32_t y) const;
    // Folds a point into the wrapping region (only for a wrapped cache).
    void wrap_point(int32_t& x, int32_t& y) const;

    void set_execution_context(Zelk::Threading::ExecutionContext* context);
    void reset_execution_context();
    Zelk::Threading::ExecutionContext* get_execution_context() const;
    void check_execution_context();
    void abort_execution_context();

    bool has_cell_data(int32_t x, int32_t y) const;
    void drop_cell_data(Cell& cell);
    bool drop_cell_data_at(int32_t x, int32_t y);
    // Gives up the cell the calling thread holds locked in this cache, if any.
    void release_current_cell();
    // The same, only when that cell holds the point (folded into the wrapping region of a wrapped cache).
    void release_current_cell_at(int32_t x, int32_t y);
    void release_cells();
    void destroy_cells();

    // Cell side per axis for a bitmap side v: 128 up to 128, v / 8 up to 1024, else v / 16, clamped to 32..512.
    static Size calculate_cell_size(const Size& size);
    static Size clamp_cell_size(const Size& size);

protected:
    // Cell data of the derived cache: created for a cell rectangle (reporting its byte size), restored over a
    // scratch block buffer, freed, saved into the buffer's head, tested for completeness and filled.
    virtual void* create_cell_data(const Zelk::Graphics::IntRect& rect, uint64_t& size) = 0;
    virtual void* restore_cell_data(const Zelk::Graphics::IntRect& rect, void* buffer, bool restore) = 0;
    virtual void free_cell_data(void* data) = 0;
    virtual void save_cell_state(void* data, void* buffer) = 0;
    virtual bool is_cell_data_complete(const void* data) const = 0;
    virtual bool fill_cell(void* data, void* argument) = 0;

private:
    struct CellNode;
    // The cell one thread holds locked in the storage, or none.
    struct CurrentCell
    {
        Cell* cell = nullptr;
    };

    Cell& get_cell_slow(int32_t x, int32_t y, void* fill_argument);
    std::span<Cell> get_grid_cells() const
    {
        return {m_grid.get(), static_cast<std::size_t>(m_grid_columns) * static_cast<std::size_t>(m_grid_rows)};
    }
    [[noreturn]] void raise_missing_data(const Cell& cell) const;
    // The cell of a folded point: the grid's, or the sparse map's (made there when `create` is set; else null).
    Cell* find_cell(int32_t x, int32_t y, bool create) const;
    // A sparse map node for the point, its cell given a scratch block when the cache has a scratch file.
    CellNode* create_node(int32_t x, int32_t y) const;
    // Brings the cell's data in, filled, and locks it as an item of the storage.
    void prepare_cell(Cell& cell, void* fill_argument);
    // Lock-or-skip: takes the cell's mutex, yielding between tries, or throws RenderingSkipped while another
    // thread fills the cell of a non-fixed cache.
    void lock_cell(Cell& cell);
    void destroy_cell(Cell& cell, Zelk::DeferredException& deferred);
    // Destroys the sparse map's cells.
    void delete_nodes(Zelk::DeferredException& deferred);

    Size m_cell_size;
    WrappingRegion m_wrapping_region;
    bool m_fixed;
    int32_t m_scratch_block_size;
    bool m_sparse_only;
    std::unique_ptr<Zelk::IO::ScratchFile> m_scratch_file;
    // The sparse map: each link is set once, under its mutex, after its node is built, and read without it.
    mutable std::atomic<CellNode*> m_root{nullptr};
    mutable Zelk::Threading::Mutex m_root_mutex;
    // Row-major; none without a grid.
    std::unique_ptr<Cell[]> m_grid;
    int32_t m_grid_columns = 0;
    int32_t m_grid_rows = 0;
    // Each thread's current cell, its record made with its first cell of this cache.
    Zelk::Threading::ThreadRecords<CurrentCell> m_current_cell;
    Zelk::Threading::ThreadLocal m_execution_context;
};

} // namespace PVNLib
