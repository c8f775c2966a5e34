#include "Application/Dialogs/UsageStatsPermissionForm.h"

#include "Application/Dialogs/DialogLayout.h"
#include "Application/Services/UrlManager.h"
#include "Application/Services/UserInterfaceHelpers.h"
#include "Application/Startup/BuildInfo.h"
#include "Application/Startup/LocalApplication.h"

#include "Controls/Widgets/ComboBox.h"
#include "Controls/Widgets/Panel.h"
#include "Controls/Widgets/PushButton.h"
#include "Controls/Widgets/ScriptBasedControl.h"

#include "Zelk_Core/Strings.h"

namespace PVN
{

namespace
{

constexpr double WIDTH = 424;
constexpr double HEIGHT = 160;

std::wstring link(const std::wstring& address, const wchar_t* text)
{
    return Zelk::Strings::format(Controls::ScriptBasedControl::get_format(5), address.c_str(), text);
}

} // namespace

UsageStatsPermissionForm::UsageStatsPermissionForm(Controls::Control* parent)
{
    m_form = DialogLayout::create_form(parent, WIDTH, HEIGHT);
    try
    {
        m_form->set_text(get_product_name());
        Controls::Panel* panel = DialogLayout::create_client_panel(*m_form, WIDTH, HEIGHT);
        m_text = new Controls::ScriptBasedControl(panel);
        m_text->set_bounds({14, 13, 409, 108});
        m_text->set_margins(2, 0, 2, 0);
        m_text->set_background_blend(100);
        UrlManager& urls = LocalApplication::get_instance().get_url_manager();
        m_text->set_script(
            Zelk::Strings::format(Controls::ScriptBasedControl::get_format(2),
                                  L"May we send your usage stats to our server?") +
            Controls::ScriptBasedControl::get_format(1) + L"The " +
            link(urls.get_tracked_url(UrlManager::USAGE_STATS), L"usage stats") +
            L" package lists the filters you use, search for, and look at. By contributing your usage data, you help "
            L"us calculate the " +
            link(urls.get_tracked_url(UrlManager::USAGE_RANK), L"Usage Rank") +
            L" of the filters in the Filter Library. Ranking lets us reward the authors of popular filters.");
        m_text->message_event.set_handler(
            Zelk::Events::make_invoke_adapter(this, &UsageStatsPermissionForm::on_link));
        m_text->set_visible(true);
        DialogLayout::create_separator(panel, WIDTH, 114);
        Controls::PushButton* cancel = DialogLayout::create_button(panel, L"Cancel", {339, 126, 339 + 75, 126 + 24}, 2);
        cancel->click_event.set_handler(Zelk::Events::make_invoke_adapter(this, &UsageStatsPermissionForm::on_cancel));
        Controls::PushButton* ok = DialogLayout::create_button(panel, L"OK", {257, 126, 257 + 75, 126 + 24}, 1);
        ok->click_event.set_handler(Zelk::Events::make_invoke_adapter(this, &UsageStatsPermissionForm::on_ok));
        m_form->set_default_button(ok);
        m_mode = new Controls::ComboBox(panel, 1, 0);
        for (const wchar_t* item : {L"Send automatically", L"Always ask before sending", L"Never send my usage stats"})
            m_mode->add_item(item);
        m_mode->set_selected_index(1);
        m_mode->set_bounds({11, 127, 184, 151});
        m_mode->set_focus_order(3);
        m_mode->set_visible(true);
        m_form->m_key_down_event.set_handler(
            Zelk::Events::make_invoke_adapter(this, &UsageStatsPermissionForm::on_key));
        DialogLayout::finish_form(*m_form, WIDTH, HEIGHT);
    }
    catch (...)
    {
        m_form->release();
        throw;
    }
}

UsageStatsPermissionForm::~UsageStatsPermissionForm()
{
    prepare_destruction();
}

void UsageStatsPermissionForm::release()
{
    DialogLayout::release_form(m_form.get(), [this] { Zelk::Object::release(); });
}

bool UsageStatsPermissionForm::run(std::uint32_t& mode)
{
    m_form->center(true);
    m_mode->set_selected_index(static_cast<std::int32_t>(mode));
    const std::int32_t result = m_form->show_modal(Controls::SHOW_NORMAL);
    mode = static_cast<std::uint32_t>(m_mode->get_selected_index());
    return result == 1;
}

void UsageStatsPermissionForm::on_ok(Controls::ControlNotificationEventArgs&)
{
    LocalApplication::get_instance().get_options().set_usage_stats_sending_type(
        static_cast<std::uint32_t>(m_mode->get_selected_index()));
    m_form->set_modal_result(1);
}

void UsageStatsPermissionForm::on_cancel(Controls::ControlNotificationEventArgs&)
{
    m_form->set_modal_result(2);
}

void UsageStatsPermissionForm::on_key(Controls::KeyboardEventArgs& arguments)
{
    if (DialogLayout::is_plain_escape(arguments))
        m_form->set_modal_result(2);
}

void UsageStatsPermissionForm::on_link(Controls::MessageEventArgs& arguments)
{
    open_url(arguments.message, m_form->get_handle(), true);
}

} // namespace PVN
