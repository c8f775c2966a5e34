#include "Application/Panels/FilterInfoForm.h"

#include "Application/Dialogs/DialogLayout.h"
#include "Application/Panels/FilterInfoText.h"
#include "Application/Services/HelpManager.h"
#include "Application/Services/MessageBoxes.h"
#include "Application/Services/UserInterfaceHelpers.h"
#include "Application/Services/ServicesHost.h"

#include "Controls/SystemServices.h"
#include "Controls/Widgets/Edit.h"
#include "Controls/Widgets/Label.h"
#include "Controls/Widgets/LocalizedEdit.h"
#include "Controls/Widgets/Panel.h"
#include "Controls/Widgets/PushButton.h"
#include "Controls/Widgets/TabHeader.h"

#include "PVNCommon/Preferences/Preferences.h"

#include "PVNLib/Filters/FilterInfo.h"

#include "Zelk_Core/Strings.h"

namespace PVN
{

namespace
{

using Zelk::Events::make_invoke_adapter;

constexpr double PAGE_TOP = 22;
constexpr double PAGE_HEIGHT = 206;
constexpr double CAPTION_RIGHT = 104;
constexpr double FIELD_LEFT = 112;
constexpr std::int32_t HELP_TOPIC = 11;

Controls::Label* add_label(Controls::Control* parent, const std::wstring& text, const Controls::ControlRect& bounds,
                           bool right_aligned)
{
    auto* label = new Controls::Label(parent);
    label->set_text(text);
    if (right_aligned)
        label->set_alignment(Controls::LABEL_ALIGN_RIGHT);
    label->set_bounds(bounds);
    label->set_visible(true);
    return label;
}

Controls::LocalizedEdit* add_text_field(Controls::Control* parent, bool multi_line, std::uint32_t length,
                                        std::uint32_t focus_order, const Controls::ControlRect& bounds)
{
    Controls::EditOptions options;
    options.multi_line = multi_line;
    options.single_line = !multi_line;
    auto* edit = new Controls::LocalizedEdit(parent, multi_line, options);
    edit->set_max_length(length);
    edit->set_focus_order(focus_order);
    edit->set_bounds(bounds);
    edit->set_visible(true);
    return edit;
}

Controls::Edit* add_plain_field(Controls::Control* parent, std::uint32_t focus_order,
                                const Controls::ControlRect& bounds)
{
    Controls::EditOptions options;
    options.single_line = true;
    auto* edit = new Controls::Edit(parent, options);
    edit->set_max_length(100);
    edit->set_focus_order(focus_order);
    edit->set_bounds(bounds);
    edit->set_visible(true);
    return edit;
}

// The name map as the form compares and stores it: languages with an empty text dropped.
Zelk::LocalizedString without_empty(Zelk::LocalizedString text)
{
    text.remove_empty_values();
    return text;
}

} // namespace

FilterInfoForm::FilterInfoForm(Controls::Control* parent, ServicesHost& services)
    : ModalForm(parent, WIDTH, HEIGHT, L"Filter Info"), m_services(services), m_preferences(services.get_preferences())
{
    bind_key(this, &FilterInfoForm::on_form_keyboard);
    build([this](Controls::Panel& panel) {
        m_tab_header = new Controls::TabHeader(&panel);
        m_tab_header->set_bounds({0, 10, WIDTH, 10 + PAGE_TOP + PAGE_HEIGHT});
        m_tab_header->set_focus_order(3);
        m_tab_header->set_tab_offset(12);
        Controls::Panel* pages[4] = {};
        const wchar_t* const captions[4] = {L"General", L"Description", L"Keywords", L"Update Notes"};
        for (int index = 0; index < 4; ++index)
        {
            auto* page = new Controls::Panel(m_tab_header, Controls::PANEL_PLAIN);
            page->set_transparent(true);
            page->set_bounds({0, PAGE_TOP, WIDTH, PAGE_TOP + PAGE_HEIGHT});
            m_tab_header->add_tab(captions[index], page, true);
            pages[index] = page;
        }
        m_tab_header->set_visible(true);

        m_general_page = pages[0];
        m_description_page = pages[1];
        m_keywords_page = pages[2];
        m_update_notes_page = pages[3];
        Controls::Panel* general = m_general_page;
        const double right = WIDTH - 14;
        m_name_label = add_label(general, L"Filter Name", {10, 23, CAPTION_RIGHT, 37}, true);
        m_name_edit = add_text_field(general, false, 100, 4, {FIELD_LEFT, 20, right, 40});
        m_author_label = add_label(general, L"Author", {10, 55, CAPTION_RIGHT, 69}, true);
        m_author_edit = add_plain_field(general, 5, {FIELD_LEFT, 52, right, 72});
        m_url_label = add_label(general, L"Author's URL", {10, 87, CAPTION_RIGHT, 101}, true);
        m_url_edit = add_plain_field(general, 6, {FIELD_LEFT, 84, right - 66, 104});
        m_url_edit->set_max_length(250);
        m_url_edit->change_event.set_handler(make_invoke_adapter(this, &FilterInfoForm::on_url_changed));
        m_test_button = DialogLayout::create_button(general, L"Test", {right - 60, 82, right, 106}, 7);
        m_test_button->set_enabled(false);
        m_test_button->click_event.set_handler(make_invoke_adapter(this, &FilterInfoForm::on_test_click));

        const Controls::ControlRect field{10, 30, WIDTH - 10, PAGE_HEIGHT - 10};
        m_description_label = add_label(m_description_page, L"Filter Description:", {10, 10, WIDTH - 10, 24}, false);
        m_description_edit = add_text_field(m_description_page, true, 1000, 8, field);
        m_keywords_label =
            add_label(m_keywords_page, L"Search Keywords (for Filter Library):", {10, 10, WIDTH - 10, 24}, false);
        m_keywords_edit = add_text_field(m_keywords_page, true, 150, 9, field);
        m_update_notes_label = add_label(m_update_notes_page, L" What's new in this version (only for updates):",
                                         {10, 10, WIDTH - 10, 24}, false);
        m_update_notes_edit = add_text_field(m_update_notes_page, true, 250, 10, field);
        m_tab_header->change_event.set_handler(make_invoke_adapter(
            this, static_cast<void (FilterInfoForm::*)(const Controls::ControlNotificationEventArgs&)>(
                      &FilterInfoForm::focus_selected_page)));

        m_bevel = add_separator(HEIGHT - DialogLayout::SEPARATOR_FROM_BOTTOM);
        m_help_link = new Controls::LinkLabel(&panel, 0);
        m_help_link->set_text(L"Help: Filter Info");
        m_help_link->set_auto_size(true);
        m_help_link->set_bounds({10, HEIGHT - 29, 120, HEIGHT - 15});
        m_help_link->click_event.set_handler(make_invoke_adapter(this, &FilterInfoForm::on_help_click));
        m_help_link->set_visible(true);
        const OkCancelButtons buttons =
            add_ok_cancel(WIDTH, HEIGHT - 12 - DialogLayout::BUTTON_HEIGHT, L"OK", 0, [this] { on_ok_click(); });
        get_form().m_show_event.set_handler(make_invoke_adapter(this, &FilterInfoForm::on_form_show));
        m_ok_button = buttons.ok;
        m_cancel_button = buttons.cancel;
        m_tab_header->select_tab(m_general_page);
    });
    place();
}

void FilterInfoForm::place()
{
    const PVNCommon::Preferences& preferences = m_preferences;
    if (!preferences.has_filter_info_window_origin())
    {
        get_form().center(false);
        return;
    }
    // The stored origin with the form's size, moved onto the display that holds most of it (a display that
    // is gone, or a damaged file, never leaves the dialog out of sight).
    const PVNCommon::Preferences::Point& origin = preferences.get_filter_info_window_origin();
    const Controls::ControlRect frame = get_form().get_bounds();
    const Controls::ControlRect wanted{origin.x, origin.y, origin.x + frame.width(), origin.y + frame.height()};
    get_form().set_bounds(place_frame_on_display(origin.x, origin.y, frame.width(), frame.height(),
                                                 Controls::Utils::get_display_bounds(wanted)));
}

void FilterInfoForm::release()
{
    Zelk::DeferredException deferred;
    if (!m_origin_stored)
    {
        m_origin_stored = true;
        deferred.run([this] {
            const Controls::ControlRect frame = get_form().get_bounds();
            m_preferences.set_filter_info_window_origin({frame.left, frame.top});
        });
    }
    deferred.run([this] { ModalForm::release(); });
    deferred.raise_if_any();
}

bool FilterInfoForm::execute(PVNLib::FilterInfo& filter, bool names_editable)
{
    m_name_edit->set_localized_text(without_empty(filter.get_localized_name()));
    m_name_edit->set_enabled(names_editable);
    m_author_edit->set_text(filter.get_author());
    m_author_edit->set_enabled(names_editable);
    m_url_edit->set_text(filter.get_url());
    m_description_edit->set_localized_text(breaks_to_edit_text(filter.get_description()));
    m_keywords_edit->set_localized_text(filter.get_keywords());
    m_update_notes_edit->set_localized_text(breaks_to_edit_text(filter.get_update_notes()));
    if (show_modal() != RESULT_OK)
        return false;

    bool changed = false;
    const Zelk::LocalizedString name = without_empty(m_name_edit->get_localized_text());
    changed = name != filter.get_localized_name();
    filter.set_localized_name(name);
    const std::wstring author = Zelk::Strings::trim(m_author_edit->get_text());
    if (author != filter.get_author())
    {
        filter.set_author(author);
        changed = true;
    }
    const std::wstring url = Zelk::Strings::trim(m_url_edit->get_text());
    if (url != filter.get_url())
    {
        filter.set_url(url);
        changed = true;
    }
    // Each text is stored as the edit gave it back. A field left empty gives back an empty text where the filter
    // held none: that is no change.
    const auto store = [&changed](const Zelk::LocalizedString& text, const Zelk::LocalizedString& stored,
                                  auto&& setter) {
        if (!changed)
            changed = without_empty(text) != without_empty(stored);
        setter(text);
    };
    store(edit_text_to_stored(m_description_edit->get_localized_text(), L"[br]"), filter.get_description(),
          [&](const Zelk::LocalizedString& text) { filter.set_description(text); });
    store(edit_text_to_stored(m_keywords_edit->get_localized_text(), L" "), filter.get_keywords(),
          [&](const Zelk::LocalizedString& text) { filter.set_keywords(text); });
    store(edit_text_to_stored(m_update_notes_edit->get_localized_text(), L"[br]"), filter.get_update_notes(),
          [&](const Zelk::LocalizedString& text) { filter.set_update_notes(text); });
    return changed;
}

void FilterInfoForm::show_problem(const std::wstring& message, Controls::Control& field)
{
    show_message_box_titled(get_form().get_handle(), message, L"Filter Info", MESSAGE_BUTTONS_OK,
                            MESSAGE_ICON_INFORMATION, MESSAGE_NO_FLAGS, MESSAGE_DEFAULT_FIRST);
    m_tab_header->select_tab(m_general_page);
    field.set_focus();
}

void FilterInfoForm::on_form_keyboard(const Controls::KeyboardEventArgs& arguments)
{
    if (DialogLayout::is_plain_escape(arguments))
        close(RESULT_CANCEL);
}

void FilterInfoForm::on_ok_click()
{
    if (Zelk::Strings::trim(m_name_edit->get_localized_text().get_value(Zelk::Languages::get_current_language()))
            .empty())
    {
        show_problem(L"Please specify the filter name.", *m_name_edit);
        return;
    }
    if (Zelk::Strings::trim(m_author_edit->get_text()).empty())
    {
        show_problem(L"Please specify the author.", *m_author_edit);
        return;
    }
    close(RESULT_OK);
}

void FilterInfoForm::on_form_show(const Controls::ShowEventArgs& arguments)
{
    if (arguments.shown)
        focus_selected_page();
}

void FilterInfoForm::focus_selected_page(const Controls::ControlNotificationEventArgs&)
{
    focus_selected_page();
}

void FilterInfoForm::focus_selected_page()
{
    Controls::Panel* page = m_tab_header->get_selected_panel();
    if (page == m_general_page)
        (m_name_edit->is_enabled() ? static_cast<Controls::ChildControl*>(m_name_edit) : m_url_edit)->set_focus();
    else if (page == m_description_page)
        m_description_edit->set_focus();
    else if (page == m_keywords_page)
        m_keywords_edit->set_focus();
    else if (page == m_update_notes_page)
        m_update_notes_edit->set_focus();
}

void FilterInfoForm::on_url_changed(const Controls::ControlNotificationEventArgs&)
{
    m_test_button->set_enabled(!Zelk::Strings::trim(m_url_edit->get_text()).empty());
}

void FilterInfoForm::on_test_click(const Controls::ControlNotificationEventArgs&)
{
    test_address();
}

void FilterInfoForm::test_address()
{
    const std::wstring link = make_author_link(m_url_edit->get_text());
    if (link.empty())
    {
        show_message_box_titled(
            get_form().get_handle(), L"Only web addresses (http, https) and e-mail addresses (mailto) can be opened.",
            L"Filter Info", MESSAGE_BUTTONS_OK, MESSAGE_ICON_INFORMATION, MESSAGE_NO_FLAGS, MESSAGE_DEFAULT_FIRST);
        return;
    }
    open_url(link, get_form().get_handle(), true);
}

void FilterInfoForm::on_help_click(const Controls::ControlNotificationEventArgs&)
{
    m_services.get_help_manager().show_help(&get_form(), HELP_TOPIC, L"", L"");
}

} // namespace PVN
