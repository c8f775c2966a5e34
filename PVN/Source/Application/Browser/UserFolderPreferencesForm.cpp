#include "Application/Browser/UserFolderPreferencesForm.h"

#include "Application/Browser/AddStorageTask.h"
#include "Application/Browser/MigrateTask.h"
#include "Application/Browser/UserFolderEvents.h"
#include "Application/Dialogs/DialogLayout.h"
#include "Application/Dialogs/FileProcessingForm.h"
#include "Application/Dialogs/ProgressOperationTexts.h"
#include "Application/Services/MessageBoxes.h"
#include "Application/Services/BuildInfo.h"

#include "Controls/FileDialogs.h"
#include "Controls/ModalResult.h"
#include "Controls/Widgets/Edit.h"
#include "Controls/Widgets/Label.h"
#include "Controls/Widgets/Panel.h"
#include "Controls/Widgets/PushButton.h"

#include "PVNCommon/MessageBox.h"

#include "PVNLib/Library/FilterStorage.h"
#include "PVNLib/Library/UserStorages.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Log.h"
#include "Zelk_Core/Strings.h"
#include "Zelk_Core/Threading.h"
#include "Zelk_Graphics/ImageFile.h"
#include "Zelk_IO/Stream.h"
#include "Zelk_IO/Utils.h"

