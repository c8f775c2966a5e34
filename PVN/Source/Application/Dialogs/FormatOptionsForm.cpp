#include "Application/Dialogs/FormatOptionsForm.h"

#include "Application/Dialogs/DialogLayout.h"

#include "Controls/Widgets/GroupBox.h"
#include "Controls/Widgets/PushButton.h"
#include "Controls/Widgets/RadioButton.h"

#include "Zelk_Core/Exception.h"

namespace PVN
{

FormatOptionsForm::FormatOptionsForm(Controls::Control* parent, double width, double height, const std::wstring& title)
    : ModalForm(parent, width, height, title, Controls::FORM_CLOSABLE, Client::form, DialogLayout::LanguageEdit::off),
      m_width(width), m_height(height)
{
    bind_key(this, &FormatOptionsForm::on_key);
}

FormatOptionsForm::FormatOptionsForm(Controls::Control* parent, double width, double height, const std::wstring& title,
                                     const std::vector<Group>& groups, const std::vector<Place>& checks)
    : FormatOptionsForm(parent, width, height, title)
{
    build_on_form([&] {
        Controls::Form& form = get_form();
        for (const Group& group : groups)
        {
            auto* box = place(new Controls::GroupBox(&form), group.box);
            std::vector<Controls::RadioButton*> buttons;
            for (const Place& button : group.buttons)
                buttons.push_back(place(new Controls::RadioButton(box), button));
            m_radios.push_back(std::move(buttons));
        }
        for (const Place& check : checks)
            m_checks.push_back(place(new Controls::CheckBox(&form), check));
        add_button_row([this] {
            if (m_store)
                m_store(read_choice());
        });
    });
}

void FormatOptionsForm::add_button_row(std::function<void()> store)
{
    const double top = m_height - 34;
    const double cancel_left = m_width - 85;
    const double ok_left = cancel_left - DialogLayout::BUTTON_STEP;
    m_store_options = std::move(store);
    m_cancel = add_button(
        L"Cancel", {cancel_left, top, cancel_left + DialogLayout::BUTTON_WIDTH, top + DialogLayout::BUTTON_HEIGHT}, 2,
        0, [this] { on_cancel_clicked(); });
    m_ok = add_button(L"OK", {ok_left, top, ok_left + DialogLayout::BUTTON_WIDTH, top + DialogLayout::BUTTON_HEIGHT}, 1,
                      0, [this] { on_ok_clicked(); });
    get_form().set_default_button(m_ok);
}

void FormatOptionsForm::on_key(const Controls::KeyboardEventArgs& arguments)
{
    // Escape closes only while Cancel may.
    if (DialogLayout::is_plain_escape(arguments) && m_cancel != nullptr && m_cancel->is_enabled())
        close(RESULT_CANCEL);
}

void FormatOptionsForm::on_ok_clicked()
{
    if (m_store_options)
        m_store_options();
    close(RESULT_OK);
}

void FormatOptionsForm::on_cancel_clicked()
{
    close(RESULT_CANCEL);
}

Controls::RadioButton& FormatOptionsForm::get_radio(std::size_t group, std::size_t button) const
{
    return *m_radios.at(group).at(button);
}

Controls::CheckBox& FormatOptionsForm::get_check(std::size_t index) const
{
    return *m_checks.at(index);
}

bool FormatOptionsForm::run_choice(const FormatOptionsChoice& shown,
                                   std::function<void(const FormatOptionsChoice&)> store)
{
    get_form().center(false);
    show_choice(shown);
    m_store = std::move(store);
    return show_modal() == RESULT_OK;
}

void FormatOptionsForm::show_choice(const FormatOptionsChoice& choice)
{
    for (std::size_t group = 0; group < m_radios.size() && group < choice.groups.size(); ++group)
    {
        const std::int32_t chosen = choice.groups[group];
        if (chosen < 0 || chosen >= static_cast<std::int32_t>(m_radios[group].size()))
            continue;
        for (std::size_t button = 0; button < m_radios[group].size(); ++button)
            m_radios[group][button]->set_checked(static_cast<std::int32_t>(button) == chosen);
    }
    for (std::size_t index = 0; index < m_checks.size() && index < choice.checks.size(); ++index)
        m_checks[index]->set_checked(choice.checks[index]);
}

FormatOptionsChoice FormatOptionsForm::read_choice() const
{
    FormatOptionsChoice choice;
    for (const auto& group : m_radios)
    {
        std::int32_t chosen = -1;
        for (std::size_t button = 0; button < group.size(); ++button)
            if (group[button]->is_checked())
                chosen = static_cast<std::int32_t>(button);
        choice.groups.push_back(chosen);
    }
    for (const Controls::CheckBox* check : m_checks)
        choice.checks.push_back(check->is_checked());
    return choice;
}

} // namespace PVN
