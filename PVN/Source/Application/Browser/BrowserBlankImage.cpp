// Image > Blank...: a new source image of one colour in the active document, of the size and colour the user chose
// last time.
#include "Application/Browser/FilterBrowserForm.h"
#include "Application/Browser/BrowserFormParts.h"

#include "Application/Dialogs/NewImageForm.h"
#include "Application/Documents/Fetching/FetchingManager.h"
#include "Application/Documents/Model/Document.h"
#include "Application/Documents/Views/DocumentView.h"
#include "Application/Notify/NotifyManager.h"
#include "Application/Services/ServicesHost.h"

#include "Controls/Preview/FilterPreview.h"

#include "PVNCommon/Preferences/Preferences.h"

#include "PVNLib/DataExchange/DataExchange.h"
#include "PVNLib/Rendering/RenderingManager.h"

namespace PVN
{

using namespace BrowserFormParts;

void FilterBrowserForm::create_blank_image()
{
    if (!m_standalone)
        return;
    // The filter's size is to follow the new image: the document keeps its ratio to the old image's shorter side.
    m_documents.active->update_relative_size(m_images.loading_selection);
    PVNCommon::Preferences& preferences = m_services.get_preferences();
    std::uint32_t width = preferences.get_new_image_width();
    std::uint32_t height = preferences.get_new_image_height();
    const PVNCommon::Preferences::Color& last = preferences.get_new_image_color();
    double color[4] = {last.red, last.green, last.blue, last.alpha};
    bool chosen = false;
    {
        NewImageForm form(m_form.get(), m_services.get_help_manager());
        Zelk::ReleaseGuard guard(form);
        chosen = form.run(width, height, color);
    }
    if (!chosen)
    {
        process_pending_requests();
        return;
    }
    if (m_documents.is_render_ready())
        m_documents.active->get_rendering_manager()->stop_rendering();
    // The copy of the old picture into the view stops before its caches go.
    DocumentView* view = active_view();
    if (view != nullptr)
        view->get_fetching_manager()->abort();
    // A failed creation keeps the old image, the preferences and the notices as they were.
    const bool created = run_reporting_failure(*m_form, [&] {
        m_documents.active->get_data_exchange()->create_image(static_cast<std::int32_t>(width),
                                                              static_cast<std::int32_t>(height), color);
    });
    if (!created)
    {
        process_pending_requests();
        return;
    }
    preferences.begin_update();
    preferences.set_new_image_width(width);
    preferences.set_new_image_height(height);
    preferences.set_new_image_color({color[0], color[1], color[2], color[3]});
    preferences.end_update();
    // The preview shows the new picture and renders the filter over it.
    update_preview_size();
    m_documents.active->set_standard_image_id(L"");
    m_images.update_built_in_preview_marks();
    refresh_preview();
    preferences.count_new_open_image();
    if (NotifyManager* notices = m_notices.active_notices())
        notices->remove_message(L"NewOpenCountMessageID");
    // Requests from outside that came while the dialog ran are taken now.
    process_pending_requests();
}

} // namespace PVN
