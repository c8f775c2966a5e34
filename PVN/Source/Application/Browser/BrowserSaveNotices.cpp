// What the window tells around saving and applying: a render that fails while a save or an export waits for
// it, and the notice on discrete filters whose seamless output needs an integer aspect ratio.
#include "Application/Browser/FilterBrowserForm.h"
#include "Application/Browser/BrowserFormParts.h"

#include "Application/Browser/Logic/SaveImageRules.h"
#include "Application/Dialogs/FileProcessingForm.h"
#include "Application/Dialogs/NotifyForm.h"
#include "Application/Documents/Model/Document.h"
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

void FilterBrowserForm::on_render_failed(DocumentViewEventArgs&)
{
    ++m_handled_events;
    if (!m_images.waiting_for_render && !m_control_dialogs.waiting_for_export_render)
        return;
    // The waiting save or export takes its cancel path.
    if (m_operations.progress_form)
        m_operations.progress_form->cancel();
    show_message_box(m_form->get_handle(),
                     L"An error has occurred during the rendering process. The image could not be saved.",
                     MESSAGE_BUTTONS_OK, MESSAGE_ICON_CAUTION, MESSAGE_NO_FLAGS, MESSAGE_DEFAULT_FIRST);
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
        NotifyForm form(m_form.get());
        Zelk::ReleaseGuard guard(form);
        return form.run(text);
    });
}

} // namespace PVN
