// The main window's artboards: the project column's menu button and "Create an artboard." link, the painter of
// the list's rows, the artboards still to be opened in tabs, and the stand-in tests give for the artboard dialog.
// The form owns one and binds it as it builds the project column; it runs the window's operations through the
// interfaces the form gives it (commands, the previews, pictures, the project), asks the documents area for the
// tabs through DocumentsArea and works on the frame's record (the project column); it offers the other areas
// ArtboardTabs; the bodies are BrowserArtboards.cpp. UI thread only.
#pragma once

#include "Application/Browser/ArtboardTabs.h"
#include "Application/Browser/ArtboardRowPainter.h"

#include "Zelk_Core/Object.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace Controls
{
class ControlNotificationEventArgs;
class KeyboardEventArgs;
class Label;
class LinkLabel;
class MouseEventArgs;
class PushButton;
} // namespace Controls

namespace Zelk
{
struct NativePoint;
}

namespace PVN
{

class Artboard;
class Document;
class DocumentsArea;
class BrowserWindow;
class ImageCommands;
class PreviewTabs;
class ProjectOperations;
class WindowCommands;
struct BrowserFrame;

class BrowserArtboardsArea : public ArtboardTabs, public virtual Zelk::Features::NonCopyable
{
public:
    BrowserArtboardsArea(BrowserWindow& window, WindowCommands& commands, PreviewTabs& tabs,
                         ImageCommands& image_commands, ProjectOperations& projects, DocumentsArea& documents,
                         BrowserFrame& frame)
        : m_window(window), m_commands(commands), m_tabs(tabs), m_image_commands(image_commands), m_projects(projects),
          m_documents(documents), m_frame(frame)
    {
    }

    void build_artboards_controls();
    void run_artboards_menu(bool from_button, const Zelk::NativePoint& at);
    void reopen_artboard_tab(Artboard& artboard, Document& document);
    Document* open_artboard(Artboard& artboard);
    // The active tab shows the artboard in place of what it showed: its filter's session kept, its former artboard
    // let go, the artboard's background as its picture, the change told as a change of tab and the tab's filter
    // applied again unless the artboard brings its own. The active tab's own artboard takes its new background so.
    void show_in_active_tab(Artboard& artboard);
    // Every tab (the pictures' too, each tab's session kept, the tabs' events silent meanwhile): a new, opened or
    // released project starts with none.
    void close_all_tabs();
    // The artboards of the ids in tabs (restoring: the project's own tabs, which leave it unmodified); the
    // active one, else the last, becomes the current tab.
    void open_artboards(const std::vector<std::uint32_t>& ids, bool restoring, std::uint32_t active);
    bool waits_to_open() const override { return opening; }
    void open_waiting_artboards() override { open_artboards(std::vector<std::uint32_t>(to_open), restoring, activate); }
    // The activated tab's artboard is the project's selected one and the list's selected row.
    void note_active_artboard(const Document& document) override;
    void on_artboard_menu_button(const Controls::ControlNotificationEventArgs& arguments);
    void on_create_artboard_link(const Controls::ControlNotificationEventArgs& arguments);
    void on_imported_images_button(const Controls::ControlNotificationEventArgs& arguments);
    void on_artboards_selection_changed(const Controls::ControlNotificationEventArgs& arguments);
    void on_artboards_double_click(const Controls::MouseEventArgs& arguments);
    void on_artboards_key(const Controls::KeyboardEventArgs& arguments);
    // The closed tab's artboard has no tab any more.
    void forget_artboard_tab(Document& document) override;
    void on_artboard_tabs_changed(const Controls::ControlNotificationEventArgs& arguments);

    Controls::PushButton* artboard_menu_button = nullptr;
    Controls::LinkLabel* create_artboard_link = nullptr;
    // "This project has no artboards yet.", over the link, while the open project has none.
    Controls::Label* empty_label = nullptr;
    // Paints the list's rows: each artboard's thumbnail, name and size.
    std::unique_ptr<ArtboardRowPainter> rows;
    // Artboards still to be opened in tabs, first one next. They open one after another: the next when the
    // picture of the last one opened has loaded.
    std::vector<std::uint32_t> to_open;
    // While they open: the project file's tabs are being restored (the project stays unmodified until the
    // last has opened), the artboard whose tab is active at the end, that tab once open and the last tab opened.
    bool opening = false;
    bool restoring = false;
    std::uint32_t activate = 0;
    Document* activated = nullptr;
    Document* last_opened = nullptr;
    // Runs the artboard dialog (create: a new artboard) and answers true on OK; the dialog when unset.
    std::function<bool(Artboard& artboard, bool create)> properties_runner;
    // The list is being filled: its selection changes open nothing.
    bool filling = false;

private:
    BrowserWindow& m_window;
    WindowCommands& m_commands;
    PreviewTabs& m_tabs;
    ImageCommands& m_image_commands;
    ProjectOperations& m_projects;
    DocumentsArea& m_documents;
    BrowserFrame& m_frame;
};

} // namespace PVN
