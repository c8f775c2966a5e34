#include "PVNLib/Imaging/BitmapCache.h"

#include "PVNLib/Imaging/CacheStorage.h"
#include "PVNLib/Imaging/CellMemoryPool.h"
#include "PVNLib/Imaging/RenderingSkipped.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Kernel.h"
#include "Zelk_Core/Strings.h"
#include "Zelk_IO/ScratchFile.h"
#include "Zelk_IO/Utils.h"

#include <algorithm>
#include <sched.h>
#include <utility>
#include <vector>

namespace PVNLib
{

using Zelk::Strings::format;

// A cell of the sparse map and its four links: left (points with x left of the cell), right (x at or beyond its
// right edge), above (x inside, y above) and below (x inside, y at or beyond its bottom edge). A link is set once,
// under its own mutex, after its node is fully built, and stays until the map goes.
struct BitmapCache::CellNode
{
    enum Link
    {
        LEFT,
        RIGHT,
        ABOVE,
        BELOW,
        LINK_COUNT
    };

    CellNode(BitmapCache* cache, const Zelk::Graphics::IntRect& rect) : cell(cache, rect) {}

    Cell cell;
    std::atomic<CellNode*> links[LINK_COUNT] = {};
    Zelk::Threading::Mutex link_mutexes[LINK_COUNT];
};

namespace
{

int32_t floor_div(int32_t value, int32_t divisor)
{
    const int32_t q = value / divisor;
    return (value % divisor != 0 && value < 0) ? q - 1 : q;
}

int32_t wrap_coordinate(int32_t c, int32_t n, double scale)
{
    int32_t result = c;
    // `c > -n` rather than `-c < n`: the most negative coordinate has no negation.
    if (c < 0)
        result = c > -n ? c + n : n + ((c + 1) % n) - 1;
    else if (c >= n)
        result = c % n;
    else
        return c;
    return static_cast<int32_t>(result * scale);
}

int32_t calculate_cell_side(int32_t side)
{
    int32_t cell = 128;
    if (side > 1024)
        cell = side / 16;
    else if (side > 128)
        cell = side / 8;
    return std::clamp(cell, 32, 512);
}

} // namespace

BitmapCache::Cell::Cell(BitmapCache* cache, const Zelk::Graphics::IntRect& rect) : m_cache(cache), m_rect(rect)
{
}

BitmapCache::BitmapCache(CacheStorage* storage, const Size& cell_size, const WrappingRegion& wrapping_region,
                         bool fixed, int32_t scratch_block_size, bool sparse_only, int32_t scratch_data_offset)
    : Cache(storage), m_cell_size(cell_size), m_wrapping_region(wrapping_region), m_fixed(fixed),
      m_scratch_block_size(scratch_block_size), m_sparse_only(sparse_only)
{
    try
    {
        if (std::min(cell_size.width, cell_size.height) < 1)
            throw Zelk::ArgumentError(format(L"Invalid cell size (%i;%i).", cell_size.width, cell_size.height));
        if (scratch_block_size != 0)
        {
            if (storage == nullptr)
                throw Zelk::ArgumentError(L"A bitmap cache with a scratch file needs a cache storage.");
            const std::wstring name =
                format(L"Parvane Bitmap Cache %llu %p.tmp", static_cast<unsigned long long>(Zelk::OS::get_process_id()),
                       static_cast<const void*>(this));
            m_scratch_file = std::make_unique<Zelk::IO::ScratchFile>(
                Zelk::IO::combine_path(storage->get_temporary_path(), name), scratch_block_size, scratch_data_offset);
        }
        if (wrapping_region.width == 0 || wrapping_region.height == 0)
            return;
        if (std::min(wrapping_region.width, wrapping_region.height) < 0)
            throw Zelk::ArgumentError(
                format(L"Invalid wrapping region (%i;%i).", wrapping_region.width, wrapping_region.height));
        // A factor above 1 would carry folded coordinates past the region, where no cell exists.
        if (!(wrapping_region.scale_x > 0 && wrapping_region.scale_x <= 1 && wrapping_region.scale_y > 0 &&
              wrapping_region.scale_y <= 1))
            throw Zelk::ArgumentError(
                format(L"Invalid wrapping region scale (%g;%g).", wrapping_region.scale_x, wrapping_region.scale_y));
        if (sparse_only)
            return;
        const int32_t columns = (wrapping_region.width + cell_size.width - 1) / cell_size.width;
        const int32_t rows = (wrapping_region.height + cell_size.height - 1) / cell_size.height;
        // The grid joins the cache once every cell is set up: a failure before leaves no half-made cell to
        // destroy (the scratch file goes whole with the release).
        auto grid = std::make_unique<Cell[]>(static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows));
        Cell* cell = grid.get();
        for (int32_t y = 0; y < wrapping_region.height; y += cell_size.height)
            for (int32_t x = 0; x < wrapping_region.width; x += cell_size.width, ++cell)
            {
                cell->m_cache = this;
                cell->m_rect = get_cell_rect(x, y);
                if (m_scratch_file)
                    cell->m_block = static_cast<int32_t>(m_scratch_file->create_block());
            }
        m_grid = std::move(grid);
        m_grid_columns = columns;
        m_grid_rows = rows;
    }
    catch (...)
    {
        Zelk::DeferredException deferred;
        deferred.run([this] { release(); });
        throw;
    }
}

