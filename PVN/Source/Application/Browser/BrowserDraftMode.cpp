// The draft mode of the documents (the Draft Mode button: the preview renders without anti-aliasing) and the
// documents of an export run: they leave the reduced preview and the draft mode for the run, the export waits in
// "Rendering..." until they are rendered at full size, and they get both back when the run ends however it ends.
#include "Application/Browser/FilterBrowserForm.h"
#include "Application/Browser/BrowserFormParts.h"
#include "Application/Browser/DocumentsArea.h"

#include "Application/Browser/BrowserRenderStrip.h"
#include "Application/Dialogs/FileProcessingForm.h"
#include "Application/Documents/Model/Document.h"
#include "Application/Documents/Views/DocumentView.h"
#include "Application/Documents/Views/DocumentsViewControl.h"
#include "Application/Services/ServicesHost.h"
#include "Application/Services/BrowserApplication.h"

#include "Controls/Preview/FilterPreview.h"
#include "Controls/Widgets/PushButton.h"

#include "PVNLib/DataExchange/DataExchange.h"
#include "PVNLib/Rendering/RenderingManager.h"

#include <algorithm>
#include <cmath>

namespace PVN
{

void BrowserControlsArea::on_draft_mode_clicked(const Controls::ControlNotificationEventArgs&)
{
    m_window.count_handled_event();
    BrowserFormParts::run_reporting_failure(m_window.get_form(), [&] {
        if (m_documents.get_active_document() != nullptr)
            set_draft_mode(!m_documents.get_active_document()->is_draft_mode());
    });
}

void BrowserControlsArea::set_document_draft_mode(Document& document, bool draft)
{
    if (document.is_draft_mode() == draft)
        return;
    PVNLib::RenderingManager* manager = document.is_render_ready() ? document.get_rendering_manager() : nullptr;
    if (manager != nullptr)
        manager->stop_rendering();
    document.set_draft_mode(draft);
    // The draft render leaves out the anti-aliasing.
    if (PVNLib::RenderingManager* settings_of = document.get_rendering_manager())
    {
        PVNLib::RenderingSettings settings = settings_of->get_settings(false);
        settings.antialiasing_off = draft;
        settings_of->set_settings(settings);
    }
    if (DocumentView* view = m_documents.get_view() != nullptr ? m_documents.get_view()->find_view(&document) : nullptr)
        view->get_preview()->set_draft(draft);
}

void BrowserControlsArea::set_draft_mode(bool draft)
{
    if (m_documents.get_active_document() == nullptr || m_documents.get_active_document()->is_draft_mode() == draft)
        return;
    Document& document = *m_documents.get_active_document();
    // The size ratio is taken before the preview changes size (not while a selection loads: it keeps its own).
    document.update_relative_size(m_images.loads_selection());
    set_document_draft_mode(document, draft);
    m_documents.get_render_strip()->get_draft_mode_button().set_down(draft);
    // The draft preview is reduced as well; without the draft mode the preview takes the size the user chose.
    if (PVNLib::DataExchange* exchange = document.get_data_exchange())
    {
        const bool reduced = draft || document.is_reduced_preview();
        if (reduced != exchange->is_proxy_mode() && (!reduced || exchange->get_proxy_sampling_rate() > 1))
            m_images.set_preview_reduced(document, reduced);
    }
    m_tabs.restart_preview(false);
}

bool BrowserControlsArea::prepare_export_documents()
{
    ServicesHost& services = m_window.services();
    BrowserApplication& application = m_window.application();
    export_documents.clear();
    for (const std::unique_ptr<Document>& document : services.get_documents())
    {
        if (!document->is_in_export_run() || !document->is_render_ready())
            continue;
        PVNLib::DataExchange* exchange = document->get_data_exchange();
        const bool reduced = exchange != nullptr && exchange->is_proxy_mode();
        const bool draft = document->is_draft_mode();
        export_documents.push_back({document.get(), reduced, draft});
        // A tab left stopped its render: the run renders it on, keeping the blocks it had finished.
        if (DocumentsViewControl* tabs = m_documents.get_view())
            if (DocumentView* view = tabs->find_view(document.get()))
                view->resume_stopped_render();
        if (reduced || draft)
            switch_export_document(*document, reduced, false, false);
        // The active preview that was reduced shows the whole full-size picture while the run renders it.
        if (reduced && document.get() == m_documents.get_active_document())
            if (DocumentView* view = m_tabs.active_view())
                view->get_preview()->zoom_to_fit();
    }
    // The documents of the run render first.
    application.begin_batch_rendering();
    if (application.is_batch_complete())
        return true;
    // The wait ends once every document of the run has rendered, or with the first that failed, which is told.
    waiting_for_export_render = true;
    RenderingWait::Outcome outcome = RenderingWait::Outcome::cancelled;
    try
    {
        outcome = export_render_wait.run(*m_operations.progress_form, [this] { return export_render_state(); });
    }
    catch (...)
    {
        waiting_for_export_render = false;
        throw;
    }
    waiting_for_export_render = false;
    if (outcome == RenderingWait::Outcome::failed)
        BrowserFormParts::tell_render_failure(m_window.get_form());
    if (outcome != RenderingWait::Outcome::ended || !application.is_batch_complete())
    {
        // The cancelled window is completed: its Cancel was this wait's, not the next operation's.
        m_operations.progress_form->complete();
        restore_export_documents();
        return false;
    }
    return true;
}

RenderingWait::State BrowserControlsArea::export_render_state() const
{
    const BrowserApplication& application = m_window.application();
    RenderingWait::State state;
    state.fraction = application.get_batch_progress() / std::max(application.get_batch_document_count(), 1.0);
    state.ended = application.is_batch_complete();
    return state;
}

void BrowserControlsArea::restore_export_documents()
{
    m_window.application().end_batch_rendering();
    const auto documents = std::move(export_documents);
    export_documents.clear();
    for (const BrowserControlsArea::ExportDocument& entry : documents)
    {
        const auto& listed = m_window.services().get_documents();
        // A document closed during the run is gone.
        if (std::none_of(listed.begin(), listed.end(),
                         [&](const auto& document) { return document.get() == entry.document; }) ||
            (!entry.reduced && !entry.draft) || !entry.document->is_render_ready())
            continue;
        switch_export_document(*entry.document, entry.reduced, true, entry.draft);
    }
}

void BrowserControlsArea::switch_export_document(Document& document, bool switch_preview, bool reduced, bool draft)
{
    PVNLib::RenderingManager& manager = *document.get_rendering_manager();
    manager.stop_rendering();
    if (switch_preview)
        m_images.set_preview_reduced(document, reduced);
    set_document_draft_mode(document, draft);
    if (&document == m_documents.get_active_document())
    {
        m_documents.get_render_strip()->get_draft_mode_button().set_down(draft);
        // The run leaves the view as the user framed it: a preview that showed the whole picture still does.
        if (DocumentView* view = m_tabs.active_view())
            m_documents.get_view()->refresh_preview_keeping_fit(*view);
        m_documents.get_view()->reset_current_icon();
        m_tabs.restart_preview(false);
    }
    else
        manager.start_rendering();
}

void BrowserControlsArea::on_export_render_progress()
{
    export_render_wait.update();
}

} // namespace PVN
