#include "Application/OnlineLibrary/AboutPage.h"

#include "Application/Services/FilterStorageVisual.h"
#include "Application/Dialogs/DialogLayout.h"
#include "Application/OnlineLibrary/FilterSubmitForm.h"
#include "Application/OnlineLibrary/NewFilterPage.h"
#include "Application/OnlineLibrary/NewUpdatePage.h"
#include "Application/OnlineLibrary/RenderPage.h"
#include "Application/OnlineLibrary/UpdateFilterPage.h"
#include "Application/Dialogs/AboutPanel.h"
#include "Application/Panels/FilterInfoForm.h"
#include "Application/Services/MessageBoxes.h"
#include "Application/Services/UserInterfaceHelpers.h"
#include "Application/Services/ApplicationResources.h"

#include "Controls/Form.h"
#include "Controls/Widgets/PushButton.h"

#include "PVNLib/Filters/FilterInfo.h"
#include "PVNLib/Library/FilterStorage.h"

#include "Zelk_Core/Exception.h"

namespace PVN
{

void AboutPage::create()
{
    set_title(L"Review and edit the filter info, if necessary");
    m_about_panel = new AboutPanel(m_panel);
    m_about_panel->set_bounds({78, 58, m_width - 78, 58 + 168}, true, 0);
    m_about_panel->set_visible(true);
    m_edit_button = DialogLayout::create_button(
        m_panel, L"Edit...", {77, 231, 77 + DialogLayout::BUTTON_WIDTH, 231 + DialogLayout::BUTTON_HEIGHT},
        m_form.next_tab_index());
    m_edit_button->set_anchors(15);
    m_edit_button->click_event.set_handler(Zelk::Events::make_invoke_adapter(this, &AboutPage::on_edit_click));
}

bool AboutPage::is_update() const
{
    return !m_form.m_new_update_page->is_new_filter();
}

void AboutPage::activate()
{
    m_about_panel->set_filter_info(&m_form.get_filter_info(), is_update());
}

void AboutPage::on_edit_click(const Controls::ControlNotificationEventArgs&)
{
    // A failure of the dialog or of the save goes to the event dispatch, which tells it over the window.
    edit_filter_info();
}

void AboutPage::edit_filter_info()
{
    FilterInfoForm dialog(&m_form.get_form(), m_form.services());
    Zelk::ReleaseGuard guard(dialog);
    PVNLib::FilterInfo& info = m_form.get_filter_info();
    if (dialog.execute(info, false))
    {
        m_about_panel->set_filter_info(&info, is_update());
        // The edit is saved into the user's library at once, where the filter already is. The wizard edits its
        // own copy, which keeps the filter's file but not its library id: the library's record of that file is the
        // previous state, so that the library (its lists, and its next save of the filter) holds the edit rather
        // than writing the old information back. A copy that the library does not hold is saved over its own file.
        FilterStorageVisual& visual = m_form.resources().get_filter_storage_visual();
        PVNLib::FilterInfo* previous = &info;
        for (const std::unique_ptr<PVNLib::FilterInfo>& filter : visual.get_filter_storage().get_user_filters())
            if (!info.get_path().empty() && filter->get_path() == info.get_path())
            {
                previous = filter.get();
                break;
            }
        PVNLib::FilterInfo* saved = visual.save_filter(PVNLib::clone_filter_info(info), previous, nullptr);
        if (saved != nullptr && saved != &info)
            m_form.replace_filter_info(PVNLib::clone_filter_info(*saved));
    }
    guard.release();
}

void AboutPage::back()
{
    if (!is_update() ||
        m_form.m_update_filter_page->get_selected_user_filter().m_filter_type != m_form.get_filter_type())
        m_form.go_to_page(m_form.m_new_filter_page);
    else
        m_form.go_to_page(m_form.m_update_filter_page);
}

void AboutPage::next()
{
    if (is_update() && m_form.get_filter_info().get_update_notes().get_value().empty())
    {
        show_message_box(get_window_handle(&m_form.get_form()),
                         L"You must provide the update notes so that the users can see what's new in this update.",
                         MESSAGE_BUTTONS_OK, MESSAGE_ICON_INFORMATION, MESSAGE_NO_FLAGS, MESSAGE_DEFAULT_FIRST);
        return;
    }
    m_form.go_to_page(m_form.m_render_page);
}

} // namespace PVN
