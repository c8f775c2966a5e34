#include "Application/Documents/Fetching/FilterPreviewImageSink.h"

#include "Controls/Preview/FilterPreview.h"
#include "Controls/Preview/PreviewImageCaches.h"

#include "PVNLib/Imaging/ImageBlock.h"

#include <algorithm>
#include <cstdint>

namespace PVN
{

FilterPreviewImageSink::FilterPreviewImageSink(Controls::FilterPreview* preview)
    : m_preview(preview), m_caches(preview->share_caches())
{
}

Controls::FilterPreview* FilterPreviewImageSink::open_preview() const
{
    return m_caches->is_owner_closed() ? nullptr : m_preview;
}

void FilterPreviewImageSink::fetch_image_block(const PVNLib::ImageBlock& block)
{
    m_caches->show_image_block(block.get_rect(), block.get_bitmap(), m_caches->get_source_fetch_settings());
}

void FilterPreviewImageSink::fill_image_rect(const double (&color)[4], const Zelk::Graphics::IntRect& rect)
{
    // A solid picture's cell may reach past the edge of the picture the preview shows (a cell of a larger picture
    // the preview showed before, fetched as the new one came): the part within the picture is filled.
    const Controls::PreviewImageCaches::FetchSettings settings = m_caches->get_source_fetch_settings();
    const auto& source = m_caches->get_source();
    if (!source[0])
    {
        m_caches->fill_source_block(color, rect, settings);
        return;
    }
    const PVNLib::BitmapCache::Size size = source[0]->get_wrap_size();
    const Zelk::Graphics::IntRect part{std::max(rect.left, 0), std::max(rect.top, 0), std::min(rect.right, size.width),
                                       std::min(rect.bottom, size.height)};
    if (part.left >= part.right || part.top >= part.bottom)
        return;
    m_caches->fill_source_block(color, part, settings);
}

void FilterPreviewImageSink::release_thread_cells()
{
    // The copies take source cells only.
    m_caches->release_source_current_cells();
}

Zelk::Graphics::IntRect FilterPreviewImageSink::get_visible_image_rect()
{
    Controls::FilterPreview* preview = open_preview();
    return preview != nullptr ? preview->get_visible_image_rect() : Zelk::Graphics::IntRect{0, 0, 0, 0};
}

} // namespace PVN
