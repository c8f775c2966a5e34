// The custom filter storage dialog: adds a storage folder of the user's filters, or changes a storage's name,
// folder and default flag. Moving a storage to another folder and loading a new one run on a worker thread
// behind the progress window; the storage's own messages explain what it refuses.
#pragma once

#include "Controls/Form.h"

#include "Zelk_Core/Object.h"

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

    // The messages of the checks before any work: empty when the name and the folder pass.
    static std::wstring check_display_name(const std::wstring& name);
    static std::wstring check_folder_text(const std::wstring& folder);

private:
    void on_ok(Controls::ControlNotificationEventArgs& arguments);
    void on_cancel(Controls::ControlNotificationEventArgs& arguments);
    void on_browse(Controls::ControlNotificationEventArgs& arguments);
    void on_key(Controls::KeyboardEventArgs& arguments);
    void on_show(Controls::ShowEventArgs& arguments);
    void tell(const std::wstring& message, std::int32_t icon);
    // The storage's work behind the progress window; false when it did not finish.
    bool migrate(const std::wstring& folder);
    bool add(const std::wstring& name, const std::wstring& folder, bool make_default);
    PVNLib::FilterCategoryUserRoot& get_user_root() const;

    PVNLib::FilterStorage& m_filter_storage;
    std::unique_ptr<Controls::Form> m_form;
    Controls::Edit* m_name = nullptr;
    Controls::Edit* m_folder = nullptr;
    Controls::PushButton* m_browse = nullptr;
    Controls::PushButton* m_ok = nullptr;
    Controls::PushButton* m_cancel = nullptr;
    Controls::CheckBox* m_default = nullptr;
    PVNLib::FilterCategoryUserStorage* m_storage = nullptr;
    PVNLib::FilterCategory* m_added = nullptr;
    bool m_changed = false;
};

} // namespace PVN
