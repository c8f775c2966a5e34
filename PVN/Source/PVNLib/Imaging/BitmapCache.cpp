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
#include <time.h>

namespace PVNLib
{

using Zelk::Strings::format;

// A cell of the sparse map, in the list of its bucket of the map's index. A node is pushed onto its list once,
// under its bucket's creation lock, after it is fully built, and stays there until the map goes.
struct BitmapCache::CellNode
{
    CellNode(BitmapCache* cache, const Zelk::Graphics::IntRect& rect) : cell(cache, rect) {}

    Cell cell;
    std::atomic<CellNode*> next_in_bucket{nullptr};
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
    if (c < 0)
        result = -c < n ? c + n : n + ((c + 1) % n) - 1;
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
                         bool fixed, int32_t scratch_block_size, bool sparse_only)
    : Cache(storage), m_cell_size(cell_size), m_wrapping_region(wrapping_region), m_fixed(fixed),
      m_scratch_block_size(scratch_block_size), m_sparse_only(sparse_only)
{
    try
    {
        if (cell_size.width > 0 && cell_size.height > 0)
        {
            const int64_t area = int64_t(cell_size.width) * cell_size.height;
            m_held_capacity =
                static_cast<int>(std::clamp<int64_t>(int64_t(4) * 256 * 256 / area, min_held_cells, max_held_cells));
        }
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
                Zelk::IO::combine_path(storage->get_temporary_path(), name), scratch_block_size);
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
        m_grid_columns = (wrapping_region.width + cell_size.width - 1) / cell_size.width;
        m_grid_rows = (wrapping_region.height + cell_size.height - 1) / cell_size.height;
        m_grid.reserve(static_cast<std::size_t>(m_grid_columns) * m_grid_rows);
        for (int32_t y = 0; y < wrapping_region.height; y += cell_size.height)
            for (int32_t x = 0; x < wrapping_region.width; x += cell_size.width)
            {
                auto cell = std::make_unique<Cell>(this, get_cell_rect(x, y));
                if (m_scratch_file)
                    cell->m_block = m_scratch_file->create_block();
                m_grid.push_back(std::move(cell));
            }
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
    // The cache goes with its last reference, so no thread samples it any more: the cells another thread still
    // holds (a worker of a stopped render lets its cells go when it next unbinds, by then from the cache that
    // took this one's place) are let go here, before the cells leave the storage.
    m_held_cells.for_each([&](HeldCells& held) {
        while (held.count != 0)
        {
            Cell* cell = held.cells[--held.count];
            deferred.run([&] { m_storage->unlock_entry(cell->m_entry); });
        }
    });
    deferred.run([this] { destroy_cells(); });
    if (m_storage != nullptr)
        deferred.run([this] { m_storage->set_cache_budget(this, 0); });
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
    Zelk::DeferredException deferred;
    deferred.run([this] { destroy_cells(); });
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
    if (!m_grid.empty())
    {
        if (x < 0 || y < 0 || x >= m_wrapping_region.width || y >= m_wrapping_region.height)
            return nullptr;
        return m_grid[static_cast<std::size_t>(y / m_cell_size.height) * m_grid_columns + x / m_cell_size.width].get();
    }
    // The sparse map: the cell's column and row pick a bucket, whose short list is read without a lock; a cell
    // not there yet is made under the bucket's creation lock, once.
    std::atomic<CellNode*>* index = m_cell_index.load(std::memory_order_acquire);
    if (index == nullptr)
    {
        if (!create)
            return nullptr;
        index = create_cell_index();
    }
    std::atomic<CellNode*>& bucket = index[cell_index_bucket(x, y)];
    if (CellNode* node = find_in_bucket(bucket, x, y))
        return &node->cell;
    if (!create)
        return nullptr;
    Zelk::Threading::Mutex::Guard guard(m_creation_mutexes[(&bucket - index) % cell_creation_locks]);
    if (CellNode* node = find_in_bucket(bucket, x, y))
        return &node->cell;
    auto fresh = std::make_unique<CellNode>(const_cast<BitmapCache*>(this), get_cell_rect(x, y));
    if (m_scratch_file)
        fresh->cell.m_block = m_scratch_file->create_block();
    fresh->next_in_bucket.store(bucket.load(std::memory_order_relaxed), std::memory_order_relaxed);
    CellNode* node = fresh.release();
    bucket.store(node, std::memory_order_release);
    return &node->cell;
}

std::atomic<BitmapCache::CellNode*>* BitmapCache::create_cell_index() const
{
    Zelk::Threading::Mutex::Guard guard(m_index_mutex);
    std::atomic<CellNode*>* index = m_cell_index.load(std::memory_order_acquire);
    if (index == nullptr)
    {
        if (!m_cell_index_storage)
            m_cell_index_storage =
                std::make_unique<std::atomic<CellNode*>[]>(std::size_t(cell_index_side) * cell_index_side);
        index = m_cell_index_storage.get();
        m_cell_index.store(index, std::memory_order_release);
    }
    return index;
}

std::size_t BitmapCache::cell_index_bucket(int32_t x, int32_t y) const
{
    // Neighbouring cells fall into different buckets: the cell's column and row, each modulo the index's side.
    const auto column = static_cast<uint32_t>(floor_div(x, m_cell_size.width)) % cell_index_side;
    const auto row = static_cast<uint32_t>(floor_div(y, m_cell_size.height)) % cell_index_side;
    return std::size_t(row) * cell_index_side + column;
}

BitmapCache::CellNode* BitmapCache::find_in_bucket(const std::atomic<CellNode*>& bucket, int32_t x, int32_t y)
{
    for (CellNode* node = bucket.load(std::memory_order_acquire); node != nullptr;
         node = node->next_in_bucket.load(std::memory_order_acquire))
        if (node->cell.contains(x, y))
            return node;
    return nullptr;
}

void BitmapCache::delete_nodes(Zelk::DeferredException& deferred)
{
    Zelk::Threading::Mutex::Guard guard(m_index_mutex);
    std::atomic<CellNode*>* index = m_cell_index.exchange(nullptr, std::memory_order_acq_rel);
    if (index == nullptr)
        return;
    for (std::size_t slot = 0; slot < std::size_t(cell_index_side) * cell_index_side; ++slot)
        for (CellNode* node = index[slot].exchange(nullptr, std::memory_order_acquire); node != nullptr;)
        {
            CellNode* next = node->next_in_bucket.load(std::memory_order_relaxed);
            destroy_cell(node->cell, deferred);
            delete node;
            node = next;
        }
}

BitmapCache::Cell& BitmapCache::get_cell_slow(int32_t x, int32_t y, void* fill_argument)
{
    // A cell the thread still holds becomes the current one without any lock.
    if (auto* held = m_held_cells.find())
        for (int slot = 1; slot < held->count; ++slot)
        {
            Cell* cell = held->cells[slot];
            if (cell->contains(x, y))
            {
                std::copy_backward(held->cells, held->cells + slot, held->cells + slot + 1);
                held->cells[0] = cell;
                return *cell;
            }
        }
    Cell* cell = find_cell(x, y, true);
    if (cell == nullptr)
        throw Zelk::ArgumentError(format(L"Invalid cell rectagle point (%i;%i) for bitmap cache %ls.", x, y,
                                         Zelk::describe_object(this).c_str()));
    await_cell(*cell);
    if (prepare_cell(*cell, fill_argument))
        return *cell;
    // The fill may have held other cells of this cache on this thread: the record is taken as it is now.
    HeldCells* held = nullptr;
    try
    {
        held = &m_held_cells.get();
    }
    catch (...)
    {
        m_storage->unlock_entry(cell->m_entry);
        throw;
    }
    if (Cell* released = push_held_cell(*held, cell))
        m_storage->unlock_entry(released->m_entry);
    return *cell;
}

BitmapCache::Cell* BitmapCache::push_held_cell(HeldCells& held, Cell* cell) const
{
    Cell* released = nullptr;
    if (held.count == m_held_capacity)
        released = held.cells[--held.count];
    std::copy_backward(held.cells, held.cells + held.count, held.cells + held.count + 1);
    held.cells[0] = cell;
    ++held.count;
    return released;
}

void BitmapCache::release_held_cells_for_room()
{
    auto* held = m_held_cells.find();
    if (held == nullptr || held->count == 0)
        return;
    // Cells of one cache are of about one size: when another one does not fit, every held cell may leave.
    if (!m_storage->has_room_for(held->cells[0]->m_size))
    {
        release_current_cell();
        return;
    }
    if (held->count == m_held_capacity)
        m_storage->unlock_entry(held->cells[--held->count]->m_entry);
}

void BitmapCache::lock_cell(Cell& cell)
{
    // Never wait for another thread's fill of a non-fixed cache: skip the work instead. Readers of a complete
    // cell hold its mutex only for a moment, so a few tries come first, then a few yields of the processor. A
    // holder that keeps it longer (a reader held up by the storage's lock, a fill of a fixed cache) is waited
    // for asleep, in naps short against a fill, each followed by a look at whether the holder fills: a thread
    // that yielded in a loop kept its processor busy for the whole wait wherever no other thread wanted it.
    constexpr uint32_t TRIES = 16;
    constexpr uint32_t YIELDS = 8;
    constexpr timespec NAP{0, 20000};
    for (uint32_t attempt = 0; !cell.m_mutex.try_lock(); ++attempt)
    {
        if (!m_fixed && cell.m_filling.load(std::memory_order_acquire))
            throw RenderingSkipped();
        if (attempt >= TRIES + YIELDS)
            nanosleep(&NAP, nullptr);
        else if (attempt >= TRIES)
            sched_yield();
    }
}

bool BitmapCache::prepare_cell(Cell& cell, void* fill_argument)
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
    if (data != nullptr && is_cell_data_complete(data))
    {
        // Nothing ran on this thread since the caller looked at its held cells: switch the locks at once.
        HeldCells& held = m_held_cells.get();
        m_storage->lock_entry(cell.m_entry);
        if (Cell* released = push_held_cell(held, &cell))
            m_storage->unlock_entry(released->m_entry);
        return true;
    }
    // The cell is filled (or read back) here: threads that meet it from now on skip their work at once rather
    // than wait for the steps before the fill, which take the storage's lock.
    if (!m_fixed)
        cell.m_filling.store(true, std::memory_order_release);
    if (data != nullptr)
    {
        check_execution_context();
        cell.m_modified = true;
        fill_cell(data, fill_argument);
        m_storage->lock_entry(cell.m_entry);
        return false;
    }
    check_execution_context();
    release_held_cells_for_room();
    uint64_t size = 0;
    bool reserved = false;
    if (m_scratch_file)
    {
        const bool stored = m_scratch_file->has_block_data(cell.m_block);
        size = static_cast<uint64_t>(m_scratch_file->get_block_size());
        // Other cells leave memory before this one's buffer is allocated, so that the storage's limit holds
        // for the memory actually in use, also while several threads load cells at once.
        m_storage->reserve(size);
        try
        {
            void* buffer = m_scratch_file->load_block(cell.m_block);
            try
            {
                data = restore_cell_data(cell.m_rect, buffer, stored);
            }
            catch (...)
            {
                m_scratch_file->unload_block(cell.m_block, false);
                throw;
            }
        }
        catch (...)
        {
            m_storage->cancel_reservation(size);
            throw;
        }
        reserved = true;
        cell.m_modified = !stored;
    }
    else
    {
        data = create_cell_data(cell.m_rect, size);
        cell.m_modified = true;
        // A cell filled again after it left for its cache's budget: the budget was too tight for the reader.
        if (cell.m_dropped)
        {
            cell.m_dropped = false;
            m_storage->widen_cache_budget(this, size);
        }
    }
    cell.m_size = size;
    cell.m_data.store(data, std::memory_order_release);
    try
    {
        cell.m_entry = m_storage->add_item(&cell, this, size, reserved);
    }
    catch (...)
    {
        if (reserved)
            m_storage->cancel_reservation(size);
        cell.m_data.store(nullptr, std::memory_order_release);
        free_cell_data(data);
        if (m_scratch_file)
            m_scratch_file->unload_block(cell.m_block, false);
        throw;
    }
    // ---- Added for the colour caches (ColorBitmapCache), which store unfinished cells with their progress: a
    // cell restored unfinished is filled on, never handed out with pixels that were not rendered. ----
    if (!cell.m_modified && !is_cell_data_complete(data))
        cell.m_modified = true;
    // ---- end of addition ----
    if (cell.m_modified)
    {
        try
        {
            fill_cell(data, fill_argument);
        }
        catch (...)
        {
            // The cell keeps its incomplete data as an unlocked item; the next touch fills it again.
            m_storage->unlock_entry(cell.m_entry);
            throw;
        }
    }
    return false;
}

