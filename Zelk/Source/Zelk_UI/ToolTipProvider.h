// The source of a view's tooltip texts, toolkit-free so that controls can provide tooltips without
// seeing the window layer's toolkit.
#pragma once

#include "Zelk_Core/CFStringHolder.h"
#include "Zelk_UI/Geometry.h"

namespace Zelk
{

// Gives the tooltip text for a point of a view (in the view's coordinates); the string stays
// owned by the provider. Null for no tooltip.
class IToolTipProvider
{
public:
    virtual ~IToolTipProvider() = default;
    virtual Platform::NativeString* get_tooltip(const NativePoint& point) = 0;
};

} // namespace Zelk
