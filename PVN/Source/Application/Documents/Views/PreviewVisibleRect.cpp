#include "Application/Documents/Views/PreviewVisibleRect.h"

#include "Controls/Preview/FilterPreview.h"

namespace PVN
{

Zelk::Graphics::IntRect PreviewVisibleRect::get_visible_rect()
{
    return m_preview->get_visible_image_rect();
}

} // namespace PVN