BitmapCache::~BitmapCache()
{
    prepare_destruction();
}

void BitmapCache::release()
{
    Zelk::DeferredException deferred;
    // The cache goes with its last reference, so no thread samples it any more: the current cell another thread
    // still holds (a worker of a stopped render lets its cell go when it next unbinds, by then from the cache
    // that took this one's place) is let go here, before the cells leave the storage.
    m_current_cell.for_each([&](CurrentCell& current) {
        if (Cell* cell = std::exchange(current.cell, nullptr))
            deferred.run([&] { m_storage->unlock_item(cell); });
    });
    deferred.run([this] { destroy_cells(); });
    if (m_scratch_file)
    {
        deferred.run([this] { m_scratch_file->release(); });
        m_scratch_file.reset();
    }
    deferred.run([this] { Cache::release(); });
    deferred.raise_if_any();
}

void BitmapCache::dispose()
{
    // Runs at destruction (after release has destroyed the cells, or while an error unwinds), so errors end
    // here. The grid's cells leave the storage before the grid is freed: the storage must keep no freed cell.
    Zelk::DeferredException deferred;
    deferred.run([this] { release_current_cell(); });
    for (Cell& cell : get_grid_cells())
        destroy_cell(cell, deferred);
    m_grid.reset();
    m_grid_columns = m_grid_rows = 0;
}

Zelk::IO::ScratchFile& BitmapCache::get_scratch_file() const
{
    if (!m_scratch_file)
        throw Zelk::StateError(
            format(L"No scratch file available for bitmap cache %ls.", Zelk::describe_object(this).c_str()));
    return *m_scratch_file;
}

BitmapCache::Size BitmapCache::get_wrap_size() const
{
    if (!is_wrapped())
        throw Zelk::StateError(format(L"Bitmap cache %ls is not wrapped.", Zelk::describe_object(this).c_str()));
    return {m_wrapping_region.width, m_wrapping_region.height};
}

void BitmapCache::wrap_point(int32_t& x, int32_t& y) const
{
    x = wrap_coordinate(x, m_wrapping_region.width, m_wrapping_region.scale_x);
    y = wrap_coordinate(y, m_wrapping_region.height, m_wrapping_region.scale_y);
}

Zelk::Graphics::IntRect BitmapCache::get_cell_rect(int32_t x, int32_t y) const
{
    int32_t wx = x, wy = y;
    if (is_wrapped())
        wrap_point(wx, wy);
    Zelk::Graphics::IntRect rect;
    rect.left = floor_div(wx, m_cell_size.width) * m_cell_size.width;
    rect.top = floor_div(wy, m_cell_size.height) * m_cell_size.height;
    rect.right = rect.left + m_cell_size.width;
    rect.bottom = rect.top + m_cell_size.height;
    if (is_wrapped())
    {
        rect.left = std::max(rect.left, 0);
        rect.top = std::max(rect.top, 0);
        rect.right = std::min(rect.right, m_wrapping_region.width);
        rect.bottom = std::min(rect.bottom, m_wrapping_region.height);
    }
    if (rect.right <= rect.left || rect.bottom <= rect.top)
        throw Zelk::ArgumentError(format(L"Invalid cell rectagle point (%i;%i) for bitmap cache %ls.", x, y,
                                         Zelk::describe_object(this).c_str()));
    return rect;
}

