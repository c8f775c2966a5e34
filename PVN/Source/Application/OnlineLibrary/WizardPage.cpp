#include "Application/OnlineLibrary/WizardPage.h"

#include "Application/OnlineLibrary/FilterSubmitForm.h"
#include "Application/Services/MessageBoxes.h"
#include "Application/Services/UserInterfaceHelpers.h"

#include "Controls/Form.h"
#include "Controls/Widgets/Label.h"
#include "Controls/Widgets/Panel.h"

namespace PVN
{

WizardPage::WizardPage(FilterSubmitForm& form) : m_form(form)
{
    const Controls::ControlRect client = form.get_form().get_client_rect();
    m_width = client.right - client.left;
    m_height = client.bottom - client.top - 55;
    m_panel = new Controls::Panel(&form.get_page_area(), Controls::PANEL_PLAIN);
    m_panel->set_bounds({0, 0, m_width, m_height});
    m_panel->set_anchors(15);
    m_title_label = new Controls::Label(m_panel);
    m_title_label->set_bounds({78, 30, m_width, 50});
    m_title_label->set_auto_size(true);
    Controls::FontInfo font;
    font.face = Controls::get_default_font_name();
    font.size = 17;
    m_title_label->set_font(font);
    m_title_label->set_visible(true);
}

WizardPage::~WizardPage()
{
    prepare_destruction();
}

const std::wstring& WizardPage::get_title() const
{
    return m_title;
}

void WizardPage::set_title(const std::wstring& title)
{
    m_title = title;
    m_title_label->set_text(title);
}

void WizardPage::query_close(bool& may_close)
{
    if (!m_form.has_rendered_images())
    {
        may_close = true;
        return;
    }
    may_close = ask_cancel();
}

bool WizardPage::ask_cancel() const
{
    return show_message_box(get_window_handle(&m_form.get_form()),
                            L"If you cancel the submission process now, the next time you decide to submit this "
                            L"filter you will have to re-render all the required images from scratch. Cancel "
                            L"anyway?",
                            MESSAGE_BUTTONS_YES_NO, MESSAGE_ICON_INFORMATION, MESSAGE_NO_FLAGS,
                            MESSAGE_DEFAULT_SECOND) == MESSAGE_RESULT_YES;
}

} // namespace PVN
