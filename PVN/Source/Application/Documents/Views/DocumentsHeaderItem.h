// One tab of the documents view control: its view, whether it is current, the hover state of the tab and of
// its close glyph, its rectangles in the tab strip and its small icon.
#pragma once

#include "Controls/BitmapWrapper.h"

#include "Zelk_Graphics/UserInt.h"

#include <cstdint>
#include <memory>

namespace PVN
{

class DocumentView;

struct DocumentsHeaderItem
{
    DocumentView* view = nullptr;
    std::int32_t state = 0;
    bool close_hot = false;
    bool hot = false;
    Zelk::Graphics::Rect tab_rect;
    Zelk::Graphics::Rect close_rect;
    std::unique_ptr<Controls::BitmapWrapper> icon = std::make_unique<Controls::BitmapWrapper>();
};

} // namespace PVN