BitmapCache::Cell* BitmapCache::find_cell(int32_t x, int32_t y, bool create) const
{
    if (m_grid)
    {
        if (x < 0 || y < 0 || x >= m_wrapping_region.width || y >= m_wrapping_region.height)
            return nullptr;
        return &m_grid[static_cast<std::size_t>(y / m_cell_size.height) * m_grid_columns + x / m_cell_size.width];
    }
    CellNode* node = m_root.load(std::memory_order_acquire);
    if (node == nullptr)
    {
        if (!create)
            return nullptr;
        Zelk::Threading::Mutex::Guard guard(m_root_mutex);
        node = m_root.load(std::memory_order_relaxed);
        if (node == nullptr)
        {
            node = create_node(x, y);
            m_root.store(node, std::memory_order_release);
        }
    }
    for (;;)
    {
        const Cell& cell = node->cell;
        if (cell.contains(x, y))
            return &node->cell;
        const Zelk::Graphics::IntRect& rect = cell.get_rect();
        const CellNode::Link link = x < rect.left     ? CellNode::LEFT
                                    : x >= rect.right ? CellNode::RIGHT
                                    : y < rect.top    ? CellNode::ABOVE
                                                      : CellNode::BELOW;
        CellNode* child = node->links[link].load(std::memory_order_acquire);
        if (child == nullptr)
        {
            if (!create)
                return nullptr;
            Zelk::Threading::Mutex::Guard guard(node->link_mutexes[link]);
            child = node->links[link].load(std::memory_order_relaxed);
            if (child == nullptr)
            {
                child = create_node(x, y);
                node->links[link].store(child, std::memory_order_release);
            }
        }
        node = child;
    }
}

BitmapCache::CellNode* BitmapCache::create_node(int32_t x, int32_t y) const
{
    auto node = std::make_unique<CellNode>(const_cast<BitmapCache*>(this), get_cell_rect(x, y));
    if (m_scratch_file)
        node->cell.m_block = static_cast<int32_t>(m_scratch_file->create_block());
    return node.release();
}

void BitmapCache::delete_nodes(Zelk::DeferredException& deferred)
{
    CellNode* root = m_root.exchange(nullptr, std::memory_order_acq_rel);
    if (root == nullptr)
        return;
    // Depth first with a stack of its own: a map's depth grows with the rows and columns it covers.
    std::vector<CellNode*> pending{root};
    while (!pending.empty())
    {
        CellNode* node = pending.back();
        pending.pop_back();
        for (auto& link : node->links)
            if (CellNode* child = link.exchange(nullptr, std::memory_order_acquire))
                pending.push_back(child);
        destroy_cell(node->cell, deferred);
        delete node;
    }
}

BitmapCache::Cell& BitmapCache::get_cell_slow(int32_t x, int32_t y, void* fill_argument)
{
    Cell* cell = find_cell(x, y, true);
    if (cell == nullptr)
        throw Zelk::ArgumentError(format(L"Invalid cell rectagle point (%i;%i) for bitmap cache %ls.", x, y,
                                         Zelk::describe_object(this).c_str()));
    prepare_cell(*cell, fill_argument);
    // The fill may have made other cells of this cache current on this thread: the record is taken as it is now.
    CurrentCell* current = nullptr;
    try
    {
        current = &m_current_cell.get();
        if (current->cell != nullptr)
            m_storage->unlock_item(current->cell);
    }
    catch (...)
    {
        m_storage->unlock_item(cell);
        throw;
    }
    current->cell = cell;
    return *cell;
}

void BitmapCache::lock_cell(Cell& cell)
{
    // A thread never waits for another thread's fill of a non-fixed cache: it skips the work instead.
    while (!cell.m_mutex.try_lock())
    {
        if (!m_fixed && cell.m_filling.load(std::memory_order_acquire))
            throw RenderingSkipped();
        sched_yield();
    }
}

