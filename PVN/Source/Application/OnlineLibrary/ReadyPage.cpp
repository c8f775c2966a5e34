#include "Application/OnlineLibrary/ReadyPage.h"

#include "Application/OnlineLibrary/ConnectServerForm.h"
#include "Application/OnlineLibrary/ConnectServerResults.h"
#include "Application/OnlineLibrary/FilterSubmitForm.h"
#include "Application/OnlineLibrary/FinishPage.h"
#include "Application/OnlineLibrary/NewFilterPage.h"
#include "Application/OnlineLibrary/NewUpdatePage.h"
#include "Application/OnlineLibrary/RenderPage.h"
#include "Application/OnlineLibrary/UpdateFilterPage.h"
#include "Application/OnlineLibrary/WizardPages.h"

#include "Controls/Form.h"
#include "Controls/Widgets/Panel.h"
#include "Controls/Widgets/ScriptBasedControl.h"

#include "PVNCommon/StandardImages.h"
#include "PVNLib/Filters/FilterInfo.h"
#include "PVNLib/Online/FilterSubmissionParameters.h"

#include "Zelk_Core/Strings.h"

#include <set>

namespace PVN
{

void ReadyPage::create()
{
    set_title(L"Ready to submit");
    m_text = WizardPages::create_text(m_panel, 68, 62, m_width - 68, 62 + 160, 100);
}

void ReadyPage::activate()
{
    // The name is inserted once, as text; the assembled text is never a format.
    m_text->set_script(Zelk::Strings::format(L"The Wizard is ready to submit your filter %ls to the Filter Library. ",
                                             WizardPages::literal(WizardPages::filter_name(m_form)).c_str()) +
                       L"If you want to review or change anything, click the Back button." +
                       Controls::ScriptBasedControl::get_format(1) +
                       L"[\rb]\rTo complete the submit process, click Next.[\r/b]\r");
}

void ReadyPage::back()
{
    m_form.go_to_page(m_form.m_render_page);
}

SubmissionIds ReadyPage::get_submission_ids() const
{
    const bool new_filter = m_form.m_new_update_page->is_new_filter();
    if (new_filter)
        return PVN::get_submission_ids(true, m_form.m_new_filter_page->get_selected_category_id(), 0, 0,
                                       m_form.get_filter_type());
    const PVNLib::UserFilterRecord& original = m_form.m_update_filter_page->get_selected_user_filter();
    // The category page is visited only when the filter type changed.
    const std::int32_t category =
        original.m_filter_type != m_form.get_filter_type() ? m_form.m_new_filter_page->get_selected_category_id() : 0;
    return PVN::get_submission_ids(false, category, original.m_family_id, original.m_filter_type,
                                   m_form.get_filter_type());
}

void ReadyPage::next()
{
    const SubmissionIds ids = get_submission_ids();
    PVNLib::SubmitParams::RenderedImages images;
    for (const std::vector<std::uint8_t>& bytes : m_form.m_render_page->get_images())
        images.emplace_back(bytes.data(), bytes.data() + bytes.size());
    const StandardImageSignedFiles& source = get_library_preview_images().at(get_default_standard_image_id());
    std::set<std::wstring> standard_images;
    for (const auto& [id, info] : get_standard_images())
        standard_images.insert(id);

    std::int32_t result = ConnectServerResults::FAILED;
    {
        ConnectServerForm connection(&m_form.get_form(), m_form.services(), m_form.resources());
        Zelk::ReleaseGuard guard(connection);
        result = connection.submit_filter(m_form.get_filter_info(), ids.category_id, ids.family_id, images,
                                          static_cast<std::uint32_t>(source.image_signature),
                                          static_cast<std::uint32_t>(source.image_signature >> 32),
                                          static_cast<std::uint32_t>(source.mask_signature),
                                          static_cast<std::uint32_t>(source.mask_signature >> 32), standard_images);
        guard.release();
    }
    if (result == ConnectServerResults::ACCEPTED)
        m_form.m_finish_page->show_result(FinishPage::SUBMITTED);
    else if (result == ConnectServerResults::NOT_ALLOWED)
        m_form.m_finish_page->show_result(FinishPage::QUEUE_FULL);
    else
        return;
    m_form.go_to_page(m_form.m_finish_page);
}

} // namespace PVN
