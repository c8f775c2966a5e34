// The main window's import into the open project and the library column's project panes: the import manager of
// the project's pictures, the filters waiting to be imported one at a time, the state of the filter being
// imported, and the mode of the library column (library, an artboard's filter, choosing a filter for an artboard)
// with its panes. The form owns one and binds it as it builds the library column; it runs the window's operations
// through the interfaces the form gives it (commands, the library's navigation, the previews, the project), uses
// the library column, the documents area and the notices through theirs and places its panes in the column's and
// the side tabs' panels; it offers the other areas ProjectImport; the bodies are BrowserProjectImport.cpp and
// BrowserModes.cpp. UI thread only.
#pragma once

#include "Application/Browser/ArtboardFilterSource.h"
#include "Application/Browser/ProjectImport.h"
#include "Application/Documents/Model/ArtboardFilterState.h"
#include "Application/Documents/Model/ProjectImportManager.h"

#include "Zelk_Core/Events.h"
#include "Zelk_Core/Object.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Controls
{
class ControlNotificationEventArgs;
class Label;
class Panel;
class ProjectFilterPreviewControl;
class PushButton;
} // namespace Controls

namespace PVNLib
{
class FilterCategoryProject;
}

namespace PVN
{

class Artboard;
class Document;
class BrowserWindow;
class DocumentsArea;
class LibraryColumn;
class LibraryNavigation;
class NoticesArea;
class PreviewTabs;
class ProjectOperations;
class WindowCommands;
struct BrowserSideTabs;

class BrowserImportArea : public ProjectImport, public virtual Zelk::Features::NonCopyable
{
public:
    // The form's interfaces, then the other areas', then the side tabs' record.
    BrowserImportArea(BrowserWindow& window, WindowCommands& commands, LibraryNavigation& navigation, PreviewTabs& tabs,
                      ProjectOperations& projects, LibraryColumn& library, DocumentsArea& documents,
                      NoticesArea& notices, BrowserSideTabs& side)
        : m_window(window), m_commands(commands), m_navigation(navigation), m_tabs(tabs), m_projects(projects),
          m_library(library), m_documents(documents), m_notices(notices), m_side(side)
    {
    }

    PVNLib::FilterCategoryProject* default_project_folder() const override;
    void queue_import(const std::wstring& offline_id) override { queue.push_back(offline_id); }
    std::optional<std::wstring> take_queued_import() override;
    void set_apply_to_artboard(bool apply) override { apply_to_artboard = apply; }
    void repaint_filter_preview() override;
    void invalidate_filter_preview() override;
    void create_import_manager();
    void drop_import_manager();
    void on_import_images_complete(const Zelk::Events::BaseEventArgs& arguments);
    // Answers true when the next waiting filter's import started.
    bool finish_project_import(const std::vector<ProjectImportManager::ImportRecord>& results);
    void build_project_panes();
    // The tab's mode: its artboard's filter, or the library.
    void enter_tab_mode(const Document& document) override;
    void on_project_filter_click(const Controls::ControlNotificationEventArgs& arguments);
    // The box has no thumbnail of the artboard's filter: the library's thumbnail renderer makes it.
    void on_project_filter_thumbnail_missing(const Controls::ControlNotificationEventArgs& arguments);
    void on_import_close_click(const Controls::ControlNotificationEventArgs& arguments);
    void on_import_click(const Controls::ControlNotificationEventArgs& arguments);

    // Present while a project is open.
    std::unique_ptr<ProjectImportManager> manager;
    // Offline ids of the filters still to be imported into the project's default folder, first one next.
    std::vector<std::wstring> queue;
    // The project's copy made by the last import, by offline id.
    std::wstring last_imported;
    // The session state of the imported filter taken from the active document, when it showed that filter.
    std::unique_ptr<ArtboardFilterState> settings;
    // The import was started to give the current artboard the imported filter.
    bool apply_to_artboard = false;
    // An artboard took an imported filter: the choice of its filter ends when the imports are over.
    bool close_choice = false;

    // 1 library browsing, 2 an artboard of a project is active, 3 choosing a filter for the artboard.
    std::int32_t mode = 1;
    // The artboard whose filter is being chosen (mode 3), or none.
    Artboard* choosing = nullptr;
    Controls::Panel* project_filter_panel = nullptr;
    Controls::ProjectFilterPreviewControl* project_filter_preview = nullptr;
    std::unique_ptr<ArtboardFilterSource> filter_source;
    Controls::PushButton* import_close_button = nullptr;
    Controls::PushButton* import_button = nullptr;
    Controls::Label* not_imported_label = nullptr;
    bool not_imported_shown = false;
    // The side pages' height under the filters area, kept while they stand under the artboard's filter box.
    double side_height = 0;

private:
    BrowserWindow& m_window;
    WindowCommands& m_commands;
    LibraryNavigation& m_navigation;
    PreviewTabs& m_tabs;
    ProjectOperations& m_projects;
    LibraryColumn& m_library;
    DocumentsArea& m_documents;
    NoticesArea& m_notices;
    BrowserSideTabs& m_side;
};

} // namespace PVN
