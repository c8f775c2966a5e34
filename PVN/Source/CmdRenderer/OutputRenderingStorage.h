// The renderer's rendering storage: the whole source image once, block by block, into one result cache per
// exported channel.
#pragma once

#include "PVNLib/Imaging/ResultBitmapCache.h"
#include "PVNLib/Rendering/RenderingStorage.h"

#include <atomic>
#include <cstdint>
#include <utility>
#include <vector>

namespace PVNLib
{
class DataExchange;
class RenderableComponent;
class StreamedResult;
} // namespace PVNLib

namespace Zelk::Threading
{
class ExecutionContext;
}

namespace PVN_CmdRenderer
{

// Channel bit and its cache, sorted by bit.
using ResultCacheList = std::vector<std::pair<uint64_t, Zelk::SharedObjectRef<PVNLib::ResultBitmapCache>>>;

class OutputRenderingStorage : public PVNLib::RenderingStorage
{
public:
    OutputRenderingStorage(PVNLib::DataExchange* data_exchange, PVNLib::RenderableComponent* root_map,
                           ResultCacheList& result_caches);
    ~OutputRenderingStorage() override;

    // The result saved while it renders, if any (set before the render starts, cleared after it ended); the
    // workers wait in get_mutable_render_target while the save is far behind, stopping when `context` does.
    void set_streamed_result(PVNLib::StreamedResult* stream, const Zelk::Threading::ExecutionContext* context);

    PVNLib::RenderTarget get_render_target(const QueueItem& item) const override;
    PVNLib::RenderTarget get_mutable_render_target(const QueueItem& item) override;
    void item_starting(const QueueItem& item) override;
    void item_rendered(const QueueItem& item) override;
    int32_t get_start_pass() const override { return 0; }
    int32_t get_end_pass() const override { return 0; }
    void cleanup() override;
    void do_rebuild_queue(int32_t mode, uint64_t value) override;
    void rebuild_queue() override;

    void build_queue();

private:
    PVNLib::RenderTarget get_target(const QueueItem& item, bool writing) const;

    PVNLib::DataExchange* m_data_exchange;
    PVNLib::RenderableComponent* m_root_map;
    ResultCacheList& m_result_caches;
    std::atomic<PVNLib::StreamedResult*> m_stream{nullptr};
    const Zelk::Threading::ExecutionContext* m_context = nullptr;
};

} // namespace PVN_CmdRenderer