namespace PVN
{

namespace
{

constexpr double WIDTH = 396;
constexpr double HEIGHT = 150;
const wchar_t* const CAPTION = L"Custom Filter Storage Folder";
const wchar_t* const FORBIDDEN = L"\\/:*?\"<>|";
// The framework's thread priority of the two workers.
constexpr int WORKER_PRIORITY = 2;
// The full bar that a finished operation shows.
constexpr std::uint32_t PROGRESS_FULL = 100;

template <class E>
using Handler = Zelk::OS::MethodEventHandler<E, UserFolderPreferencesForm>;

void remove_if_registered(Zelk::OS::Environment& environment, const Zelk::OS::EventHandler& handler)
{
    if (environment.has_handler(handler))
        environment.remove_handler(handler);
}

Controls::Label* right_label(Controls::Control* parent, const wchar_t* text, double top)
{
    auto* label = new Controls::Label(parent);
    label->set_alignment(Controls::LABEL_ALIGN_RIGHT);
    label->set_text(text);
    label->set_anchors(4 | 2);
    label->set_auto_size(true);
    label->set_bounds({81, top, 82, top + 14});
    label->set_visible(true);
    return label;
}

} // namespace

std::wstring UserFolderPreferencesForm::check_display_name(const std::wstring& name)
{
    const std::wstring trimmed = Zelk::Strings::trim(name);
    if (trimmed.empty())
        return L"Please specify the display name.";
    if (trimmed.find_first_of(FORBIDDEN) != std::wstring::npos)
        return L"A display name can't contain any of the following characters: \n\\ / : * ? \" < > |";
    return std::wstring();
}

std::wstring UserFolderPreferencesForm::check_folder_text(const std::wstring& folder)
{
    const std::wstring trimmed = Zelk::Strings::trim(folder);
    if (trimmed.empty())
        return L"Please specify the location.";
    if (trimmed.front() != L'/')
        return L"Please specify a full path to the storage folder.";
    return std::wstring();
}

UserFolderPreferencesForm::UserFolderPreferencesForm(Controls::Control* parent, PVNLib::FilterStorage& filter_storage)
    : m_filter_storage(filter_storage)
{
    m_form = DialogLayout::create_form(parent, WIDTH, HEIGHT);
    try
    {
        m_application_environment = m_form->get_environment();
        Controls::Panel* panel = DialogLayout::create_client_panel(*m_form, WIDTH, HEIGHT);
        right_label(panel, L"Display Name", 17);
        m_name = new Controls::Edit(panel);
        m_name->set_bounds({87, 13, 87 + 121, 13 + 21});
        m_name->set_focus_order(1);
        m_name->set_max_length(100);
        m_name->set_visible(true);
        right_label(panel, L"Folder Path", 47);
        m_folder = new Controls::Edit(panel);
        m_folder->set_bounds({87, 43, 87 + 214, 43 + 21});
        m_folder->set_focus_order(2);
        m_folder->set_max_length(3000);
        m_folder->set_visible(true);
        m_browse = DialogLayout::create_button(panel, L"Browse...", {308, 42, 308 + 77, 42 + 23}, 3);
        m_browse->click_event.set_handler(
            Zelk::Events::make_invoke_adapter(this, &UserFolderPreferencesForm::on_browse));
        m_default = new Controls::CheckBox(panel);
        m_default->set_text(L"Set as default location for custom filters");
        m_default->set_bounds({87, 71, 87 + 245, 71 + 17});
        m_default->set_focus_order(4);
        m_default->set_visible(true);
        DialogLayout::create_separator(panel, WIDTH, 104);
        m_cancel = DialogLayout::create_button(panel, L"Cancel", {311, 116, 311 + 75, 116 + 24}, 6);
        m_cancel->click_event.set_handler(
            Zelk::Events::make_invoke_adapter(this, &UserFolderPreferencesForm::on_cancel));
        m_ok = DialogLayout::create_button(panel, L"Ok", {229, 116, 229 + 75, 116 + 24}, 5);
        m_ok->click_event.set_handler(Zelk::Events::make_invoke_adapter(this, &UserFolderPreferencesForm::on_ok));
        m_form->m_key_down_event.set_handler(
            Zelk::Events::make_invoke_adapter(this, &UserFolderPreferencesForm::on_key));
        m_form->m_show_event.set_handler(Zelk::Events::make_invoke_adapter(this, &UserFolderPreferencesForm::on_show));
        m_progress = std::make_unique<FileProcessingForm>(m_form.get());

        m_migrate_environment.add_handler(
            Handler<MigrateStartEvent>(&UserFolderPreferencesForm::on_migrate_start, this));
        m_migrate_environment.add_handler(
            Handler<MigrateTerminateEvent>(&UserFolderPreferencesForm::on_migrate_terminate, this));
        m_add_environment.add_handler(
            Handler<AddStorageStartEvent>(&UserFolderPreferencesForm::on_add_storage_start, this));
        m_add_environment.add_handler(
            Handler<AddStorageTerminateEvent>(&UserFolderPreferencesForm::on_add_storage_terminate, this));
        m_migrate_environment.start(WORKER_PRIORITY,
                                    Zelk::Strings::format("MigrateProcess %p", static_cast<const void*>(this)));
        m_add_environment.start(WORKER_PRIORITY,
                                Zelk::Strings::format("AddNewStorageProcess %p", static_cast<const void*>(this)));

        m_form->set_default_button(m_ok);
        DialogLayout::finish_form(*m_form, WIDTH, HEIGHT);
    }
    catch (...)
    {
        // The environments stop with their destruction.
        if (m_progress)
            m_progress->release();
        m_form->release();
        throw;
    }
}

UserFolderPreferencesForm::~UserFolderPreferencesForm()
{
    prepare_destruction();
}

void UserFolderPreferencesForm::release()
{
    Zelk::DeferredException deferred;
    // The terminate events are sent: once they have been handled the workers no longer use the dialog.
    deferred.run([&] {
        MigrateTerminateEvent terminate;
        stop_worker(m_migrate_environment, terminate);
    });
    deferred.run([&] {
        AddStorageTerminateEvent terminate;
        stop_worker(m_add_environment, terminate);
    });
    deferred.run([&] {
        if (m_progress)
            m_progress->release();
    });
    deferred.run([&] {
        if (m_form)
            m_form->release();
    });
    deferred.run([&] { Zelk::Object::release(); });
    deferred.raise_if_any();
}

void UserFolderPreferencesForm::stop_worker(Zelk::OS::Environment& environment, Zelk::OS::Event& terminate)
{
    if (!environment.is_processing())
        return;
    const Zelk::Threading::ThreadHandle thread = environment.get_owner_thread();
    environment.send_event(terminate);
    // The worker stopped its environment; its thread has ended once it is joined.
    environment.stop();
    Zelk::Threading::wait_thread(thread);
}

PVNLib::FilterCategoryUserRoot& UserFolderPreferencesForm::get_user_root() const
{
    return *Zelk::checked_cast<PVNLib::FilterCategoryUserRoot>(m_filter_storage.get_user_root());
}

PVNLib::FilterCategory* UserFolderPreferencesForm::run_add()
{
    m_changed = true;
    m_storage = nullptr;
    m_form->center(false);
    m_form->set_text(CAPTION);
    add_add_storage_handlers();
    std::int32_t result = 0;
    try
    {
        result = m_form->show_modal(Controls::SHOW_NORMAL);
    }
    catch (...)
    {
        remove_add_storage_handlers();
        throw;
    }
    remove_add_storage_handlers();
    return result == Controls::MODAL_RESULT_OK ? m_storage : nullptr;
}

bool UserFolderPreferencesForm::run_edit(PVNLib::FilterCategoryUserStorage& storage)
{
    m_changed = false;
    m_storage = &storage;
    m_folder->set_text(storage.get_path());
    m_name->set_text(storage.get_name());
    const bool is_default = get_user_root().get_default_category() == &storage;
    m_default->set_checked(is_default);
    m_default->set_enabled(!is_default);
    m_form->center(false);
    m_form->set_text(CAPTION);
    add_migrate_handlers();
    std::int32_t result = 0;
    try
    {
        result = m_form->show_modal(Controls::SHOW_NORMAL);
    }
    catch (...)
    {
        remove_migrate_handlers();
        throw;
    }
    remove_migrate_handlers();
    return result == Controls::MODAL_RESULT_OK && m_changed;
}

void UserFolderPreferencesForm::add_migrate_handlers()
{
    m_application_environment->add_handler(
        Handler<MigrateProgressEvent>(&UserFolderPreferencesForm::on_migrate_progress, this));
    m_application_environment->add_handler(
        Handler<MigrateExceptionEvent>(&UserFolderPreferencesForm::on_migrate_exception, this));
    m_application_environment->add_handler(
        Handler<MigrateCompleteEvent>(&UserFolderPreferencesForm::on_migrate_complete, this));
}

void UserFolderPreferencesForm::remove_migrate_handlers()
{
    remove_if_registered(*m_application_environment,
                         Handler<MigrateProgressEvent>(&UserFolderPreferencesForm::on_migrate_progress, this));
    remove_if_registered(*m_application_environment,
                         Handler<MigrateExceptionEvent>(&UserFolderPreferencesForm::on_migrate_exception, this));
    remove_if_registered(*m_application_environment,
                         Handler<MigrateCompleteEvent>(&UserFolderPreferencesForm::on_migrate_complete, this));
}

void UserFolderPreferencesForm::add_add_storage_handlers()
{
    m_application_environment->add_handler(
        Handler<AddStorageProgressEvent>(&UserFolderPreferencesForm::on_add_storage_progress, this));
    m_application_environment->add_handler(
        Handler<AddStorageExceptionEvent>(&UserFolderPreferencesForm::on_add_storage_exception, this));
    m_application_environment->add_handler(
        Handler<AddStorageCompleteEvent>(&UserFolderPreferencesForm::on_add_storage_complete, this));
}

void UserFolderPreferencesForm::remove_add_storage_handlers()
{
    remove_if_registered(*m_application_environment,
                         Handler<AddStorageProgressEvent>(&UserFolderPreferencesForm::on_add_storage_progress, this));
    remove_if_registered(*m_application_environment,
                         Handler<AddStorageExceptionEvent>(&UserFolderPreferencesForm::on_add_storage_exception, this));
    remove_if_registered(*m_application_environment,
                         Handler<AddStorageCompleteEvent>(&UserFolderPreferencesForm::on_add_storage_complete, this));
}

void UserFolderPreferencesForm::tell(const std::wstring& message, std::int32_t icon)
{
    show_message_box_titled(m_form->get_handle(), message, m_form->get_text(), MESSAGE_BUTTONS_OK, icon,
                            MESSAGE_NO_FLAGS, MESSAGE_DEFAULT_FIRST);
}

void UserFolderPreferencesForm::on_ok(const Controls::ControlNotificationEventArgs&)
{
    const std::wstring name = Zelk::Strings::trim(m_name->get_text());
    std::wstring problem = check_display_name(name);
    if (problem.empty())
    {
        PVNLib::FilterCategoryUserRoot& root = get_user_root();
        PVNLib::FilterCategory* same = root.find_subcategory_by_name(name);
        if (same == nullptr || same != m_storage)
            if (!root.validate_name(name, m_filter_storage))
                return;
        problem = check_folder_text(m_folder->get_text());
    }
    if (!problem.empty())
    {
        tell(problem, MESSAGE_ICON_INFORMATION);
        return;
    }
    std::wstring folder;
    try
    {
        folder = Zelk::IO::get_absolute_path(Zelk::Strings::trim(m_folder->get_text()));
        if ((m_storage == nullptr || folder != m_storage->get_path()) &&
            !get_user_root().validate_storage_folder(folder))
            return;
        // Files that are no filters are left alone by the library: the user is asked whether that is meant (every
        // file with an extension counts).
        if (Zelk::IO::count_files(folder, L"*.pvxml") != Zelk::IO::count_files(folder, L"*.*") &&
            show_message_box_titled(m_form->get_handle(),
                                    L"The folder you selected contains files other than Parvane filters. Do you want "
                                    L"Parvane to ignore these files and add the storage folder anyway?",
                                    m_form->get_text(), MESSAGE_BUTTONS_YES_NO, MESSAGE_ICON_INFORMATION,
                                    MESSAGE_NO_FLAGS, MESSAGE_DEFAULT_FIRST) != PVNCommon::MESSAGE_RESULT_YES)
            return;
    }
    catch (const Zelk::Exception& error)
    {
        Zelk::Kernel::log_message(error.get_message() + L"\n");
        return;
    }

    if (m_storage == nullptr)
    {
        capture_fields();
        m_working = true;
        m_add_environment.post_event(AddStorageStartEvent(m_application_environment, this));
        run_progress(&FileProcessingForm::execute_adding_location);
        return;
    }
    if (name != m_storage->get_name())
    {
        if (!m_storage->rename(name, m_filter_storage))
            return;
        m_changed = true;
    }
    if (m_default->is_enabled() && m_default->is_checked())
    {
        try
        {
            get_user_root().set_default_category(m_storage);
            // The list of storages keeps the default: without saving it the choice would not outlast the run.
            get_user_root().save();
        }
        catch (const Zelk::Exception& error)
        {
            tell(error.get_message(), MESSAGE_ICON_CAUTION);
            return;
        }
        m_changed = true;
    }
    if (folder == m_storage->get_path())
    {
        m_form->set_modal_result(m_changed ? Controls::MODAL_RESULT_OK : Controls::MODAL_RESULT_CANCEL);
        return;
    }
    capture_fields();
    m_working = true;
    m_migrate_environment.post_event(MigrateStartEvent(m_application_environment, this));
    run_progress(&FileProcessingForm::execute_changing_location);
}

void UserFolderPreferencesForm::run_progress(void (FileProcessingForm::*execute)())
{
    m_form->set_enabled(false);
    (m_progress.get()->*execute)();
    // Closing the progress window enables the dialog again. After a cancel the worker has yet to tell its end: a
    // Cancel of the dialog before that would end it without the end's handling (a half-added storage would stay in
    // the library, a finished migration would go untold).
    if (m_working)
        m_form->set_enabled(false);
}

void UserFolderPreferencesForm::capture_fields()
{
    m_name_text = m_name->get_text();
    m_folder_text = m_folder->get_text();
    m_make_default = m_default->is_checked();
}

bool UserFolderPreferencesForm::on_migrate_start(Zelk::OS::Environment& environment, const MigrateStartEvent& event)
{
    environment.add_task(MigrateTask(event), L"migratelocation");
    return false;
}

bool UserFolderPreferencesForm::on_add_storage_start(Zelk::OS::Environment& environment,
                                                     const AddStorageStartEvent& event)
{
    environment.add_task(AddStorageTask(event), L"add_storage");
    return false;
}

bool UserFolderPreferencesForm::on_migrate_terminate(Zelk::OS::Environment& environment, const MigrateTerminateEvent&)
{
    remove_if_registered(environment, Handler<MigrateStartEvent>(&UserFolderPreferencesForm::on_migrate_start, this));
    remove_if_registered(environment,
                         Handler<MigrateTerminateEvent>(&UserFolderPreferencesForm::on_migrate_terminate, this));
    environment.stop();
    return false;
}

bool UserFolderPreferencesForm::on_add_storage_terminate(Zelk::OS::Environment& environment,
                                                         const AddStorageTerminateEvent&)
{
    remove_if_registered(environment,
                         Handler<AddStorageStartEvent>(&UserFolderPreferencesForm::on_add_storage_start, this));
    remove_if_registered(environment,
                         Handler<AddStorageTerminateEvent>(&UserFolderPreferencesForm::on_add_storage_terminate, this));
    environment.stop();
    return false;
}

bool UserFolderPreferencesForm::migrate_storage()
{
    const std::wstring path = Zelk::IO::get_absolute_path(Zelk::Strings::trim(m_folder_text));
    if (path == m_storage->get_path())
        return false;
    const bool moved = m_storage->change_location(path, m_filter_storage, &report_migrate_progress, this);
    m_changed = moved;
    return moved;
}

bool UserFolderPreferencesForm::add_storage()
{
    const std::wstring name = Zelk::Strings::trim(m_name_text);
    const std::wstring path = Zelk::IO::get_absolute_path(Zelk::Strings::trim(m_folder_text));
    m_storage = dynamic_cast<PVNLib::FilterCategoryUserStorage*>(
        m_filter_storage.add_custom_storage(name, path, m_make_default, &report_add_storage_progress, this));
    return m_storage != nullptr;
}

void UserFolderPreferencesForm::report_migrate_progress(void* dialog, std::uint32_t done, std::uint32_t total)
{
    auto& self = *static_cast<UserFolderPreferencesForm*>(dialog);
    if (self.m_progress->is_cancelled())
        throw Zelk::FileProcessingCanceled(ProgressOperationTexts::of(ProgressKind::change_location).cancelled);
    MigrateProgressEvent progress(total, done);
    self.m_application_environment->send_event(progress);
}

void UserFolderPreferencesForm::report_add_storage_progress(void* dialog, std::uint32_t done, std::uint32_t total)
{
    auto& self = *static_cast<UserFolderPreferencesForm*>(dialog);
    if (self.m_progress->is_cancelled())
        throw Zelk::FileProcessingCanceled(ProgressOperationTexts::of(ProgressKind::add_location).cancelled);
    AddStorageProgressEvent progress(total, done);
    self.m_application_environment->send_event(progress);
}

void UserFolderPreferencesForm::end_enabled(std::int32_t result)
{
    m_form->set_enabled(true);
    m_form->set_modal_result(result);
}

void UserFolderPreferencesForm::tell_complete(const std::wstring& message)
{
    show_message_box(m_form->get_handle(), message, MESSAGE_BUTTONS_OK, MESSAGE_ICON_INFORMATION, MESSAGE_NO_FLAGS,
                     MESSAGE_DEFAULT_FIRST);
}

bool UserFolderPreferencesForm::on_migrate_progress(Zelk::OS::Environment&, const MigrateProgressEvent& event)
{
    m_progress->set_progress(event.m_done, event.m_total);
    return false;
}

bool UserFolderPreferencesForm::on_migrate_exception(Zelk::OS::Environment&, const MigrateExceptionEvent& event)
{
    m_working = false;
    const Zelk::Exception unknown(L"Unknown exception");
    const Zelk::Exception& error = event.m_exception ? *event.m_exception.get() : unknown;
    if (dynamic_cast<const Zelk::IO::DirectoryCannotBeDeleted*>(&error) != nullptr)
    {
        m_progress->set_progress(PROGRESS_FULL, PROGRESS_FULL);
        m_progress->complete();
        tell_complete(error.get_message());
        // The storage already uses its new folder: the edit has changed it.
        m_changed = true;
        end_enabled(Controls::MODAL_RESULT_OK);
        return false;
    }
    // The storage has told the failure itself.
    m_progress->cancel();
    m_form->set_enabled(true);
    return false;
}

bool UserFolderPreferencesForm::on_migrate_complete(Zelk::OS::Environment&, const MigrateCompleteEvent& event)
{
    m_working = false;
    const bool completed = event.m_not_completed == 0;
    if (completed)
        m_progress->set_progress(PROGRESS_FULL, PROGRESS_FULL);
    m_progress->complete();
    if (completed)
    {
        tell_complete(L"Migration Complete");
        end_enabled(Controls::MODAL_RESULT_OK);
        return false;
    }
    m_form->set_enabled(true);
    return false;
}

bool UserFolderPreferencesForm::on_add_storage_progress(Zelk::OS::Environment&, const AddStorageProgressEvent& event)
{
    m_progress->set_progress(event.m_done, event.m_total);
    return false;
}

bool UserFolderPreferencesForm::on_add_storage_exception(Zelk::OS::Environment&, const AddStorageExceptionEvent&)
{
    m_working = false;
    m_progress->cancel();
    // The storage that was added before the failure leaves the library again; its folder stays.
    remove_half_added_storage();
    m_form->set_enabled(true);
    return false;
}

bool UserFolderPreferencesForm::on_add_storage_complete(Zelk::OS::Environment&, const AddStorageCompleteEvent& event)
{
    m_working = false;
    const bool completed = event.m_not_completed == 0;
    if (completed)
        m_progress->set_progress(PROGRESS_FULL, PROGRESS_FULL);
    m_progress->complete();
    if (!completed)
        remove_half_added_storage();
    if (completed)
    {
        end_enabled(Controls::MODAL_RESULT_OK);
        return false;
    }
    m_form->set_enabled(true);
    return false;
}

void UserFolderPreferencesForm::remove_half_added_storage()
{
    m_storage = nullptr;
    const std::wstring folder = Zelk::IO::get_absolute_path(Zelk::Strings::trim(m_folder->get_text()));
    if (PVNLib::FilterCategoryUserStorage* half = get_user_root().find_storage_by_path(folder))
        m_filter_storage.remove_item(half, &get_user_root(), false, false);
}

void UserFolderPreferencesForm::on_cancel(const Controls::ControlNotificationEventArgs&)
{
    m_form->set_modal_result(Controls::MODAL_RESULT_CANCEL);
}

void UserFolderPreferencesForm::on_browse(const Controls::ControlNotificationEventArgs&)
{
    std::wstring folder = m_folder->get_text();
    try
    {
        if (Controls::select_folder(folder))
            m_folder->set_text(folder);
    }
    catch (const Zelk::OSCallError& error)
    {
        Zelk::Kernel::handle_caught_exception(error);
    }
}

void UserFolderPreferencesForm::on_key(const Controls::KeyboardEventArgs& arguments)
{
    if (DialogLayout::is_plain_escape(arguments) && m_cancel->is_enabled())
        m_form->set_modal_result(Controls::MODAL_RESULT_CANCEL);
}

void UserFolderPreferencesForm::on_show(const Controls::ShowEventArgs& arguments)
{
    if (arguments.shown)
        m_browse->set_focus();
}

} // namespace PVN
