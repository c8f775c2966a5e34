// The platform's open and save panels (Qt's own file dialog, so that every desktop shows the same
// panel and tests can drive it without a display) and the delegate that decides which files an
// open panel offers and keeps a save panel's name in step with its type pop-up.
// A panel runs a nested event loop; the framework's tasks wait until it returns.
#pragma once

#include "Zelk_UI_Qt/FileFilters.h"
#include "Zelk_UI_Qt/NSPopUpButton_Wrapper.h"
#include "Zelk_UI_Qt/NSTextField_Wrapper.h"
#include "Zelk_UI_Qt/NSView_Wrapper.h"

#include <QPointer>
#include <QString>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class QComboBox;
class QFileDialog;
class QWidget;

namespace Zelk::QtPlatform
{
class FileIconsByName;
}

namespace Zelk
{

class ZelkOpenPanelDelegate;

// Common part of the two panels: a modal, non-native Qt file dialog. Like the desktop's shared panel, a new panel
// starts in the folder that the last one showed when it closed (until a caller names another).
class FilePanel
{
public:
    FilePanel(const FilePanel&) = delete;
    FilePanel& operator=(const FilePanel&) = delete;
    virtual ~FilePanel();

    void set_title(const std::wstring& title);
    std::wstring get_title() const;
    void set_directory(const std::wstring& path);
    std::wstring get_directory() const;
    // Lists the types of the data (file_type_names) in the panel's type list, "All Files" last, and chooses
    // type selected (1-based; the first type when it names none). The panel then lists the chosen type's files.
    void set_file_types(const FileFilterData& data, std::uint32_t selected);
    // Chooses the type-list entry (1-based) as the user would.
    void select_file_type(std::uint32_t index);
    // The entries of the type list and the chosen one (empty before set_file_types).
    std::vector<std::wstring> get_file_types() const;
    std::wstring get_selected_file_type() const;
    // Shows the panel over the window of the given widget (null: over no window).
    void set_parent_widget(QWidget* widget);
    // Runs the panel in a nested event loop until the user confirms or cancels, then closes it.
    // An exception raised by a handler inside the loop is rethrown here.
    PanelResult run_modal();
    // The chosen paths in the panel's order (empty before a confirmed run).
    std::vector<std::wstring> get_paths() const;

    QFileDialog* get_native_panel() const { return m_dialog.get(); }

protected:
    explicit FilePanel(bool save);
    // The entries of the type list (the last one "All Files"), choosing entry selected (1-based; the first when it
    // names none or the last).
    void set_type_list(const std::vector<std::wstring>& entries, std::uint32_t selected);

private:
    // The panel's list asks it for each entry's icon and type; it outlives the dialog.
    std::unique_ptr<QtPlatform::FileIconsByName> m_icons;

protected:
    std::unique_ptr<QFileDialog> m_dialog;

private:
    // The type list of a save panel takes the type of the chosen path's extension when it offers one.
    void choose_type_of(const std::wstring& path);
    // Tells a session what the panel shows: its title, folder and type list.
    void report_shown() const;
    // The folder the last panel of the process showed when it closed; empty before the first.
    static QString& last_folder();
    // Null once a parent window has deleted the dialog with itself.
    QPointer<QFileDialog> m_alive;
    std::vector<std::wstring> m_paths;
};

class NSOpenPanel_Wrapper : public FilePanel
{
public:
    NSOpenPanel_Wrapper();
    ~NSOpenPanel_Wrapper() override;

    void set_can_choose_files(bool can_choose);
    void set_can_choose_directories(bool can_choose);
    void set_allows_multiple_selection(bool allows);
    // Lists the types of the data (open_file_type_names) and chooses the first entry: every file the panel offers.
    void set_offered_file_types(const FileFilterData& data);
    // The delegate (not owned) decides which files are offered; null offers every file.
    void set_delegate(ZelkOpenPanelDelegate* delegate);

private:
    void apply_mode();
    bool m_files = true;
    bool m_directories = false;
    bool m_multiple = false;
    ZelkOpenPanelDelegate* m_delegate = nullptr;
};

class NSSavePanel_Wrapper : public FilePanel
{
public:
    NSSavePanel_Wrapper();
    ~NSSavePanel_Wrapper() override;

    std::wstring get_name_field_value() const;
    void set_name_field_value(const std::wstring& name);
    // Puts the view under the panel's file list and hides the panel's own type pop-up.
    void set_accessory_view(QWidget* view);
};

// What a save panel's type pop-up works with during one run. The three wrappers are owned and
// released when the run ends (their views belong to the panel).
struct SaveDialogRuntimeData
{
    FileFilterData filters;
    std::uint32_t filter_index = 0;   // 1-based type selected when the run started
    std::uint32_t selected_index = 0; // 1-based type chosen in the pop-up
    ScopedWrapper<NSTextField_Wrapper> label{nullptr, false};
    ScopedWrapper<NSPopUpButton_Wrapper> type_popup{nullptr, false};
    ScopedViewWrapper accessory_view{nullptr, false};
};

// Holds the filter data (not owned) of the open dialog that created the delegate.
class ZelkOpenPanelFilterDataWrapper
{
public:
    explicit ZelkOpenPanelFilterDataWrapper(const FileFilterData* data) : m_data(data) {}
    const FileFilterData* get_filter_data() const { return m_data; }

private:
    const FileFilterData* m_data;
};

class ZelkOpenPanelDelegate
{
public:
    ZelkOpenPanelDelegate();
    ZelkOpenPanelDelegate(const ZelkOpenPanelDelegate&) = delete;
    ZelkOpenPanelDelegate& operator=(const ZelkOpenPanelDelegate&) = delete;
    ~ZelkOpenPanelDelegate();

    void set_filter_data(const FileFilterData* data);
    ZelkOpenPanelFilterDataWrapper* get_filter_data_wrapper() const { return m_filter_data_wrapper.get(); }
    void nulify_filter_data();

    // Whether an open panel offers the entry: existing folders always; files when the text from
    // the last full stop of their name, lower-cased, is the extension of a filter pair.
    bool should_enable_path(const std::wstring& path) const;

    // Builds the type pop-up of a save panel from the runtime data and sets the panel's name to
    // the selected type's extension. The delegate keeps both until end_save_panel.
    void prepare_save_panel(NSSavePanel_Wrapper& panel, SaveDialogRuntimeData& runtime_data);
    // Action of the type pop-up: reads the item the pop-up selects (none: nothing changes).
    void popup_did_change(NSView_Wrapper& popup);
    // Forgets the panel and the runtime data of a finished run; later pop-up actions do nothing.
    void end_save_panel();

    QComboBox* get_type_popup() const;

private:
    std::unique_ptr<ZelkOpenPanelFilterDataWrapper> m_filter_data_wrapper;
    NSSavePanel_Wrapper* m_save_panel = nullptr;
    SaveDialogRuntimeData* m_runtime_data = nullptr;
    QPointer<QObject> m_type_popup;
};

} // namespace Zelk
