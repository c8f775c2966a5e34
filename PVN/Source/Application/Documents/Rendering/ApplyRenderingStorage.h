// The final render of a filter over the whole image for the host editor: every block of the active document's
// result cache of one channel, once, at the final pass, row by row.
#pragma once

#include "PVNLib/Rendering/RenderingStorage.h"

#include <cstdint>

namespace PVNLib
{
class ResultBitmapCache;
}

namespace PVN
{

class DocumentServices;

class ApplyRenderingStorage : public PVNLib::RenderingStorage
{
public:
    // The active document of the services holds the result caches the render writes.
    ApplyRenderingStorage(DocumentServices& services, PVNLib::RenderableComponent* root);
    ~ApplyRenderingStorage() override;

    // Stores the mask, and the active document gets it too; the application gives one channel bit.
    void set_export_channels(std::uint64_t channels) override;
    PVNLib::RenderTarget get_render_target(const QueueItem& item) const override;
    PVNLib::RenderTarget get_mutable_render_target(const QueueItem& item) override;
    void item_starting(const QueueItem& item) override {}
    std::int32_t get_start_pass() const override { return 0; }
    std::int32_t get_end_pass() const override { return 0; }
    void cleanup() override;
    void do_rebuild_queue(std::int32_t mode, std::uint64_t value) override;
    void rebuild_queue() override;

    void build_queue();
    // Blocks of the whole image: the amount of work of the apply's progress.
    std::uint32_t get_block_count() const;

private:
    PVNLib::ResultBitmapCache& get_cache() const;

    DocumentServices& m_services;
    PVNLib::RenderableComponent* m_root;
};

} // namespace PVN
