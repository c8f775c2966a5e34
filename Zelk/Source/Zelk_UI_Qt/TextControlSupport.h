// Shared by the text controls: the standard edit shortcuts they handle themselves (so that they
// work in windows without an Edit menu: Command, the physical Ctrl, with X, C, V, Z, Y, A and
// Command+Shift+Z) and their colours.
#pragma once

#include <QColor>
#include <QPalette>

#include "Zelk_UI/NativeColor.h"

class QKeyEvent;
class QWidget;

namespace Zelk::QtPlatform
{

enum class EditCommand
{
    none,
    cut,
    copy,
    paste,
    undo,
    redo,
    select_all
};

// The command of a key press; Caps Lock and the device-dependent bits are ignored, every other
// modifier (the keypad flag among them) must match exactly. Command+Y is redo only when with_command_y is set.
EditCommand edit_command_of(const QKeyEvent& event, bool with_command_y);

inline QColor to_qcolor(const NativeColor& color)
{
    return QColor::fromRgbF(static_cast<float>(color.red()), static_cast<float>(color.green()),
                            static_cast<float>(color.blue()), static_cast<float>(color.alpha()));
}

inline NativeColor from_qcolor(const QColor& color)
{
    return NativeColor(color.redF(), color.greenF(), color.blueF(), color.alphaF());
}

void set_palette_role_color(QWidget* widget, QPalette::ColorRole role, const NativeColor& color);
NativeColor palette_role_color(const QWidget* widget, QPalette::ColorRole role);

} // namespace Zelk::QtPlatform
