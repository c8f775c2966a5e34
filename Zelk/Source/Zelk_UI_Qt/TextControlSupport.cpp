/*
 * Maps key presses to edit commands by an exact match of the modifiers, and reads or changes a
 * single palette colour of a widget.
 */
#include "Zelk_UI_Qt/TextControlSupport.h"

#include "Zelk_UI/PlatformEvent.h"
#include "Zelk_UI_Qt/QtEvents.h"

#include <QKeyEvent>
#include <QWidget>

namespace Zelk::QtPlatform
{

namespace
{

// The modifier bits a key equivalent compares: all but Caps Lock and the device-dependent bits.
constexpr std::uint64_t key_equivalent_modifier_mask = 0xfffe0000u;

} // namespace

EditCommand edit_command_of(const QKeyEvent& event, bool with_command_y)
{
    const std::uint64_t modifiers = modifier_flags_from_qt(event.modifiers()) & key_equivalent_modifier_mask;
    const int key = event.key();
    // Shift is settled before the plain Command keys, so Command+Shift+Y is none even when
    // with_command_y is set.
    if (modifiers == (PMF_COMMAND | PMF_SHIFT))
        return key == Qt::Key_Z ? EditCommand::redo : EditCommand::none;
    if (modifiers != PMF_COMMAND)
        return EditCommand::none;
    switch (key)
    {
    case Qt::Key_X:
        return EditCommand::cut;
    case Qt::Key_C:
        return EditCommand::copy;
    case Qt::Key_V:
        return EditCommand::paste;
    case Qt::Key_Z:
        return EditCommand::undo;
    case Qt::Key_Y:
        return with_command_y ? EditCommand::redo : EditCommand::none;
    case Qt::Key_A:
        return EditCommand::select_all;
    default:
        return EditCommand::none;
    }
}

void set_palette_role_color(QWidget* widget, QPalette::ColorRole role, const NativeColor& color)
{
    if (!widget)
        return;
    // The palette is copied, changed and set again, so the other roles keep their colours;
    // setColor without a group changes the active, inactive and disabled colours together.
    QPalette palette = widget->palette();
    palette.setColor(role, to_qcolor(color));
    widget->setPalette(palette);
}

NativeColor palette_role_color(const QWidget* widget, QPalette::ColorRole role)
{
    // The colour is that of the palette's current group; a null widget gives a default
    // NativeColor.
    return widget ? from_qcolor(widget->palette().color(role)) : NativeColor();
}

} // namespace Zelk::QtPlatform
