// A control font owned by one holder and freed with it.
#pragma once

#include "Controls/Control.h"

#include <memory>

namespace Controls
{

struct FontDeleter
{
    void operator()(Zelk::NativeFont* font) const { free_font(font); }
};
using OwnedFont = std::unique_ptr<Zelk::NativeFont, FontDeleter>;

// The control's font (its own or inherited), or the default font kept in holder when it has none.
inline Zelk::NativeFont& font_or_default(const Control& control, OwnedFont& holder)
{
    if (Zelk::NativeFont* font = control.get_effective_font())
        return *font;
    holder.reset(FontInfo().create_font());
    return *holder;
}

} // namespace Controls
