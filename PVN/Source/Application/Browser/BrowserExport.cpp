// File > Export...: the export dialog over the documents' channels, the wait for their full-size render, then the
// chosen items written one after the other as a long operation of the window. Each item goes through a temporary
// file beside its target, so an item that fails or is cancelled leaves its file as it was; the items finished
// before it stay and none after it is written.
#include "Application/Browser/FilterBrowserForm.h"
#include "Application/Browser/OperationHandlerSet.h"
#include "Application/Browser/BrowserFormParts.h"

#include "Application/Browser/BrowserOperationHost.h"
#include "Application/Browser/ExportImagesJob.h"
#include "Application/Browser/ImageOutputFile.h"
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
        process_pending_requests();
        return;
    }
    start_export(manager);
}

void FilterBrowserForm::start_export(ExportManager& manager)
{
    // The run's documents render at full size and without the draft mode; the export waits for them. A wait that
    // was cancelled or failed has given them back.
    if (!m_control_dialogs.prepare_export_documents())
    {
        manager.end_run();
        process_pending_requests();
        return;
    }
    try
    {
        // Every item is written from a finished render.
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
                process_pending_requests();
                return;
            }
        }
        if (manager.get_queue().empty())
        {
            manager.end_run();
            m_control_dialogs.restore_export_documents();
            process_pending_requests();
            return;
        }
        // Each item's output is decided here, on this thread: the worker sees only the copies. An item in an HDR
        // format is written with linear output when its gamma is corrected, whatever its channel.
        auto job = std::make_shared<ExportImagesJob>();
        job->manager = &manager;
        job->output = &m_output_file;
        const bool option = m_services.get_options().get_gamma_correction();
        for (ExportItem* item : manager.get_queue())
            job->linear_output.push_back(OutputGamma::is_corrected(item->get_document(), option) && is_hdr_item(*item));
        if (m_output_file)
            m_output_file->discard();
        m_output_file.reset();
        ensure_operation_host();
        m_operations.operation = std::make_unique<FileProcessingOperation>(
            FileProcessingOperation::Kind::export_channels, this, *m_operations.host);
        m_operations.operation->start(
            [job](const FileProcessingOperation::Progress& progress) { job->write(progress); },
            [this](FileProcessingOperation::Outcome outcome, const Zelk::Exception* error) {
                end_export(outcome, error);
            },
            [this](FileProcessingOperation::Outcome outcome, const Zelk::Exception*) {
                if (outcome == FileProcessingOperation::Outcome::completed)
                    update_gamma_notice(1);
            });
    }
    catch (...)
    {
        // The run did not start: its documents are free again and get back what they had.
        manager.end_run();
        m_control_dialogs.restore_export_documents();
        throw;
    }
}

bool FilterBrowserForm::is_hdr_item(ExportItem& item)
{
    PVNCommon::FileFormatOptions& options = item.get_file_format_options();
    return SaveImageRules::is_hdr_format(
        static_cast<std::uint32_t>(PVNCommon::FileFormatOptions::get_format_index(options.get_default_format())),
        options.get_tiff_options().pixel_type);
}

void FilterBrowserForm::end_export(FileProcessingOperation::Outcome outcome, const Zelk::Exception* error)
{
    using Outcome = FileProcessingOperation::Outcome;
    ExportManager& manager = *m_images.export_manager;
    // The worker has ended: the output file is the window's again. The last item's file takes its place when the
    // run completed; after a failure or a Cancel the current item's unfinished file goes and the file at its path
    // stays as it was. The files of the items finished before it stay.
    std::unique_ptr<ImageOutputFile> output = std::move(m_output_file);
    std::unique_ptr<Zelk::Exception> commit_failure;
    if (outcome == Outcome::completed && output && (commit_failure = output->commit_or_failure()))
    {
        outcome = Outcome::failed;
        error = commit_failure.get();
    }
    output.reset();
    const std::size_t count = manager.get_queue().size();
    // The HDR colour output is that of the item written last.
    if (manager.get_current() < count)
        m_images.hdr_colour_output = is_hdr_item(*manager.get_queue()[manager.get_current()]);
    manager.end_run();
    Zelk::DeferredException deferred;
    if (outcome == Outcome::failed && error != nullptr)
        deferred.run([&] {
            show_message_box(m_form->get_handle(), error->get_message(), MESSAGE_BUTTONS_OK, MESSAGE_ICON_CAUTION,
                             MESSAGE_NO_FLAGS, MESSAGE_DEFAULT_FIRST);
        });
    if (outcome == Outcome::completed)
        deferred.run([&] { m_documents.note_filter_output(); });
    deferred.run([&] { m_control_dialogs.restore_export_documents(); });
    if (outcome == Outcome::completed)
        say(Zelk::Strings::format(L"exported %u files", static_cast<unsigned>(count)));
    deferred.raise_if_any();
}

bool FilterBrowserForm::on_export_channels_progress(Zelk::OS::Environment&,
                                                    const PVNLib::FileProcessingProcessEvent& event)
{
    return take_operation_progress(event);
}

bool FilterBrowserForm::on_export_channels_error(Zelk::OS::Environment&, const PVNLib::FileProcessingErrorEvent& event)
{
    return take_operation_error(event);
}

bool FilterBrowserForm::on_export_channels_complete(Zelk::OS::Environment&,
                                                    const PVNLib::FileProcessingCompleteEvent& event)
{
    // The run ends with its last item.
    if (m_images.export_manager && !m_images.export_manager->is_last())
        return true;
    return take_operation_complete(event);
}

bool FilterBrowserForm::on_export_channels_form_show(Zelk::OS::Environment&, const FileProcessingFormShowEvent& event)
{
    return show_operation_progress(event);
}

bool FilterBrowserForm::on_export_channels_canceled(Zelk::OS::Environment&,
                                                    const PVNLib::FileProcessingCanceledEvent& event)
{
    return take_operation_cancelled(event);
}

void FilterBrowserForm::unsubscribe_export_channels_events()
{
    remove_operation_handlers(m_operations.export_handlers);
}

} // namespace PVN
