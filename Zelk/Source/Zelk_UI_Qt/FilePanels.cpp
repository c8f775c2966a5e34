/*
 * Runs the open and save panels on Qt's own file dialog. FilePanel holds the dialog, the type list
 * and the modal run, whose result comes from the user or from the session script; the two wrappers
 * add what opening and saving need. ZelkOpenPanelDelegate decides which files an open panel offers
 * and, for a save panel, builds the type pop-up and keeps the name's extension in step with it.
 * Exceptions raised in callbacks inside the dialog's loop are held by EventGuard and reach the
 * caller of run_modal. The folder last used is shared by all panels.
 */
#include "Zelk_UI/SessionResponder.h"
#include "Zelk_UI_Qt/FilePanels.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"
#include "Zelk_UI_Qt/FileIconsByName.h"
#include "Zelk_UI_Qt/QtApplicationSetup.h"

#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSortFilterProxyModel>
#include <QTimer>

#include <algorithm>
#include <functional>

namespace Zelk
{

using QtPlatform::EventGuard;

namespace
{

QString to_qstring(const std::wstring& text)
{
    return QString::fromStdWString(text);
}

// The Qt dialog behind a panel. An open panel with a delegate refuses a typed name of a file that
// the delegate does not offer, as it refuses to list it; every open panel refuses what is neither a
// folder nor a regular file (a FIFO, a device, a socket): reading one may wait for ever.
class PanelDialog : public QFileDialog
{
public:
    // Empty while the panel has no delegate; set_delegate sets it together with the proxy model.
    std::function<bool(const QString&)> offers_file;

