#include "Application/Browser/UserFolderPreferencesForm.h"

#include "Application/Dialogs/DialogLayout.h"
#include "Application/Browser/BrowserOperationHost.h"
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
#include "Zelk_IO/Utils.h"

namespace PVN
{

namespace
{

constexpr double WIDTH = 396;
constexpr double HEIGHT = 150;
const wchar_t* const CAPTION = L"Custom Filter Storage Folder";
const wchar_t* const FORBIDDEN = L"\\/:*?\"<>|";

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

// The progress hook of the filter storage over the operation's report.
void report(void* context, std::uint32_t done, std::uint32_t total)
{
    (*static_cast<const PVN::FileProcessingOperation::Progress*>(context))(done, total, 0, 0);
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
        m_form->set_default_button(m_ok);
        m_form->m_key_down_event.set_handler(
            Zelk::Events::make_invoke_adapter(this, &UserFolderPreferencesForm::on_key));
        m_form->m_show_event.set_handler(Zelk::Events::make_invoke_adapter(this, &UserFolderPreferencesForm::on_show));
        DialogLayout::finish_form(*m_form, WIDTH, HEIGHT);
    }
    catch (...)
    {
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
    DialogLayout::release_form(m_form.get(), [this] { Zelk::Object::release(); });
}

PVNLib::FilterCategoryUserRoot& UserFolderPreferencesForm::get_user_root() const
{
    return *Zelk::checked_cast<PVNLib::FilterCategoryUserRoot>(m_filter_storage.get_user_root());
}

PVNLib::FilterCategory* UserFolderPreferencesForm::run_add()
{
    m_changed = true;
    m_storage = nullptr;
    m_added = nullptr;
    m_form->set_text(CAPTION);
    m_form->center(false);
    return m_form->show_modal(Controls::SHOW_NORMAL) == Controls::MODAL_RESULT_OK ? m_added : nullptr;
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
    m_form->set_text(CAPTION);
    m_form->center(false);
    return m_form->show_modal(Controls::SHOW_NORMAL) == Controls::MODAL_RESULT_OK && m_changed;
}

void UserFolderPreferencesForm::tell(const std::wstring& message, std::int32_t icon)
{
    show_message_box_titled(m_form->get_handle(), message, m_form->get_text(), MESSAGE_BUTTONS_OK, icon,
                            MESSAGE_NO_FLAGS, MESSAGE_DEFAULT_FIRST);
}

void UserFolderPreferencesForm::on_ok(Controls::ControlNotificationEventArgs&)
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
        if (add(name, folder, m_default->is_checked()))
            m_form->set_modal_result(Controls::MODAL_RESULT_OK);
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
        m_form->set_modal_result(m_changed ? 1 : 2);
        return;
    }
    if (migrate(folder))
    {
        m_changed = true;
        m_form->set_modal_result(Controls::MODAL_RESULT_OK);
    }
}

bool UserFolderPreferencesForm::migrate(const std::wstring& folder)
{
    PVNLib::FilterCategoryUserStorage& storage = *m_storage;
    PVNLib::FilterStorage& filter_storage = m_filter_storage;
    bool moved = false;
    m_form->set_enabled(false);
    const BrowserOperationHost::Result outcome = BrowserOperationHost::run_and_wait(
        *m_form->get_environment(), m_form.get(), ProgressKind::change_location,
        [&](const FileProcessingOperation::Progress& progress) {
            moved = storage.change_location(folder, filter_storage, &report,
                                            const_cast<FileProcessingOperation::Progress*>(&progress));
        });
    m_form->set_enabled(true);
    if (outcome.error)
    {
        if (dynamic_cast<const Zelk::IO::DirectoryCannotBeDeleted*>(outcome.error.get()) != nullptr)
        {
            // The migration has completed: told as its completion is, under the product's name.
            show_message_box(m_form->get_handle(), outcome.error->get_message(), MESSAGE_BUTTONS_OK,
                             MESSAGE_ICON_INFORMATION, MESSAGE_NO_FLAGS, MESSAGE_DEFAULT_FIRST);
            return true;
        }
        Zelk::Kernel::report_exception(*outcome.error);
        return false;
    }
    if (outcome.outcome == FileProcessingOperation::Outcome::completed && moved)
    {
        show_message_box(m_form->get_handle(), L"Migration Complete", MESSAGE_BUTTONS_OK, MESSAGE_ICON_INFORMATION,
                         MESSAGE_NO_FLAGS, MESSAGE_DEFAULT_FIRST);
        return true;
    }
    return false;
}

bool UserFolderPreferencesForm::add(const std::wstring& name, const std::wstring& folder, bool make_default)
{
    PVNLib::FilterStorage& filter_storage = m_filter_storage;
    PVNLib::FilterCategory* added = nullptr;
    m_form->set_enabled(false);
    const BrowserOperationHost::Result outcome = BrowserOperationHost::run_and_wait(
        *m_form->get_environment(), m_form.get(), ProgressKind::add_location,
        [&](const FileProcessingOperation::Progress& progress) {
            added = filter_storage.add_custom_storage(name, folder, make_default, &report,
                                                      const_cast<FileProcessingOperation::Progress*>(&progress));
        });
    m_form->set_enabled(true);
    if (outcome.outcome == FileProcessingOperation::Outcome::completed && added != nullptr)
    {
        m_added = added;
        return true;
    }
    // A storage that was added but not loaded to the end leaves the library again; its folder stays.
    if (PVNLib::FilterCategoryUserStorage* half = get_user_root().find_storage_containing(folder))
        if (half->get_path() == folder)
            m_filter_storage.remove_item(half, &get_user_root(), false, false);
    if (outcome.error)
        Zelk::Kernel::report_exception(*outcome.error);
    return false;
}

void UserFolderPreferencesForm::on_cancel(Controls::ControlNotificationEventArgs&)
{
    m_form->set_modal_result(Controls::MODAL_RESULT_CANCEL);
}

void UserFolderPreferencesForm::on_browse(Controls::ControlNotificationEventArgs&)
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

void UserFolderPreferencesForm::on_key(Controls::KeyboardEventArgs& arguments)
{
    if (DialogLayout::is_plain_escape(arguments) && m_cancel->is_enabled())
        m_form->set_modal_result(Controls::MODAL_RESULT_CANCEL);
}

void UserFolderPreferencesForm::on_show(Controls::ShowEventArgs& arguments)
{
    if (arguments.shown)
        m_browse->set_focus();
}

} // namespace PVN
