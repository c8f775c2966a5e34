// The library column's three modes: the library (a tab without an artboard), the filter of the active artboard in
// a box of its own (the tree and the list give way to it), and the choice of a filter for the artboard (the library
// with Close and Import under the tree and the list, and the notice that a library filter is not yet the
// project's).
#include "Application/Browser/FilterBrowserForm.h"
#include "Application/Browser/BrowserFormParts.h"
#include "Application/Browser/BrowserMenuIds.h"
#include "Application/Browser/BrowserRenderStrip.h"
#include "Application/Browser/DocumentsArea.h"
#include "Application/Browser/LibraryColumn.h"

#include "Application/Panels/FilterPresetsPanel.h"
#include "Application/Services/FilterStorageVisual.h"
#include "Application/Documents/Model/Artboard.h"
#include "Application/Documents/Model/Document.h"
#include "Application/Documents/Model/XProject.h"
#include "Application/Documents/Rendering/FilterThumbnailsRenderingStorage.h"
#include "Application/Documents/Views/DocumentView.h"
#include "Application/Documents/Views/DocumentsViewControl.h"
#include "Application/Services/BrowserApplication.h"

#include "Controls/ChildControl.h"
#include "Controls/Lists/ListBox.h"
#include "Controls/Lists/TreeView.h"
#include "Controls/Preview/FilterPreview.h"
#include "Controls/Preview/ProjectFilterPreviewControl.h"
#include "Controls/Widgets/Splitter.h"
#include "Controls/Widgets/TabHeader.h"

#include "PVNLib/Filters/FilterInfo.h"
#include "PVNLib/Library/FilterStorage.h"
#include "PVNLib/Library/ProjectRoot.h"
#include "PVNLib/Rendering/RenderingManager.h"

#include <initializer_list>