void BitmapCache::prepare_cell(Cell& cell, void* fill_argument)
{
    lock_cell(cell);
    struct Unlock
    {
        Cell& cell;
        ~Unlock()
        {
            cell.m_filling.store(false, std::memory_order_release);
            cell.m_mutex.unlock();
        }
    } unlock{cell};

    void* data = cell.m_data.load(std::memory_order_relaxed);
    if (data != nullptr)
    {
        if (!is_cell_data_complete(data))
        {
            check_execution_context();
            if (!m_fixed)
                cell.m_filling.store(true, std::memory_order_release);
            cell.m_modified = true;
            fill_cell(data, fill_argument);
        }
        m_storage->lock_item(&cell);
        return;
    }
    check_execution_context();
    if (!m_fixed)
        cell.m_filling.store(true, std::memory_order_release);
    uint64_t size = 0;
    if (m_scratch_file)
    {
        const bool stored = m_scratch_file->has_block_data(static_cast<uint32_t>(cell.m_block));
        cell.m_modified = !stored;
        size = static_cast<uint64_t>(m_scratch_file->get_block_size());
        void* buffer = m_scratch_file->load_block(static_cast<uint32_t>(cell.m_block));
        try
        {
            data = restore_cell_data(cell.m_rect, buffer, stored);
        }
        catch (...)
        {
            m_scratch_file->unload_block(static_cast<uint32_t>(cell.m_block), false);
            throw;
        }
    }
    else
    {
        cell.m_modified = true;
        data = create_cell_data(cell.m_rect, size);
    }
    cell.m_data.store(data, std::memory_order_release);
    try
    {
        m_storage->add_item(&cell, this, size);
    }
    catch (...)
    {
        cell.m_data.store(nullptr, std::memory_order_release);
        free_cell_data(data);
        if (m_scratch_file)
            m_scratch_file->unload_block(static_cast<uint32_t>(cell.m_block), false);
        throw;
    }
    // A cell that was stored unfinished (its fill failed or was skipped before it left memory) is filled on,
    // never handed out with pixels that were not rendered.
    if (!cell.m_modified && !is_cell_data_complete(data))
        cell.m_modified = true;
    if (cell.m_modified)
    {
        try
        {
            fill_cell(data, fill_argument);
        }
        catch (...)
        {
            // The cell keeps its incomplete data as an unlocked item; the next touch fills it again.
            m_storage->unlock_item(&cell);
            throw;
        }
    }
}

bool BitmapCache::try_evict_item(const void* item)
{
    Cell& cell = *static_cast<Cell*>(const_cast<void*>(item));
    const bool locked = cell.m_mutex.try_lock();
    if (cell.m_data.load(std::memory_order_acquire) == nullptr)
    {
        if (locked)
            cell.m_mutex.unlock();
        return true;
    }
    if (!locked)
        return false;
    bool evicted = true;
    try
    {
        void* data = cell.m_data.load(std::memory_order_relaxed);
        if (data != nullptr)
        {
            if (m_scratch_file)
            {
                void* buffer = m_scratch_file->load_block(static_cast<uint32_t>(cell.m_block));
                bool saved = true;
                try
                {
                    save_cell_state(data, buffer);
                }
                catch (const Zelk::Exception&)
                {
                    // Data its cache refuses to store (an unfinished image block) is dropped, never stored: the
                    // cell is filled again when next needed.
                    saved = false;
                }
                if (saved)
                    m_scratch_file->unload_block(static_cast<uint32_t>(cell.m_block), cell.m_modified);
                else
                    m_scratch_file->discard_block(static_cast<uint32_t>(cell.m_block));
            }
            cell.m_data.store(nullptr, std::memory_order_release);
            free_cell_data(data);
            cell.m_modified = false;
        }
    }
    catch (const Zelk::Exception&)
    {
        // The storage holds its lock while it purges: a cell that cannot be written out simply stays.
        evicted = cell.m_data.load(std::memory_order_relaxed) == nullptr;
    }
    cell.m_mutex.unlock();
    return evicted;
}

void BitmapCache::raise_missing_data(const Cell& cell) const
{
    throw Zelk::StateError(format(L"Missing data from bitmap cache cell %p (cache %ls).",
                                  static_cast<const void*>(&cell), Zelk::describe_object(this).c_str()));
}

void* BitmapCache::get_data_for_writing(Cell& cell) const
{
    void* data = get_data(cell);
    cell.m_modified = true;
    return data;
}

void BitmapCache::set_execution_context(Zelk::Threading::ExecutionContext* context)
{
    if (m_fixed)
        throw Zelk::StateError(format(L"Cannot set execution context %p for fixed bitmap cache %ls.",
                                      static_cast<const void*>(context), Zelk::describe_object(this).c_str()));
    m_execution_context.set(context);
}

void BitmapCache::reset_execution_context()
{
    if (m_fixed)
        throw Zelk::StateError(
            format(L"Cannot reset execution context for fixed bitmap cache %ls.", Zelk::describe_object(this).c_str()));
    m_execution_context.set(nullptr);
}

