// The renderer's rendering storage: the whole source image once, block by block, into one result cache per
// exported channel.
#pragma once

#include "PVNLib/Imaging/ResultBitmapCache.h"
#include "PVNLib/Rendering/RenderingStorage.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace PVNLib
{
class DataExchange;
class RenderableComponent;
} // namespace PVNLib

namespace PVN_CmdRenderer
{

// Channel bit and its cache, sorted by bit.
using ResultCacheList = std::vector<std::pair<uint64_t, Zelk::SharedObjectRef<PVNLib::ResultBitmapCache>>>;

// The cache of a channel bit, found by bisection. StateError "No result cache available." for an empty list,
// "Missing result cache for the channel %i." when no entry has the bit (or its entry has no cache).
PVNLib::ResultBitmapCache& find_result_cache(const ResultCacheList& caches, uint64_t channel_bit);

class OutputRenderingStorage : public PVNLib::RenderingStorage
{
public:
    OutputRenderingStorage(PVNLib::DataExchange* data_exchange, PVNLib::RenderableComponent* root_map,
                           ResultCacheList& result_caches);
    ~OutputRenderingStorage() override;

    PVNLib::RenderTarget get_render_target(const QueueItem& item) const override;
    PVNLib::RenderTarget get_mutable_render_target(const QueueItem& item) override;
    void item_starting(const QueueItem&) override {}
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
};

} // namespace PVN_CmdRenderer
