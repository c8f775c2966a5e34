// The library's list fonts as a test's updates source answers them: its face at 14 points, plain or bold, made
// once each.
#pragma once

#include "Controls/Control.h"
#include "Controls/Widgets/OwnedFont.h"

namespace ParvaneTest
{

class ListFonts
{
public:
    Zelk::NativeFont& get(bool bold)
    {
        Controls::OwnedFont& font = bold ? m_bold : m_plain;
        if (!font)
        {
            Controls::FontInfo info;
            info.size = 14;
            info.style = bold ? 1 : 0;
            font.reset(info.create_font());
        }
        return *font;
    }

private:
    Controls::OwnedFont m_plain;
    Controls::OwnedFont m_bold;
};

} // namespace ParvaneTest
