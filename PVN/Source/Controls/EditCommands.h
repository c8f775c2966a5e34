// The standard edit commands a control can perform at the moment, the colours of an edit's
// native field, and the items and position of an editable control's context menu.
#pragma once

#include "Controls/SystemColors.h"
#include "Zelk_UI/Geometry.h"

#include <cstdint>

namespace Controls
{

class Control;
class ContextMenuEventArgs;

enum EditCommand : std::uint32_t
{
    EDIT_UNDO = 1,
    EDIT_REDO = 2,
    EDIT_CUT = 4,
    EDIT_COPY = 8,
    EDIT_PASTE = 16,
    EDIT_CLEAR = 32,
    EDIT_SELECT_ALL = 64,
};

class EditCommands
{
public:
    EditCommands() = default;
    EditCommands(std::uint32_t bits) : m_bits(bits) {}

    std::uint32_t get_bits() const { return m_bits; }
    bool has_undo() const { return contains(EDIT_UNDO); }
    bool has_redo() const { return contains(EDIT_REDO); }
    bool has_cut() const { return contains(EDIT_CUT); }
    bool has_copy() const { return contains(EDIT_COPY); }
    bool has_paste() const { return contains(EDIT_PASTE); }
    bool has_clear() const { return contains(EDIT_CLEAR); }
    bool has_select_all() const { return contains(EDIT_SELECT_ALL); }
    // True when every bit of the mask is in the set (an empty mask always is).
    bool contains(std::uint32_t mask) const { return (m_bits & mask) == mask; }

    friend bool operator==(const EditCommands&, const EditCommands&) = default;

private:
    std::uint32_t m_bits = 0;
};

// Text and background colour of an edit's native field.
struct EditColors
{
    EditColors(const RGBColor& text, const RGBColor& background) : text_color(text), background_color(background) {}
    RGBColor text_color;
    RGBColor background_color;
};

// One item of an editable control's context menu: caption, identifier and the command that
// enables it.
struct EditMenuItem
{
    const wchar_t* caption;
    std::uint32_t identifier;
    std::uint32_t command;
};

// The context menu's items in their order; undo, redo and select all do not appear.
inline constexpr EditMenuItem edit_context_menu_items[] = {
    {L"Cut", 1, EDIT_CUT},
    {L"Copy", 2, EDIT_COPY},
    {L"Paste", 3, EDIT_PASTE},
    {L"Clear", 4, EDIT_CLEAR},
};

// The kind of native object an edit gets from its creation flags.
enum class EditFieldKind
{
    TextField,   // editable single-line text field
    SecureField, // password field
    TextView,    // multi-line text view
};

// A secure edit is always a single-line password field; otherwise multi-line edits get a text view.
inline EditFieldKind edit_field_kind(bool multi_line, bool secure)
{
    if (secure)
        return EditFieldKind::SecureField;
    return multi_line ? EditFieldKind::TextView : EditFieldKind::TextField;
}

// Where a control's context menu opens, in screen coordinates: the request's point, or the centre
// of the control (its size truncated and halved) when the request carries no mouse position
// (both coordinates -1).
Zelk::NativePoint context_menu_position(const ContextMenuEventArgs& args, const Control& control);

} // namespace Controls
