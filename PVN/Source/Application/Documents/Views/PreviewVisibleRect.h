// A filter preview as the visible-rectangle getter of a rendering storage (the editor's preview, the control
// preview and download windows).
#pragma once

#include "Application/Documents/Rendering/IGetVisibleRectGetter.h"

namespace Controls
{
class FilterPreview;
}

namespace PVN
{

class PreviewVisibleRect : public IGetVisibleRectGetter
{
public:
    explicit PreviewVisibleRect(Controls::FilterPreview* preview) : m_preview(preview) {}

    Zelk::Graphics::IntRect get_visible_rect() override;

private:
    Controls::FilterPreview* m_preview;
};

} // namespace PVN
