#pragma once

#include "PVNLib/Filters/Preset.h"
#include "PVNLib/Graph/Renderer.h"
#include "PVNLib/Imaging/RenderingBlock.h"
#include "PVNLib/Imaging/RenderingSkipped.h"
#include "PVNLib/Rendering/RenderingStorage.h"
#include "RenderingManagerProbeMap.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Threading.h"

#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <thread>
#include <vector>

namespace RenderingManagerTesting
{

using namespace PVNLib;

// A tiled image of standalone blocks, one item per block, all rendered in the final pass.
class GridStorage : public RenderingStorage
{
public:
    GridStorage(int32_t width, int32_t height, int32_t cell, uint32_t flags, RenderableComponent* source,
                int32_t kind = 0, bool prepare_every_item = false)
        : RenderingStorage(kind, prepare_every_item), m_flags(flags), m_source(source)
    {
        for (int32_t y = 0; y < height; y += cell)
            for (int32_t x = 0; x < width; x += cell)
                m_blocks[{x, y}] = std::make_unique<RenderingBlock>(
                    RenderingBlock::Rectangle{x, y, std::min(x + cell, width), std::min(y + cell, height)}, false,
                    false);
    }
    ~GridStorage() override { prepare_destruction(); }

    uint32_t get_rendering_flags(uint64_t& value) const override { return m_flags; }
    RenderTarget get_render_target(const QueueItem& item) const override
    {
        RenderTarget target;
        target.add(1, m_blocks.at({item.origin_x, item.origin_y}).get());
        return target;
    }
    // Renders of the blocks from a given column on fail, with a plain or a workflow error.
    RenderTarget get_mutable_render_target(const QueueItem& item) override
    {
        // The item that prepares the components starts its render only once another item samples.
        if (delay_preparing_item.load() && item.prepare_components)
        {
            auto* probe = dynamic_cast<ProbeMap*>(m_source);
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
            while (probe != nullptr && probe->samples.load() == 0 && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        // The first takes of the blocks from a given column on meet a cell that another thread fills.
        const int32_t skip_from = skip_column.load();
        if (skip_from >= 0 && item.origin_x >= skip_from && skips.fetch_sub(1) > 0)
            throw RenderingSkipped();
        // The first takes of the blocks from a given column on are stopped by the render's own stop.
        const int32_t abort_from = abort_column.load();
        if (abort_from >= 0 && item.origin_x >= abort_from && aborts.fetch_sub(1) > 0)
            throw Zelk::Threading::ExecutionContext::Aborted(abort_context);
        const int32_t fail_from = fail_column.load();
        if (fail_from >= 0 && item.origin_x >= fail_from)
        {
            if (workflow_failure.load())
                throw RenderWorkflowException(L"Probe workflow failure.", L"probe");
            throw Zelk::RuntimeError(L"Probe failure.");
        }
        t_rendering = true;
        const int32_t now = m_active.fetch_add(1) + 1;
        int32_t seen = m_max_active.load();
        while (now > seen && !m_max_active.compare_exchange_weak(seen, now))
        {
        }
        return get_render_target(item);
    }
    void item_starting(const QueueItem& item) override
    {
        // The item is in progress already; another in-progress item of its block writes the same cells.
        for (const QueueItem& running : get_in_progress())
            if (&running != &item && !(running == item) && running.is_identical(item))
                ++overlapping_starts;
        ++starts[{item.origin_x, item.origin_y}];
        m_blocks.at({item.origin_x, item.origin_y})->reset();
    }
    int32_t get_start_pass() const override { return 0; }
    int32_t get_end_pass() const override { return 0; }
    void cleanup() override
    {
        cleanups.fetch_add(1);
        if (t_rendering)
        {
            t_rendering = false;
            m_active.fetch_sub(1);
        }
    }
    void do_rebuild_queue(int32_t mode, uint64_t value) override
    {
        clear_completed();
        std::vector<QueueItem> items;
        for (const auto& entry : m_blocks)
            for (int32_t pass = 0; pass < passes_per_block; ++pass)
            {
                QueueItem item;
                item.origin_x = entry.first.first;
                item.origin_y = entry.first.second;
                item.source = m_source;
                item.preset = preset;
                // The grid renders in one pass: the others end at once, but still start on a worker.
                item.pass = pass;
                item.ignore_invalid_pass = pass > 0;
                items.push_back(item);
            }
        set_queue(items);
    }
    bool is_result_exception(const Zelk::Exception& exception) const override
    {
        return accept_workflow && dynamic_cast<const RenderWorkflowException*>(&exception) != nullptr;
    }
    void item_ended_with_payload(const QueueItem& item, const Zelk::Exception* payload) override
    {
        ++payloads;
        remove_queue_item(item);
    }

    const RenderingBlock& block(int32_t x, int32_t y) const { return *m_blocks.at({x, y}); }
    std::size_t size() const { return m_blocks.size(); }
    int32_t get_max_active() const { return m_max_active.load(); }

    std::map<Origin, int> starts;
    int overlapping_starts = 0;
    // Items queued per block (passes of one block are distinct items with one output place).
    int32_t passes_per_block = 1;
    std::atomic<int> cleanups{0};
    std::atomic<int32_t> fail_column{-1};
    std::atomic<bool> workflow_failure{false};
    std::atomic<int32_t> skip_column{-1};
    std::atomic<int> skips{0};
    std::atomic<int32_t> abort_column{-1};
    std::atomic<int> aborts{0};
    Zelk::Threading::ExecutionContext* abort_context = nullptr;
    std::atomic<bool> delay_preparing_item{false};
    bool accept_workflow = false;
    int payloads = 0;
    Preset* preset = nullptr;

private:
    static inline thread_local bool t_rendering = false;
    uint32_t m_flags;
    RenderableComponent* m_source;
    std::map<Origin, std::unique_ptr<RenderingBlock>> m_blocks;
    std::atomic<int32_t> m_active{0};
    std::atomic<int32_t> m_max_active{0};
};

} // namespace RenderingManagerTesting
