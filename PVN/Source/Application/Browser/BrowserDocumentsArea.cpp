// The main window's documents: the tabs, the tool row over the preview and the Close and Apply buttons.
#include "Application/Browser/FilterBrowserForm.h"
#include "Application/Browser/BrowserFormParts.h"
#include "Application/Dialogs/DocumentsViewDialogFactory.h"
#include "Application/Documents/Views/ColorInspector.h"


#include "Application/Browser/BrowserBitmaps.h"
#include "Application/Browser/BrowserDocumentServices.h"
#include "Application/Browser/BrowserMenuIds.h"
#include "Application/Browser/BrowserRenderStrip.h"
#include "Application/Browser/FilterImageIds.h"
#include "Application/Browser/LibraryColumn.h"
#include "Application/Services/FilterStorageVisual.h"
#include "Application/Documents/Model/Artboard.h"
#include "Application/Documents/Model/Document.h"
#include "Application/Documents/Model/XProject.h"
#include "Application/Documents/Views/DocumentView.h"
#include "Application/Documents/Views/DocumentViewEvents.h"
#include "Application/Documents/Views/DocumentsViewControl.h"
#include "Application/Documents/Views/DocumentsHeaderItem.h"
#include "Application/Documents/Fetching/FetchingManager.h"
#include "Application/Documents/Rendering/PreviewRenderingStorage.h"
#include "Application/Services/CategoryTree.h"
#include "Application/Services/UserInterfaceHelpers.h"
#include "Application/Services/ServicesHost.h"
#include "Application/Services/BrowserApplication.h"
#include "Application/Browser/CallAdapter.h"

#include "Controls/Widgets/Label.h"
#include "Controls/Lists/ListBox.h"
#include "Controls/Lists/ListEventArgs.h"
#include "Controls/Lists/TreeView.h"
#include "Controls/Menu.h"
#include "Controls/ModalResult.h"
#include "Controls/Preview/FilterPreview.h"
#include "Controls/Preview/ProjectFilterPreviewControl.h"
#include "Controls/Widgets/PushButton.h"
#include "Controls/Widgets/Edit.h"
#include "Controls/Widgets/SegmentedControl.h"
#include "Controls/Widgets/ScriptBasedControl.h"

#include "PVNCommon/StandardImages.h"

#include "PVNLib/DataExchange/DataExchange.h"
#include "PVNLib/DataExchange/DataExchangeStorage.h"
#include "PVNLib/Filters/FilterInfo.h"
#include "PVNLib/Filters/LibraryFilterInfo.h"
#include "PVNLib/Library/FilterCategory.h"
#include "PVNLib/Library/FilterCategoryLib.h"
#include "PVNLib/Library/FilterStorage.h"
#include "PVNLib/Rendering/RenderingManager.h"

#include "Zelk_Core/Strings.h"
#include "Zelk_IO/File.h"
#include "Zelk_IO/Utils.h"

#include <utility>