bool BitmapCache::try_evict_item(const void* item)
{
    Cell& cell = *static_cast<Cell*>(const_cast<void*>(item));
    // The data pointer is read only under the cell's mutex; a held mutex means the cell is in use, and so does
    // a lock its holder took through the entry.
    if (!cell.m_mutex.try_lock())
        return false;
    if (cell.m_entry != nullptr && CacheStorage::is_entry_locked(cell.m_entry))
    {
        cell.m_mutex.unlock();
        return false;
    }
    bool evicted = true;
    try
    {
        void* data = cell.m_data.load(std::memory_order_relaxed);
        if (data != nullptr)
        {
            if (m_scratch_file)
            {
                void* buffer = m_scratch_file->load_block(cell.m_block);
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
                    m_scratch_file->unload_block(cell.m_block, cell.m_modified);
                else
                    m_scratch_file->discard_block(cell.m_block);
            }
            cell.m_data.store(nullptr, std::memory_order_release);
            cell.m_entry = nullptr;
            free_cell_data(data);
            cell.m_modified = false;
            cell.m_dropped = !m_scratch_file;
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
        // Out of the storage first: a cell still held by another thread keeps its data.
        m_storage->drop_item(&cell);
        cell.m_data.store(nullptr, std::memory_order_release);
        cell.m_entry = nullptr;
        free_cell_data(data);
    }
    if (m_scratch_file)
        m_scratch_file->discard_block(cell.m_block);
}

bool BitmapCache::drop_cell_data_at(int32_t x, int32_t y)
{
    if (is_wrapped())
        wrap_point(x, y);
    if (auto* held = m_held_cells.find())
        for (int slot = 0; slot < held->count; ++slot)
        {
            Cell* cell = held->cells[slot];
            if (cell->contains(x, y))
            {
                std::copy(held->cells + slot + 1, held->cells + held->count, held->cells + slot);
                --held->count;
                m_storage->unlock_entry(cell->m_entry);
                drop_cell_data(*cell);
                return true;
            }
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
    auto* held = m_held_cells.find();
    if (held == nullptr)
        return;
    Zelk::DeferredException deferred;
    while (held->count != 0)
    {
        Cell* cell = held->cells[--held->count];
        deferred.run([&] { m_storage->unlock_entry(cell->m_entry); });
    }
    deferred.raise_if_any();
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
            cell.m_entry = nullptr;
            free_cell_data(data);
        });
    }
    if (m_scratch_file)
        deferred.run([&] { m_scratch_file->delete_block(cell.m_block); });
}

void BitmapCache::release_cells()
{
    release_current_cell();
    if (!m_grid.empty())
    {
        for (auto& cell : m_grid)
            drop_cell_data(*cell);
        return;
    }
    // Thousands of cells leave at once: their buffers are unmapped side by side, a few calls in all.
    const CellMemoryPool::DeferredUnmaps unmaps;
    Zelk::DeferredException deferred;
    delete_nodes(deferred);
    deferred.raise_if_any();
}

void BitmapCache::destroy_cells()
{
    const CellMemoryPool::DeferredUnmaps unmaps;
    Zelk::DeferredException deferred;
    deferred.run([this] { release_current_cell(); });
    for (auto& cell : m_grid)
        destroy_cell(*cell, deferred);
    m_grid.clear();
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
