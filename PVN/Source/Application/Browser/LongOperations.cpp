// The main window's long operations: the host that runs them with each operation's own handler set, the steps
// those handlers share, and backing up and restoring the filters and settings.
#include "Application/Browser/FilterBrowserForm.h"
#include "Application/Browser/BrowserFormParts.h"

#include "Application/Browser/BrowserOperationHost.h"
#include "Application/Browser/OperationHandlerSet.h"
#include "Application/Services/FilterStorageVisual.h"
#include "Application/Dialogs/FileProcessingForm.h"
#include "Application/Services/MessageBoxes.h"
#include "Application/Services/ServicesHost.h"
#include "Application/Services/SettingsBackupManager.h"
#include "Application/Services/FolderTree.h"

#include "Controls/FileDialogs.h"
#include "Controls/Menu.h"
#include "Controls/ModalResult.h"

#include "PVNCommon/MessageBox.h"
#include "PVNLib/Library/FilterStorage.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Log.h"
#include "Zelk_Core/Strings.h"
#include "Zelk_IO/File.h"
#include "Zelk_IO/Utils.h"

#include <ctime>
#include <memory>
#include <string>
#include <vector>

namespace PVN
{

using Zelk::Strings::format;
using namespace BrowserFormParts;

void FilterBrowserForm::ensure_operation_host()
{
    if (m_operations.host)
        return;
    // A finished restore opens the waiting requests itself, before the window's run ends.
    auto pending = [this] {
        if (!m_operations.restore_unpacked)
            process_pending_requests();
    };
    using Methods = OperationHandlerSet::Methods<FilterBrowserForm>;
    m_operations.save_handlers = std::make_unique<OperationHandlerSet>(
        this, Methods{&FilterBrowserForm::on_save_image_progress, &FilterBrowserForm::on_save_image_error,
                      &FilterBrowserForm::on_save_image_complete, &FilterBrowserForm::on_save_image_form_show,
                      &FilterBrowserForm::on_save_image_canceled});
    m_operations.export_handlers = std::make_unique<OperationHandlerSet>(
        this, Methods{&FilterBrowserForm::on_export_channels_progress, &FilterBrowserForm::on_export_channels_error,
                      &FilterBrowserForm::on_export_channels_complete, &FilterBrowserForm::on_export_channels_form_show,
                      &FilterBrowserForm::on_export_channels_canceled});
    m_operations.copy_handlers = std::make_unique<OperationHandlerSet>(
        this, Methods{&FilterBrowserForm::on_copy_image_progress, &FilterBrowserForm::on_copy_image_error,
                      &FilterBrowserForm::on_copy_image_complete, &FilterBrowserForm::on_copy_image_form_show,
                      &FilterBrowserForm::on_copy_image_canceled});
    m_operations.backup_handlers = std::make_unique<OperationHandlerSet>(
        this, Methods{&FilterBrowserForm::on_backup_progress, &FilterBrowserForm::on_backup_error,
                      &FilterBrowserForm::on_backup_complete, &FilterBrowserForm::on_backup_form_show,
                      &FilterBrowserForm::on_backup_canceled});
    m_operations.restore_handlers = std::make_unique<OperationHandlerSet>(
        this, Methods{&FilterBrowserForm::on_restore_progress, &FilterBrowserForm::on_restore_error,
                      &FilterBrowserForm::on_restore_complete, &FilterBrowserForm::on_restore_form_show,
                      &FilterBrowserForm::on_restore_canceled});
    m_operations.host = std::make_unique<BrowserOperationHost>(m_services.get_environment(), *m_form,
                                                               *m_operations.progress_form, pending);
    m_operations.host->set_handler_sets([this](FileProcessingOperation::Kind kind) -> const OperationHandlerSet* {
        switch (kind)
        {
        case FileProcessingOperation::Kind::save_image:
            return m_operations.save_handlers.get();
        case FileProcessingOperation::Kind::export_channels:
            return m_operations.export_handlers.get();
        case FileProcessingOperation::Kind::copy_image:
            return m_operations.copy_handlers.get();
        case FileProcessingOperation::Kind::backup:
            return m_operations.backup_handlers.get();
        case FileProcessingOperation::Kind::restore:
            return m_operations.restore_handlers.get();
        default:
            return nullptr;
        }
    });
}

bool FilterBrowserForm::take_operation_progress(const PVNLib::FileProcessingProcessEvent& event)
{
    if (m_operations.operation)
        m_operations.operation->on_progress(event);
    return true;
}

bool FilterBrowserForm::take_operation_error(const PVNLib::FileProcessingErrorEvent& event)
{
    if (m_operations.operation)
        m_operations.operation->on_error(event);
    return true;
}

bool FilterBrowserForm::take_operation_complete(const PVNLib::FileProcessingCompleteEvent& event)
{
    if (m_operations.operation)
        m_operations.operation->on_complete(event);
    return true;
}

bool FilterBrowserForm::show_operation_progress(const FileProcessingFormShowEvent& event)
{
    return m_operations.host ? m_operations.host->show_form(event) : true;
}

bool FilterBrowserForm::take_operation_cancelled(const PVNLib::FileProcessingCanceledEvent& event)
{
    if (m_operations.operation)
        m_operations.operation->on_canceled(event);
    return true;
}

void FilterBrowserForm::remove_operation_handlers(const std::unique_ptr<OperationHandlerSet>& handlers)
{
    if (handlers)
        handlers->unsubscribe(m_services.get_environment());
}

bool FilterBrowserForm::on_backup_progress(Zelk::OS::Environment&, const PVNLib::FileProcessingProcessEvent& event)
{
    return take_operation_progress(event);
}

bool FilterBrowserForm::on_backup_error(Zelk::OS::Environment&, const PVNLib::FileProcessingErrorEvent& event)
{
    return end_settings_operation(
        false, [&] { take_operation_error(event); }, event.m_exception.get());
}

bool FilterBrowserForm::on_backup_complete(Zelk::OS::Environment&, const PVNLib::FileProcessingCompleteEvent& event)
{
    return end_settings_operation(
        false, [&] { take_operation_complete(event); }, nullptr);
}

bool FilterBrowserForm::on_backup_form_show(Zelk::OS::Environment&, const FileProcessingFormShowEvent& event)
{
    return show_operation_progress(event);
}

bool FilterBrowserForm::on_backup_canceled(Zelk::OS::Environment&, const PVNLib::FileProcessingCanceledEvent& event)
{
    return end_settings_operation(
        false, [&] { take_operation_cancelled(event); }, nullptr);
}

void FilterBrowserForm::unsubscribe_backup_events()
{
    remove_operation_handlers(m_operations.backup_handlers);
}

bool FilterBrowserForm::on_restore_progress(Zelk::OS::Environment&, const PVNLib::FileProcessingProcessEvent& event)
{
    return take_operation_progress(event);
}

bool FilterBrowserForm::on_restore_error(Zelk::OS::Environment&, const PVNLib::FileProcessingErrorEvent& event)
{
    return end_settings_operation(
        true, [&] { take_operation_error(event); }, event.m_exception.get());
}

bool FilterBrowserForm::on_restore_complete(Zelk::OS::Environment&, const PVNLib::FileProcessingCompleteEvent& event)
{
    return end_settings_operation(
        true, [&] { take_operation_complete(event); }, nullptr);
}

bool FilterBrowserForm::on_restore_form_show(Zelk::OS::Environment&, const FileProcessingFormShowEvent& event)
{
    return show_operation_progress(event);
}

bool FilterBrowserForm::on_restore_canceled(Zelk::OS::Environment&, const PVNLib::FileProcessingCanceledEvent& event)
{
    return end_settings_operation(
        true, [&] { take_operation_cancelled(event); }, nullptr);
}

void FilterBrowserForm::unsubscribe_restore_events()
{
    remove_operation_handlers(m_operations.restore_handlers);
}

bool FilterBrowserForm::run_backup_dialog(const std::function<void()>& dialog)
{
    try
    {
        dialog();
        return true;
    }
    catch (const Zelk::Exception& error)
    {
        // A panel that cannot be shown ends the command with its message; requests that waited are opened.
        m_operations.backup_path.clear();
        show_message_box(m_form->get_handle(), error.get_message(), MESSAGE_BUTTONS_OK, MESSAGE_ICON_CAUTION,
                         MESSAGE_NO_FLAGS, MESSAGE_DEFAULT_FIRST);
        process_pending_requests();
        return false;
    }
}

void FilterBrowserForm::backup_filters_and_settings()
{
    // The backup holds the data folder only: filters kept elsewhere are named before the user goes on.
    if (m_visual->get_filter_storage().is_custom_storage_outside_library() &&
        show_message_box(m_form->get_handle(),
                         L"Only filters in the default storage location will be included into the backup.You have "
                         L"custom filters stored outside the default location.If you need to back up these filters, "
                         L"unlink all custom storages and move the filters into 'My Filters'.",
                         MESSAGE_BUTTONS_OK_CANCEL, MESSAGE_ICON_NONE, MESSAGE_NO_FLAGS,
                         MESSAGE_DEFAULT_FIRST) == MESSAGE_RESULT_CANCEL)
        return;
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    const bool chosen = run_backup_dialog([&] {
        Controls::SaveDialog dialog(m_form.get());
        Zelk::ReleaseGuard guard(dialog);
        dialog.set_filter(L"PVBAK|.pvbak");
        dialog.set_default_extension(L"pvbak");
        dialog.set_type_names({L"PVBAK"});
        dialog.set_filter_index(1);
        dialog.set_file_name(format(L"%i.%i.%i.pvbak", local.tm_mday, local.tm_mon + 1, local.tm_year + 1900));
        m_operations.backup_path = dialog.run() ? dialog.get_file_name() : std::wstring();
        guard.release();
    });
    if (!chosen || m_operations.backup_path.empty())
        return;
    start_settings_operation(false);
}

void FilterBrowserForm::restore_filters_and_settings()
{
    const bool chosen = run_backup_dialog([&] {
        Controls::OpenDialog dialog(m_form.get());
        Zelk::ReleaseGuard guard(dialog);
        dialog.set_filter(L"PVBAK|.pvbak");
        dialog.set_default_extension(L"pvbak");
        m_operations.backup_path =
            dialog.run() && !dialog.get_paths().empty() ? dialog.get_paths().front() : std::wstring();
        guard.release();
    });
    if (!chosen || m_operations.backup_path.empty())
        return;
    const Controls::NativeHandle window = m_form->get_handle();
    const std::int32_t check =
        SettingsBackupManager(m_services.get_user_data_path(L"")).check_backup(m_operations.backup_path);
    if (check == SettingsBackupManager::BACKUP_NEWER_VERSION)
    {
        show_message_box(window,
                         L"Cannot open the backup file: it was created in a later Parvane version. Please update your "
                         L"Parvane and try again.",
                         MESSAGE_BUTTONS_OK, MESSAGE_ICON_NONE, MESSAGE_NO_FLAGS, MESSAGE_DEFAULT_FIRST);
        return;
    }
    if (check == SettingsBackupManager::BACKUP_UNREADABLE)
    {
        show_message_box(window,
                         format(L"Unable to open file: %ls", Zelk::IO::get_file_name(m_operations.backup_path).c_str()),
                         MESSAGE_BUTTONS_OK, MESSAGE_ICON_NONE, MESSAGE_NO_FLAGS, MESSAGE_DEFAULT_FIRST);
        return;
    }
    const std::wstring question =
        m_standalone
            ? L"Warning: all your current filters and settings will be replaced with those from the backup file. This "
              L"action cannot be undone. After restoration is complete, Parvane will restart automatically.\nAre you "
              L"sure you want to continue?"
            : L"Warning: all your current filters and settings will be replaced with those from the backup file. This "
              L"action cannot be undone. The restored filters and settings are used from the next start of "
              L"Parvane.\nAre you sure you want to continue?";
    if (show_message_box(window, question, MESSAGE_BUTTONS_OK_CANCEL, MESSAGE_ICON_CAUTION, MESSAGE_NO_FLAGS,
                         MESSAGE_DEFAULT_FIRST) != MESSAGE_RESULT_OK)
        return;
    if (check == SettingsBackupManager::BACKUP_NO_SPACE)
    {
        show_message_box(window,
                         L"Insufficient disk space to restore a backup file. Please free up your system disk and try "
                         L"again.",
                         MESSAGE_BUTTONS_OK, MESSAGE_ICON_NONE, MESSAGE_NO_FLAGS, MESSAGE_DEFAULT_FIRST);
        return;
    }
    // The open project is saved or given up before anything is unpacked: once the restore is in place, the
    // window closes for the restart and no longer asks.
    if (!confirm_project_close(false))
        return;
    start_settings_operation(true);
}

void FilterBrowserForm::start_settings_operation(bool restore)
{
    if (m_operations.operation != nullptr &&
        (m_operations.operation->get_state() == FileProcessingOperation::State::pending ||
         m_operations.operation->get_state() == FileProcessingOperation::State::running))
        return;
    // The same host as the saves': requests from outside that waited meanwhile are opened at the end.
    ensure_operation_host();
    const std::wstring path = m_operations.backup_path;
    // What the restore left out; the worker fills it, the restore's end reads it once the worker has ended.
    auto skipped = std::make_shared<std::vector<std::wstring>>();
    m_operations.restore_skipped = skipped;
    m_operations.operation = std::make_unique<FileProcessingOperation>(restore ? FileProcessingOperation::Kind::restore
                                                                               : FileProcessingOperation::Kind::backup,
                                                                       this, *m_operations.host);
    // The worker gets the file, the kind and the data folder only: nothing of the window.
    m_operations.operation->start(
        [path, restore, skipped,
         data_folder = m_services.get_user_data_path(L"")](const FileProcessingOperation::Progress& progress) {
            *skipped =
                SettingsBackupManager(data_folder)
                    .perform_operation(path,
                                       restore ? SettingsBackupManager::OperationType::Restore
                                               : SettingsBackupManager::OperationType::Backup,
                                       [&progress](unsigned done, unsigned total) { progress(done, total, 0, 0); });
        },
        nullptr);
}

bool FilterBrowserForm::end_settings_operation(bool restore, const std::function<void()>& take,
                                               const Zelk::Exception* event_error)
{
    FileProcessingOperation* operation = m_operations.operation.get();
    const bool running = operation != nullptr && operation->get_state() != FileProcessingOperation::State::ended;
    const auto own_steps = [&] {
        // Only an end this handler brought, of the operation that is still the window's.
        if (!running || m_operations.operation.get() != operation ||
            operation->get_state() != FileProcessingOperation::State::ended)
            return;
        const FileProcessingOperation::Outcome outcome = operation->get_outcome();
        const Zelk::Exception* error = nullptr;
        if (outcome == FileProcessingOperation::Outcome::failed)
            error = event_error != nullptr ? event_error : operation->get_worker_failure();
        const std::vector<std::wstring> skipped =
            m_operations.restore_skipped ? *m_operations.restore_skipped : std::vector<std::wstring>{};
        finish_settings_operation(restore, m_operations.backup_path, skipped, outcome, error);
    };
    // The shared end (the form ended, the worker joined, the handlers removed, the window enabled, the waiting
    // requests opened) comes first; the operation's own steps follow even when a shared step failed.
    try
    {
        take();
    }
    catch (...)
    {
        own_steps();
        throw;
    }
    own_steps();
    return true;
}

void FilterBrowserForm::finish_settings_operation(bool restore, const std::wstring& path,
                                                  const std::vector<std::wstring>& skipped,
                                                  FileProcessingOperation::Outcome outcome,
                                                  const Zelk::Exception* error)
{
    using Outcome = FileProcessingOperation::Outcome;
    if (error != nullptr)
        Zelk::Kernel::report_exception(*error);
    if (!restore)
    {
        // One sentence whatever the failure; its reason went to the log above.
        if (outcome == Outcome::failed)
            show_message_box(m_form->get_handle(), L"Unable to save the backup file into this location.",
                             MESSAGE_BUTTONS_OK, MESSAGE_ICON_CAUTION, MESSAGE_NO_FLAGS, MESSAGE_DEFAULT_FIRST);
        else if (outcome == Outcome::completed)
            say(L"backup written: " + path);
        return;
    }
    // A restore that did not end leaves no half-unpacked data behind.
    if (outcome != Outcome::completed)
        FolderTree::remove(SettingsBackupManager(m_services.get_user_data_path(L"")).get_restore_folder());
    if (outcome == Outcome::completed)
    {
        say(L"restore unpacked: " + path);
        // The user learns which entries of the backup were left out before the window closes.
        if (!skipped.empty())
            show_message_box(m_form->get_handle(), SettingsBackupManager::describe_skipped(skipped), MESSAGE_BUTTONS_OK,
                             MESSAGE_ICON_NONE, MESSAGE_NO_FLAGS, MESSAGE_DEFAULT_FIRST);
        m_operations.restore_unpacked = true;
        // The end of the window's run, for the restart, comes last of all.
        m_form->set_modal_result(Controls::MODAL_RESULT_CANCEL);
    }
    else if (outcome == Outcome::failed)
        show_message_box(m_form->get_handle(), L"Failed to restore a backup.", MESSAGE_BUTTONS_OK, MESSAGE_ICON_CAUTION,
                         MESSAGE_NO_FLAGS, MESSAGE_DEFAULT_FIRST);
}

} // namespace PVN