namespace PVN
{

namespace Ids = BrowserMenuIds;
using namespace BrowserFormParts;

namespace
{
// The size of the fonts the window draws at its own scale.
constexpr double UNSCALED = 1;
}

BrowserDocumentsArea::BrowserDocumentsArea(BrowserWindow& window, WindowCommands& commands,
                                           LibraryNavigation& navigation, PreviewTabs& tabs,
                                           ImageCommands& image_commands, SidePages& pages, ProjectOperations& projects,
                                           LibraryColumn& library, BrowserFrame& frame, BrowserSideTabs& side)
    : m_window(window), m_commands(commands), m_navigation(navigation), m_tabs(tabs), m_image_commands(image_commands),
      m_pages(pages), m_projects(projects), m_library(library), m_frame(frame), m_side(side)
{
}

void BrowserDocumentsArea::use_areas(SourceImages& images, ProjectImport& import, ArtboardTabs& artboards,
                                     SidePagesArea& side_pages)
{
    m_images = &images;
    m_import = &import;
    m_artboards = &artboards;
    m_side_pages = &side_pages;
}

DocumentView* BrowserDocumentsArea::find_active_view() const
{
    return documents_view->find_view(active);
}

BrowserDocumentsArea::~BrowserDocumentsArea() = default;

IColorInspector* BrowserDocumentsArea::get_color_inspector() const
{
    return documents_view != nullptr ? documents_view->get_color_inspector() : nullptr;
}

void FilterBrowserForm::build_documents_view()
{
    const double left = COLUMN_WIDTH + SPACING;
    // The export dialog's list starts on the window's active document.
    m_documents.dialogs =
        std::make_unique<DocumentsViewDialogFactory>(m_services, [this] { return m_documents.active; });
    m_documents.documents_view =
        place(new DocumentsViewControl(m_frame.main_panel, *m_documents.services, TAB_ROW_HEIGHT, *m_documents.dialogs),
              {left, 0, left + VIEW_WIDTH, PANEL_HEIGHT}, L | T | R | B);
    m_documents.documents_view->set_size_limits(VIEW_WIDTH, 0, 0, 0);
    // The library's fonts outlive the window; artboard tabs are named in the list font in bold.
    m_documents.documents_view->set_artboard_font(&m_visual->get_font(true, UNSCALED));
    m_documents.documents_view->on_preset_images_complete.subscribe(
        Zelk::Events::make_invoke_adapter(&m_documents, &BrowserDocumentsArea::on_filter_images_loaded));
    m_documents.documents_view->on_render_progress.subscribe(
        Zelk::Events::make_invoke_adapter(&m_documents, &BrowserDocumentsArea::on_render_progress));
    m_documents.documents_view->on_current_zoom_changed.subscribe(
        Zelk::Events::make_invoke_adapter(this, &FilterBrowserForm::on_preview_zoom_changed));
    m_documents.documents_view->on_current_changing.subscribe(
        Zelk::Events::make_invoke_adapter(&m_documents, &BrowserDocumentsArea::on_document_deactivating));
    m_documents.documents_view->on_current_changed.subscribe(
        Zelk::Events::make_invoke_adapter(&m_documents, &BrowserDocumentsArea::on_document_activated));
    m_documents.documents_view->on_artboard_renamed.subscribe(
        Zelk::Events::make_invoke_adapter(&m_documents, &BrowserDocumentsArea::on_artboard_renamed));
    m_documents.documents_view->on_new_tab_request.subscribe(
        Zelk::Events::make_invoke_adapter(&m_documents, &BrowserDocumentsArea::on_new_tab_request));
    m_documents.documents_view->on_empty_link.subscribe(
        Zelk::Events::make_invoke_adapter(&m_documents, &BrowserDocumentsArea::on_open_new_tab_link));
    m_documents.documents_view->on_duplicate_request.subscribe(
        Zelk::Events::make_invoke_adapter(&m_documents, &BrowserDocumentsArea::on_document_duplicated));
    m_documents.documents_view->on_document_closing.subscribe(
        Zelk::Events::make_invoke_adapter(&m_documents, &BrowserDocumentsArea::on_document_closing));
    m_documents.documents_view->on_document_closed.subscribe(
        Zelk::Events::make_invoke_adapter(&m_documents, &BrowserDocumentsArea::on_document_closed));
    m_documents.documents_view->on_notice_link.subscribe(
        Zelk::Events::make_invoke_adapter(&m_notices, &BrowserNoticesArea::on_notice_link));
    m_documents.documents_view->on_context_menu.subscribe(
        Zelk::Events::make_invoke_adapter(this, &FilterBrowserForm::on_preview_context_menu));
    m_documents.documents_view->m_context_menu_event.set_handler(
        call<Controls::ContextMenuEventArgs>([this](auto& arguments) {
            ++m_handled_events;
            run_reporting_failure(*m_form, [&] { show_tab_context_menu(arguments.point); });
        }));
    m_documents.documents_view->on_render_failed.subscribe(
        Zelk::Events::make_invoke_adapter(this, &FilterBrowserForm::on_render_failed));

    m_documents.tool_buttons =
        place(new Controls::SegmentedControl(m_documents.documents_view, 3, false), {8, 37, 89, 64}, L | T);
    const wchar_t* const tools[3][2] = {
        {L"PanButton", L"Pan"}, {L"ZoomButton", L"Zoom"}, {L"InspectButton", L"Inspect"}};
    const std::wstring resources = m_services.get_resource_path(L"");
    for (std::uint32_t segment = 0; segment < 3; ++segment)
    {
        m_documents.tool_buttons->set_segment_text(segment, L"", tools[segment][1]);
        m_documents.tool_buttons->set_segment_image(
            segment, Zelk::IO::combine_path(resources, tools[segment][0] + std::wstring(L".bmp")));
        m_documents.tool_buttons->set_segment_disabled_image(
            segment, Zelk::IO::combine_path(resources, tools[segment][0] + std::wstring(L"Disabled.png")));
    }
    m_documents.tool_buttons->set_selected_segment(0);
    m_documents.tool_buttons->set_focus_order(7000001);
    m_documents.tool_buttons->change_event.set_handler(
        Zelk::Events::make_invoke_adapter(&m_documents, &BrowserDocumentsArea::on_tool_selected));
    m_documents.tool_buttons->data_event.set_handler(
        Zelk::Events::make_invoke_adapter(&m_documents, &BrowserDocumentsArea::on_tool_data));
    m_documents.actual_pixels_button =
        make_button(m_documents.documents_view, L"Actual Pixels", {97, 38, 187, 63}, L | T, 7000004);
    m_documents.actual_pixels_button->set_enabled(false);
    m_documents.actual_pixels_button->click_event.set_handler(
        Zelk::Events::make_invoke_adapter(&m_documents, &BrowserDocumentsArea::on_actual_pixels_click));
    m_documents.show_border_check =
        place(new Controls::CheckBox(m_documents.documents_view), {196, 42, 281, 59}, L | T);
    m_documents.show_border_check->set_text(L"Show Border");
    m_documents.show_border_check->set_checked(true);
    m_documents.show_border_check->set_enabled(false);
    m_documents.show_border_check->set_focus_order(7000005);
    m_documents.show_border_check->click_event.set_handler(
        Zelk::Events::make_invoke_adapter(&m_documents, &BrowserDocumentsArea::on_show_border_click));
    m_documents.show_original_check =
        place(new Controls::CheckBox(m_documents.documents_view), {287, 42, 379, 59}, L | T);
    m_documents.show_original_check->set_text(L"Show Original");
    m_documents.show_original_check->set_focus_order(7000006);
    m_documents.show_original_check->click_event.set_handler(
        Zelk::Events::make_invoke_adapter(&m_documents, &BrowserDocumentsArea::on_show_original_click));
    m_documents.download_filters_link =
        make_link(m_documents.documents_view, L"Filter Library: Download more filters", {446, 43, 447, 57}, T | R);
    m_documents.filter_library_link =
        make_link(m_documents.documents_view, L"Filter Library", {446, 43, 447, 57}, T | R);
    // Auto-sized links grow to the right: each ends where the room before Filter Editor ends.
    for (Controls::LinkLabel* link : {m_documents.download_filters_link, m_documents.filter_library_link})
    {
        const Controls::ControlRect bounds = link->get_bounds();
        link->set_bounds({453 - bounds.width(), bounds.top, 453, bounds.bottom});
        // Offered once the online library is given to the window.
        link->set_enabled(m_notices.online_library != nullptr);
        link->click_event.set_handler(
            Zelk::Events::make_invoke_adapter(&m_notices, &BrowserNoticesArea::on_library_link));
    }
    // Enabled while the window has documents (the no-documents state turns it off).
    m_documents.filter_editor_button =
        make_button(m_documents.documents_view, L"Filter Editor...", {461, 38, 551, 63}, T | R, 7000009);
    m_documents.filter_editor_button->click_event.set_handler(
        Zelk::Events::make_invoke_adapter(this, &FilterBrowserForm::on_filter_editor_button));

    m_documents.close_button =
        make_button(m_documents.documents_view, m_standalone ? L"Close" : L"Cancel", {478, 697, 551, 722}, R | B, 2);
    m_documents.close_button->click_event.set_handler(
        Zelk::Events::make_invoke_adapter(&m_documents, &BrowserDocumentsArea::on_close_clicked));
    m_documents.apply_button = make_button(
        m_documents.documents_view, m_standalone ? L"Save Image As..." : L"Apply",
        m_standalone ? Controls::ControlRect{356, 697, 471, 722} : Controls::ControlRect{398, 697, 471, 722}, R | B, 1);
    m_documents.apply_button->click_event.set_handler(
        Zelk::Events::make_invoke_adapter(&m_documents, &BrowserDocumentsArea::on_apply_clicked));
    // Save Image As... saves the rendered picture; Apply hands it to the host editor.
    m_form->set_default_button(m_documents.apply_button);
    m_documents.render_strip = std::make_unique<BrowserRenderStrip>(
        m_documents.documents_view, Controls::ControlRect{0, PANEL_HEIGHT - 45, VIEW_WIDTH, PANEL_HEIGHT});
    m_documents.render_strip->get_channels_button().click_event.set_handler(
        Zelk::Events::make_invoke_adapter(this, &FilterBrowserForm::on_configure_channels));
    m_documents.render_strip->get_channels_button().set_enabled(true);
    m_documents.render_strip->set_combo_handler(
        [this](std::size_t position) { m_documents.on_channel_combo_changed(position); });
    m_documents.render_strip->set_segment_handler(
        [this](std::size_t position) { m_documents.on_channel_segment_changed(position); });
    m_bitmaps->load(m_services.get_resource_path(L""), m_form->get_scale_factor());
    layout_library_links();
}

void FilterBrowserForm::create_first_document()
{
    // The application made the first document over its image source (the host editor's picture in plug-in mode).
    Document* document = m_application.get_active_document();
    if (document == nullptr)
    {
        m_documents.no_documents = true;
        return;
    }
    open_tab(document);
}

void FilterBrowserForm::open_tab(Document* document)
{
    // The tab left for the new one: its artboard's thumbnail follows its renders again.
    if (m_documents.active != nullptr && m_documents.active != document)
        m_documents.active->clear_artboard_thumbnail_hold();
    m_documents.active = document;
    if (m_standalone && document->get_standard_image_id().empty())
        document->set_standard_image_id(get_default_standard_image_id());
    update_preview_size();
    if (document->get_rendering_manager() == nullptr)
        document->create_rendering_manager(*m_documents.services);
    {
        struct Opening
        {
            bool& flag;
            ~Opening() { flag = false; }
        } opening{m_documents.opening_tab};
        m_documents.opening_tab = true;
        m_documents.documents_view->add_document(document);
        m_documents.documents_view->refresh_current_preview();
    }
    // Until a filter is chosen the preview shows the source image. A tab that took its filter while it was added
    // (an artboard of a project read from its file) keeps the result view that choice gave it. An artboard's tab
    // shows the zoom the artboard keeps; any other fits the picture.
    if (DocumentView* view = m_documents.documents_view->find_view(document))
    {
        if (document->get_filter() == nullptr)
            view->get_preview()->set_view_mode(Controls::FilterPreview::VIEW_SOURCE);
        if (Artboard* artboard = document->get_artboard())
            view->get_preview()->set_zoom(artboard->get_ui_settings().PreviewZoomFactor);
        else
            view->get_preview()->zoom_to_fit();
        view->get_fetching_manager()->start();
    }
}

void FilterBrowserForm::new_tab()
{
    BrowserApplication& application = m_application;
    auto document = std::make_unique<Document>(*m_documents.services, m_documents.documents_view->make_unique_name());
    document->set_data_exchange(std::make_unique<PVNLib::DataExchange>(application.get_own_data_exchange()));
    open_tab(application.add_document(std::move(document)));
}

void FilterBrowserForm::duplicate_tab()
{
    DocumentsHeaderItem* tab = std::exchange(m_documents.menu_tab, nullptr);
    const Document* document = tab != nullptr ? tab->view->get_document() : m_documents.active;
    // An artboard has one tab: a second one would show it beside its own.
    if (!m_documents.no_documents && (document == nullptr || document->get_artboard() == nullptr))
        m_documents.documents_view->request_duplicate(tab != nullptr ? tab->view : nullptr);
}

void FilterBrowserForm::close_tab()
{
    DocumentsHeaderItem* tab = std::exchange(m_documents.menu_tab, nullptr);
    if (m_documents.no_documents || !m_documents.documents_view->has_documents())
        return;
    if (tab != nullptr)
        m_documents.documents_view->close_document(tab->view->get_document());
    else
        m_documents.documents_view->close_current();
}

void BrowserDocumentsArea::on_new_tab_request(const DocumentViewEventArgs&)
{
    m_window.count_handled_event();
    run_reporting_failure(m_window.get_form(), [&] {
        m_window.probe_work(L"new tab");
        if (!m_window.is_released())
            m_tabs.new_tab();
    });
}

void BrowserDocumentsArea::on_open_new_tab_link(const Controls::ControlNotificationEventArgs&)
{
    m_window.count_handled_event();
    run_reporting_failure(m_window.get_form(), [&] {
        m_window.probe_work(L"new tab link");
        if (m_window.is_released())
            return;
        // Without a project the link reads "Open a new tab."; in a project without artboards it is "Create an
        // artboard.": a tab of the project shows one of its artboards.
        const XProject* project = m_window.application().get_project();
        if (project == nullptr)
            m_tabs.new_tab();
        else if (project->get_artboards().empty())
            m_projects.new_artboard();
    });
}

void BrowserDocumentsArea::on_document_deactivating(const DocumentViewEventArgs& arguments)
{
    m_window.count_handled_event();
    run_reporting_failure(m_window.get_form(), [&] {
        DocumentView* outgoing = arguments.view;
        if (outgoing == nullptr || m_window.is_released())
            return;
        const LibraryColumn::ScrollPositions positions = m_library.get_scroll_positions();
        outgoing->tree_position = positions.tree;
        outgoing->list_position = positions.list;
        outgoing->library_positions_kept = true;
        // The tab left renders no more and its settings leave the page; the tab shown next takes both up again.
        Document* left = outgoing->get_document();
        if (left != nullptr && left->is_render_ready() && !left->get_rendering_manager()->is_rendering_complete())
        {
            left->get_rendering_manager()->stop_rendering();
            outgoing->render_stopped = true;
        }
        m_pages.clear_settings_page();
    });
}

void BrowserDocumentsArea::on_artboard_renamed(const DocumentViewEventArgs&)
{
    m_window.count_handled_event();
    run_reporting_failure(m_window.get_form(), [&] {
        if (m_window.is_released())
            return;
        // The rows hold the artboards' names as their texts: they are filled again.
        if (m_frame.artboards_list != nullptr)
            m_projects.refresh_artboards_list();
        m_import->invalidate_filter_preview();
        m_commands.update_caption();
    });
}

void BrowserDocumentsArea::on_document_activated(const DocumentViewEventArgs& arguments)
{
    m_window.count_handled_event();
    run_reporting_failure(m_window.get_form(), [&] {
        m_window.probe_work(L"tab activated");
        Document* document = arguments.document;
        DocumentView* view = arguments.view;
        if (document == nullptr || view == nullptr || m_window.is_released())
            return;
        BrowserApplication& application = m_window.application();
        // The tab left behind keeps its filter; its viewing time ends here, and its artboard's thumbnail follows
        // its renders again.
        if (active != nullptr && active != document)
        {
            viewing.set_viewed_filter(0);
            active->clear_artboard_thumbnail_hold();
        }
        application.set_active_document(document);
        active = document;
        // A tab is shown again before the artboard's filter is taken: the filter's render starts only in a window
        // that has a document to render. Show Original's check box follows its command, offered again then.
        if (no_documents)
        {
            m_side_pages->set_no_documents(false);
            tool_buttons->set_enabled(true);
        }
        m_artboards->note_active_artboard(*document);
        m_import->enter_tab_mode(*document);

        // The tab's category and filter come back in the library column; an artboard's tab shows its filter's
        // category as its tab's mode chose it (or keeps the tree without a selection without a filter).
        const Artboard* artboard = application.get_project() != nullptr ? document->get_artboard() : nullptr;
        if (artboard == nullptr)
        {
            PVNLib::FilterCategory* category = view->filter_category;
            if (category == nullptr || !m_library.lists_category(category))
                category = m_window.get_visual().get_filter_storage().get_active_category();
            // The list shows the tab's filter selected, or nothing.
            if (category == nullptr || !m_navigation.select_category_showing(category, document->get_filter()))
                m_navigation.select_category_showing(m_navigation.get_first_start_category(), document->get_filter());
        }
        if (view->library_positions_kept)
        {
            m_library.set_scroll_positions({.tree = view->tree_position, .list = view->list_position});
        }
        PVNLib::FilterInfo* filter = document->get_filter();

        Controls::FilterPreview& preview = *view->get_preview();
        show_border_check->set_checked(view->show_border);
        m_commands.check_menu_item(Ids::SHOW_BORDER, view->show_border);
        m_commands.update_zoom_commands(preview);
        // The menus and the side pages' title speak of this tab's picture and selection.
        if (m_images != nullptr)
            m_images->update_built_in_preview_marks();
        m_navigation.update_selection_state();
        m_commands.check_menu_item(document->is_reduced_preview() ? Ids::PREVIEW_REDUCED : Ids::PREVIEW_ACTUAL, true);
        tool_buttons->set_selected_segment(preview.get_mouse_mode() == Controls::FilterPreview::MOUSE_ZOOM      ? 1
                                           : preview.get_mouse_mode() == Controls::FilterPreview::MOUSE_INSPECT ? 2
                                                                                                                : 0);
        const bool ready = document->is_render_ready() && filter != nullptr;
        // A render stopped when the tab was left goes on, keeping the blocks it had finished.
        if (ready)
            view->resume_stopped_render();
        view->render_stopped = false;
        preview_complete = ready && document->get_rendering_manager()->is_rendering_complete();
        // The bar is plain only while the tab's render runs.
        render_strip->set_progress(
            !ready             ? 0
            : preview_complete ? 100
                               : static_cast<std::int32_t>(document->get_preview_storage()->get_progress().first * 100),
            !ready || preview_complete);
        rebuild_channel_controls();
        m_pages.show_about(filter);
        // The filter's controls follow its settings; the state its filter was left in brings back the Lighting
        // page's selection.
        if (ready)
        {
            m_pages.restore_lighting_state(
                find_filter_session(*document, m_window.get_visual().get_filter_storage(), filter_sessions));
        }
        m_tabs.remember_viewed_filter_id();
        // The list's thumbnails render again; Show Original comes back as the tab had it. A tab without a filter
        // shows its source image as the picture itself, not as the original of a result: Show Original stays off.
        if (PVNLib::RenderingManager* thumbnails = m_library.get_thumbnails_renderer())
            thumbnails->set_enabled(true);
        m_tabs.set_show_original(filter != nullptr && view->show_original);
        if (filter == nullptr)
            preview.set_view_mode(Controls::FilterPreview::VIEW_SOURCE);
        // The picture's commands follow the tab shown: an artboard's picture is its background. A tab without a
        // filter offers them as well, also after the window had no tab (nothing loads there).
        enable_image_commands(true);
        m_commands.update_caption();
        say(L"tab activated: " + document->get_display_name());
    });
}

void BrowserDocumentsArea::on_document_duplicated(const DocumentViewEventArgs& arguments)
{
    m_window.count_handled_event();
    run_reporting_failure(m_window.get_form(), [&] {
        m_window.probe_work(L"tab duplicated");
        Document* original = arguments.document;
        // An artboard has one tab: its copy would show the same artboard.
        if (original == nullptr || m_window.is_released() || original->get_artboard() != nullptr)
            return;
        if (original == active && is_render_ready())
            store_filter_session();
        BrowserApplication& application = m_window.application();
        std::unique_ptr<Document> copy = original->clone(documents_view->make_unique_name());
        PVNLib::FilterInfo* filter = original->get_filter();
        // The copy loads its filter anew.
        copy->replace_filter(nullptr);
        Document* added = application.add_document(std::move(copy));
        added->create_rendering_manager(documents_view->services());
        documents_view->add_document(added, arguments.view, true, true);
        documents_view->select_document(added);
        if (DocumentView* view = this->documents_view->find_view(added))
        {
            view->filter_category = arguments.view != nullptr ? arguments.view->filter_category : nullptr;
            view->get_preview()->zoom_to_fit();
        }
        if (filter == nullptr)
            return;
        PVNLib::FilterCategory* category = arguments.view != nullptr ? arguments.view->filter_category : nullptr;
        if (category != nullptr && m_navigation.select_category(category) && category->contains(filter, false))
            m_navigation.fill_filter_list(filter);
        m_tabs.select_filter(filter);
    });
}

void BrowserDocumentsArea::on_document_closing(const DocumentViewEventArgs& arguments)
{
    m_window.count_handled_event();
    run_reporting_failure(m_window.get_form(), [&] {
        Document* document = arguments.document;
        if (document == nullptr || m_window.is_released())
            return;
        // The filter's session outlives the tab (its renderer goes next): in the artboard for a project's filter
        // there, which changes what the project file stores, else in the window's sessions.
        if (store_session_of(*document))
        {
            document->get_artboard()->get_project()->mark_modified();
            m_commands.update_caption();
        }
    });
}

void BrowserDocumentsArea::on_document_closed(const DocumentViewEventArgs& arguments)
{
    m_window.count_handled_event();
    run_reporting_failure(m_window.get_form(), [&] {
        m_window.probe_work(L"tab closed");
        Document* document = arguments.document;
        if (document == nullptr || m_window.is_released())
            return;
        ServicesHost& services = m_window.services();
        BrowserApplication& application = m_window.application();
        if (document == active)
        {
            if (is_render_ready())
                store_filter_session();
            viewing.set_viewed_filter(0);
            document->clear_artboard_thumbnail_hold();
            active = nullptr;
        }
        m_artboards->forget_artboard_tab(*document);
        application.remove_document(document);
        // The documents view activates the next tab itself, when there is one. With none left, an open project
        // has no current artboard.
        if (services.get_documents().empty())
        {
            if (XProject* project = application.get_project())
                project->set_selected_artboard_id(XProject::NO_ARTBOARD);
            enter_no_documents();
            enable_image_commands(false);
        }
        say(L"tab closed");
    });
}

void BrowserDocumentsArea::enter_no_documents()
{
    m_side_pages->set_no_documents(true);
    active = nullptr;
    preview_complete = false;
    m_pages.show_about(nullptr);
    render_strip->hide();
    actual_pixels_button->set_enabled(false);
    tool_buttons->set_enabled(false);
    show_original_check->set_enabled(false);
    m_commands.update_caption();
    m_commands.update_commands();
}

std::vector<Controls::Control*> FilterBrowserForm::get_tool_row() const
{
    return {m_documents.tool_buttons,        m_documents.actual_pixels_button,  m_documents.show_border_check,
            m_documents.show_original_check, m_documents.download_filters_link, m_documents.filter_library_link,
            m_documents.filter_editor_button};
}

void FilterBrowserForm::layout_library_links()
{
    // The long link shows while it starts clear of Show Original; otherwise the short one takes its place.
    constexpr double LINK_GAP = 8;
    const bool long_fits = m_documents.download_filters_link->get_bounds().left >=
                           m_documents.show_original_check->get_bounds().right + LINK_GAP;
    m_documents.download_filters_link->set_visible(long_fits);
    m_documents.filter_library_link->set_visible(!long_fits);
}

void FilterBrowserForm::set_show_original(bool on)
{
    check_menu_item(Ids::SHOW_ORIGINAL, on);
    m_documents.show_original_check->set_checked(on);
    DocumentView* view =
        m_documents.active != nullptr ? m_documents.documents_view->find_view(m_documents.active) : nullptr;
    if (view == nullptr)
        return;
    view->show_original = on;
    if (on)
    {
        view->get_preview()->set_view_mode(Controls::FilterPreview::VIEW_SOURCE);
        view->get_fetching_manager()->start();
        // A render that is complete shows so while the original is shown.
        if (m_documents.active->is_render_ready() &&
            m_documents.active->get_rendering_manager()->is_rendering_complete())
            m_documents.render_strip->set_progress(100, true);
    }
    else if (m_documents.is_render_ready() && m_documents.active->get_filter() != nullptr)
    {
        // Without a render the preview stays on the original.
        view->get_preview()->set_view_mode(Controls::FilterPreview::VIEW_RESULT);
        m_control_dialogs.update_settings_controls();
    }
}

bool FilterBrowserForm::set_show_border(bool show)
{
    if (m_visual->get_filter_storage().is_empty())
        return true;
    if (DocumentView* view =
            m_documents.active != nullptr ? m_documents.documents_view->find_view(m_documents.active) : nullptr)
        view->show_border = show;
    m_documents.show_border_check->set_checked(show);
    check_menu_item(Ids::SHOW_BORDER, show);
    m_documents.update_show_border();
    return false;
}

bool BrowserDocumentsArea::renders_seamless() const
{
    return is_render_ready() && active->get_rendering_manager()->get_settings(true).seamless;
}

bool BrowserDocumentsArea::show_border_offered() const
{
    if (no_documents || active == nullptr || active->get_filter() == nullptr)
        return false;
    return !is_render_ready() || renders_seamless();
}

void BrowserDocumentsArea::update_show_border()
{
    if (show_border_check == nullptr || documents_view == nullptr)
        return;
    show_border_check->set_enabled(show_border_offered());
    if (DocumentView* shown = active != nullptr && !no_documents ? documents_view->find_view(active) : nullptr)
        shown->get_preview()->set_border_visible(shown->show_border && renders_seamless());
}

void FilterBrowserForm::on_show_border_command()
{
    set_show_border(!m_documents.show_border_check->is_checked());
}

void FilterBrowserForm::update_zoom_commands(const Controls::FilterPreview& preview)
{
    const int zoom = preview.get_zoom_factor();
    m_documents.actual_pixels_button->set_enabled(zoom != 1);
    // Actual Pixels, Zoom In and Zoom Out take their enabling from the same factor and the preview's limits.
    update_commands();
    // An artboard keeps its preview's zoom in the project; a new value marks the project modified. While a tab
    // opens, its preview passes through other factors before it gets the stored one, which must not replace it.
    Document* document = m_documents.active;
    if (!m_documents.opening_tab && document != nullptr && m_application.get_project() != nullptr &&
        document->get_artboard() != nullptr)
        document->get_artboard()->set_ui_settings(zoom);
}

void FilterBrowserForm::on_preview_zoom_changed(const DocumentViewEventArgs& arguments)
{
    count_handled_event();
    if (arguments.view != nullptr && arguments.document != nullptr && arguments.document == m_documents.active)
        update_zoom_commands(*arguments.view->get_preview());
}

void FilterBrowserForm::remember_viewed_filter_id()
{
    if (!has_current_item())
        return;
    if (const auto* library = dynamic_cast<const PVNLib::LibraryFilterInfo*>(get_current_item()))
        m_documents.viewing.set_viewed_filter(library->get_library_id());
}

void BrowserDocumentsArea::on_show_border_click(const Controls::ControlNotificationEventArgs&)
{
    m_window.count_handled_event();
    m_tabs.set_show_border(show_border_check->is_checked());
}

void BrowserDocumentsArea::on_show_original_click(const Controls::ControlNotificationEventArgs&)
{
    m_window.count_handled_event();
    m_tabs.set_show_original(show_original_check->is_checked());
}

void BrowserDocumentsArea::on_actual_pixels_click(const Controls::ControlNotificationEventArgs&)
{
    m_window.count_handled_event();
    if (DocumentView* view = active != nullptr ? this->documents_view->find_view(active) : nullptr)
        view->get_preview()->reset_zoom();
}

void BrowserDocumentsArea::on_tool_data(const Controls::DataEventArgs& arguments)
{
    m_window.count_handled_event();
    constexpr std::uintptr_t ZOOM_TOOL_DOUBLE_CLICK = 1;
    if (reinterpret_cast<std::uintptr_t>(arguments.data) != ZOOM_TOOL_DOUBLE_CLICK)
        return;
    if (DocumentView* view = active != nullptr ? this->documents_view->find_view(active) : nullptr)
        view->get_preview()->reset_zoom();
}

void BrowserDocumentsArea::on_tool_selected(const Controls::ControlNotificationEventArgs&)
{
    m_window.count_handled_event();
    DocumentView* view = active != nullptr ? this->documents_view->find_view(active) : nullptr;
    if (view == nullptr)
        return;
    view->get_preview()->set_mouse_mode(tool_buttons->is_segment_selected(1)   ? Controls::FilterPreview::MOUSE_ZOOM
                                        : tool_buttons->is_segment_selected(2) ? Controls::FilterPreview::MOUSE_INSPECT
                                                                               : Controls::FilterPreview::MOUSE_HAND);
}

void BrowserDocumentsArea::on_close_clicked(const Controls::ControlNotificationEventArgs&)
{
    m_window.count_handled_event();
    m_window.get_form().set_modal_result(Controls::MODAL_RESULT_CANCEL);
}

void BrowserDocumentsArea::on_apply_clicked(const Controls::ControlNotificationEventArgs&)
{
    m_window.count_handled_event();
    if (m_window.is_standalone())
    {
        run_reporting_failure(m_window.get_form(), [&] { m_image_commands.save_image(); });
        return;
    }
    // The host editor gets a copy of the selected filter with the settings the user gave it in the window (the
    // channel shown included); without a selected filter whose document renders, the host keeps what it has.
    auto* selected = dynamic_cast<PVNLib::FilterInfo*>(m_navigation.find_current_item());
    if (selected != nullptr && is_render_ready())
        run_reporting_failure(m_window.get_form(), [&] {
            m_tabs.warn_discrete_filter();
            std::unique_ptr<PVNLib::FilterInfo> result(selected->clone());
            active->get_rendering_manager()->store_to_preset(result->get_preset(0), m_images->selected_channel());
            m_window.application().set_result_filter(*result);
        });
    m_window.get_form().set_modal_result(Controls::MODAL_RESULT_OK);
    if (selected != nullptr)
        run_reporting_failure(m_window.get_form(), [&] { note_filter_output(); });
}

} // namespace PVN
