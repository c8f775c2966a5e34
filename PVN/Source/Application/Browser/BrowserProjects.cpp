// The main window's projects: New, Open, Recent, Save, Save As and Close Project, the save-changes question that
// guards every step that would drop project changes, the window's close and Rename Tabs.
#include "Application/Browser/FilterBrowserForm.h"
#include "Application/Browser/BrowserFormParts.h"

#include "Application/Browser/BrowserCaption.h"
#include "Application/Browser/BrowserMenuIds.h"
#include "Application/Browser/FilterSessionStore.h"
#include "Application/Browser/Logic/RecentFilesMenu.h"
#include "Application/Services/FilterStorageVisual.h"
#include "Application/Dialogs/MessageBoxForm.h"
#include "Application/Dialogs/MessageBoxKinds.h"
#include "Application/Dialogs/RenameTabsForm.h"
#include "Application/Documents/Model/Document.h"
#include "Application/Documents/Model/XProject.h"
#include "Application/Documents/Views/DocumentsViewControl.h"
#include "Application/Services/BuildInfo.h"
#include "Application/Services/ServicesHost.h"
#include "Application/Services/BrowserApplication.h"

#include "Controls/Lists/ListBox.h"
#include "Controls/Preview/ProjectFilterPreviewControl.h"
#include "Controls/FileDialogs.h"
#include "Controls/Form.h"
#include "Controls/Menu.h"
#include "Controls/TextDrawing.h"

#include "PVNCommon/MessageBox.h"
#include "PVNCommon/Preferences/Preferences.h"

#include "PVNLib/Filters/FilterInfo.h"
#include "PVNLib/Library/FilterCategory.h"
#include "PVNLib/Library/FilterStorage.h"

#include "Zelk_IO/Utils.h"

#include <iterator>
#include <utility>
#include <vector>

