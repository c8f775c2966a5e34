/*
 * Runs the open, save and folder panels modally and turns their answers into paths. A filter
 * string is parsed into file types, which each dialog flattens into (description, extension) pairs
 * in its own way; run then hands those pairs to a panel through a delegate that is kept from one
 * run to the next. While an open or save panel runs, the owner form's menu bar is greyed out, and
 * results are stored only after a confirmed choice with at least one path.
 */
#include "Controls/FileDialogs.h"

#include "Controls/Control.h"
#include "Controls/Form.h"
#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"
#include "Zelk_UI_Qt/NSView_Wrapper.h"
#include "Zelk_UI_Qt/FilePanels.h"
#include "Zelk_UI_Qt/NSWindow_Wrapper.h"

#include <QWidget>

#include <algorithm>

namespace Controls
{

namespace
{

const wchar_t* const product_title = L"Parvane";

// The widget of the dialog's owner, over whose window the panel shows.
QWidget* owner_widget(const Dialog& dialog)
{
    const NativeHandle handle = dialog.get_owner_handle();
    if (!handle.is_valid())
        return nullptr;
    if (handle.kind == HANDLE_WINDOW)
        return handle.get_window()->get_native_window();
    // A valid handle that isn't a window is taken to be a view.
    return handle.get_view()->get_native_view();
}

// Greys out the top-level items of the owner form's menu bar while a panel runs, so that no menu
// command reaches the form under the panel; every way out of the run enables them again.
class MenuBarLock
{
public:
    // The cast gives null when there is no owner or the owner isn't a Form; the lock then does
    // nothing.
    explicit MenuBarLock(const Dialog& dialog) : m_form(dynamic_cast<Form*>(dialog.get_owner()))
    {
        if (m_form != nullptr)
            m_form->get_main_menu().set_items_enabled(false);
    }
    MenuBarLock(const MenuBarLock&) = delete;
    MenuBarLock& operator=(const MenuBarLock&) = delete;
    ~MenuBarLock()
    {
        if (m_form == nullptr)
            return;
        try
        {
            m_form->get_main_menu().set_items_enabled(true);
        }
        catch (...)
        {
            // Already leaving with an error, or the menu is gone with its form.
        }
    }
    // The normal way out, where a failure to enable the items is reported.
    void unlock()
    {
        // The member is cleared before the call, so the destructor doesn't enable the items a
        // second time, even when this call throws.
        Form* form = m_form;
        m_form = nullptr;
        if (form != nullptr)
            form->get_main_menu().set_items_enabled(true);
    }

private:
    Form* m_form;
};

} // namespace

// "Images|.png;.jpg|All|" gives two types: Images with ".png" and ".jpg", and All with one empty
// extension. A description must be followed by a bar, so "Images" alone fails, and so does
// "Images|.png|", where the last bar opens a new, empty description.
std::vector<FileTypeFilter> parse_filter_string(const std::wstring& filter)
{
    std::vector<FileTypeFilter> filters;
    std::size_t begin = 0;
    for (;;)
    {
        const std::size_t bar = filter.find(L'|', begin);
        if (bar == std::wstring::npos)
            throw Zelk::ArgumentError(L"Malformed dialog filter string.");
        FileTypeFilter type;
        type.description = filter.substr(begin, bar - begin);
        const std::size_t field_end = filter.find(L'|', bar + 1);
        const std::wstring field =
            filter.substr(bar + 1, field_end == std::wstring::npos ? std::wstring::npos : field_end - bar - 1);
        std::size_t segment = 0;
        for (;;)
        {
            const std::size_t semicolon = field.find(L';', segment);
            if (semicolon == std::wstring::npos)
            {
                type.extensions.push_back(field.substr(segment));
                break;
            }
            type.extensions.push_back(field.substr(segment, semicolon - segment));
            segment = semicolon + 1;
        }
        filters.push_back(std::move(type));
        if (field_end == std::wstring::npos)
            return filters;
        begin = field_end + 1;
    }
}

std::wstring replace_extension(const std::wstring& path, const std::wstring& old_extension,
                               const std::wstring& new_extension)
{
    return Zelk::replace_file_extension(path, old_extension, new_extension);
}

// ---- Dialog ----

Dialog::Dialog(Control* owner) : m_owner(owner)
{
}

Dialog::~Dialog()
{
    prepare_destruction();
}

void Dialog::set_filter(const std::wstring& filter)
{
    const std::vector<FileTypeFilter> filters = parse_filter_string(filter);
    // The derived dialog decides how many pairs a type yields. They are appended, so a second call
    // adds to the types already there.
    set_filters(filters, m_filter_data);
}

std::wstring Dialog::panel_title() const
{
    return m_title.empty() ? std::wstring(product_title) : m_title;
}

NativeHandle Dialog::get_owner_handle() const
{
    return m_owner ? m_owner->get_handle() : NativeHandle();
}

// ---- OpenDialog ----

OpenDialog::OpenDialog(Control* owner) : Dialog(owner)
{
}

OpenDialog::~OpenDialog()
{
    prepare_destruction();
}

// run gave the delegate the address of m_filter_data, so that link is cut before the delegate
// goes. Without a delegate this does nothing, so release and dispose can both call it.
void OpenDialog::drop_delegate()
{
    if (m_delegate)
        m_delegate->nulify_filter_data();
    m_delegate.reset();
}

void OpenDialog::release()
{
    drop_delegate();
    Dialog::release();
}

void OpenDialog::dispose()
{
    drop_delegate();
    Dialog::dispose();
}

// Each extension gets its own pair under the type's description: Images with ".PNG" and ".jpg"
// adds (Images, ".png") and (Images, ".jpg").
void OpenDialog::set_filters(const std::vector<FileTypeFilter>& filters, FilterData& filter_data)
{
    for (const FileTypeFilter& type : filters)
        for (const std::wstring& extension : type.extensions)
            filter_data.emplace_back(type.description, Zelk::Strings::to_lower(extension));
}

bool OpenDialog::run()
{
    // A cancelled run thus leaves no paths from an earlier one, while m_file_name keeps its old
    // value.
    m_paths.clear();
    MenuBarLock menu_lock(*this);
    Zelk::NSOpenPanel_Wrapper panel;
    panel.set_can_choose_directories(false);
    panel.set_can_choose_files(true);
    panel.set_allows_multiple_selection(m_multiple_selection);
    panel.set_title(panel_title());
    panel.set_parent_widget(owner_widget(*this));
    // An open panel offers every file of its types at once; the filter index chooses only a save panel's type.
    panel.set_offered_file_types(m_filter_data);
    if (!m_delegate)
    {
        m_delegate = std::make_unique<Zelk::ZelkOpenPanelDelegate>();
        m_delegate->set_filter_data(&m_filter_data);
    }
    panel.set_delegate(m_delegate.get());
    const bool chosen = panel.run_modal() == Zelk::PANEL_OK;
    // Unlocking here, and not in the lock's destructor, lets a failure to enable the menu reach
    // the caller.
    menu_lock.unlock();
    if (!chosen)
        return false;
    std::vector<std::wstring> paths = panel.get_paths();
    if (paths.empty())
        return false;
    m_paths = std::move(paths);
    m_file_name = m_paths.front();
    return true;
}

// ---- SaveDialog ----

SaveDialog::SaveDialog(Control* owner) : Dialog(owner)
{
}

SaveDialog::~SaveDialog()
{
    prepare_destruction();
}

void SaveDialog::release()
{
    m_delegate.reset();
    m_type_names.clear();
    Dialog::release();
}

void SaveDialog::dispose()
{
    m_delegate.reset();
    Dialog::dispose();
}

// Adds one pair for each type, from its first extension alone, so that a filter index stands for a
// type. With ".jpg;.jpeg" only ".jpg" is used. A parsed filter string has at least one extension
// for each type, so the error concerns lists built by hand.
void SaveDialog::set_filters(const std::vector<FileTypeFilter>& filters, FilterData& filter_data)
{
    for (const FileTypeFilter& type : filters)
    {
        if (type.extensions.empty())
            throw Zelk::StateError(
                Zelk::Strings::format(L"Missing extensions for filter type %ls.", type.description.c_str()));
        filter_data.emplace_back(type.description, Zelk::Strings::to_lower(type.extensions.front()));
    }
}

bool SaveDialog::run()
{
    // The index must name one of the types before anything is shown.
    const auto index = static_cast<std::uint32_t>(m_filter_index < 0 ? 0 : m_filter_index);
    Zelk::check_filter_index(m_filter_data, index);

    MenuBarLock menu_lock(*this);
    Zelk::NSSavePanel_Wrapper panel;
    panel.set_title(panel_title());
    panel.set_parent_widget(owner_widget(*this));
    // The panel starts where the last one was, or in the caller's folder when it names one.
    if (!m_initial_folder.empty())
        panel.set_directory(m_initial_folder);
    panel.set_name_field_value(L"Untitled");

    Zelk::SaveDialogRuntimeData runtime_data;
    runtime_data.filters = m_filter_data;
    runtime_data.filter_index = index;
    if (!m_delegate)
        m_delegate = std::make_unique<Zelk::ZelkOpenPanelDelegate>();

    // The runtime data lives only for this run: the delegate forgets it on every way out.
    struct EndRun
    {
        // end_run is declared after the panel and the runtime data and is therefore destroyed
        // before them, so the delegate lets go of both while they still exist.
        Zelk::ZelkOpenPanelDelegate* delegate;
        ~EndRun() { delegate->end_save_panel(); }
    } end_run{m_delegate.get()};

    m_delegate->prepare_save_panel(panel, runtime_data);
    const bool chosen = panel.run_modal() == Zelk::PANEL_OK;
    menu_lock.unlock();
    if (!chosen)
        return false;
    const std::vector<std::wstring> paths = panel.get_paths();
    if (paths.empty())
        return false;
    // selected_index counts from 1: the second type, 2, is read from filters[1].
    const std::wstring& extension = runtime_data.filters[runtime_data.selected_index - 1].second;
    // Passing the extension as both old and new leaves it on the name exactly once and in lower
    // case: with ".png", both "a" and "a.PNG" become "a.png".
    m_file_name = replace_extension(paths.front(), extension, extension);
    // Stored still counting from 1, so the next run starts with the type chosen in this one.
    m_filter_index = static_cast<std::int32_t>(runtime_data.selected_index);
    return true;
}

// ---- select_folder ----

bool select_folder(std::wstring& path)
{
    Zelk::NSOpenPanel_Wrapper panel;
    panel.set_can_choose_directories(true);
    panel.set_can_choose_files(false);
    panel.set_allows_multiple_selection(false);
    // path is both the starting folder and the result; it is written only after a confirmed
    // choice, so a cancelled panel leaves it as it was.
    panel.set_directory(path);
    panel.set_title(product_title);
    if (panel.run_modal() != Zelk::PANEL_OK)
        return false;
    const std::vector<std::wstring> paths = panel.get_paths();
    if (paths.empty())
        return false;
    path = paths.front();
    return true;
}

} // namespace Controls
