#include "Application/Documents/PreviewRenderingStorage.h"

#include "Application/Documents/Document.h"
#include "Application/Documents/IGetVisibleRectGetter.h"
#include "Application/Documents/ProgressiveQueue.h"
#include "Application/Documents/ResultTargets.h"

#include "PVNLib/DataExchange/DataExchange.h"

namespace PVN
{

PreviewRenderingStorage::PreviewRenderingStorage(Document* document, IGetVisibleRectGetter* getter,
                                                 PVNLib::RenderableComponent* root, std::int32_t passes)
    : PVNLib::RenderingStorage(0, false), m_document(document), m_getter(getter), m_root(root), m_passes(passes)
{
}

PreviewRenderingStorage::~PreviewRenderingStorage()
{
    prepare_destruction();
}

PVNLib::ResultBitmapCache* PreviewRenderingStorage::cache_of(std::uint64_t channel) const
{
    return m_document->get_result_cache(channel);
}

void PreviewRenderingStorage::set_export_channels(std::uint64_t channels)
{
    PVNLib::RenderingStorage::set_export_channels(channels);
    m_document->set_export_channels(channels);
}

PVNLib::RenderTarget PreviewRenderingStorage::get_render_target(const QueueItem& item) const
{
    return ResultTargets::make(get_export_channels(), [this](std::uint64_t bit) { return cache_of(bit); }, item,
                               false);
}

PVNLib::RenderTarget PreviewRenderingStorage::get_mutable_render_target(const QueueItem& item)
{
    return ResultTargets::make(get_export_channels(), [this](std::uint64_t bit) { return cache_of(bit); }, item,
                               true);
}

void PreviewRenderingStorage::cleanup()
{
    ResultTargets::release_current_cells(get_export_channels(), [this](std::uint64_t bit) { return cache_of(bit); });
}

void PreviewRenderingStorage::do_rebuild_queue(std::int32_t, std::uint64_t)
{
    clear_completed();
    if (m_keep_results)
    {
        m_keep_results = false;
        m_results_reset = false;
    }
    else
    {
        ResultTargets::release_cells(get_export_channels(), [this](std::uint64_t bit) { return cache_of(bit); });
        m_results_reset = true;
    }
    build_queue_internal();
}

void PreviewRenderingStorage::rebuild_queue()
{
    PVNLib::RenderingStorage::rebuild_queue();
    m_results_reset = false;
    build_queue_internal();
}

void PreviewRenderingStorage::build_queue_internal()
{
    ProgressiveQueue::Sources sources;
    sources.visible = m_getter != nullptr ? m_getter->get_visible_rect() : Zelk::Graphics::IntRect{};
    sources.image = m_document->get_data_exchange()->get_image_rect();
    sources.geometry =
        &ResultTargets::get_geometry_cache(get_export_channels(), [this](std::uint64_t bit) { return cache_of(bit); });
    sources.root = m_root;
    sources.passes = m_passes;
    sources.results_reset = m_results_reset;
    set_queue(ProgressiveQueue::build(*this, sources));
}

bool PreviewRenderingStorage::is_pass_complete(std::int32_t pass) const
{
    return ProgressiveQueue::is_pass_complete(*this, m_passes, pass);
}

void PreviewRenderingStorage::set_pass_count(std::int32_t passes)
{
    PVNLib::RenderingStorage::rebuild_queue();
    m_passes = passes;
}

} // namespace PVN