Zelk::Threading::ExecutionContext* BitmapCache::get_execution_context() const
{
    return static_cast<Zelk::Threading::ExecutionContext*>(m_execution_context.get());
}

void BitmapCache::check_execution_context()
{
    if (auto* context = get_execution_context())
        context->check_aborted();
}

void BitmapCache::abort_execution_context()
{
    if (auto* context = get_execution_context())
        context->abort_and_raise();
}

bool BitmapCache::has_cell_data(int32_t x, int32_t y) const
{
    if (is_wrapped())
        wrap_point(x, y);
    const Cell* cell = find_cell(x, y, false);
    return cell != nullptr && cell->m_data.load(std::memory_order_acquire) != nullptr;
}

void BitmapCache::drop_cell_data(Cell& cell)
{
    Zelk::Threading::Mutex::Guard guard(cell.m_mutex);
    void* data = cell.m_data.load(std::memory_order_relaxed);
    if (data != nullptr)
    {
        // Out of the storage first: a cell still held by another thread keeps its data (and the scratch buffer
        // it lies over).
        m_storage->drop_item(&cell);
        cell.m_data.store(nullptr, std::memory_order_release);
        free_cell_data(data);
    }
    if (m_scratch_file)
        m_scratch_file->discard_block(static_cast<uint32_t>(cell.m_block));
}

bool BitmapCache::drop_cell_data_at(int32_t x, int32_t y)
{
    if (is_wrapped())
        wrap_point(x, y);
    if (auto* current = m_current_cell.find();
        current != nullptr && current->cell != nullptr && current->cell->contains(x, y))
    {
        Cell* cell = std::exchange(current->cell, nullptr);
        m_storage->unlock_item(cell);
        drop_cell_data(*cell);
        return true;
    }
    Cell* cell = find_cell(x, y, false);
    if (cell == nullptr)
        return false;
    const bool had_data = cell->m_data.load(std::memory_order_acquire) != nullptr;
    drop_cell_data(*cell);
    return had_data;
}

void BitmapCache::release_current_cell()
{
    auto* current = m_current_cell.find();
    if (current == nullptr || current->cell == nullptr)
        return;
    m_storage->unlock_item(std::exchange(current->cell, nullptr));
}

void BitmapCache::release_current_cell_at(int32_t x, int32_t y)
{
    if (is_wrapped())
        wrap_point(x, y);
    auto* current = m_current_cell.find();
    if (current == nullptr || current->cell == nullptr || !current->cell->contains(x, y))
        return;
    m_storage->unlock_item(std::exchange(current->cell, nullptr));
}

void BitmapCache::destroy_cell(Cell& cell, Zelk::DeferredException& deferred)
{
    Zelk::Threading::Mutex::Guard guard(cell.m_mutex);
    void* data = cell.m_data.load(std::memory_order_relaxed);
    if (data != nullptr)
    {
        deferred.run([&] {
            m_storage->drop_item(&cell);
            cell.m_data.store(nullptr, std::memory_order_release);
            free_cell_data(data);
        });
    }
    if (m_scratch_file)
        deferred.run([&] { m_scratch_file->delete_block(static_cast<uint32_t>(cell.m_block)); });
}

void BitmapCache::release_cells()
{
    // Thousands of cells may leave at once: the memory of their blocks goes back in a few calls.
    const CellMemoryPool::DeferredUnmaps unmaps;
    release_current_cell();
    if (m_grid)
    {
        for (Cell& cell : get_grid_cells())
            drop_cell_data(cell);
        return;
    }
    Zelk::DeferredException deferred;
    delete_nodes(deferred);
    deferred.raise_if_any();
}

void BitmapCache::destroy_cells()
{
    const CellMemoryPool::DeferredUnmaps unmaps;
    Zelk::DeferredException deferred;
    deferred.run([this] { release_current_cell(); });
    for (Cell& cell : get_grid_cells())
        destroy_cell(cell, deferred);
    m_grid.reset();
    m_grid_columns = m_grid_rows = 0;
    delete_nodes(deferred);
    deferred.raise_if_any();
}

BitmapCache::Size BitmapCache::calculate_cell_size(const Size& size)
{
    return {calculate_cell_side(size.width), calculate_cell_side(size.height)};
}

BitmapCache::Size BitmapCache::clamp_cell_size(const Size& size)
{
    return {std::clamp(size.width, 32, 512), std::clamp(size.height, 32, 512)};
}

} // namespace PVNLib
