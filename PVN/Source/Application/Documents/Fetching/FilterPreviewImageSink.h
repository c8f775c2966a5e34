// The source caches of a filter preview as a fetching manager's target: copies write the caches with the
// conversion settings taken on the user-interface thread before the run and never touch the control; the
// control repaints on that thread when a visible rectangle has arrived.
#pragma once

#include "Application/Documents/Fetching/IPreviewImageSink.h"

#include "Controls/Preview/PreviewImageCaches.h"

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
    void prepare_fetch() override;
    void show_image_rect(const Zelk::Graphics::IntRect& rect) override;

private:
    Controls::FilterPreview* m_preview;
    Controls::PreviewImageCaches::FetchSettings m_settings;
};

} // namespace PVN
