#include "Application/OnlineLibrary/UpdateFilterPage.h"

#include "Application/Services/FilterStorageVisual.h"
#include "Application/OnlineLibrary/AboutPage.h"
#include "Application/OnlineLibrary/FilterSubmitForm.h"
#include "Application/OnlineLibrary/NewFilterPage.h"
#include "Application/OnlineLibrary/NewUpdatePage.h"
#include "Application/OnlineLibrary/WizardPages.h"
#include "Application/Services/MessageBoxes.h"
#include "Application/Services/UserInterfaceHelpers.h"
#include "Application/Services/ApplicationResources.h"

#include "Controls/Form.h"
#include "Controls/Lists/ListBox.h"
#include "Controls/Widgets/Panel.h"

#include "PVNLib/Core/Version.h"
#include "PVNLib/Online/DownloadStorage.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"

namespace PVN
{

void UpdateFilterPage::create()
{
    set_title(L"Choose the original filter to update");
    m_user_filter_list = WizardPages::create_list(m_form, m_panel, m_width, 3, m_list_panel);
}

void UpdateFilterPage::activate()
{
    const std::vector<PVNLib::UserFilterRecord> submissions =
        m_form.resources().get_filter_storage_visual().get_download_storage().get_user_filters();
    const std::wstring name = WizardPages::filter_name(m_form);
    const std::int32_t program_major = PVNLib::get_application_version().get_major();
    m_records.clear();
    m_user_filter_list->model().clear();
    int preselected = -1;
    m_user_filter_list->begin_update();
    try
    {
        for (const PVNLib::UserFilterRecord& record : submissions)
        {
            if (record.m_client_version.get_major() > program_major)
                continue;
            if (preselected < 0 && record.m_name == name)
                preselected = static_cast<int>(m_records.size());
            auto copy = std::make_unique<PVNLib::UserFilterRecord>(record);
            m_user_filter_list->add_item_with_data(record.m_name, copy.get());
            m_records.push_back(std::move(copy));
        }
    }
    catch (...)
    {
        m_user_filter_list->end_update();
        throw;
    }
    m_user_filter_list->end_update();
    if (preselected >= 0)
        m_user_filter_list->set_selected_index(preselected);
    else if (m_records.empty())
        throw Zelk::StateError(L"User filters list is empty.");
    else
        m_user_filter_list->set_selected_index(0);
}

const PVNLib::UserFilterRecord& UpdateFilterPage::get_selected_user_filter() const
{
    const int index = m_user_filter_list->get_selected_index();
    if (index < 0)
        throw Zelk::LogicError(L"Could not get family id because user filters list is empty.");
    const int count = m_user_filter_list->get_item_count();
    if (index >= count)
        throw Zelk::LogicError(
            Zelk::Strings::format(L"Could not get family id because user selected index (%i) out of range (%u).", index,
                                  static_cast<unsigned>(count)));
    return *static_cast<const PVNLib::UserFilterRecord*>(m_user_filter_list->model().get_item_data(index));
}

void UpdateFilterPage::back()
{
    m_form.go_to_page(m_form.m_new_update_page);
}

void UpdateFilterPage::next()
{
    const PVNLib::UserFilterRecord& original = get_selected_user_filter();
    const std::wstring name = WizardPages::filter_name(m_form);
    Controls::Form& window = m_form.get_form();
    if (original.m_name != name)
    {
        if (show_message_box(get_window_handle(&window),
                             Zelk::Strings::format(L"The name of the update (%ls) does not match the name\nof the "
                                                   L"original filter you selected (%ls). Continue?",
                                                   name.c_str(), original.m_name.c_str()),
                             MESSAGE_BUTTONS_YES_NO, MESSAGE_ICON_INFORMATION, MESSAGE_NO_FLAGS,
                             MESSAGE_DEFAULT_FIRST) != MESSAGE_RESULT_YES)
            return;
    }
    if (original.m_update_present)
    {
        show_message_box(get_window_handle(&window),
                         L"Another update for this filter is already in the queue. Please wait until it is "
                         L"processed, then resubmit your current update.",
                         MESSAGE_BUTTONS_OK, MESSAGE_ICON_INFORMATION, MESSAGE_NO_FLAGS, MESSAGE_DEFAULT_FIRST);
        return;
    }
    if (original.m_filter_type != m_form.get_filter_type())
    {
        WizardPages::update_categories_then_choose(m_form);
        return;
    }
    m_form.go_to_page(m_form.m_about_page);
}

} // namespace PVN
