#include "Application/Dialogs/DialogLayout.h"

#include "Application/Services/ServicesHost.h"

#include "Controls/Widgets/Bevel.h"
#include "Controls/Widgets/Panel.h"
#include "Controls/Widgets/PushButton.h"

#include "PVNCommon/Preferences/Preferences.h"

#include "Zelk_Core/Exception.h"

namespace PVN
{

namespace
{

constexpr std::int32_t ESCAPE_KEY = 27;
constexpr std::int32_t RETURN_KEY = 13;

} // namespace

std::unique_ptr<Controls::Form> DialogLayout::create_form(Controls::Control* parent, double width, double height,
                                                          std::uint32_t style, LanguageEdit language_edit)
{
    return create_form(parent, std::wstring(), width, height, style, language_edit);
}

std::unique_ptr<Controls::Form> DialogLayout::create_form(Controls::Control* parent, const std::wstring& title,
                                                          double width, double height, std::uint32_t style,
                                                          LanguageEdit language_edit)
{
    ServicesHost& host = ServicesHost::get();
    // The preferences' dialog flag decides whether localized fields edit exactly the form's language.
    const bool edit_language =
        language_edit == LanguageEdit::preferences && host.get_preferences().get_dialog_form_flag();
    auto form = std::make_unique<Controls::Form>(&host.get_environment(), style, parent, edit_language);
    try
    {
        Controls::FontInfo font;
        font.face = Controls::get_default_font_name();
        font.size = 14;
        form->set_font(font);
        if (!title.empty())
            form->set_text(title);
        form->set_client_rect({0, 0, width, height});
    }
    catch (...)
    {
        form->release();
        throw;
    }
    return form;
}

Controls::Panel* DialogLayout::create_client_panel(Controls::Form& form, double width, double height)
{
    auto* panel = new Controls::Panel(&form, Controls::PANEL_PLAIN);
    panel->set_bounds({0, 0, width, height});
    panel->set_anchors(15);
    panel->set_visible(true);
    return panel;
}

Controls::Bevel* DialogLayout::create_separator(Controls::Control* parent, double width, double top)
{
    auto* separator = new Controls::Bevel(parent, 1);
    separator->set_bounds({0, top, width, top + 2});
    separator->set_visible(true);
    return separator;
}

Controls::PushButton* DialogLayout::create_button(Controls::Control* parent, const std::wstring& caption,
                                                  const Controls::ControlRect& bounds, std::uint32_t focus_order)
{
    auto* button = new Controls::PushButton(parent, false);
    button->set_text(caption);
    button->set_bounds(bounds);
    button->set_focus_order(focus_order);
    button->set_visible(true);
    return button;
}

void DialogLayout::finish_form(Controls::Form& form, double width, double height)
{
    form.set_client_rect({0, 0, width, height});
    form.center(false);
}

void DialogLayout::release_form(Controls::Form* form, const std::function<void()>& object_release)
{
    Zelk::DeferredException deferred;
    deferred.run([&] {
        if (form != nullptr)
            form->release();
    });
    object_release();
    deferred.raise_if_any();
}

bool DialogLayout::is_plain_escape(const Controls::KeyboardEventArgs& arguments)
{
    return arguments.event.key == ESCAPE_KEY && arguments.event.has_no_modifiers();
}

void DialogLayout::focus_first_field(Controls::Form& form)
{
    // The buttons lead the focus order; the first control after them that takes the focus is the first field.
    form.focus_next(nullptr, true);
    Controls::ChildControl* const start = form.get_focused_control(true);
    Controls::ChildControl* now = start;
    // A dialog has a few dozen controls at most; a step that moves nothing ends the walk.
    for (int step = 0; step < 100 && dynamic_cast<Controls::PushButton*>(now) != nullptr; ++step)
    {
        Controls::ChildControl* const before = now;
        form.focus_next(now, true);
        now = form.get_focused_control(true);
        // Only buttons: the default one keeps the focus.
        if (now == start || now == before)
            break;
    }
}

void DialogLayout::pass_return_on(const Controls::KeyboardEventArgs& arguments)
{
    if (arguments.event.key == RETURN_KEY && arguments.event.has_no_modifiers())
    {
        arguments.event.handled = false;
        arguments.event.result = Controls::EVENT_NOT_HANDLED_RESULT;
    }
}

void DialogLayout::press_default_on_return(Controls::Form& form, const Controls::KeyboardEventArgs& arguments)
{
    if (arguments.event.key != RETURN_KEY || !arguments.event.has_no_modifiers())
        return;
    arguments.event.set_handled();
    auto* button = dynamic_cast<Controls::PushButton*>(form.get_current_default_button());
    if (button != nullptr && button->is_enabled_in_chain())
        button->perform_click();
}

} // namespace PVN
