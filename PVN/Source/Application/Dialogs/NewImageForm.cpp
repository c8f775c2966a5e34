#include "Application/Dialogs/NewImageForm.h"

#include "Application/Dialogs/ColorPickerForm.h"
#include "Application/Dialogs/DialogLayout.h"
#include "Application/Services/HelpManager.h"
#include "Application/Services/MessageBoxes.h"

#include "Controls/SystemColors.h"
#include "Controls/Widgets/ColorControl.h"
#include "Controls/Widgets/Edit.h"
#include "Controls/Widgets/Label.h"
#include "Controls/Widgets/Panel.h"
#include "Controls/Widgets/PushButton.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"

#include <cwchar>

namespace PVN
{

namespace
{

constexpr std::int32_t NEW_IMAGE_TOPIC = 24;
constexpr std::int32_t RETURN_KEY = 13;
const wchar_t* const TITLE = L"Blank Image";
// The validation alerts keep the older name of the dialog.
const wchar_t* const ALERT_TITLE = L"New Image";

Controls::Label* add_label(Controls::Control& parent, const wchar_t* text, double top)
{
    auto* label = new Controls::Label(&parent);
    label->set_text(text);
    label->set_alignment(2);
    label->set_bounds({0, top, 80, top + 14});
    label->set_visible(true);
    return label;
}

Controls::Edit* add_size_field(Controls::Control& parent, double top, std::uint32_t focus_order)
{
    Controls::EditOptions options;
    options.single_line = true;
    options.filter = Controls::EDIT_FILTER_DIGITS;
    auto* edit = new Controls::Edit(&parent, options);
    edit->set_max_length(5);
    edit->set_bounds({86, top, 86 + 78, top + 21});
    edit->set_focus_order(focus_order);
    edit->set_visible(true);
    return edit;
}

// A base-10 unsigned reading; a text that is no number reads 0, one too long for the type its largest value,
// so that no reading wraps into the accepted range.
std::uint64_t parse_size(const std::wstring& text)
{
    return std::wcstoull(text.c_str(), nullptr, 10);
}

} // namespace

NewImageForm::NewImageForm(Controls::Control* parent, HelpManager& help)
    : ModalForm(parent, 348, 152, TITLE, Controls::FORM_CLOSABLE, Client::form), m_help_manager(help)
{
    bind_key(this, &NewImageForm::on_key);
    build_on_form([this] {
        Controls::Form& form = get_form();
        m_width_label = add_label(form, L" Width, pixels", 19);
        m_height_label = add_label(form, L"Height, pixels", 45);
        m_color_label = add_label(form, L"Fill color", 70);

        m_note = new Controls::Label(&form);
        m_note->set_word_wrap(true);
        m_note->set_text_color(Controls::Utils::blend_system_colors(1, 1000, 70));
        m_note->set_text(NOTE);
        m_note->set_bounds({182, 13, 182 + 151, 13 + 80});
        m_note->set_visible(true);

        m_width = add_size_field(form, 15, 3);
        m_height = add_size_field(form, 41, 4);
        for (Controls::Edit* field : {m_width, m_height})
            field->key_down_event.set_handler(Zelk::Events::make_invoke_adapter(this, &NewImageForm::on_field_key));

        m_swatch = new Controls::ColorControl(&form, true, false);
        m_swatch->set_highlight_level(0.5);
        m_swatch->set_color(Controls::RealColor{1, 1, 1, 1});
        m_swatch->set_bounds({86, 67, 86 + 38, 67 + 19});
        m_swatch->set_focus_order(5);
        m_swatch->click_event.set_handler(Zelk::Events::make_invoke_adapter(this, &NewImageForm::on_swatch_click));
        m_swatch->set_visible(true);

        m_separator = DialogLayout::create_separator(&form, 348, 106);
        m_help = new Controls::LinkLabel(&form, Controls::LINK_UNDERLINE_ON_HOVER);
        m_help->set_text(std::wstring(L"Help: ") + TITLE);
        m_help->set_auto_size(true);
        m_help->set_bounds({16, 124, 16 + 120, 124 + 14});
        m_help->click_event.set_handler(Zelk::Events::make_invoke_adapter(this, &NewImageForm::on_help));
        m_help->set_visible(true);

        m_ok = add_button(L"OK", {181, 118, 181 + 75, 118 + 24}, 1, 0, [this] { on_ok(); });
        m_cancel = add_button(L"Cancel", {263, 118, 263 + 75, 118 + 24}, 2, RESULT_CANCEL);
        get_form().set_default_button(m_ok);
        get_form().m_after_show_event.set_handler(
            Zelk::Events::make_invoke_adapter(this, &NewImageForm::on_after_show));
    });
}

NewImageSizeCheck NewImageForm::check_size(const std::wstring& width_text, const std::wstring& height_text)
{
    if (width_text.empty())
        return {L"Please specify the image width.", MESSAGE_ICON_INFORMATION};
    if (height_text.empty())
        return {L"Please specify the image height.", MESSAGE_ICON_INFORMATION};
    const std::uint64_t width = parse_size(width_text);
    const std::uint64_t height = parse_size(height_text);
    if (width == 0 || height == 0)
        return {L"The image must have the dimensions of 1x1 pixels or larger.", MESSAGE_ICON_CAUTION};
    if (width > MAXIMUM_SIZE || height > MAXIMUM_SIZE)
        return {
            Zelk::Strings::format(L"The image dimensions must not exceed %ux%u pixels.", MAXIMUM_SIZE, MAXIMUM_SIZE),
            MESSAGE_ICON_CAUTION};
    return {};
}

bool NewImageForm::run(std::uint32_t& width, std::uint32_t& height, double (&color)[4])
{
    m_width->set_text(Zelk::Strings::format(L"%u", width));
    m_height->set_text(Zelk::Strings::format(L"%u", height));
    m_swatch->set_color(Controls::RealColor{color[0], color[1], color[2], color[3]});
    get_form().center(false);
    if (show_modal() != RESULT_OK)
        return false;
    width = static_cast<std::uint32_t>(parse_size(m_width->get_text()));
    height = static_cast<std::uint32_t>(parse_size(m_height->get_text()));
    const Controls::RealColor& picked = m_swatch->get_color();
    color[0] = picked.red;
    color[1] = picked.green;
    color[2] = picked.blue;
    color[3] = picked.alpha;
    return true;
}

void NewImageForm::on_ok()
{
    const NewImageSizeCheck check = check_size(m_width->get_text(), m_height->get_text());
    if (!check.accepted())
    {
        show_message_box_titled(get_form().get_handle(), check.message, ALERT_TITLE, MESSAGE_BUTTONS_OK,
                                check.icon_kind, MESSAGE_NO_FLAGS, MESSAGE_DEFAULT_FIRST);
        return;
    }
    close(RESULT_OK);
}

void NewImageForm::on_key(const Controls::KeyboardEventArgs& arguments)
{
    if (DialogLayout::is_plain_escape(arguments))
        close(RESULT_CANCEL);
}

void NewImageForm::on_field_key(const Controls::KeyboardEventArgs& arguments)
{
    if (arguments.event.key != RETURN_KEY)
        return;
    auto* field = dynamic_cast<Controls::Edit*>(arguments.sender);
    if (field != m_width && field != m_height)
        throw Zelk::RuntimeError(Zelk::Strings::format(L"Unexpected sender control type %ls.",
                                                       Zelk::describe_object(arguments.sender).c_str()));
    field->select_all(true);
    arguments.event.set_handled();
    arguments.event.propagate = false;
    on_ok();
}

void NewImageForm::on_after_show(const Controls::ShowEventArgs&)
{
    m_width->set_focus();
}

void NewImageForm::on_swatch_click(const Controls::ControlNotificationEventArgs& arguments)
{
    auto* swatch = dynamic_cast<Controls::ColorControl*>(arguments.sender);
    if (swatch == nullptr)
        Zelk::raise_type_cast_error(arguments.sender, "Controls::ColorControl");
    ColorPickerForm picker(&get_form(), true, false);
    Zelk::ReleaseGuard guard(picker);
    const Controls::ControlRect bounds = swatch->get_bounds();
    const Zelk::NativePoint corner = swatch->get_parent()->client_to_screen({bounds.right + 16, bounds.top});
    Controls::ControlRect frame = picker.get_form().get_bounds();
    picker.get_form().set_bounds({corner.x, corner.y, corner.x + frame.width(), corner.y + frame.height()});
    const Controls::RealColor remembered = swatch->get_color();
    if (!picker.execute(*swatch))
        swatch->set_color(remembered);
    guard.release();
}

void NewImageForm::on_help(const Controls::ControlNotificationEventArgs&)
{
    m_help_manager.show_help(&get_form(), NEW_IMAGE_TOPIC, L"", L"");
}

} // namespace PVN
