// Saving the active document's rendered channel as an image file: the save dialog and the format's options,
// the HDR question, the full-size render it waits for, and the write as a long operation of the window. The
// file is written through a temporary file beside it, so a failed or cancelled save leaves the file that was
// there as it was.
#include "Application/Browser/FilterBrowserForm.h"
#include "Application/Browser/OperationHandlerSet.h"
#include "Application/Browser/BrowserFormParts.h"
#include "Application/Browser/DocumentsArea.h"

#include "Application/Browser/BrowserOperationHost.h"
#include "Application/Services/FilterStorageVisual.h"
#include "Application/Browser/SaveImageJob.h"
#include "Application/Browser/Logic/OutputGamma.h"
#include "Application/Browser/Logic/SaveImageRules.h"
#include "Application/Dialogs/FileProcessingForm.h"
#include "Application/Dialogs/RenderingWait.h"
#include "Application/Dialogs/LinkedQuestions.h"
#include "Application/Dialogs/MessageBoxKinds.h"
#include "Application/Documents/Model/Document.h"
#include "Application/Documents/Views/DocumentView.h"
#include "Application/Documents/Views/DocumentsViewControl.h"
#include "Application/Services/MessageBoxes.h"
#include "Application/Services/ServicesHost.h"
#include "Application/Services/BrowserApplication.h"

#include "Controls/FileDialogs.h"
#include "Controls/Preview/FilterPreview.h"

#include "PVNCommon/FileFormatOptions.h"
#include "PVNCommon/MessageBox.h"
#include "PVNCommon/Preferences/Options.h"

#include "PVNLib/DataExchange/DataExchange.h"
#include "PVNLib/Filters/FilterInfo.h"
#include "PVNLib/Imaging/ResultBitmapCache.h"
#include "PVNLib/Library/FilterStorage.h"
#include "PVNLib/Rendering/RenderingManager.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"

