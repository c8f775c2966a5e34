#include "Application/OnlineLibrary/NewUpdatePage.h"

#include "Application/Services/FilterStorageVisual.h"
#include "Application/OnlineLibrary/FilterSubmitForm.h"
#include "Application/OnlineLibrary/LoginPage.h"
#include "Application/OnlineLibrary/NewFilterPage.h"
#include "Application/OnlineLibrary/NewUpdatePageRules.h"
#include "Application/OnlineLibrary/UpdateFilterPage.h"
#include "Application/OnlineLibrary/WizardPages.h"
#include "Application/Services/MessageBoxes.h"
#include "Application/Services/UserInterfaceHelpers.h"
#include "Application/Services/ApplicationResources.h"

#include "Controls/Form.h"
#include "Controls/Widgets/Panel.h"
#include "Controls/TextDrawing.h"
#include "Controls/Widgets/Label.h"
#include "Controls/Widgets/RadioButton.h"

#include "PVNLib/Online/DownloadStorage.h"

#include "Zelk_Core/Strings.h"

namespace PVN
{

namespace
{

constexpr const wchar_t* UPDATE_TEXT = L"%ls is an update to a previously submitted filter.";

} // namespace

void NewUpdatePage::create()
{
    set_title(L"New filter or update?");
    m_new_radio = new Controls::RadioButton(m_panel);
    m_new_radio->set_bounds({78, 72, m_width, 92});
    m_new_radio->set_anchors(3);
    m_new_radio->set_focus_order(m_form.next_tab_index());
    m_new_radio->set_checked(true);
    m_new_radio->set_visible(true);
    m_update_radio = new Controls::RadioButton(m_panel);
    m_update_radio->set_bounds({78, 94, m_width, 109});
    m_update_radio->set_anchors(3);
    m_update_radio->set_focus_order(m_form.next_tab_index());
    m_update_radio->set_visible(true);
    m_reason_label = new Controls::Label(m_panel);
    m_reason_label->set_anchors(3);
    m_reason_label->set_word_wrap(true);
}

std::wstring NewUpdatePage::fitted_name(const Controls::Control& control, double width) const
{
    return Controls::Utils::shorten_text_for_control(control, WizardPages::filter_name(m_form),
                                                     static_cast<Zelk::Graphics::UserInt>(width));
}

void NewUpdatePage::on_first_show()
{
    m_new_radio->set_text(Zelk::Strings::format(L"%ls is a brand-new filter.", fitted_name(*m_new_radio, 295).c_str()));
    m_new_radio->set_checked(true);
    m_update_radio->set_checked(false);
    m_new_radio->set_enabled(true);
    m_update_radio->set_enabled(true);
    m_reason_label->set_text(L"");
}

void NewUpdatePage::activate()
{
    const std::vector<PVNLib::UserFilterRecord> submissions =
        m_form.resources().get_filter_storage_visual().get_download_storage().get_user_filters();
    const UpdateOption option =
        find_update_option(submissions, WizardPages::filter_name(m_form), PVNLib::get_application_version());
    if (option.available)
    {
        m_reason_label->set_visible(false);
        m_update_radio->set_bounds({78, 94, m_width, 109});
        m_update_radio->set_text(Zelk::Strings::format(UPDATE_TEXT, fitted_name(*m_update_radio, 185).c_str()));
        if (option.same_name)
        {
            m_new_radio->set_checked(false);
            m_update_radio->set_checked(true);
        }
        return;
    }
    m_update_radio->set_enabled(false);
    m_update_radio->set_bounds({78, 94, 98, 114});
    m_update_radio->set_text(L"");
    m_reason_label->set_enabled(false);
    m_reason_label->set_bounds({98, 96, 437, 166});
    std::wstring reason = Zelk::Strings::format(UPDATE_TEXT, fitted_name(*m_reason_label, 335).c_str());
    reason += option.has_submissions
                  ? L" This option is inactive because you cannot submit an update created with an earlier version "
                    L"of Parvane than the original filter."
                  : L" This option is inactive because you don't have any previously submitted filters to update.";
    m_reason_label->set_text(reason);
    m_reason_label->set_visible(true);
}

bool NewUpdatePage::is_new_filter() const
{
    return m_new_radio->is_checked();
}

void NewUpdatePage::back()
{
    on_first_show();
    m_form.go_to_page(m_form.m_login_page);
}

void NewUpdatePage::next()
{
    if (!m_new_radio->is_checked())
    {
        m_form.go_to_page(m_form.m_update_filter_page);
        return;
    }
    Controls::Form& window = m_form.get_form();
    const std::wstring name = WizardPages::filter_name(m_form);
    for (const PVNLib::UserFilterRecord& submission :
         m_form.resources().get_filter_storage_visual().get_download_storage().get_user_filters())
    {
        if (submission.m_name != name)
            continue;
        if (show_message_box(get_window_handle(&window),
                             Zelk::Strings::format(L"You already have a filter named %ls in the Filter Library.\nAre "
                                                   L"you sure you want to submit a new filter with the same name?",
                                                   name.c_str()),
                             MESSAGE_BUTTONS_YES_NO, MESSAGE_ICON_INFORMATION, MESSAGE_NO_FLAGS,
                             MESSAGE_DEFAULT_FIRST) != MESSAGE_RESULT_YES)
            return;
        break;
    }
    WizardPages::update_categories_then_choose(m_form);
}

} // namespace PVN
