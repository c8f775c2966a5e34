#include "Application/Dialogs/UsageStatsPermissionForm.h"

#include "Application/Services/ServicesHost.h"
#include "Application/Services/UrlManager.h"
#include "Application/Services/UserInterfaceHelpers.h"
#include "Application/Services/BuildInfo.h"

#include "PVNCommon/Preferences/Options.h"

#include "Controls/Widgets/ComboBox.h"
#include "Controls/Widgets/Panel.h"
#include "Controls/Widgets/PushButton.h"
#include "Controls/Widgets/ScriptBasedControl.h"

#include "Zelk_Core/Strings.h"

namespace PVN
{

namespace
{

std::wstring link(const std::wstring& address, const wchar_t* text)
{
    return Zelk::Strings::format(Controls::ScriptBasedControl::get_format(5), address.c_str(), text);
}

std::wstring question_text(UrlManager& urls)
{
    return Zelk::Strings::format(Controls::ScriptBasedControl::get_format(2),
                                 L"May we send your usage stats to our server?") +
           Controls::ScriptBasedControl::get_format(1) + L"The " +
           link(urls.get_tracked_url(UrlManager::USAGE_STATS), L"usage stats") +
           L" package lists the filters you use, search for, and look at. By contributing your usage data, you help "
           L"us calculate the " +
           link(urls.get_tracked_url(UrlManager::USAGE_RANK), L"Usage Rank") +
           L" of the filters in the Filter Library. Ranking lets us reward the authors of popular filters.";
}

} // namespace

UsageStatsPermissionForm::UsageStatsPermissionForm(Controls::Control* parent, ServicesHost& services)
    : ModalForm(parent, 424, 160, get_product_name()), m_services(services)
{
    build([this](Controls::Panel& panel) {
        Controls::ScriptBasedControl* text = add_text({14, 13, 409, 108}, [this](const std::wstring& target) {
            open_url(target, get_form().get_handle(), true);
        });
        text->set_margins(2, 0, 2, 0);
        text->set_script(question_text(m_services.get_url_manager()));
        add_separator(114);
        add_button(L"Cancel", {339, 126, 339 + 75, 126 + 24}, 2, RESULT_CANCEL);
        get_form().set_default_button(add_button(L"OK", {257, 126, 257 + 75, 126 + 24}, 1, RESULT_OK, [this] {
            m_services.get_options().set_usage_stats_sending_type(
                static_cast<std::uint32_t>(m_mode->get_selected_index()));
        }));
        m_mode = new Controls::ComboBox(&panel, 1, 0);
        for (const wchar_t* item : {L"Send automatically", L"Always ask before sending", L"Never send my usage stats"})
            m_mode->add_item(item);
        m_mode->set_selected_index(1);
        m_mode->set_bounds({11, 127, 184, 151});
        m_mode->set_focus_order(3);
        m_mode->set_visible(true);
    });
}

bool UsageStatsPermissionForm::run(std::uint32_t& mode)
{
    get_form().center(true);
    m_mode->set_selected_index(static_cast<std::int32_t>(mode));
    const std::int32_t result = show_modal();
    mode = static_cast<std::uint32_t>(m_mode->get_selected_index());
    return result == RESULT_OK;
}

} // namespace PVN
