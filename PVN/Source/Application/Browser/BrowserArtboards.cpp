// The main window's artboards: the project column's list (one row per artboard, in the project's order), its menu
// (New, Duplicate, Delete, Properties), the opening of artboards in tabs and the tabs' order kept in the project.
// Each command is one change of the project, kept with it when the project is saved.
#include "Application/Browser/FilterBrowserForm.h"
#include "Application/Browser/BrowserFormParts.h"
#include "Application/Browser/DocumentsArea.h"

#include "Application/Browser/Logic/ArtboardsMenu.h"
#include "Application/Dialogs/ArtboardPropertiesForm.h"
#include "Application/Dialogs/ImportedImagesForm.h"
#include "Application/Documents/Fetching/FetchingManager.h"
#include "Application/Documents/Model/Document.h"
#include "Application/Documents/Model/DocumentServices.h"
#include "Application/Documents/Model/XProject.h"
#include "Application/Documents/Views/DocumentView.h"
#include "Application/Documents/Views/DocumentsViewControl.h"
#include "Application/Services/BrowserApplication.h"

#include "Controls/Lists/ListBox.h"
#include "Controls/Menu.h"
#include "Controls/Preview/FilterPreview.h"
#include "Controls/Widgets/Label.h"
#include "Controls/Widgets/PushButton.h"

#include "PVNLib/DataExchange/DataExchange.h"

#include "PVNCommon/MessageBox.h"

#include "Zelk_Core/Strings.h"

#include <algorithm>

