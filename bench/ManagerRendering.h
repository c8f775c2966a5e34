// Shared by the benchmarks that render through the rendering manager: a square output in blocks of their own
// memory, every block one item rendered in one go and in parallel, and the creator's environment that runs one
// render at a time as an application does (it sleeps until a worker's result wakes it; the last result ends
// the run).
#pragma once

#include "PVNLib/Imaging/RenderingBlock.h"
#include "PVNLib/Rendering/RenderingManager.h"

#include "Zelk_Core/Kernel.h"

#include <chrono>
#include <cstring>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace PVNBench
{

class BlockStorage : public PVNLib::RenderingStorage
{
public:
    // source: the component rendered (null: the filter's root); channels: the export channels of the target.
    BlockStorage(int32_t side, int32_t block_side, PVNLib::RenderableComponent* source, uint64_t channels)
        : RenderingStorage(0, false), m_source(source), m_channels(channels)
    {
        for (int32_t y = 0; y < side; y += block_side)
            for (int32_t x = 0; x < side; x += block_side)
                m_blocks[{x, y}] = std::make_unique<PVNLib::RenderingBlock>(
                    PVNLib::RenderingBlock::Rectangle{x, y, x + block_side, y + block_side}, false, false);
    }
    ~BlockStorage() override { prepare_destruction(); }

    uint32_t get_rendering_flags(uint64_t&) const override { return FLAG_PARALLEL_ITEMS; }
    PVNLib::RenderTarget get_render_target(const QueueItem& item) const override
    {
        PVNLib::RenderTarget target;
        target.add(m_channels, m_blocks.at({item.origin_x, item.origin_y}).get());
        return target;
    }
    PVNLib::RenderTarget get_mutable_render_target(const QueueItem& item) override { return get_render_target(item); }
    void item_starting(const QueueItem& item) override { m_blocks.at({item.origin_x, item.origin_y})->reset(); }
    int32_t get_start_pass() const override { return 0; }
    int32_t get_end_pass() const override { return 0; }
    void cleanup() override {}

    // True when every block holds the same pixels, bit for bit, as the other storage's block at its place.
    bool same_pixels(const BlockStorage& other) const
    {
        if (m_blocks.size() != other.m_blocks.size())
            return false;
        for (const auto& [place, block] : m_blocks)
        {
            const auto found = other.m_blocks.find(place);
            if (found == other.m_blocks.end())
                return false;
            const auto& mine = block->get_low_precision_bitmap();
            const auto& theirs = found->second->get_low_precision_bitmap();
            const auto row_bytes = static_cast<std::size_t>(block->get_width()) * sizeof(*mine.get_row(0));
            for (int row = 0; row < block->get_height(); ++row)
                if (std::memcmp(mine.get_row(row), theirs.get_row(row), row_bytes) != 0)
                    return false;
        }
        return true;
    }
    void do_rebuild_queue(int32_t, uint64_t) override
    {
        clear_completed();
        std::vector<QueueItem> items;
        for (const auto& entry : m_blocks)
        {
            QueueItem item;
            item.origin_x = entry.first.first;
            item.origin_y = entry.first.second;
            item.source = m_source;
            items.push_back(item);
        }
        set_queue(items);
    }

private:
    PVNLib::RenderableComponent* m_source;
    uint64_t m_channels;
    std::map<std::pair<int32_t, int32_t>, std::unique_ptr<PVNLib::RenderingBlock>> m_blocks;
};

// Renders of a manager from its creator's environment.
class ManagerRuns : public Zelk::Features::NonCopyable
{
public:
    ManagerRuns(PVNLib::RenderingManager& manager, Zelk::OS::Environment& master) : m_stopper{&manager, &master}
    {
        manager.m_render_complete_event.subscribe(Zelk::Events::make_invoke_adapter(&m_stopper, &Stopper::on_complete));
        manager.m_render_exception_event.subscribe(
            Zelk::Events::make_invoke_adapter(&m_stopper, &Stopper::on_exception));
    }

    // One whole render; its wall time in seconds, or a negative value when it did not complete.
    double render()
    {
        const auto start = std::chrono::steady_clock::now();
        m_stopper.manager->start_rendering();
        m_stopper.master->run();
        const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        return m_stopper.manager->is_rendering_complete() ? elapsed : -1.0;
    }

private:
    struct Stopper
    {
        PVNLib::RenderingManager* manager;
        Zelk::OS::Environment* master;
        void on_complete(const PVNLib::RenderCompleteEventArgs&)
        {
            if (manager->is_rendering_complete())
                master->stop();
        }
        void on_exception(const PVNLib::RenderExceptionEventArgs&) { master->stop(); }
    } m_stopper;
};

} // namespace PVNBench