namespace PVN
{

using Zelk::Strings::format;
using namespace BrowserFormParts;

std::uint64_t BrowserImagesArea::selected_channel() const
{
    Document& document = *m_documents.get_active_document();
    return document.get_channel_sets().at(static_cast<std::size_t>(document.get_channels_settings().set)).current;
}

bool FilterBrowserForm::is_operation_running() const
{
    return m_operations.operation != nullptr &&
           (m_operations.operation->get_state() == FileProcessingOperation::State::pending ||
            m_operations.operation->get_state() == FileProcessingOperation::State::running);
}

bool FilterBrowserForm::on_save_image_progress(Zelk::OS::Environment&, const PVNLib::FileProcessingProcessEvent& event)
{
    return take_operation_progress(event);
}

bool FilterBrowserForm::on_save_image_error(Zelk::OS::Environment&, const PVNLib::FileProcessingErrorEvent& event)
{
    return take_operation_error(event);
}

bool FilterBrowserForm::on_save_image_complete(Zelk::OS::Environment&, const PVNLib::FileProcessingCompleteEvent& event)
{
    return take_operation_complete(event);
}

bool FilterBrowserForm::on_save_image_form_show(Zelk::OS::Environment&, const FileProcessingFormShowEvent& event)
{
    return show_operation_progress(event);
}

bool FilterBrowserForm::on_save_image_canceled(Zelk::OS::Environment&, const PVNLib::FileProcessingCanceledEvent& event)
{
    return take_operation_cancelled(event);
}

void FilterBrowserForm::save_image()
{
    if (m_visual->get_filter_storage().is_empty() || is_operation_running() || is_loading_image())
        return;
    if (!m_documents.is_render_ready() || m_documents.active->get_filter() == nullptr)
        throw Zelk::StateError(L"Filter was not opened in Filter Browser form.");
    warn_discrete_filter();
    ServicesHost& services = m_services;
    BrowserApplication& application = m_application;
    PVNCommon::FileFormatOptions& options = application.get_file_format_options();

    if (!m_dialogs.save_image_dialog)
        return;
    Controls::SaveDialog& dialog = *m_dialogs.save_image_dialog;
    dialog.set_filter_index(PVNCommon::FileFormatOptions::get_format_index(options.get_default_format()));
    dialog.set_file_name(m_documents.active->get_filter()->get_name());
    bool chosen = false;
    std::wstring chosen_path;
    std::int32_t format_index = 0;
    try
    {
        chosen = dialog.run();
        chosen_path = dialog.get_file_name();
        format_index = dialog.get_filter_index();
    }
    catch (const Zelk::Exception& error)
    {
        show_message_box(m_form->get_handle(), error.get_message(), MESSAGE_BUTTONS_OK, MESSAGE_ICON_CAUTION,
                         MESSAGE_NO_FLAGS, MESSAGE_DEFAULT_FIRST);
        process_pending_requests();
        return;
    }
    if (!chosen || chosen_path.empty())
        return;
    options.set_default_format(format_index);
    // The format's options form over the window (bound with the window); a cancelled form ends the save.
    if (!options.request_changes(format_index))
        return;
    const auto format_number = static_cast<std::uint32_t>(format_index);
    const std::uint32_t tiff_type = options.get_tiff_options().pixel_type;
    Document& document = *m_documents.active;
    PVNLib::RenderingManager& manager = *document.get_rendering_manager();
    if (SaveImageRules::asks_hdr_question(format_number, tiff_type, manager.get_settings(true).clip_hdr_for_result) &&
        LinkedQuestions::ask(m_form.get(), LinkedQuestions::HDR_CLIPPING) != MessageBoxKinds::RESULT_YES)
    {
        process_pending_requests();
        return;
    }
    const std::uint64_t channel = m_images.selected_channel();
    // Decided here, on the user-interface thread: the worker only reads the job.
    m_images.hdr_colour_output = SaveImageRules::hdr_colour_output(channel, format_number, tiff_type);

    // The document's preview size and draft mode come back at the end of the save, whatever its outcome.
    PVNLib::DataExchange& exchange = *document.get_data_exchange();
    m_save_was_reduced = exchange.is_proxy_mode();
    m_save_was_draft = document.is_draft_mode();
    if (m_output_file)
        m_output_file->discard();
    m_output_file.reset();

    // The file is opened before anything changes: a path that cannot be written ends the save with the reason.
    const std::wstring path = SaveImageRules::complete_file_name(chosen_path, format_number);
    try
    {
        m_output_file = std::make_unique<ImageOutputFile>(path);
    }
    catch (const Zelk::Exception& error)
    {
        show_message_box(m_form->get_handle(), error.get_message(), MESSAGE_BUTTONS_OK, MESSAGE_ICON_CAUTION,
                         MESSAGE_NO_FLAGS, MESSAGE_DEFAULT_FIRST);
        process_pending_requests();
        return;
    }
    try
    {
        // The file is written from the full-size render at full quality. The draft mode goes first: leaving it
        // gives the preview the size the user chose, which may be reduced.
        if (m_save_was_draft)
            m_control_dialogs.set_draft_mode(false);
        if (exchange.is_proxy_mode())
        {
            m_images.set_preview_reduced(document, false);
            restart_preview(false);
            if (Controls::FilterPreview* preview = active_preview())
                preview->zoom_to_fit();
        }
        if (!manager.is_rendering_complete())
        {
            // The wait ends with the render however it ends; a failure is told here and writes nothing.
            m_waiting_for_render = true;
            RenderingWait::Outcome outcome = RenderingWait::Outcome::cancelled;
            try
            {
                outcome = m_images.render_wait.run(*m_operations.progress_form,
                                                   [&manager] { return RenderingWait::state_of(manager); });
            }
            catch (...)
            {
                m_waiting_for_render = false;
                throw;
            }
            m_waiting_for_render = false;
            if (outcome == RenderingWait::Outcome::failed)
                tell_render_failure(*m_form);
            if (outcome != RenderingWait::Outcome::ended)
            {
                cancel_save(path);
                return;
            }
        }
        PVNLib::ResultBitmapCache* cache = document.get_result_cache(channel);
        if (cache == nullptr || !cache->is_complete())
        {
            show_message_box(m_form->get_handle(),
                             L"The image could not be saved because the rendering was not completed successfully.",
                             MESSAGE_BUTTONS_OK, MESSAGE_ICON_FAILURE, MESSAGE_NO_FLAGS, MESSAGE_DEFAULT_FIRST);
            cancel_save(path);
            return;
        }
        auto job = std::make_shared<SaveImageJob>();
        job->output = m_output_file.get();
        job->format = format_index;
        job->exchange = &exchange;
        job->cache = cache;
        job->format_options = options.clone_format_options(PVNCommon::FileFormatOptions::get_format_name(format_index));
        job->linear_output =
            OutputGamma::is_corrected(m_documents.active, services.get_options().get_gamma_correction()) &&
            m_images.hdr_colour_output;
        ensure_operation_host();
        m_operations.operation = std::make_unique<FileProcessingOperation>(FileProcessingOperation::Kind::save_image,
                                                                           this, *m_operations.host);
        m_operations.operation->start(
            [job](const FileProcessingOperation::Progress& progress) { job->write(progress); },
            [this](FileProcessingOperation::Outcome outcome, const Zelk::Exception* error) {
                end_save(outcome, error);
            },
            [this](FileProcessingOperation::Outcome outcome, const Zelk::Exception*) {
                if (outcome == FileProcessingOperation::Outcome::completed)
                    update_gamma_notice(1);
            });
    }
    catch (...)
    {
        // Nothing was written: the file goes and the document gets back what it had.
        if (m_output_file)
            m_output_file->discard();
        m_output_file.reset();
        restore_save_preview();
        throw;
    }
}

void FilterBrowserForm::cancel_save(const std::wstring& path)
{
    Zelk::DeferredException deferred;
    deferred.run([&] { m_operations.progress_form->complete(); });
    // The unfinished file written for the path goes; the file that was at the path was never touched.
    if (m_output_file && m_output_file->get_path() == path)
    {
        m_output_file->discard();
        m_output_file.reset();
    }
    deferred.run([&] { restore_save_preview(); });
    deferred.run([&] { process_pending_requests(); });
    deferred.raise_if_any();
}

void FilterBrowserForm::restore_save_preview()
{
    if (m_documents.active == nullptr)
        return;
    if (m_save_was_reduced && !m_documents.active->get_data_exchange()->is_proxy_mode())
    {
        m_images.set_preview_reduced(*m_documents.active, true);
        restart_preview(false);
    }
    if (m_save_was_draft)
        m_control_dialogs.set_draft_mode(true);
}

void FilterBrowserForm::end_save(FileProcessingOperation::Outcome outcome, const Zelk::Exception* error)
{
    using Outcome = FileProcessingOperation::Outcome;
    // The worker has ended: the file is the window's again. A completed save puts it in the chosen file's place;
    // any other end deletes it.
    std::unique_ptr<ImageOutputFile> output = std::move(m_output_file);
    std::unique_ptr<Zelk::Exception> commit_failure;
    if (outcome == Outcome::completed && output && (commit_failure = output->commit_or_failure()))
    {
        outcome = Outcome::failed;
        error = commit_failure.get();
    }
    const std::wstring path = output ? output->get_path() : std::wstring();
    output.reset();
    Zelk::DeferredException deferred;
    if (outcome == Outcome::completed)
        deferred.run([&] { m_documents.note_filter_output(); });
    else if (outcome == Outcome::failed && error != nullptr)
        deferred.run([&] {
            show_message_box(m_form->get_handle(), error->get_message(), MESSAGE_BUTTONS_OK, MESSAGE_ICON_CAUTION,
                             MESSAGE_NO_FLAGS, MESSAGE_DEFAULT_FIRST);
        });
    deferred.run([&] { restore_save_preview(); });
    if (outcome == Outcome::completed)
        say(L"image saved: " + path);
    deferred.raise_if_any();
}

void BrowserImagesArea::on_save_render_progress(bool)
{
    render_wait.update();
}

} // namespace PVN
