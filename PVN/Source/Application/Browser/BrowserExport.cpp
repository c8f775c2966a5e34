// File > Export...: the export dialog over the documents' channels, then the chosen items written one after the
// other as a long operation of the window. Each item goes through a temporary file beside its target, so an item
// that fails or is cancelled leaves its file as it was; the items finished before it stay and none after it is
// written.
#include "Application/Browser/FilterBrowserForm.h"
#include "Application/Browser/OperationHandlerSet.h"
#include "Application/Browser/BrowserFormParts.h"

#include "Application/Browser/BrowserOperationHost.h"
#include "Application/Browser/Logic/OutputGamma.h"
#include "Application/Browser/Logic/SaveImageRules.h"
#include "Application/Documents/Export/ExportItem.h"
#include "Application/Documents/Export/ExportManager.h"
#include "Application/Documents/Model/Document.h"
#include "Application/Documents/Views/DocumentsViewControl.h"
#include "Application/Services/MessageBoxes.h"
#include "Application/Services/ServicesHost.h"

#include "PVNCommon/FileFormatOptions.h"
#include "PVNCommon/Preferences/Options.h"
#include "PVNCommon/Preferences/Preferences.h"

#include "PVNLib/DataExchange/DataExchange.h"
#include "PVNLib/Imaging/ResultBitmapCache.h"
#include "PVNLib/Rendering/RenderingManager.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"

namespace PVN
{

using namespace BrowserFormParts;

void FilterBrowserForm::export_images()
{
    if (m_documents.no_documents || !m_documents.documents_view->has_render_ready_document() ||
        is_operation_running() || is_loading_image())
        return;
    if (!m_images.export_manager)
        return;
    ExportManager& manager = *m_images.export_manager;
    if (m_documents.documents_view->run_export(manager) != 1)
    {
        manager.end_run();
        return;
    }
    // The run's documents render at full size and without the draft mode; the export waits for them.
    if (!m_control_dialogs.prepare_export_documents())
    {
        manager.end_run();
        return;
    }
    // Every item is written from a finished render.
    bool hdr = false;
    for (ExportItem* item : manager.get_queue())
    {
        PVNLib::ResultBitmapCache* cache = item->get_document()->get_result_cache(item->get_channel());
        if (cache == nullptr || !cache->is_complete())
        {
            manager.end_run();
            m_control_dialogs.restore_export_documents();
            show_message_box(m_form->get_handle(),
                             L"The image could not be saved because the rendering was not completed successfully.",
                             MESSAGE_BUTTONS_OK, MESSAGE_ICON_FAILURE, MESSAGE_NO_FLAGS, MESSAGE_DEFAULT_FIRST);
            return;
        }
        PVNCommon::FileFormatOptions& options = item->get_file_format_options();
        hdr = hdr ||
              SaveImageRules::is_hdr_format(static_cast<std::uint32_t>(PVNCommon::FileFormatOptions::get_format_index(
                                                options.get_default_format())),
                                            options.get_tiff_options().pixel_type);
    }
    if (manager.get_queue().empty())
    {
        manager.end_run();
        m_control_dialogs.restore_export_documents();
        return;
    }
    m_images.hdr_colour_output = hdr;
    // Each item's gamma flag is read here, on this thread: the worker sees only the copies.
    const bool option = m_services.get_options().get_gamma_correction();
    std::vector<bool> gamma;
    // Linear output: the gamma flag for an item written in an HDR format.
    for (ExportItem* item : manager.get_queue())
    {
        PVNCommon::FileFormatOptions& options = item->get_file_format_options();
        const bool hdr_format = SaveImageRules::is_hdr_format(
            static_cast<std::uint32_t>(PVNCommon::FileFormatOptions::get_format_index(options.get_default_format())),
            options.get_tiff_options().pixel_type);
        gamma.push_back(OutputGamma::is_corrected(item->get_document(), option) && hdr_format);
    }
    ensure_operation_host();
    m_operations.operation = std::make_unique<FileProcessingOperation>(FileProcessingOperation::Kind::export_channels,
                                                                       this, *m_operations.host);
    ExportManager* exported = &manager;
    m_operations.operation->start(
        [exported, gamma](const FileProcessingOperation::Progress& progress) {
            exported->write_run(
                [&](std::int64_t rows, std::int64_t total) {
                    progress(static_cast<std::uint32_t>(rows), static_cast<std::uint32_t>(total), 0, 0);
                },
                gamma);
        },
        [this, exported](FileProcessingOperation::Outcome outcome, const Zelk::Exception* error) {
            const std::size_t count = exported->get_queue().size();
            exported->end_run();
            m_control_dialogs.restore_export_documents();
            if (outcome == FileProcessingOperation::Outcome::completed)
            {
                m_documents.note_filter_output();
                update_gamma_notice(1);
                say(Zelk::Strings::format(L"exported %u files", static_cast<unsigned>(count)));
            }
            else if (outcome == FileProcessingOperation::Outcome::failed && error != nullptr)
                show_message_box(m_form->get_handle(), error->get_message(), MESSAGE_BUTTONS_OK, MESSAGE_ICON_CAUTION,
                                 MESSAGE_NO_FLAGS, MESSAGE_DEFAULT_FIRST);
        });
}

bool FilterBrowserForm::on_export_progress(Zelk::OS::Environment&, const PVNLib::FileProcessingProcessEvent& event)
{
    return take_operation_progress(event);
}

bool FilterBrowserForm::on_export_error(Zelk::OS::Environment&, const PVNLib::FileProcessingErrorEvent& event)
{
    return take_operation_error(event);
}

bool FilterBrowserForm::on_export_complete(Zelk::OS::Environment&, const PVNLib::FileProcessingCompleteEvent& event)
{
    return take_operation_complete(event);
}

bool FilterBrowserForm::on_export_show_progress(Zelk::OS::Environment&, const FileProcessingFormShowEvent& event)
{
    return show_operation_progress(event);
}

bool FilterBrowserForm::on_export_cancelled(Zelk::OS::Environment&, const PVNLib::FileProcessingCanceledEvent& event)
{
    return take_operation_cancelled(event);
}

void FilterBrowserForm::remove_export_handlers()
{
    remove_operation_handlers(m_operations.export_handlers);
}

} // namespace PVN
