#include "Application/Documents/Fetching/FilterPreviewImageSink.h"

#include "Application/Documents/Rendering/ProgressiveQueue.h"

#include "Controls/Preview/FilterPreview.h"

#include "PVNLib/Imaging/ImageBlock.h"

namespace PVN
{

FilterPreviewImageSink::FilterPreviewImageSink(Controls::FilterPreview* preview) : m_preview(preview)
{
    prepare_fetch();
}

void FilterPreviewImageSink::prepare_fetch()
{
    m_settings.mode = m_preview->get_fetch_mode();
    m_settings.checker = m_preview->get_checker_size();
    m_settings.dither = m_preview->get_dither();
    m_settings.gamma = m_preview->get_gamma();
}

void FilterPreviewImageSink::fetch_image_block(const PVNLib::ImageBlock& block)
{
    m_preview->caches().show_image_block(block.get_rect(), block.get_bitmap(), m_settings);
}

void FilterPreviewImageSink::fill_image_rect(const double (&color)[4], const Zelk::Graphics::IntRect& rect)
{
    m_preview->caches().fill_block(color, rect, true, m_settings);
}

void FilterPreviewImageSink::release_thread_cells()
{
    m_preview->release_source_current_cells();
    m_preview->release_channel_current_cells();
}

Zelk::Graphics::IntRect FilterPreviewImageSink::get_visible_image_rect()
{
    return m_preview->get_visible_image_rect();
}

void FilterPreviewImageSink::show_image_rect(const Zelk::Graphics::IntRect& rect)
{
    if (ProgressiveQueue::overlaps(rect, m_preview->get_visible_image_rect()))
        m_preview->invalidate();
}

} // namespace PVN
