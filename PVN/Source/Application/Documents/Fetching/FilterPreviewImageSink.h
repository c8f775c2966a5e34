// The source caches of a filter preview as a fetching manager's target. The sink shares the preview's caches,
// so that they outlive a preview closed while a copy runs: copies on the fetching thread write only the
// source caches, converting with the preview's settings of the moment that the caches keep, and never touch
// the control. On the user-interface thread the sink asks the preview for its view until the preview is closed.
#pragma once

#include "Application/Documents/Fetching/IPreviewImageSink.h"

#include "Controls/Preview/PreviewImageCaches.h"

#include <memory>

namespace Controls
{
class FilterPreview;
}

namespace PVN
{

class FilterPreviewImageSink : public IPreviewImageSink
{
public:
    explicit FilterPreviewImageSink(Controls::FilterPreview* preview);

    void fetch_image_block(const PVNLib::ImageBlock& block) override;
    void fill_image_rect(const double (&color)[4], const Zelk::Graphics::IntRect& rect) override;
    void release_thread_cells() override;
    Zelk::Graphics::IntRect get_visible_image_rect() override;

private:
    // The preview, while it is open (user-interface thread).
    Controls::FilterPreview* open_preview() const;

    Controls::FilterPreview* m_preview;
    std::shared_ptr<Controls::PreviewImageCaches> m_caches;
};

} // namespace PVN
