// The common part of the storages that render a grid of result blocks in progressive passes (the document
// preview, the editor's map preview, the old-type and the submit previews): render targets over one result
// cache per export channel, the queue built visible blocks and coarse passes first, full restarts that empty
// the caches unless asked to keep them once, and resumes that queue only the unfinished items.
#pragma once

#include "PVNLib/Rendering/RenderingStorage.h"

#include "Zelk_Graphics/UserInt.h"

#include <cstdint>

namespace PVNLib
{
class ResultBitmapCache;
}

namespace PVN
{

class IGetVisibleRectGetter;

class GridRenderingStorage : public PVNLib::RenderingStorage
{
public:
    ~GridRenderingStorage() override;

    PVNLib::RenderTarget get_render_target(const QueueItem& item) const override;
    PVNLib::RenderTarget get_mutable_render_target(const QueueItem& item) override;
    void item_starting(const QueueItem& item) override {}
    std::int32_t get_start_pass() const override { return m_passes; }
    std::int32_t get_end_pass() const override { return 0; }
    // Gives up the cells the calling worker holds in every channel's cache.
    void cleanup() override;
    // A full restart: the completed items are forgotten and the caches emptied (unless the results are kept).
    void do_rebuild_queue(std::int32_t mode, std::uint64_t value) override;
    // A resume: the unfinished items in the order of the new visible area.
    void rebuild_queue() override;

    // The grid queue of the current sources (see ProgressiveQueue).
    void build_queue_internal();
    // What a restart or a resume builds: the grid queue unless a subclass renders something else.
    virtual void build_queue() { build_queue_internal(); }
    virtual bool is_pass_complete(std::int32_t pass) const;
    std::int32_t get_first_pass() const { return m_passes; }
    // Refused while an item renders; the next build uses it.
    void set_pass_count(std::int32_t passes);
    // The next full restart keeps the rendered results.
    void set_keep_results(bool keep) { m_keep_results = keep; }
    // Whether the storage holds no results of an earlier queue: true until a restart kept them.
    bool are_results_reset() const { return m_results_reset; }
    PVNLib::RenderableComponent* get_root() const { return m_root; }

protected:
    GridRenderingStorage(IGetVisibleRectGetter* getter, PVNLib::RenderableComponent* root, std::int32_t passes,
                         bool prepare_every_item);

    // The result cache of a channel bit (errors of the owner's cache list pass through).
    virtual PVNLib::ResultBitmapCache* get_channel_cache(std::uint64_t channel) const = 0;
    // The channel bits whose caches the storage releases and measures its grid by: the export channels, unless
    // the storage keeps one cache whatever its mask.
    virtual std::uint64_t get_cache_channels() const { return get_export_channels(); }
    // The image rectangle of the source image in working coordinates.
    virtual Zelk::Graphics::IntRect get_image_rect() const = 0;
    // The component every item samples.
    virtual PVNLib::RenderableComponent* get_queue_root() const { return m_root; }
    // StateError of the base while an item renders.
    void check_not_rendering();
    void set_root(PVNLib::RenderableComponent* root) { m_root = root; }

private:
    IGetVisibleRectGetter* m_getter;
    PVNLib::RenderableComponent* m_root;
    std::int32_t m_passes;
    bool m_keep_results = false;
    bool m_results_reset = true;
};

} // namespace PVN