namespace PVN
{

using namespace BrowserFormParts;

namespace
{

// Close and Import: 25 high, their bottom edge 11 above the filters area's; the frames above end 8 higher.
constexpr double BUTTON_HEIGHT = 25;
constexpr double BUTTON_MARGIN = 11;
constexpr double FRAME_GAP = 8;
constexpr double NOTICE_HEIGHT = 30;

void set_height(Controls::Control& control, double height)
{
    Controls::ControlRect bounds = control.get_bounds();
    bounds.bottom = bounds.top + height;
    control.set_bounds(bounds);
}

void set_top(Controls::Control& control, double top)
{
    Controls::ControlRect bounds = control.get_bounds();
    bounds.top = top;
    control.set_bounds(bounds);
}

} // namespace

void BrowserImportArea::repaint_filter_preview()
{
    if (project_filter_preview != nullptr && project_filter_panel->is_visible())
        project_filter_preview->invalidate();
}

void BrowserImportArea::invalidate_filter_preview()
{
    if (project_filter_preview != nullptr)
        project_filter_preview->invalidate();
}

void BrowserImportArea::build_project_panes()
{
    project_filter_panel = place(new Controls::Panel(m_library.get_panel(), Controls::PANEL_SOFT_FRAME),
                                 {10, 10, COLUMN_WIDTH - 11, 10 + LIST_ROW_HEIGHT}, L | T | R, false);
    const Controls::ControlRect box = project_filter_panel->get_client_rect();
    filter_source = std::make_unique<ArtboardFilterSource>(m_window.get_visual());
    project_filter_preview = place(new Controls::ProjectFilterPreviewControl(project_filter_panel),
                                   {0, 0, box.width(), box.height()}, L | T | R | B);
    project_filter_preview->set_source(filter_source.get());
    project_filter_preview->set_focus_order(5);
    project_filter_preview->m_clicked.set_handler(
        Zelk::Events::make_invoke_adapter(this, &BrowserImportArea::on_project_filter_click));
    project_filter_preview->m_thumbnail_missing.set_handler(
        Zelk::Events::make_invoke_adapter(this, &BrowserImportArea::on_project_filter_thumbnail_missing));

    const double bottom = m_library.get_filters_area()->get_bounds().height() - BUTTON_MARGIN;
    import_close_button = make_button(
        m_library.get_tree_panel(), L"Close",
        {0, bottom - BUTTON_HEIGHT, m_library.get_tree_panel()->get_bounds().width(), bottom}, L | R | B, 6);
    import_close_button->set_visible(false);
    import_close_button->click_event.set_handler(
        Zelk::Events::make_invoke_adapter(this, &BrowserImportArea::on_import_close_click));
    import_button = make_button(m_library.get_list_panel(), L"Import",
                                {0, bottom - BUTTON_HEIGHT, m_library.get_list_panel()->get_bounds().width(), bottom},
                                L | R | B, 7);
    import_button->set_visible(false);
    import_button->click_event.set_handler(
        Zelk::Events::make_invoke_adapter(this, &BrowserImportArea::on_import_click));
    not_imported_label = make_label(m_side.side_tabs_panel, L"This filter is not yet imported into the project.",
                                    {10, 0, COLUMN_WIDTH - 10, NOTICE_HEIGHT}, L | T | R, true);
    not_imported_label->set_visible(false);
}

void FilterBrowserForm::set_browser_mode(std::int32_t mode)
{
    const std::int32_t before = m_import.mode;
    m_import.mode = mode;
    // The tree lists the project's folders while a filter is chosen for an artboard: the storage lists the roots
    // of the mode, and the tree is built again over them.
    PVNLib::FilterStorage& storage = m_visual->get_filter_storage();
    if (storage.get_root_mode() != mode)
    {
        storage.set_root_mode(mode);
        rebuild_category_tree();
    }
    const bool library = mode != 2;
    const std::initializer_list<Controls::ChildControl*> library_panes = {
        m_library.filters_area, m_side.side_tabs_splitter, m_library.search_panel, m_library.back_button,
        m_library.forward_button};
    for (Controls::ChildControl* pane : library_panes)
        pane->set_visible(library);
    m_import.project_filter_panel->set_visible(mode == 2);
    m_import.import_close_button->set_visible(mode == 3);
    m_import.import_button->set_visible(mode == 3);
    // The side pages move up under the artboard's filter box, and back under the filters area.
    Controls::Panel& side = *m_side.side_tabs_panel;
    if (mode == 2 && before != 2)
    {
        m_import.side_height = side.get_bounds().height();
        set_top(side, m_import.project_filter_panel->get_bounds().bottom + SPACING);
    }
    else if (mode != 2 && before == 2 && m_import.side_height > 0)
        set_top(side, side.get_bounds().bottom - m_import.side_height);
    // Close and Import take the bottom row of the tree and the list.
    const double area = m_library.filters_area->get_bounds().height();
    const double frames = mode == 3 ? area - BUTTON_MARGIN - BUTTON_HEIGHT - FRAME_GAP : area;
    set_height(*m_library.tree_frame, frames);
    set_height(*m_library.filter_list_frame, frames);
    if (mode != 3)
        show_not_imported_notice(false);
    update_selection_state();
}

void FilterBrowserForm::show_not_imported_notice(bool on)
{
    m_import.import_button->set_enabled(on);
    if (on == m_import.not_imported_shown)
        return;
    m_import.not_imported_shown = on;
    m_import.not_imported_label->set_visible(on);
    const Controls::ControlRect tabs = m_side.side_tabs->get_bounds();
    set_top(*m_side.side_tabs, tabs.top + (on ? NOTICE_HEIGHT : -NOTICE_HEIGHT));
}

void BrowserImportArea::enter_tab_mode(const Document& document)
{
    choosing = nullptr;
    Artboard* artboard = m_projects.has_project() ? document.get_artboard() : nullptr;
    project_filter_preview->set_artboard(artboard);
    m_projects.set_browser_mode(artboard != nullptr ? 2 : 1);
    if (artboard == nullptr)
        return;
    // An artboard read from its project names its filter before the project's filters are listed: it takes
    // the filter now, without a change to the project, and its tab shows it.
    PVNLib::FilterStorage& storage = m_window.get_visual().get_filter_storage();
    if (artboard->get_filter() == nullptr && !artboard->get_filter_id().empty())
        if (PVNLib::FilterInfo* named = storage.find_filter(artboard->get_filter_id()))
        {
            XProject* project = m_window.application().get_project();
            project->begin_update();
            artboard->set_filter(named);
            project->end_update();
        }
    if (PVNLib::FilterInfo* filter = artboard->get_filter())
    {
        if (!m_navigation.select_category_showing(storage.find_filter_category(filter), filter))
            // A filter that no category lists: the list shows the tab's filter selected when it holds it.
            m_navigation.fill_filter_list(document.get_filter());
        // The artboard's filter is loaded by the refresh of the preview that follows (its picture is there then);
        // the presets page shows it once it is loaded.
        if (&document == m_documents.get_active_document())
        {
            m_documents.set_pending_artboard_filter();
            if (document.get_filter() != filter && m_side.presets != nullptr)
                m_side.presets->reset_filter_info();
        }
    }
    else if (artboard->get_filter_id().empty())
    {
        // An artboard without a filter shows none: the tree loses its selection and the list its rows, so that
        // no row of the tab shown before stands for this artboard's filter.
        m_library.get_tree()->model().select_item(nullptr);
        m_navigation.fill_filter_list(nullptr);
    }
    m_navigation.update_selection_state();
}

void FilterBrowserForm::choose_artboard_filter()
{
    Artboard* artboard = m_documents.active != nullptr ? m_documents.active->get_artboard() : nullptr;
    if (!has_project() || artboard == nullptr || m_import.mode != 2)
        return;
    m_import.choosing = artboard;
    // The renders of the filters tried meanwhile leave the artboard's thumbnail as it is, until its tab is left.
    artboard->set_thumbnail_hold(true);
    set_browser_mode(3);
    say(L"choosing a filter for " + artboard->get_name());
    PVNLib::FilterStorage& storage = m_visual->get_filter_storage();
    PVNLib::FilterInfo* filter =
        artboard->get_filter_id().empty() ? nullptr : storage.find_filter(artboard->get_filter_id());
    PVNLib::FilterCategory* category = filter != nullptr ? storage.find_filter_category(filter) : nullptr;
    if (artboard->get_filter_id().empty())
        select_category_showing(m_import.default_project_folder(), nullptr);
    else if (category == nullptr || !select_category_showing(category, filter))
    {
        // A filter no category lists is shown alone.
        m_library.category_tree->model().select_item(nullptr);
        m_library.filter_list->model().clear();
        if (filter != nullptr)
            m_library.filter_list->add_item_with_data(filter->get_name(),
                                                      static_cast<PVNLib::FilterCategoryItem*>(filter));
    }
    update_selection_state();
}

void FilterBrowserForm::close_filter_choice()
{
    Document* document = m_documents.active;
    Artboard* artboard = document != nullptr ? document->get_artboard() : nullptr;
    m_import.choosing = nullptr;
    if (artboard == nullptr)
        return set_browser_mode(1);
    // The choice is over: the artboard's thumbnail follows the renders of its own filter again.
    artboard->set_thumbnail_hold(false);
    set_browser_mode(2);
    PVNLib::FilterInfo* filter = artboard->get_filter();
    if (filter != nullptr)
    {
        select_category_showing(m_visual->get_filter_storage().find_filter_category(filter), filter);
        if (document->get_filter() != filter)
            select_filter(filter);
    }
    else
    {
        // Without a filter of its own the artboard shows its picture alone: a filter tried during the choice is
        // left, as the panel then says.
        if (document->get_filter() != nullptr)
            show_without_filter(*document);
        select_category_showing(m_import.default_project_folder(), nullptr);
    }
    m_import.project_filter_preview->set_artboard(artboard);
    m_import.project_filter_preview->invalidate();
    show_about(document->get_filter());
    update_selection_state();
    // A render of the artboard's filter that finished during the choice gives the thumbnail now.
    DocumentView* view = m_documents.documents_view->find_view(document);
    if (view != nullptr && document->get_filter() == filter && filter != nullptr && document->is_render_ready() &&
        document->get_rendering_manager()->is_rendering_complete())
    {
        artboard->update_thumbnail(*view->get_preview());
        m_frame.artboards_list->invalidate();
    }
}

void FilterBrowserForm::show_without_filter(Document& document)
{
    leave_filter();
    // Until a filter is chosen the preview shows the source image.
    if (DocumentView* view = m_documents.documents_view->find_view(&document))
    {
        view->get_preview()->set_view_mode(Controls::FilterPreview::VIEW_SOURCE);
        view->show_original = false;
    }
    check_menu_item(BrowserMenuIds::SHOW_ORIGINAL, false);
    m_documents.show_original_check->set_checked(false);
    m_documents.render_strip->set_progress(0, true);
    m_documents.rebuild_channel_controls();
}

void FilterBrowserForm::import_chosen_filter()
{
    Document* document = m_documents.active;
    if (!has_project() || document == nullptr || document->get_filter() == nullptr || m_import.mode != 3 ||
        dynamic_cast<PVNLib::FilterInfo*>(find_current_item()) == nullptr)
        return;
    const PVNLib::FilterCategory* category = get_current_category();
    const bool in_project = category != nullptr && (category->get_type() == PVNLib::CATEGORY_PROJECT ||
                                                    category->get_type() == PVNLib::CATEGORY_PROJECT_ROOT);
    if (!in_project)
    {
        m_import.apply_to_artboard = true;
        import_filter_into_project(m_import.default_project_folder(), document->get_filter(), false);
        return;
    }
    select_filter_into_artboard(document->get_filter());
    say(L"artboard filter: " + document->get_filter()->get_name());
    close_filter_choice();
}

void BrowserImportArea::on_project_filter_click(const Controls::ControlNotificationEventArgs&)
{
    m_window.count_handled_event();
    run_reporting_failure(m_window.get_form(), [&] { m_projects.choose_artboard_filter(); });
}

void BrowserImportArea::on_project_filter_thumbnail_missing(const Controls::ControlNotificationEventArgs&)
{
    m_window.count_handled_event();
    const auto* artboard = static_cast<const Artboard*>(project_filter_preview->get_artboard());
    PVNLib::FilterInfo* filter = artboard != nullptr ? artboard->get_filter() : nullptr;
    if (filter == nullptr || !m_library.renders_thumbnails())
        return;
    // Asked while the box paints: a filter that cannot be read keeps the empty frame, told only in the log.
    try
    {
        PVNLib::ensure_filter_loaded(*filter);
        m_library.render_thumbnail(*filter);
    }
    catch (const Zelk::RuntimeError& error)
    {
        Zelk::Kernel::log_message(L"No thumbnail of " + filter->get_name() + L": " + error.get_message() + L"\n");
    }
}

void BrowserImportArea::on_import_close_click(const Controls::ControlNotificationEventArgs&)
{
    m_window.count_handled_event();
    run_reporting_failure(m_window.get_form(), [&] { m_projects.close_filter_choice(); });
}

void BrowserImportArea::on_import_click(const Controls::ControlNotificationEventArgs&)
{
    m_window.count_handled_event();
    run_reporting_failure(m_window.get_form(), [&] { m_projects.import_chosen_filter(); });
}

} // namespace PVN
