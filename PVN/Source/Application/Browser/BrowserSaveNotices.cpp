// What the window tells around saving and applying: a render that fails while a save or an export waits for
// it ends the wait, and the notice on discrete filters whose seamless output needs an integer aspect ratio.
#include "Application/Browser/FilterBrowserForm.h"
#include "Application/Browser/BrowserFormParts.h"

#include "Application/Browser/Logic/SaveImageRules.h"
#include "Application/Dialogs/FileProcessingForm.h"
#include "Application/Dialogs/NotifyForm.h"
#include "Application/Documents/Model/Document.h"
#include "Application/Documents/Views/DocumentView.h"
#include "Application/Documents/Views/DocumentViewEvents.h"
#include "Application/Services/ServicesHost.h"

#include "PVNCommon/MessageBox.h"
#include "PVNCommon/Preferences/Options.h"

#include "PVNLib/DataExchange/DataExchange.h"
#include "PVNLib/Graph/ComponentManager.h"
#include "PVNLib/Graph/RootComponent.h"
#include "PVNLib/Rendering/RenderingManager.h"

namespace PVN
{

using namespace BrowserFormParts;

void FilterBrowserForm::on_render_failed(const DocumentViewEventArgs& arguments)
{
    ++m_handled_events;
    // A waiting save (of the active tab) or export (of the tabs of its run) ends when a render it waits for failed,
    // and tells the failure.
    const Document* document = arguments.view != nullptr ? arguments.view->get_document() : arguments.document;
    if (document == nullptr)
        return;
    if (m_waiting_for_render && document == m_documents.active)
        m_images.render_wait.fail();
    if (m_control_dialogs.waiting_for_export_render && document->is_in_export_run())
        m_control_dialogs.export_render_wait.fail();
}

void FilterBrowserForm::warn_discrete_filter()
{
    m_control_dialogs.check_filter_loaded();
    PVNLib::RenderingManager& manager = *m_documents.active->get_rendering_manager();
    PVNLib::ComponentManager& components = manager.get_component_manager();
    const Zelk::Graphics::IntRect image = m_documents.active->get_data_exchange()->get_full_image_rect();
    const auto* root = dynamic_cast<const PVNLib::RootComponent*>(&components.get_root_map());
    const bool effect = root != nullptr && root->get_filter_type() == 1;
    const SaveImageRules::DiscreteNotice notice =
        SaveImageRules::discrete_notice(manager.get_settings(true).seamless, components.has_discrete_components(),
                                        image.get_width(), image.get_height(), effect);
    SaveImageRules::offer_discrete_notice(notice, m_services.get_options(), [&](const std::wstring& text) {
        NotifyForm form(m_form.get(), m_services.get_help_manager());
        Zelk::ReleaseGuard guard(form);
        return form.run(text);
    });
}

} // namespace PVN
