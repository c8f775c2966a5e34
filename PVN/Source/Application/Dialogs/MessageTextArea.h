// A plain, word-wrapped message in a fixed area of a dialog: a text taller than the area scrolls inside it,
// so the dialog keeps its size and nothing is cut off.
#pragma once

#include "Controls/Control.h"

#include <string>

namespace Controls
{
class Label;
class ScrollBox;
} // namespace Controls

namespace PVN
{

class MessageTextArea
{
public:
    // The area's controls are children of the parent (which owns them); the parent's font must be set.
    MessageTextArea(Controls::Control* parent, const Controls::ControlRect& bounds);

    void set_text(const std::wstring& text);
    const std::wstring& get_text() const { return m_text; }
    // The height the text needs at the width in the control's font.
    static double measure(const Controls::Control& control, const std::wstring& text, double width);
    bool is_scrolling() const;
    Controls::Label& get_label() { return *m_label; }

private:
    Controls::Control* m_parent;
    Controls::ControlRect m_bounds;
    Controls::Label* m_label = nullptr;
    Controls::ScrollBox* m_scroll_box = nullptr;
    std::wstring m_text;
};

} // namespace PVN