namespace PVN
{

using Zelk::Strings::format;
using namespace BrowserFormParts;
namespace Menu = ArtboardsMenu;

namespace
{

// Cocoa's Delete and Forward Delete.
constexpr std::int32_t DELETE_KEY = 127;
constexpr std::int32_t FORWARD_DELETE_KEY = 0xF728;

std::wstring row_text(const Artboard& artboard)
{
    return format(L"%ls  (%u x %u)", artboard.get_name().c_str(), static_cast<unsigned>(artboard.get_width()),
                  static_cast<unsigned>(artboard.get_height()));
}

// The artboard dialog, or the stand-in of the area.
bool run_artboard_dialog(const BrowserArtboardsArea& area, Controls::Control* parent, ServicesHost& services,
                         XProject* project, Artboard& artboard, bool create)
{
    if (area.properties_runner)
        return area.properties_runner(artboard, create);
    ArtboardPropertiesForm form(parent, services, project);
    Zelk::ReleaseGuard guard(form);
    const bool accepted = form.execute(&artboard, create);
    guard.release();
    return accepted;
}

// Selects the artboard's row alone, without opening anything.
void select_artboard_row(BrowserArtboardsArea& area, Controls::ListBox& list, const Artboard* artboard)
{
    area.filling = true;
    list.model().set_selection(list.model().find_item_by_data(artboard));
    area.filling = false;
}

// Closes the artboard's tab; a document still bound afterwards (it had no tab) lets go of the artboard.
void close_artboard_tab(DocumentsViewControl& view, Artboard& artboard)
{
    Document* document = artboard.get_document();
    if (document == nullptr)
        return;
    view.close_document(document);
    if (artboard.get_document() == document)
    {
        document->set_artboard(nullptr);
        artboard.clear_document();
    }
}

} // namespace

void BrowserArtboardsArea::build_artboards_controls()
{
    artboard_menu_button = make_button(m_frame.artboards_panel, L"\u2630", {208, 8, 240, 32}, R | T, 4100001);
    artboard_menu_button->set_tooltip_provider([](const Zelk::NativePoint&) { return std::wstring(L"Artboards"); });
    artboard_menu_button->click_event.set_handler(
        Zelk::Events::make_invoke_adapter(this, &BrowserArtboardsArea::on_artboard_menu_button));
    // The text and the link below it stand in the middle of the empty list; tall enough for the text wrapped at
    // the column's least width.
    const Controls::ControlRect area = m_frame.artboards_list->get_client_rect();
    empty_label = make_label(m_frame.artboards_list, L"This project has no artboards yet.",
                             {8, area.height() / 2 - 30, area.width() - 8, area.height() / 2 - 3}, L | T | R, true);
    empty_label->set_alignment(1);
    empty_label->show(Controls::SHOW_HIDE);
    // As wide as the text above it, its text centred the same way (a link sized to its text would stand left).
    create_artboard_link = new Controls::LinkLabel(m_frame.artboards_list, 0);
    create_artboard_link->set_text(L"Create an artboard.");
    create_artboard_link->set_alignment(1);
    place(create_artboard_link, {8, area.height() / 2, area.width() - 8, area.height() / 2 + 14}, L | T | R);
    create_artboard_link->show(Controls::SHOW_HIDE);
    create_artboard_link->click_event.set_handler(
        Zelk::Events::make_invoke_adapter(this, &BrowserArtboardsArea::on_create_artboard_link));
    m_frame.imported_images_button->click_event.set_handler(
        Zelk::Events::make_invoke_adapter(this, &BrowserArtboardsArea::on_imported_images_button));
    Controls::ListBox& list = *m_frame.artboards_list;
    rows = std::make_unique<ArtboardRowPainter>(list, m_window.get_form(), m_window.get_visual());
    list.m_selection_changed_event.set_handler(
        Zelk::Events::make_invoke_adapter(this, &BrowserArtboardsArea::on_artboards_selection_changed));
    list.m_item_double_click_event.set_handler(
        Zelk::Events::make_invoke_adapter(this, &BrowserArtboardsArea::on_artboards_double_click));
    list.m_key_press_event.set_handler(
        Zelk::Events::make_invoke_adapter(this, &BrowserArtboardsArea::on_artboards_key));
    m_documents.get_view()->on_documents_changed.subscribe(
        Zelk::Events::make_invoke_adapter(this, &BrowserArtboardsArea::on_artboard_tabs_changed));
    m_projects.refresh_artboards_list();
}

void FilterBrowserForm::set_artboard_properties_runner(std::function<bool(Artboard&, bool)> runner)
{
    m_artboards.properties_runner = std::move(runner);
}

void FilterBrowserForm::refresh_artboards_list()
{
    XProject* project = m_application.get_project();
    Controls::ListBox& list = *m_frame.artboards_list;
    m_artboards.filling = true;
    list.begin_update();
    list.model().clear();
    if (project != nullptr)
        for (const auto& artboard : project->get_artboards())
            list.add_item_with_data(row_text(*artboard), artboard.get());
    // The active tab's artboard is the selected row.
    if (m_documents.active != nullptr && m_documents.active->get_artboard() != nullptr)
        list.set_selected_index(list.model().find_item_by_data(m_documents.active->get_artboard()));
    list.end_update();
    m_artboards.filling = false;
    list.set_enabled(project != nullptr);
    const bool empty_project = project != nullptr && project->get_artboards().empty();
    m_artboards.empty_label->show(empty_project ? Controls::SHOW_NORMAL : Controls::SHOW_HIDE);
    m_artboards.create_artboard_link->show(empty_project ? Controls::SHOW_NORMAL : Controls::SHOW_HIDE);
    m_artboards.artboard_menu_button->set_enabled(project != nullptr && m_standalone);
    m_frame.imported_images_button->set_enabled(project != nullptr);
    list.invalidate();
}

std::vector<Artboard*> FilterBrowserForm::get_selected_artboards() const
{
    std::vector<Artboard*> selected;
    const Controls::ListBox& list = *m_frame.artboards_list;
    for (const int index : list.model().get_marked_indices())
        if (auto* artboard = static_cast<Artboard*>(list.model().get_item_data(index)))
            selected.push_back(artboard);
    return selected;
}

void BrowserArtboardsArea::on_artboard_menu_button(const Controls::ControlNotificationEventArgs&)
{
    m_window.count_handled_event();
    run_reporting_failure(m_window.get_form(), [&] {
        const Controls::ControlRect bounds = artboard_menu_button->get_bounds();
        const Zelk::NativePoint at = artboard_menu_button->get_parent()->client_to_screen({bounds.left, bounds.bottom});
        run_artboards_menu(true, at);
    });
}

void BrowserArtboardsArea::run_artboards_menu(bool from_button, const Zelk::NativePoint& at)
{
    if (m_window.application().get_project() == nullptr)
        return;
    Controls::PopupMenu menu;
    Zelk::ReleaseGuard guard(menu);
    for (const Menu::Item& item : Menu::items(m_projects.get_selected_artboards().size(), from_button))
        if (item.id == 0)
            menu.add_separator();
        else
            menu.add_item(item.text, static_cast<std::uint32_t>(item.id))->set_enabled(item.enabled);
    const Controls::MenuItem* chosen = menu.popup(at.x, at.y);
    const std::int32_t id = chosen != nullptr ? static_cast<std::int32_t>(chosen->get_identifier()) : 0;
    guard.release();
    if (id != 0)
        m_projects.run_artboards_command(id);
}

void FilterBrowserForm::run_artboards_command(std::int32_t id)
{
    switch (Menu::command_of(id))
    {
    case Menu::NEW_ARTBOARD:
        new_artboard();
        break;
    case Menu::DUPLICATE:
        duplicate_artboard();
        break;
    case Menu::DELETE:
        delete_selected_artboards();
        break;
    case Menu::PROPERTIES:
        edit_artboard_properties();
        break;
    }
}

void FilterBrowserForm::new_artboard()
{
    XProject* project = m_application.get_project();
    if (project == nullptr)
        return;
    auto artboard = std::make_unique<Artboard>(project);
    if (!run_artboard_dialog(m_artboards, m_form.get(), m_services, m_application.get_project(), *artboard, true))
    {
        artboard->release();
        return;
    }
    Artboard* added = project->add_artboard(std::move(artboard));
    project->mark_modified();
    refresh_artboards_list();
    select_artboard_row(m_artboards, *m_frame.artboards_list, added);
    open_selected_artboards();
    update_caption();
}

void FilterBrowserForm::duplicate_artboard()
{
    XProject* project = m_application.get_project();
    const std::vector<Artboard*> selected = get_selected_artboards();
    if (project == nullptr || selected.size() != 1)
        return;
    // The settings of its open tab go with the copy.
    if (selected.front()->get_document() == m_documents.active && m_documents.active != nullptr &&
        m_documents.is_render_ready())
        m_documents.store_filter_session();
    Artboard* copy = project->duplicate_artboard(selected.front()->get_name());
    project->mark_modified();
    refresh_artboards_list();
    select_artboard_row(m_artboards, *m_frame.artboards_list, copy);
    open_selected_artboards();
    update_caption();
}

void FilterBrowserForm::delete_selected_artboards()
{
    XProject* project = m_application.get_project();
    const std::vector<Artboard*> selected = get_selected_artboards();
    if (project == nullptr || selected.empty())
        return;
    const std::wstring question = Menu::delete_question(selected.size(), selected.front()->get_name());
    // The question's flags value is passed on as given; the alert uses no flags on this system.
    constexpr std::int32_t QUESTION_FLAGS = 1;
    if (show_message_box(m_form->get_handle(), question, MESSAGE_BUTTONS_OK_CANCEL, MESSAGE_ICON_INFORMATION,
                         QUESTION_FLAGS, MESSAGE_DEFAULT_FIRST) != MESSAGE_RESULT_OK)
        return;
    for (auto artboard = selected.rbegin(); artboard != selected.rend(); ++artboard)
    {
        close_artboard_tab(*m_documents.documents_view, **artboard);
        project->remove_artboard((*artboard)->get_name());
    }
    project->mark_modified();
    refresh_artboards_list();
    update_caption();
}

void FilterBrowserForm::edit_artboard_properties()
{
    XProject* project = m_application.get_project();
    const std::vector<Artboard*> selected = get_selected_artboards();
    if (project == nullptr || selected.size() != 1)
        return;
    Artboard& artboard = *selected.front();
    const ArtboardSettings before = artboard.get_settings();
    const std::int32_t width = artboard.get_width(), height = artboard.get_height();
    const std::int32_t source = artboard.get_source();
    const std::uint32_t image = artboard.get_image_id();
    const double* colour = artboard.get_color();
    const double colour_before[4] = {colour[0], colour[1], colour[2], colour[3]};
    if (!run_artboard_dialog(m_artboards, m_form.get(), m_services, m_application.get_project(), artboard, false))
        return;
    project->mark_modified();
    refresh_artboards_list();
    if (Document* document = artboard.get_document())
    {
        const Menu::SettingsChanges changes = Menu::compare(before, artboard.get_settings());
        const bool background = width != artboard.get_width() || height != artboard.get_height() ||
                                source != artboard.get_source() || image != artboard.get_image_id() ||
                                !std::equal(colour_before, colour_before + 4, artboard.get_color());
        // A new background is shown as a newly selected artboard is: in its tab, made active.
        if (background && !m_documents.no_documents)
        {
            m_documents.documents_view->select_document(document);
            m_artboards.show_in_active_tab(artboard);
        }
        else if (changes.dithering || changes.gamma)
            m_artboards.reopen_artboard_tab(artboard, *document);
    }
    m_documents.documents_view->invalidate();
    update_caption();
}

void BrowserArtboardsArea::reopen_artboard_tab(Artboard& artboard, Document& document)
{
    // The tab takes the artboard's new image and settings: the render restarts over a new image source.
    if (document.get_rendering_manager() != nullptr)
        document.get_rendering_manager()->stop_rendering();
    document.set_data_exchange(Document::make_artboard_data_exchange(artboard));
    if (artboard.get_source() == Artboard::SOURCE_IMAGE && &document == m_documents.get_active_document())
        m_image_commands.load_source_image(format(L"%u", artboard.get_image_id()), 0, false);
    else if (&document == m_documents.get_active_document())
        m_tabs.restart_preview(false);
}

void FilterBrowserForm::move_selected_artboards(int before_row)
{
    XProject* project = m_application.get_project();
    Controls::ListBox& list = *m_frame.artboards_list;
    const std::vector<int> rows = list.model().get_marked_indices();
    if (project == nullptr || rows.empty())
        return;
    const std::vector<std::uint32_t> order = Menu::moved_order(project->get_artboards().size(), rows, before_row);
    bool same = true;
    for (std::size_t position = 0; position < order.size(); ++position)
        same = same && order[position] == position;
    if (same)
        return;
    const std::vector<Artboard*> moved = get_selected_artboards();
    project->reorder_artboards(order);
    refresh_artboards_list();
    // The moved rows stay selected, without opening anything.
    std::vector<int> marked;
    for (const Artboard* artboard : moved)
        marked.push_back(list.model().find_item_by_data(artboard));
    m_artboards.filling = true;
    list.model().set_marked_indices(marked);
    m_artboards.filling = false;
    update_caption();
}

void FilterBrowserForm::open_selected_artboards()
{
    std::vector<std::uint32_t> ids;
    for (const Artboard* artboard : get_selected_artboards())
        ids.push_back(artboard->get_id());
    m_artboards.open_artboards(ids, false, XProject::NO_ARTBOARD);
}

void BrowserArtboardsArea::open_artboards(const std::vector<std::uint32_t>& ids, bool restoring, std::uint32_t active)
{
    XProject* project = m_window.application().get_project();
    if (project == nullptr || (ids.empty() && !opening))
        return;
    // The window's loader fills one document at a time: an artboard whose picture loads is left to load, and the
    // end of the load opens the rest (with the settings of the first call).
    if (!opening)
    {
        opening = true;
        this->restoring = restoring;
        activate = active;
        activated = nullptr;
        last_opened = nullptr;
        // Tabs restored from the project file leave it unmodified.
        if (restoring)
            project->begin_update();
    }
    to_open = ids;
    const auto finish = [&] {
        to_open.clear();
        opening = false;
        if (this->restoring)
            project->end_update();
    };
    try
    {
        while (!to_open.empty())
        {
            const std::uint32_t id = to_open.front();
            to_open.erase(to_open.begin());
            if (!project->has_artboard(id))
                continue;
            last_opened = open_artboard(project->get_artboard(id));
            if (id == activate)
                activated = last_opened;
            if (m_image_commands.is_loading_image())
                return;
        }
    }
    catch (...)
    {
        finish();
        throw;
    }
    finish();
    if (Document* shown = activated != nullptr ? activated : last_opened)
        m_documents.get_view()->select_document(shown);
}

void BrowserArtboardsArea::note_active_artboard(const Document& document)
{
    XProject* project = m_window.application().get_project();
    if (project == nullptr || document.get_artboard() == nullptr)
        return;
    project->set_selected_artboard_id(document.get_artboard()->get_id());
    if (m_projects.get_selected_artboards() != std::vector<Artboard*>{document.get_artboard()})
        select_artboard_row(*this, *m_frame.artboards_list, document.get_artboard());
}

Document* BrowserArtboardsArea::open_artboard(Artboard& artboard)
{
    if (Document* document = artboard.get_document())
    {
        m_documents.get_view()->select_document(document);
        return document;
    }
    BrowserApplication& application = m_window.application();
    Document* document = application.add_document(std::make_unique<Document>(artboard));
    artboard.set_document(document);
    m_tabs.open_tab(document);
    if (artboard.get_source() == Artboard::SOURCE_IMAGE)
        m_image_commands.load_source_image(format(L"%u", artboard.get_image_id()), 0, false);
    else
    {
        // A blank background is there already: no file, no built-in picture; the preview shows it now.
        m_tabs.update_preview_size();
        document->set_standard_image_id(L"");
        m_tabs.refresh_preview();
    }
    return document;
}

void BrowserArtboardsArea::close_all_tabs()
{
    XProject* project = m_window.application().get_project();
    DocumentsViewControl* view = m_documents.get_view();
    if (view == nullptr)
        return;
    // Artboards waiting to be opened are left unopened.
    if (project != nullptr && opening)
    {
        to_open.clear();
        opening = false;
        if (restoring)
            project->end_update();
    }
    // Each tab's session state is stored as it closes; none is activated, rendered or counted on its way out.
    if (!m_documents.has_no_documents())
        view->close_all_quietly();
    if (project == nullptr)
        return;
    // A document still bound afterwards (it had no tab) lets go of its artboard.
    for (const auto& artboard : project->get_artboards())
        if (Document* document = artboard->get_document())
        {
            document->set_artboard(nullptr);
            artboard->clear_document();
        }
    m_frame.artboards_list->model().clear();
}

void BrowserArtboardsArea::forget_artboard_tab(Document& document)
{
    if (Artboard* artboard = document.get_artboard(); artboard != nullptr && artboard->get_document() == &document)
        artboard->clear_document();
}

void BrowserArtboardsArea::on_artboard_tabs_changed(const Controls::ControlNotificationEventArgs&)
{
    XProject* project = m_window.application().get_project();
    if (project == nullptr || m_window.is_released())
        return;
    std::vector<std::int32_t> ids;
    m_documents.get_view()->get_artboard_ids(ids);
    std::vector<std::uint32_t> order(ids.begin(), ids.end());
    if (order != project->get_artboards_ui_order())
    {
        project->set_artboards_ui_order(order);
        project->mark_modified();
    }
    m_commands.update_caption();
}

void FilterBrowserForm::show_imported_images()
{
    XProject* project = m_application.get_project();
    if (project == nullptr)
        return;
    // The active artboard tab's settings are kept before the dialog may remove the images they use.
    if (!m_documents.no_documents && m_documents.active != nullptr && m_documents.active->get_artboard() != nullptr &&
        m_documents.is_render_ready())
        m_documents.store_filter_session();
    ImportedImagesForm form(m_form.get(), m_services, project);
    Zelk::ReleaseGuard guard(form);
    form.execute();
    guard.release();
    refresh_artboards_list();
    update_caption();
}

void FilterBrowserForm::select_filter_into_artboard(PVNLib::FilterInfo* filter)
{
    XProject* project = m_application.get_project();
    if (project == nullptr || filter == nullptr || m_documents.no_documents || m_documents.active == nullptr)
        return;
    Artboard* artboard = m_documents.active->get_artboard();
    if (artboard == nullptr)
        return;
    artboard->set_filter(filter);
    project->mark_modified();
    if (m_documents.active->get_filter() != filter)
        select_filter(filter);
    update_caption();
}

void BrowserArtboardsArea::on_imported_images_button(const Controls::ControlNotificationEventArgs&)
{
    m_window.count_handled_event();
    run_reporting_failure(m_window.get_form(), [&] { m_projects.show_imported_images(); });
}

void BrowserArtboardsArea::on_create_artboard_link(const Controls::ControlNotificationEventArgs&)
{
    m_window.count_handled_event();
    run_reporting_failure(m_window.get_form(), [&] { m_projects.new_artboard(); });
}

void BrowserArtboardsArea::on_artboards_selection_changed(const Controls::ControlNotificationEventArgs&)
{
    m_window.count_handled_event();
    if (filling || m_window.is_released())
        return;
    run_reporting_failure(m_window.get_form(), [&] {
        const std::vector<Artboard*> selected = m_projects.get_selected_artboards();
        if (selected.size() != 1)
            return;
        // An artboard without a tab takes the active tab's place; with no tab open (or while artboards are still
        // being opened one after another) it gets a tab of its own.
        if (selected.front()->get_document() == nullptr && m_documents.get_active_document() != nullptr &&
            !m_documents.has_no_documents() && !opening)
            show_in_active_tab(*selected.front());
        else
            m_projects.open_selected_artboards();
    });
}

void BrowserArtboardsArea::show_in_active_tab(Artboard& artboard)
{
    Document& document = *m_documents.get_active_document();
    PVNLib::FilterInfo* shown = document.get_filter();
    // The tab's filter session is kept (in the artboard it showed, or the window's own sessions) and its renderer
    // goes: the artboard's renderer reads the artboard's own images.
    m_tabs.leave_filter();
    if (Artboard* previous = document.get_artboard(); previous != nullptr && previous != &artboard)
    {
        document.clear_artboard_thumbnail_hold();
        previous->clear_document();
    }
    DocumentsViewControl& view = *m_documents.get_view();
    DocumentView* tab = view.find_view(&document);
    {
        // The preview's zooms while the tab changes are not the user's: the artboard keeps its own.
        struct Opening
        {
            DocumentsArea& documents;
            ~Opening() { documents.set_opening_tab(false); }
        } opening_tab{m_documents};
        m_documents.set_opening_tab(true);
        view.change_current([&] {
            document.set_artboard(&artboard);
            artboard.set_document(&document);
            document.set_data_exchange(Document::make_artboard_data_exchange(artboard));
            document.create_rendering_manager(m_documents.get_view()->services());
            m_tabs.update_preview_size();
        });
    }
    // An artboard without a filter of its own shows the tab's filter on its picture.
    if (document.get_filter() == nullptr && shown != nullptr)
        m_tabs.select_filter(shown);
    if (tab != nullptr)
    {
        tab->get_preview()->set_zoom(artboard.get_ui_settings().PreviewZoomFactor);
        tab->get_fetching_manager()->start();
    }
    if (artboard.get_source() == Artboard::SOURCE_IMAGE)
        m_image_commands.load_source_image(format(L"%u", artboard.get_image_id()), 0, false);
    else
        m_tabs.refresh_preview();
    m_commands.update_commands();
    m_commands.update_caption();
}

void BrowserArtboardsArea::on_artboards_double_click(const Controls::MouseEventArgs&)
{
    m_window.count_handled_event();
    run_reporting_failure(m_window.get_form(), [&] { m_projects.open_selected_artboards(); });
}

void BrowserArtboardsArea::on_artboards_key(const Controls::KeyboardEventArgs& arguments)
{
    m_window.count_handled_event();
    const std::int32_t key = arguments.event.key;
    run_reporting_failure(m_window.get_form(), [&] {
        if (key == RETURN_KEY)
            m_projects.open_selected_artboards();
        else if (key == DELETE_KEY || key == FORWARD_DELETE_KEY)
            m_projects.delete_selected_artboards();
    });
}

} // namespace PVN