    // Returning without the base call keeps the dialog open with the user's entry in place.
    void accept() override
    {
        if (acceptMode() == QFileDialog::AcceptOpen)
            for (const QString& path : selectedFiles())
            {
                const QFileInfo info(path);
                // A name that does not exist passes here and is left to QFileDialog::accept to
                // judge.
                if (info.exists() && !info.isFile() && !info.isDir())
                    return;
            }
        if (offers_file && fileMode() != QFileDialog::Directory)
        {
            bool offered = true;
            EventGuard::guard([&] {
                for (const QString& path : selectedFiles())
                {
                    QFileInfo info(path);
                    // Only regular files are put to the delegate, so a folder name still reaches
                    // the base class, which can open it.
                    if (info.isFile() && !offers_file(path))
                        offered = false;
                }
            });
            if (!offered)
                return;
        }
        QFileDialog::accept();
    }
};

// Lists what the chosen type list entry shows; a file the delegate does not offer (one that "All Files" shows) is
// listed greyed out and cannot be chosen.
class DelegateFilterModel : public QSortFilterProxyModel
{
public:
    // The delegate is not owned and must outlive the model, which asks it again whenever the view
    // needs an item's flags.
    DelegateFilterModel(const ZelkOpenPanelDelegate* delegate, QObject* parent)
        : QSortFilterProxyModel(parent), m_delegate(delegate)
    {
    }

    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        Qt::ItemFlags flags = QSortFilterProxyModel::flags(index);
        auto* files = qobject_cast<QFileSystemModel*>(sourceModel());
        if (!files || !index.isValid())
            return flags;
        // The index belongs to this proxy, whose rows are filtered and sorted, while isDir and
        // filePath need an index of the file system model.
        const QModelIndex source = mapToSource(index);
        if (files->isDir(source))
            return flags;
        // Starts as false, so a file whose check ends in an exception is shown greyed out.
        bool offered = false;
        EventGuard::guard([&] { offered = m_delegate->should_enable_path(files->filePath(source).toStdWString()); });
        return offered ? flags : flags & ~(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    }

private:
    const ZelkOpenPanelDelegate* m_delegate;
};

} // namespace

// The old extension goes only when it really ends the path; otherwise the new one is added after
// what is there. With ".png" replaced by ".jpg", "photo.PNG" becomes "photo.jpg" and "photo.tif"
// becomes "photo.tif.jpg".
std::wstring replace_file_extension(const std::wstring& path, const std::wstring& old_extension,
                                    const std::wstring& new_extension)
{
    std::wstring result = path;
    // The length test comes first because the subtraction below would wrap around for a path
    // shorter than the extension.
    if (!old_extension.empty() && result.size() >= old_extension.size())
    {
        const std::wstring tail = result.substr(result.size() - old_extension.size());
        if (Strings::to_lower(tail) == Strings::to_lower(old_extension))
            result.erase(result.size() - old_extension.size());
    }
    return result + new_extension;
}

void check_filter_index(const FileFilterData& data, std::uint32_t index)
{
    // Callers read data[index - 1] after this check, so 0 has to be refused too; with no file
    // types no index passes.
    if (index < 1 || index > data.size())
        throw ArgumentError(Strings::format(L"Filter index %u is out of range (%zu file types).", index, data.size()));
}

const wchar_t* const ALL_FILES_TYPE = L"All Files (*)";

// Walks the data in runs of equal descriptions, each run giving one entry. The pairs (JPEG, .jpg),
// (JPEG, .jpeg), (PNG, .png) give "JPEG (*.jpg *.jpeg)", "PNG (*.png)" and "All Files (*)". Pairs
// of one description that are not neighbours give separate entries.
std::vector<std::wstring> file_type_names(const FileFilterData& data)
{
    std::vector<std::wstring> names;
    for (std::size_t first = 0; first < data.size();)
    {
        std::size_t end = first;
        std::wstring patterns;
        for (; end < data.size() && data[end].first == data[first].first; ++end)
        {
            // A pattern is one word of the list: a space or parenthesis in an extension would split or end it.
            const std::wstring& extension = data[end].second;
            if (extension.empty() || extension.find_first_of(L" ()") != std::wstring::npos)
                continue;
            const std::wstring pattern = L"*" + extension;
            // The spaces around both sides make this a whole-word search: "*.jp" is not taken for
            // a duplicate of "*.jpg".
            if ((L" " + patterns + L" ").find(L" " + pattern + L" ") == std::wstring::npos)
                patterns += (patterns.empty() ? L"" : L" ") + pattern;
        }
        if (!patterns.empty())
            names.push_back(data[first].first + L" (" + patterns + L")");
        // The inner loop accepts at least data[first] itself, so each round moves forward.
        first = end;
    }
    names.emplace_back(ALL_FILES_TYPE);
    return names;
}

const wchar_t* const ALL_SUPPORTED_TYPE = L"All Supported Files";

// Builds on the finished entries of file_type_names and cuts the patterns out of their text again,
// so it depends on the form "description (patterns)" made there.
std::vector<std::wstring> open_file_type_names(const FileFilterData& data)
{
    std::vector<std::wstring> names = file_type_names(data);
    // The types and "All Files": a single type needs no entry of all of them.
    if (names.size() < 3)
        return names;
    std::wstring patterns;
    // The bound stops before the last entry, "All Files (*)", whose "*" would make the combined
    // entry match everything.
    for (std::size_t index = 0; index + 1 < names.size(); ++index)
    {
        const std::wstring& name = names[index];
        // Searched from the end because a description may hold a parenthesis of its own, while
        // patterns cannot: file_type_names drops those.
        const std::size_t open = name.rfind(L" (");
        // Leaves out " (" in front and ")" at the end. For "PNG (*.png)", 11 characters with open
        // at 3, it takes 5 characters from position 5: "*.png".
        const std::wstring own = name.substr(open + 2, name.size() - open - 3);
        for (std::size_t start = 0; start < own.size();)
        {
            // After the last pattern find gives npos, which min turns into the end of the text;
            // start then passes the size and the loop ends.
            const std::size_t end = std::min(own.find(L' ', start), own.size());
            const std::wstring pattern = own.substr(start, end - start);
            if ((L" " + patterns + L" ").find(L" " + pattern + L" ") == std::wstring::npos)
                patterns += (patterns.empty() ? L"" : L" ") + pattern;
            start = end + 1;
        }
    }
    names.insert(names.begin(), std::wstring(ALL_SUPPORTED_TYPE) + L" (" + patterns + L")");
    return names;
}

// ---- FilePanel ----

FilePanel::FilePanel(bool save)
    : m_icons(std::make_unique<QtPlatform::FileIconsByName>()), m_dialog(std::make_unique<PanelDialog>())
{
    // Tells later whether the dialog still exists: a parent window destroys its child dialogs, and
    // m_dialog alone would not notice.
    m_alive = m_dialog.get();
    // The rest of this code relies on Qt's own dialog: it looks up child widgets by name, installs
    // a proxy model and overrides accept.
    m_dialog->setOption(QFileDialog::DontUseNativeDialog, true);
    // The list finds types by name: no listed file is read on this thread (a FIFO's or /proc/kmsg's read blocks).
    m_dialog->setIconProvider(m_icons.get());
    m_dialog->setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    if (!last_folder().isEmpty())
        m_dialog->setDirectory(last_folder());
}

// Returned by reference so that run_modal can assign to it. It is empty until a panel has run, and
// the constructor then leaves the dialog's own starting folder.
QString& FilePanel::last_folder()
{
    static QString folder;
    return folder;
}

// When Qt has already destroyed the dialog, the pointer is given up without a delete, which would
// otherwise be the second one.
FilePanel::~FilePanel()
{
    if (!m_alive)
        (void)m_dialog.release();
}

void FilePanel::set_parent_widget(QWidget* widget)
{
    QWidget* window = widget ? widget->window() : nullptr;
    // The flags are passed along because setParent without them would turn the dialog into a plain
    // child widget inside the window. From here on the parent destroys the dialog if it goes
    // first.
    m_dialog->setParent(window, m_dialog->windowFlags());
}

void FilePanel::set_title(const std::wstring& title)
{
    m_dialog->setWindowTitle(to_qstring(title));
}

std::wstring FilePanel::get_title() const
{
    return m_dialog->windowTitle().toStdWString();
}

void FilePanel::set_directory(const std::wstring& path)
{
    m_dialog->setDirectory(to_qstring(path));
}

std::wstring FilePanel::get_directory() const
{
    return m_dialog->directory().absolutePath().toStdWString();
}

void FilePanel::set_file_types(const FileFilterData& data, std::uint32_t selected)
{
    set_type_list(file_type_names(data), selected);
}

// Replaces the whole list and then selects an entry, counted from 1.
void FilePanel::set_type_list(const std::vector<std::wstring>& entries, std::uint32_t selected)
{
    QStringList names;
    for (const std::wstring& name : entries)
        names.push_back(to_qstring(name));
    m_dialog->setNameFilters(names);
    // "All Files" is chosen only by the user.
    select_file_type(selected >= 1 && selected < static_cast<std::uint32_t>(names.size()) ? selected : 1);
}

void FilePanel::select_file_type(std::uint32_t index)
{
    const QStringList names = m_dialog->nameFilters();
    // An index outside the list leaves the selection as it is.
    if (index >= 1 && index <= static_cast<std::uint32_t>(names.size()))
        m_dialog->selectNameFilter(names[static_cast<int>(index - 1)]);
}

std::vector<std::wstring> FilePanel::get_file_types() const
{
    std::vector<std::wstring> names;
    for (const QString& name : m_dialog->nameFilters())
        names.push_back(name.toStdWString());
    return names;
}

std::wstring FilePanel::get_selected_file_type() const
{
    return m_dialog->selectedNameFilter().toStdWString();
}

void FilePanel::report_shown() const
{
    // A save panel's types are those of its accessory's pop-up, which takes the place of the panel's own.
    std::vector<std::wstring> types;
    std::wstring chosen;
    for (QComboBox* popup : m_dialog->findChildren<QComboBox*>())
    {
        // The folder pop-up is not a type list, and set_accessory_view hides the dialog's own type
        // pop-up, so the first one that remains is the list the user sees.
        if (!popup->isVisibleTo(m_dialog.get()) || popup->objectName() == QStringLiteral("lookInCombo"))
            continue;
        for (int item = 0; item < popup->count(); ++item)
            types.push_back(popup->itemText(item).toStdWString());
        chosen = popup->currentText().toStdWString();
        break;
    }
    std::wstring text = L"panel '" + get_title() + L"' shown in '" + get_directory() + L"': types";
    for (const std::wstring& type : types)
        text += L" [" + type + L"]";
    SessionResponder::report(Strings::to_utf8(text + L"; chosen [" + chosen + L"]"));
}

// There are three ways through: without a responder the dialog runs, with a "show" answer it runs
// and also reports itself, and with any other answer the script decides and the dialog does not
// open.
PanelResult FilePanel::run_modal()
{
    // A cancelled or failed run must not leave the paths of the run before.
    m_paths.clear();
    // A session test answers from its script instead of a person, or lets the panel show and tells what it shows.
    SessionResponder* responder = SessionResponder::instance();
    if (responder != nullptr && responder->shows_panel(get_title()))
    {
        // The timer fires only once exec runs its event loop, when the panel is up and its lists
        // are filled. With the dialog as context, the call is dropped if the dialog goes first.
        QTimer::singleShot(0, m_dialog.get(), [this] { EventGuard::guard([&] { report_shown(); }); });
    }
    else if (responder != nullptr)
    {
        m_paths = responder->answer_panel(m_dialog->windowTitle().toStdWString(),
                                          m_dialog->fileMode() == QFileDialog::ExistingFiles);
        if (m_paths.size() == 1 && m_dialog->acceptMode() == QFileDialog::AcceptSave)
            choose_type_of(m_paths.front());
        return m_paths.empty() ? PANEL_CANCEL : PANEL_OK;
    }
    const int answer = m_dialog->exec();
    // The dialog can be destroyed inside its own loop, for example with its parent window. After
    // that m_dialog must not be used, so this test comes before every other access.
    if (!m_alive)
    {
        EventGuard::rethrow_pending();
        return PANEL_CANCEL;
    }
    m_dialog->hide();
    // Stored before the rethrow and the test of the answer, so the folder is remembered after a
    // cancel as well.
    last_folder() = m_dialog->directory().absolutePath();
    // What handlers raised inside the panel's loop goes to the caller now.
    EventGuard::rethrow_pending();
    if (answer != QDialog::Accepted)
        return PANEL_CANCEL;
    for (const QString& path : m_dialog->selectedFiles())
        m_paths.push_back(path.toStdWString());
    // A name typed with its folder chooses that folder, whatever folder the panel showed.
    if (!m_paths.empty())
    {
        const QFileInfo chosen(to_qstring(m_paths.front()));
        // Choosing "/a/b.png" remembers "/a"; choosing the folder "/a/b" remembers "/a/b" itself.
        last_folder() = chosen.isDir() ? chosen.absoluteFilePath() : chosen.absolutePath();
    }
    // Done after m_paths is filled: the pop-up's handler may rewrite the name field, but the
    // chosen path stays as it was.
    if (m_paths.size() == 1 && m_dialog->acceptMode() == QFileDialog::AcceptSave)
        choose_type_of(m_paths.front());
    return PANEL_OK;
}

void FilePanel::choose_type_of(const std::wstring& path)
{
    // A save panel's type list (the accessory's pop-up) follows the chosen name's extension when that names
    // another offered type: "picture.jpg" is written as JPEG, whichever type the list showed.
    const QString suffix = QFileInfo(to_qstring(path)).suffix().toLower();
    if (suffix.isEmpty())
        return;
    // The search reaches the accessory's pop-up because set_accessory_view makes it a descendant
    // of the dialog.
    for (QComboBox* types : m_dialog->findChildren<QComboBox*>())
    {
        // prepare_save_panel stores each item's extension in lower case with its full stop, so
        // "photo.JPG" is looked up as ".jpg". Pop-ups without such data give -1 and are passed
        // over.
        const int item = types->findData(QStringLiteral(".") + suffix);
        if (item >= 0 && item != types->currentIndex())
        {
            types->setCurrentIndex(item);
            // setCurrentIndex does not emit activated, which Qt keeps for choices by the user, and
            // the delegate's handler listens to that signal alone.
            emit types->activated(item);
        }
    }
}

std::vector<std::wstring> FilePanel::get_paths() const
{
    return m_paths;
}

// ---- NSOpenPanel_Wrapper ----

NSOpenPanel_Wrapper::NSOpenPanel_Wrapper() : FilePanel(false)
{
    apply_mode();
}

NSOpenPanel_Wrapper::~NSOpenPanel_Wrapper() = default;

void NSOpenPanel_Wrapper::set_can_choose_files(bool can_choose)
{
    m_files = can_choose;
    apply_mode();
}

void NSOpenPanel_Wrapper::set_can_choose_directories(bool can_choose)
{
    m_directories = can_choose;
    apply_mode();
}

void NSOpenPanel_Wrapper::set_allows_multiple_selection(bool allows)
{
    m_multiple = allows;
    apply_mode();
}

// Works out the dialog's mode from all three flags, so the setters may be called in any order.
// Folders alone give the folder mode, where m_multiple has no effect; files, or files and folders
// together, give a file mode.
void NSOpenPanel_Wrapper::apply_mode()
{
    if (m_directories && !m_files)
    {
        m_dialog->setFileMode(QFileDialog::Directory);
        m_dialog->setOption(QFileDialog::ShowDirsOnly, true);
    }
    else
    {
        // run_modal reads this mode back to tell whether a script may answer with several paths.
        m_dialog->setFileMode(m_multiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
        m_dialog->setOption(QFileDialog::ShowDirsOnly, false);
    }
}

void NSOpenPanel_Wrapper::set_offered_file_types(const FileFilterData& data)
{
    // Entry 1 is the combined entry when there are two types or more, otherwise the single type,
    // or "All Files" when no type has patterns.
    set_type_list(open_file_type_names(data), 1);
}

// The delegate is asked in two places: the proxy model greys out listed files, and offers_file
// catches names that are typed. The panel keeps a plain pointer in both, so the delegate must
// outlive the panel or be replaced by null first.
void NSOpenPanel_Wrapper::set_delegate(ZelkOpenPanelDelegate* delegate)
{
    m_delegate = delegate;
    // The cast holds because FilePanel's constructor creates every dialog as a PanelDialog.
    auto* dialog = static_cast<PanelDialog*>(m_dialog.get());
    if (delegate)
    {
        dialog->setProxyModel(new DelegateFilterModel(delegate, dialog));
        dialog->offers_file = [delegate](const QString& path) {
            return delegate->should_enable_path(path.toStdWString());
        };
    }
    else
    {
        dialog->setProxyModel(nullptr);
        dialog->offers_file = nullptr;
    }
}

// ---- NSSavePanel_Wrapper ----

NSSavePanel_Wrapper::NSSavePanel_Wrapper() : FilePanel(true)
{
    // The name to save under need not exist yet, which the modes for existing files would refuse.
    m_dialog->setFileMode(QFileDialog::AnyFile);
}

NSSavePanel_Wrapper::~NSSavePanel_Wrapper() = default;

std::wstring NSSavePanel_Wrapper::get_name_field_value() const
{
    // The edit field is a child of Qt's dialog, found by its object name; it gives the text as
    // typed. If it is not found, the name comes from the selection, and value(0) gives an empty
    // string when nothing is selected.
    if (auto* field = m_dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
        return field->text().toStdWString();
    return QFileInfo(m_dialog->selectedFiles().value(0)).fileName().toStdWString();
}

void NSSavePanel_Wrapper::set_name_field_value(const std::wstring& name)
{
    if (auto* field = m_dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
        field->setText(to_qstring(name));
    else
        m_dialog->selectFile(to_qstring(name));
}

void NSSavePanel_Wrapper::set_accessory_view(QWidget* view)
{
    // The accessory's type pop-up takes the place of the dialog's own.
    for (const char* name : {"fileTypeCombo", "fileTypeLabel"})
        if (auto* widget = m_dialog->findChild<QWidget*>(QString::fromLatin1(name)))
            widget->hide();
    if (auto* grid = qobject_cast<QGridLayout*>(m_dialog->layout()))
        grid->addWidget(view, grid->rowCount(), 0, 1, grid->columnCount());
    else
        view->setParent(m_dialog.get());
}

// ---- ZelkOpenPanelDelegate ----

ZelkOpenPanelDelegate::ZelkOpenPanelDelegate() = default;

ZelkOpenPanelDelegate::~ZelkOpenPanelDelegate()
{
    // The pop-up's connection captures this delegate, so it must be cut before the delegate goes.
    end_save_panel();
}

void ZelkOpenPanelDelegate::set_filter_data(const FileFilterData* data)
{
    m_filter_data_wrapper = std::make_unique<ZelkOpenPanelFilterDataWrapper>(data);
}

void ZelkOpenPanelDelegate::nulify_filter_data()
{
    // From now on should_enable_path refuses every file and still accepts folders.
    m_filter_data_wrapper.reset();
}

bool ZelkOpenPanelDelegate::should_enable_path(const std::wstring& path) const
{
    const QFileInfo info(to_qstring(path));
    // Folders stay enabled whatever the types are, so that the user can walk through them.
    if (info.isDir())
        return true;
    const FileFilterData* data = m_filter_data_wrapper ? m_filter_data_wrapper->get_filter_data() : nullptr;
    if (!data)
        return false;
    const std::wstring name = info.fileName().toStdWString();
    const std::size_t dot = name.rfind(L'.');
    if (dot == std::wstring::npos)
        return false;
    // Only the part from the last full stop counts, in lower case: "archive.tar.GZ" gives ".gz".
    // The extensions in the data are compared as they stand, so they must be in lower case to
    // match.
    const std::wstring extension = Strings::to_lower(name.substr(dot));
    for (const FileFilterPair& pair : *data)
        if (pair.second == extension)
            return true;
    return false;
}

// Builds the accessory with its label and pop-up inside runtime_data, then ties panel, data and
// pop-up together. The delegate keeps plain pointers to panel and runtime_data, so both must stay
// alive until end_save_panel or the next call of this method.
void ZelkOpenPanelDelegate::prepare_save_panel(NSSavePanel_Wrapper& panel, SaveDialogRuntimeData& runtime_data)
{
    end_save_panel();
    const std::uint32_t index = runtime_data.filter_index;
    // Checked before any view is made, so a bad index throws with the views in runtime_data
    // untouched.
    check_filter_index(runtime_data.filters, index);

    runtime_data.accessory_view = ScopedViewWrapper(NSView_Wrapper::create_view({0, 0, 400, 60}), true);
    NSView_Wrapper& accessory = *runtime_data.accessory_view.get();
    accessory.set_autoresizes_subviews(false);
    accessory.set_autoresizing_mask(AUTORESIZE_LEFT_MARGIN | AUTORESIZE_RIGHT_MARGIN | AUTORESIZE_BOTTOM_MARGIN |
                                    AUTORESIZE_TOP_MARGIN);

    runtime_data.label = ScopedWrapper<NSTextField_Wrapper>(new NSTextField_Wrapper(false, {11, 11, 100, 30}), true);
    runtime_data.label->set_text(u"Select file type:");
    accessory.add_subview(*runtime_data.label.get());

    runtime_data.type_popup = ScopedWrapper<NSPopUpButton_Wrapper>(new NSPopUpButton_Wrapper({116, 8, 110, 35}), true);
    NSPopUpButton_Wrapper& popup = *runtime_data.type_popup.get();
    auto* control = qobject_cast<QComboBox*>(popup.get_native_view());
    if (control)
    {
        m_type_popup = control;
        // With control as the context Qt drops the connection when the pop-up is destroyed; the
        // captured delegate is covered by end_save_panel.
        QObject::connect(control, &QComboBox::activated, control, [this] {
            EventGuard::guard([this] {
                // Without runtime data or its pop-up there is nothing to update, so the signal is
                // ignored.
                if (m_runtime_data && m_runtime_data->type_popup.get())
                    popup_did_change(*m_runtime_data->type_popup.get());
            });
        });
    }
    accessory.add_subview(popup);
    for (const FileFilterPair& pair : runtime_data.filters)
    {
        popup.add_item(to_qstring(pair.first).toStdU16String());
        // Each item knows its extension, so that a typed name can choose the type it names.
        if (control)
            control->setItemData(control->count() - 1, to_qstring(Strings::to_lower(pair.second)));
    }

    m_save_panel = &panel;
    m_runtime_data = &runtime_data;

    panel.set_name_field_value(replace_file_extension(panel.get_name_field_value(), L".default_extension",
                                                      runtime_data.filters[index - 1].second));
    // Counted from 1 like filter_index, while the pop-up counts from 0: index 2 selects item 1.
    // popup_did_change reads this value as the type to change from.
    runtime_data.selected_index = index;
    popup.select_item(static_cast<std::int32_t>(index - 1));
    // The panel lists the files of the type the pop-up shows.
    panel.set_file_types(runtime_data.filters, index);
    panel.set_accessory_view(accessory.get_native_view());
}

// Swaps the old type's extension in the name for the new one. With .png and .jpg, selected_index 1
// and the name "a.png", choosing item 1 sets selected_index to 2 and the name to "a.jpg".
void ZelkOpenPanelDelegate::popup_did_change(NSView_Wrapper& popup)
{
    const std::int32_t index = popup.get_selected_index();
    if (index < 0 || !m_save_panel || !m_runtime_data)
        return;
    const FileFilterData& filters = m_runtime_data->filters;
    // Read before selected_index is overwritten, because the old extension has to be found at the
    // end of the name.
    const std::uint32_t previous = m_runtime_data->selected_index;
    const auto chosen = static_cast<std::size_t>(index);
    // Both positions are used as indexes into filters below, so each is checked against its
    // present size.
    if (chosen >= filters.size() || previous < 1 || previous > filters.size())
        return;
    m_runtime_data->selected_index = static_cast<std::uint32_t>(chosen + 1);
    m_save_panel->set_name_field_value(replace_file_extension(m_save_panel->get_name_field_value(),
                                                              filters[previous - 1].second, filters[chosen].second));
    // The listing follows after the name: the name then ends in the type's extension already.
    m_save_panel->select_file_type(m_runtime_data->selected_index);
}

QComboBox* ZelkOpenPanelDelegate::get_type_popup() const
{
    // Gives null when no save panel is prepared or its pop-up is gone.
    return qobject_cast<QComboBox*>(m_type_popup.data());
}

// Returns the delegate to the state without a save panel. It may be called repeatedly, as
// prepare_save_panel and the destructor do, since a cleared m_type_popup skips the disconnect.
void ZelkOpenPanelDelegate::end_save_panel()
{
    if (m_type_popup)
        QObject::disconnect(get_type_popup(), &QComboBox::activated, nullptr, nullptr);
    m_type_popup.clear();
    m_save_panel = nullptr;
    m_runtime_data = nullptr;
}

} // namespace Zelk
