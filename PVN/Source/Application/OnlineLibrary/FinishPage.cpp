#include "Application/OnlineLibrary/FinishPage.h"

#include "Application/Services/FilterStorageVisual.h"
#include "Application/OnlineLibrary/FilterSubmitForm.h"
#include "Application/OnlineLibrary/WizardPages.h"
#include "Application/Services/ApplicationResources.h"

#include "Controls/Widgets/Panel.h"
#include "Controls/Widgets/ScriptBasedControl.h"

#include "PVNLib/Online/DownloadStorage.h"

namespace PVN
{

void FinishPage::create()
{
    m_text = WizardPages::create_text(m_panel, 68, 62, m_width - 68, 62 + 160, 100);
}

void FinishPage::activate()
{
    m_form.set_finish_mode(true);
    m_form.set_back_enabled(false);
    m_form.set_cancel_enabled(false);
}

void FinishPage::show_result(std::int32_t kind)
{
    const std::wstring close = L"[\rb]\rTo close the Wizard, click Finish.[\r/b]\r";
    const std::wstring paragraph = Controls::ScriptBasedControl::get_format(1);
    switch (kind)
    {
    case SUBMITTED:
        set_title(L"Submit successful");
        m_text->set_script(L"Your filter has been successfully submitted to the Filter Library. Normally, filter "
                           L"submissions are processed within 24 hours, but it may take longer depending on the "
                           L"number of submissions in our queue. As soon as your filter is processed, you will "
                           L"receive a notification by email." +
                           paragraph + L"[\rb]\rThank you for your contribution![\r/b]\r");
        break;
    case QUEUE_FULL:
        set_title(L"Too many filters in the queue");
        m_text->set_script(L"Your submission queue is full. Please wait until your previous submissions are "
                           L"processed, then resubmit this filter." +
                           paragraph + close);
        break;
    case SUBMISSIONS_CLOSED:
    {
        std::wstring title;
        std::wstring message;
        m_form.resources().get_filter_storage_visual().get_download_storage().get_submission_closed_message(title,
                                                                                                            message);
        set_title(title);
        m_text->set_script(WizardPages::literal(message) + paragraph + close);
        break;
    }
    default:
        break;
    }
}

} // namespace PVN