namespace PVN
{

using Zelk::Strings::format;
using namespace BrowserFormParts;
namespace Ids = BrowserMenuIds;

namespace
{

constexpr std::size_t RECENT_PROJECTS_KEPT = 9;

void remember_recent_project(PVNCommon::Preferences& preferences, const std::wstring& path)
{
    preferences.begin_update();
    preferences.add_recent_project(path);
    while (preferences.get_recent_projects().size() > RECENT_PROJECTS_KEPT)
        preferences.remove_recent_project(preferences.get_recent_projects().back());
    preferences.end_update();
}

// The library column's category and row before the project's folders come or go in the tree, shown again after
// the tree is rebuilt, so that the list never stands empty under the search field. A project's folder that goes
// with its project gives way to the library's remembered category, else to the first.
struct LibraryPlace
{
    PVNLib::FilterCategory* category = nullptr;
    PVNLib::FilterCategoryItem* item = nullptr;
};

LibraryPlace take_library_place(const FilterBrowserForm& window)
{
    LibraryPlace place;
    place.category = window.get_current_category();
    if (place.category != nullptr && (place.category->get_type() == PVNLib::CATEGORY_PROJECT ||
                                      place.category->get_type() == PVNLib::CATEGORY_PROJECT_ROOT))
        place.category = nullptr;
    place.item = place.category != nullptr ? window.find_current_item() : nullptr;
    return place;
}

void show_library_place(FilterBrowserForm& window, const LibraryPlace& place)
{
    // Entries are matched by their data: a category that went is not found, and is not read.
    if (place.category != nullptr && window.select_category_showing(place.category, place.item))
        return;
    PVNLib::FilterCategory* active = window.get_visual().get_filter_storage().get_active_category();
    if (active == nullptr || !window.select_category(active))
        window.select_category(window.get_first_start_category());
}

} // namespace

void FilterBrowserForm::set_project_path_chooser(std::function<std::wstring(bool, const std::wstring&)> chooser)
{
    m_projects.path_chooser = std::move(chooser);
}

void FilterBrowserForm::set_save_question(std::function<std::int32_t(const std::wstring&)> question)
{
    m_projects.save_question = std::move(question);
}

std::int32_t FilterBrowserForm::ask_save_changes(const std::wstring& question)
{
    if (m_projects.save_question)
        return m_projects.save_question(question);
    MessageBoxForm box(m_form.get(), MessageBoxKinds::KIND_SAVE_DONT_SAVE_CANCEL);
    Zelk::ReleaseGuard guard(box);
    const std::int32_t answer = box.execute(question);
    guard.release();
    return answer;
}

std::wstring FilterBrowserForm::choose_project_path(bool save, const std::wstring& preset)
{
    if (m_projects.path_chooser)
        return m_projects.path_chooser(save, preset);
    if (save)
    {
        if (!m_dialogs.save_project_dialog)
            return {};
        Controls::SaveDialog& dialog = *m_dialogs.save_project_dialog;
        dialog.set_file_name(preset);
        return dialog.run() ? dialog.get_file_name() : std::wstring();
    }
    if (!m_dialogs.open_project_dialog)
        return {};
    Controls::OpenDialog& dialog = *m_dialogs.open_project_dialog;
    return dialog.run() && !dialog.get_paths().empty() ? dialog.get_paths().front() : std::wstring();
}

void FilterBrowserForm::on_project_filter_moved(const PVNLib::FilterStorageBase::MoveFilterEventArgs& arguments)
{
    ++m_handled_events;
    if (XProject* project = m_application.get_project())
    {
        project->rename_filter_id(arguments.get_old_id(), arguments.get_new_id());
        // The project file names the library's filters by their ids: a move changes what it would store.
        project->mark_modified();
        update_caption();
    }
}

void FilterBrowserForm::on_project_filter_removed(const PVNLib::FilterStorageBase::RemoveFilterEventArgs& arguments)
{
    ++m_handled_events;
    XProject* project = m_application.get_project();
    if (project == nullptr || arguments.get_filter() == nullptr)
        return;
    // No artboard keeps the filter, nor its settings.
    project->forget_filter(arguments.get_filter()->get_offline_id(), false);
    m_frame.artboards_list->invalidate();
    update_caption();
}

bool FilterBrowserForm::has_project() const
{
    return m_application.has_project();
}

void FilterBrowserForm::update_caption()
{
    BrowserCaption::Project project;
    if (XProject* open = m_application.get_project())
    {
        project.open = true;
        project.modified = open->is_modified();
        project.path = open->get_file_path();
    }
    m_form->set_text(BrowserCaption::make(project, get_product_name(true)));
}

bool FilterBrowserForm::confirm_project_close(bool hide_panel)
{
    XProject* project = m_application.get_project();
    if (project == nullptr)
        return true;
    // A setting changed in an open artboard's tab is a change of the project, which the question must see: the
    // tabs' states are kept in their artboards before the project is closed.
    for (const auto& document : m_services.get_documents())
        if (document->get_artboard() != nullptr &&
            PVN::store_changed_artboard_session(*document, m_visual->get_filter_storage()))
            project->mark_modified();
    if (project->is_modified())
    {
        const std::wstring name = Zelk::IO::get_file_name(project->get_file_path());
        const std::wstring question = name.empty() ? std::wstring(L"Save changes to the current project?")
                                                   : format(L"Save changes to %ls?", name.c_str());
        // Save, Don't Save or Cancel; Escape and closing the box cancel.
        const std::int32_t answer = ask_save_changes(question);
        if (answer != MessageBoxKinds::RESULT_DONT_SAVE &&
            (answer != MessageBoxKinds::RESULT_OK || !save_project(false)))
            return false;
    }
    release_project(hide_panel);
    return true;
}

void FilterBrowserForm::release_project(bool hide_panel)
{
    const LibraryPlace place = take_library_place(*this);
    BrowserApplication& application = m_application;
    if (XProject* project = application.get_project())
    {
        project->begin_update();
        // No tab stays with a released project; no import may outlive the project.
        m_artboards.close_all_tabs();
        m_import.drop_import_manager();
        application.close_project();
    }
    m_import.choosing = nullptr;
    m_import.project_filter_preview->set_artboard(nullptr);
    set_browser_mode(1);
    rebuild_category_tree();
    show_library_place(*this, place);
    refresh_artboards_list();
    if (hide_panel)
        show_project_panel(false);
    update_caption();
    update_commands();
}

bool FilterBrowserForm::save_project(bool save_as)
{
    XProject* project = m_application.get_project();
    if (project == nullptr)
        return false;
    // Each open artboard's project filter goes into the file as it stands in its tab.
    for (const auto& document : m_services.get_documents())
        if (document->get_artboard() != nullptr)
            m_documents.store_session_of(*document);
    if (!save_as && !project->get_file_path().empty())
    {
        // A failed save has told the user; the project keeps its changes and the question stays open.
        const bool saved = project->save();
        update_caption();
        return saved;
    }
    const std::wstring path = choose_project_path(true, project->get_file_path());
    if (path.empty())
        return false;
    if (!project->save_as(path))
    {
        update_caption();
        return false;
    }
    remember_recent_project(m_services.get_preferences(), path);
    update_caption();
    return true;
}

void FilterBrowserForm::new_project()
{
    if (!confirm_project_close(false))
        return;
    m_artboards.close_all_tabs();
    PVNLib::FilterCategory* category = get_current_category();
    PVNLib::FilterCategoryItem* item = find_current_item();
    m_application.create_project();
    m_import.create_import_manager();
    rebuild_category_tree();
    // The library column keeps the category and the row it showed.
    if (category != nullptr)
        select_category_showing(category, item);
    refresh_artboards_list();
    show_project_panel(true);
    update_caption();
    // The project's commands and their keys follow at once (Ctrl+S right after New Project).
    update_commands();
}

void FilterBrowserForm::open_project()
{
    if (!confirm_project_close(false))
        return;
    const std::wstring path = choose_project_path(false, L"");
    if (!path.empty())
        open_project_file(path);
    // A cancelled dialog leaves no project: the artboards column folds away.
    show_project_panel(has_project());
    update_caption();
}

bool FilterBrowserForm::open_project_file(const std::wstring& path)
{
    if (!confirm_project_close(false))
        return false;
    m_artboards.close_all_tabs();
    const LibraryPlace place = take_library_place(*this);
    XProject* project = m_application.open_project(path);
    rebuild_category_tree();
    show_library_place(*this, place);
    refresh_artboards_list();
    show_project_panel(project != nullptr);
    update_caption();
    update_commands();
    if (project == nullptr)
        return false;
    m_import.create_import_manager();
    remember_recent_project(m_services.get_preferences(), path);
    m_artboards.open_artboards(project->get_artboards_ui_order(), true, project->get_selected_artboard_id());
    // The side page the project was left with.
    select_side_page(project->get_filter_settings_tab_index());
    return true;
}

void FilterBrowserForm::on_recent_project(std::uint32_t id)
{
    const std::list<std::wstring>& recent = m_services.get_preferences().get_recent_projects();
    const std::uint32_t index = id - (Ids::RECENT_PROJECTS_FIRST + 1);
    if (id <= Ids::RECENT_PROJECTS_FIRST || index >= recent.size())
        return;
    const std::wstring path = *std::next(recent.begin(), index);
    if (Zelk::IO::file_exists(path))
    {
        open_project_file(path);
        return;
    }
    show_message_box_titled(m_form->get_handle(), format(L"file %ls cannot be found.", path.c_str()),
                            m_form->get_text(), MESSAGE_BUTTONS_OK, MESSAGE_ICON_CAUTION, MESSAGE_NO_FLAGS,
                            MESSAGE_DEFAULT_FIRST);
    PVNCommon::Preferences& preferences = m_services.get_preferences();
    preferences.begin_update();
    preferences.remove_recent_project(path);
    preferences.end_update();
}

void FilterBrowserForm::fill_recent_projects_menu(Controls::MenuItem& submenu)
{
    submenu.clear();
    if (!m_standalone)
        return;
    const std::list<std::wstring>& kept = m_services.get_preferences().get_recent_projects();
    const std::vector<std::wstring> recent(kept.begin(), kept.end());
    // A name that several entries share shows its whole path, cut to the width a menu item gives it.
    const auto shorten = [&](const std::wstring& path) {
        return Controls::Utils::shorten_text_for_control(*m_form, path, 400);
    };
    for (const RecentFilesMenu::Item& entry : RecentFilesMenu::items(Ids::RECENT_PROJECTS_FIRST, recent, shorten))
    {
        Controls::MenuItem* item = submenu.add_item(entry.caption, entry.id);
        item->set_enabled(entry.enabled);
        if (entry.enabled)
            bind_command(*item);
    }
}

void FilterBrowserForm::on_recent_projects_popup(Controls::MenuPopupEventArgs&)
{
    ++m_handled_events;
    if (Controls::MenuItem* submenu = m_form->get_main_menu().get_item(Ids::RECENT_PROJECTS))
        fill_recent_projects_menu(*submenu);
}

void FilterBrowserForm::close_project()
{
    if (!confirm_project_close(true))
        return;
    // The released project took every tab with it: a fresh picture tab follows, and the library column keeps the
    // category and the row it showed.
    const LibraryPlace place = take_library_place(*this);
    new_tab();
    show_library_place(*this, place);
}

bool FilterBrowserForm::has_tabs_open() const
{
    return !m_documents.no_documents && m_documents.documents_view != nullptr &&
           m_documents.documents_view->has_documents();
}

void FilterBrowserForm::rename_tabs()
{
    // From a tab's context menu the tab is renamed in place; the menu bar's command renames them all.
    if (DocumentsHeaderItem* tab = std::exchange(m_documents.menu_tab, nullptr))
    {
        m_documents.documents_view->start_rename(tab);
        return;
    }
    RenameTabsForm form(m_form.get(), m_services, m_documents.documents_view->services());
    Zelk::ReleaseGuard guard(form);
    const bool renamed = form.run(*m_documents.documents_view);
    guard.release();
    if (renamed)
    {
        // Renamed artboards' rows show their new names.
        refresh_artboards_list();
        m_documents.documents_view->invalidate();
    }
    update_caption();
}

} // namespace PVN
