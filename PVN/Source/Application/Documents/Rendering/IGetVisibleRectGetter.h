// How a rendering storage asks which part of the image is on screen, to render it first.
#pragma once

#include "Zelk_Graphics/UserInt.h"

namespace PVN
{

class IGetVisibleRectGetter
{
public:
    virtual ~IGetVisibleRectGetter() = default;
    // The image area visible now, in image pixels; empty when nothing of the image is visible.
    virtual Zelk::Graphics::IntRect get_visible_rect() = 0;
};

} // namespace PVN
