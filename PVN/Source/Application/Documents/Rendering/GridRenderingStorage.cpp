/*
 * Ties a grid of result blocks to the shared queue builder and target helpers, reaching the caches
 * through get_channel_cache, which subclasses supply. A restart goes through do_rebuild_queue,
 * which forgets completed items, and a resume through rebuild_queue, which keeps them; both end in
 * build_queue. m_results_reset carries the difference to the builder, so it has to be set before
 * the queue is built.
 */
#include "Application/Documents/Rendering/GridRenderingStorage.h"

#include "Application/Documents/Rendering/IGetVisibleRectGetter.h"
#include "Application/Documents/Rendering/ProgressiveQueue.h"
#include "Application/Documents/Rendering/ResultTargets.h"

#include "PVNLib/Imaging/ResultBitmapCache.h"

namespace PVN
{

GridRenderingStorage::GridRenderingStorage(IGetVisibleRectGetter* getter, PVNLib::RenderableComponent* root,
                                           std::int32_t passes, bool prepare_every_item)
    : PVNLib::RenderingStorage(KIND_ONE_FILTER, prepare_every_item), m_getter(getter), m_root(root), m_passes(passes)
{
}

GridRenderingStorage::~GridRenderingStorage() = default;

void GridRenderingStorage::check_not_rendering()
{
    // The base's resume step is its check that no item is in progress, nothing more.
    PVNLib::RenderingStorage::rebuild_queue();
}

PVNLib::RenderTarget GridRenderingStorage::get_render_target(const QueueItem& item) const
{
    return ResultTargets::make(
        get_export_channels(), [this](std::uint64_t bit) { return get_channel_cache(bit); }, item, false);
}

PVNLib::RenderTarget GridRenderingStorage::get_mutable_render_target(const QueueItem& item)
{
    return ResultTargets::make(
        get_export_channels(), [this](std::uint64_t bit) { return get_channel_cache(bit); }, item, true);
}

void GridRenderingStorage::cleanup()
{
    ResultTargets::release_current_cells(get_cache_channels(),
                                         [this](std::uint64_t bit) { return get_channel_cache(bit); });
}

void GridRenderingStorage::do_rebuild_queue(std::int32_t, std::uint64_t)
{
    // Has to precede the build: the builder leaves out items the storage still counts as
    // completed, so otherwise a restart would queue only the unfinished ones.
    clear_completed();
    if (m_keep_results)
    {
        // The request is spent here, so the restart after this one empties the caches again unless
        // set_keep_results(true) is called anew.
        m_keep_results = false;
        m_results_reset = false;
    }
    else
    {
        ResultTargets::release_cells(get_cache_channels(),
                                     [this](std::uint64_t bit) { return get_channel_cache(bit); });
        m_results_reset = true;
    }
    build_queue();
}

void GridRenderingStorage::rebuild_queue()
{
    // Checked before anything changes, so a refusal leaves the flag and the queue as they were.
    check_not_rendering();
    m_results_reset = false;
    build_queue();
}

void GridRenderingStorage::build_queue_internal()
{
    ProgressiveQueue::Sources sources;
    sources.visible = m_getter != nullptr ? m_getter->get_visible_rect() : Zelk::Graphics::IntRect{};
    sources.image = get_image_rect();
    // Only the lowest bit's cache is measured, so the other channels' caches have to share its
    // cell layout.
    sources.geometry = &ResultTargets::get_geometry_cache(get_cache_channels(),
                                                          [this](std::uint64_t bit) { return get_channel_cache(bit); });
    sources.root = get_queue_root();
    sources.passes = m_passes;
    sources.results_reset = m_results_reset;
    set_queue(ProgressiveQueue::build(*this, sources));
}

bool GridRenderingStorage::is_pass_complete(std::int32_t pass) const
{
    return ProgressiveQueue::is_pass_complete(*this, m_passes, pass);
}

void GridRenderingStorage::set_pass_count(std::int32_t passes)
{
    check_not_rendering();
    m_passes = passes;
}

} // namespace PVN
