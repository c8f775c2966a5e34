// The custom filter storage dialog: adds a storage folder of the user's filters, or changes a storage's name,
// folder and default flag. Moving a storage to another folder and loading a new one run on two worker
// environments of the dialog behind the progress window; the storage's own messages explain what it refuses.
#pragma once

#include "Controls/Form.h"

#include "Zelk_Core/Environment.h"
#include "Zelk_Core/Object.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Controls
{
class CheckBox;
class ControlNotificationEventArgs;
class Edit;
class KeyboardEventArgs;
class PushButton;
class ShowEventArgs;
} // namespace Controls

namespace PVNLib
{
class FilterCategory;
class FilterCategoryUserRoot;
class FilterCategoryUserStorage;
class FilterStorage;
} // namespace PVNLib

namespace PVN
{

class AddStorageCompleteEvent;
class AddStorageExceptionEvent;
class AddStorageProgressEvent;
class AddStorageStartEvent;
class AddStorageTerminateEvent;
class FileProcessingForm;
class MigrateCompleteEvent;
class MigrateExceptionEvent;
class MigrateProgressEvent;
class MigrateStartEvent;
class MigrateTerminateEvent;

class UserFolderPreferencesForm : public Zelk::Object, public Zelk::Features::NonCopyable
{
public:
    // Over the application's filter library.
    UserFolderPreferencesForm(Controls::Control* parent, PVNLib::FilterStorage& filter_storage);
    ~UserFolderPreferencesForm() override;
    void release() override;
    void dispose() override {}

    // The storage added, or none when the dialog was cancelled or the addition did not finish.
    PVNLib::FilterCategory* run_add();
    // True when the storage was renamed, made the default or moved.
    bool run_edit(PVNLib::FilterCategoryUserStorage& storage);

    Controls::Form& get_form() { return *m_form; }
    Controls::Edit& get_name_field() { return *m_name; }
    Controls::Edit& get_folder_field() { return *m_folder; }
    Controls::CheckBox& get_default_box() { return *m_default; }
    Controls::PushButton& get_ok_button() { return *m_ok; }
    Controls::PushButton& get_cancel_button() { return *m_cancel; }
    FileProcessingForm& get_progress_form() { return *m_progress; }

    // The messages of the checks before any work: empty when the name and the folder pass.
    static std::wstring check_display_name(const std::wstring& name);
    static std::wstring check_folder_text(const std::wstring& folder);

    // The work bodies, run on the worker threads over the texts taken when Ok was pressed: false when the work did
    // not finish. The progress reports throw Zelk::FileProcessingCanceled once the progress window was cancelled.
    bool migrate_storage();
    bool add_storage();

private:
    static void report_migrate_progress(void* dialog, std::uint32_t done, std::uint32_t total);
    static void report_add_storage_progress(void* dialog, std::uint32_t done, std::uint32_t total);
    // Worker side.
    bool on_migrate_start(Zelk::OS::Environment& environment, const MigrateStartEvent& event);
    bool on_add_storage_start(Zelk::OS::Environment& environment, const AddStorageStartEvent& event);
    bool on_migrate_terminate(Zelk::OS::Environment& environment, const MigrateTerminateEvent& event);
    bool on_add_storage_terminate(Zelk::OS::Environment& environment, const AddStorageTerminateEvent& event);
    // User-interface side.
    bool on_migrate_progress(Zelk::OS::Environment& environment, const MigrateProgressEvent& event);
    bool on_migrate_exception(Zelk::OS::Environment& environment, const MigrateExceptionEvent& event);
    bool on_migrate_complete(Zelk::OS::Environment& environment, const MigrateCompleteEvent& event);
    bool on_add_storage_progress(Zelk::OS::Environment& environment, const AddStorageProgressEvent& event);
    bool on_add_storage_exception(Zelk::OS::Environment& environment, const AddStorageExceptionEvent& event);
    bool on_add_storage_complete(Zelk::OS::Environment& environment, const AddStorageCompleteEvent& event);
    void add_migrate_handlers();
    void remove_migrate_handlers();
    void add_add_storage_handlers();
    void remove_add_storage_handlers();
    // Ends the dialog with the result; the form is enabled first, as a disabled form cannot end.
    void end_enabled(std::int32_t result);
    // Shows the work's end under the product's name.
    void tell_complete(const std::wstring& message);
    void capture_fields();
    // Runs the progress window of the work just started and keeps the dialog disabled until the work's end is told.
    void run_progress(void (FileProcessingForm::*execute)());
    // After an addition that did not finish: the storage of the folder leaves the library, its folder stays.
    void remove_half_added_storage();
    static void stop_worker(Zelk::OS::Environment& environment, Zelk::OS::Event& terminate);

    void on_ok(const Controls::ControlNotificationEventArgs& arguments);
    void on_cancel(const Controls::ControlNotificationEventArgs& arguments);
    void on_browse(const Controls::ControlNotificationEventArgs& arguments);
    void on_key(const Controls::KeyboardEventArgs& arguments);
    void on_show(const Controls::ShowEventArgs& arguments);
    void tell(const std::wstring& message, std::int32_t icon);
    PVNLib::FilterCategoryUserRoot& get_user_root() const;

    PVNLib::FilterStorage& m_filter_storage;
    // The application's environment, on the user-interface thread: the work's events go there.
    Zelk::OS::Environment* m_application_environment = nullptr;
    std::unique_ptr<Controls::Form> m_form;
    Controls::Edit* m_name = nullptr;
    Controls::Edit* m_folder = nullptr;
    Controls::PushButton* m_browse = nullptr;
    Controls::PushButton* m_ok = nullptr;
    Controls::PushButton* m_cancel = nullptr;
    Controls::CheckBox* m_default = nullptr;
    Zelk::OS::Environment m_migrate_environment;
    Zelk::OS::Environment m_add_environment;
    // The edited storage: none while adding, then the added one.
    PVNLib::FilterCategoryUserStorage* m_storage = nullptr;
    bool m_changed = false;
    // From the start of a migration or an addition until its completion or exception has been handled.
    bool m_working = false;
    // The fields as they stood when Ok was pressed, read by the work bodies.
    std::wstring m_name_text;
    std::wstring m_folder_text;
    bool m_make_default = false;
    std::unique_ptr<FileProcessingForm> m_progress;
};

} // namespace PVN
