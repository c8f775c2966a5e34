// What the application's dialogs share: a form on the application's environment with the dialog font
// ("Geneva" 14, the library's default face), a client panel, buttons with their focus order, the release
// that keeps the form's first failure, the Escape key without Alt, Ctrl and Shift, and the keyboard's first
// field.
#pragma once

#include "Controls/Form.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace Controls
{
class Bevel;
class KeyboardEventArgs;
class Panel;
class PushButton;
} // namespace Controls

namespace PVN
{

class DialogLayout
{
public:
    // Bottom buttons: 75 by 24, the rightmost 10 from the right edge, 82 from one left edge to the next, in a
    // row 12 below a separator that lies 46 above the bottom.
    static constexpr double BUTTON_WIDTH = 75;
    static constexpr double BUTTON_HEIGHT = 24;
    static constexpr double BUTTON_STEP = 82;
    static constexpr double SEPARATOR_FROM_BOTTOM = 46;

    // Whether the form's localized fields edit exactly the form's language: as the preferences say, or not.
    enum class LanguageEdit
    {
        preferences,
        off,
    };

    // A titled, closable, fixed-size form over the parent with the client size.
    static std::unique_ptr<Controls::Form> create_form(Controls::Control* parent, double width, double height,
                                                       std::uint32_t style = Controls::FORM_CLOSABLE,
                                                       LanguageEdit language_edit = LanguageEdit::preferences);
    // The same with its title, set after the font and before the client size.
    static std::unique_ptr<Controls::Form> create_form(Controls::Control* parent, const std::wstring& title,
                                                       double width, double height, std::uint32_t style,
                                                       LanguageEdit language_edit = LanguageEdit::preferences);
    // A plain panel over the whole client area, anchored to every edge.
    static Controls::Panel* create_client_panel(Controls::Form& form, double width, double height);
    // The horizontal separator line across the width at the top.
    static Controls::Bevel* create_separator(Controls::Control* parent, double width, double top);
    static Controls::PushButton* create_button(Controls::Control* parent, const std::wstring& caption,
                                               const Controls::ControlRect& bounds, std::uint32_t focus_order);
    // The client size once more (the controls are in place) and the form centred on its display.
    static void finish_form(Controls::Form& form, double width, double height);
    // Releases the form, then runs the object's own release, then rethrows the form's failure.
    static void release_form(Controls::Form* form, const std::function<void()>& object_release);
    // Escape with none of Alt, Ctrl and Shift held.
    static bool is_plain_escape(const Controls::KeyboardEventArgs& arguments);
    // Gives the focus to the first field of the focus order, past the buttons that lead it (the default button
    // keeps the focus when there are only buttons).
    static void focus_first_field(Controls::Form& form);
    // Return that a number field keeps for itself goes on to the form's default button once the field has
    // taken the number: bound to the key-down event of such a field.
    static void pass_return_on(const Controls::KeyboardEventArgs& arguments);
    // Return in a list that would keep it for itself presses the form's default button, when it is enabled:
    // bound to the key-press event of a list whose items Return has nothing to do with.
    static void press_default_on_return(Controls::Form& form, const Controls::KeyboardEventArgs& arguments);
};

} // namespace PVN
