// The main window's requests from outside: the open requests of other starts and of the desktop (the application
// keeps them until they are opened), the window's handlers of their events, and the opening of the waiting library
// filters, filter files and projects. The form owns one and registers its handlers once it was first shown; it is
// given the window's operations it runs (commands, the library's navigation and links, the project) and the other
// areas it uses (the library column, the documents, the notices, the import into the project) as their
// interfaces; the bodies are ExternalRequests.cpp. UI thread only.
#pragma once

#include "Zelk_Core/Object.h"

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace Zelk::OS
{
class Environment;
}

namespace PVNCommon
{
class ExternalCommandEvent;
class ExternalFilterLoadEvent;
class ExternalProjectLoadEvent;
} // namespace PVNCommon

namespace PVN
{

class BrowserWindow;
class DocumentsArea;
class LibraryColumn;
class LibraryLinks;
class LibraryNavigation;
class NoticesArea;
class ProjectImport;
class ProjectOperations;
class WindowCommands;

class BrowserExternalRequests : public virtual Zelk::Features::NonCopyable
{
public:
    BrowserExternalRequests(BrowserWindow& window, WindowCommands& commands, LibraryNavigation& navigation,
                            LibraryLinks& links, ProjectOperations& projects, LibraryColumn& library,
                            DocumentsArea& documents, NoticesArea& notices, ProjectImport& import)
        : m_window(window), m_commands(commands), m_navigation(navigation), m_links(links), m_projects(projects),
          m_library(library), m_documents(documents), m_notices(notices), m_import(import)
    {
    }

    // The events only wake the window: the application's handler has already queued what they ask for.
    bool on_external_command(Zelk::OS::Environment& environment, const PVNCommon::ExternalCommandEvent& event);
    bool on_external_filter_load(Zelk::OS::Environment& environment, const PVNCommon::ExternalFilterLoadEvent& event);
    bool on_external_project_load(Zelk::OS::Environment& environment, const PVNCommon::ExternalProjectLoadEvent& event);
    void remove_external_request_handlers();
    void open_requested_library_filters();
    void add_requested_filter_files();
    void open_requested_projects();
    void announce_requested_filters(const std::vector<std::wstring>& ids);
    // Starts the import of the first filter waiting for the project; false when none waits.
    bool start_queued_import();
    bool shows_artboard() const;
    void select_first_tree_entry();

    // Serialises the opening of the requests (taken with a try-lock).
    std::recursive_mutex lock;
    // Raised while the window refreshes after an edit session: requests wait meanwhile.
    std::int32_t edit_refresh_depth = 0;
    // Set while the modal editor runs. The editor renders into the active document: a search's results that
    // arrive meanwhile (the search field's focus loss commits its search) would select a filter into that
    // document under the editor, so they wait here and are taken once the editor has closed.
    bool edit_session_open = false;
    struct HeldSearch
    {
        std::wstring query;
        std::vector<std::wstring> results;
        std::uint8_t flag = 0;
    };
    std::optional<HeldSearch> held_search;
    bool handlers_registered = false;
    bool ready_for_requests = false;
    // Set while the library download window runs: commands from outside wait until it has ended.
    bool ignore_external_commands = false;

private:
    BrowserWindow& m_window;
    WindowCommands& m_commands;
    LibraryNavigation& m_navigation;
    LibraryLinks& m_links;
    ProjectOperations& m_projects;
    LibraryColumn& m_library;
    DocumentsArea& m_documents;
    NoticesArea& m_notices;
    ProjectImport& m_import;
};

} // namespace PVN
