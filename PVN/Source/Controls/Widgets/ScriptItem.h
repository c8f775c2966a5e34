// One styled piece of a marked-up message: a run of text, a link or a line break, with its font
// and, once laid out, where it lies and how it is cut into lines.
#pragma once

#include "Controls/Control.h"
#include "Controls/Widgets/OwnedFont.h"
#include "Zelk_Graphics/UserInt.h"

#include <memory>
#include <string>
#include <vector>

namespace Controls
{

using ScriptRect = Zelk::Graphics::BaseRect<double>;

struct ScriptItem
{
    // Where the item lies in content coordinates.
    ScriptRect m_rect{};
    // Empty for a break.
    std::wstring m_text;
    // The link identifier; empty unless a link.
    std::wstring m_link;
    bool m_is_link = false;
    bool m_is_red = false;
    // The link is under the mouse and drawn underlined.
    bool m_is_hot = false;
    // The font the mark-up asks for (face, size in 96-per-inch units, style bits) and the font
    // made from it.
    FontInfo m_font_info;
    OwnedFont m_font;
    // Height of one line of the item's font.
    double m_line_height = 0.0;
    // The size the mark-up gave the item: 7, 14, 24 or 32.
    double m_size = 14.0;
    // The text cut into lines when it wraps, and where each line lies.
    std::vector<std::wstring> m_fragments;
    std::vector<ScriptRect> m_fragment_rects;
    bool m_is_break = false;
};

} // namespace Controls
