#include "Application/Browser/FilterBrowserForm.h"

#include "Application/Browser/BrowserBitmaps.h"
#include "Application/Browser/CategoryImages.h"
#include "Controls/BitmapWrapper.h"

#include "Application/Browser/AntialiasingMenu.h"
#include "Application/Browser/BrowserCaption.h"
#include "Application/Browser/BrowserDocumentServices.h"
#include "Application/Browser/BrowserMenu.h"
#include "Application/Browser/BrowserMenuIds.h"
#include "Application/Browser/BrowserRenderStrip.h"
#include "Application/Browser/FilterImageIds.h"
#include "Application/Browser/FilterStorageVisual.h"
#include "Application/Browser/InPlaceRename.h"
#include "Application/Browser/PreviewSize.h"
#include "Application/Browser/RenderStripLayout.h"
#include "Application/Browser/ThumbnailSettings.h"
#include "Application/Dialogs/ConfigureChannelsForm.h"
#include "Application/Dialogs/FileProcessingForm.h"
#include "Application/Dialogs/LibraryUpdatesSource.h"
#include "Application/Dialogs/ProgressOperation.h"
#include "Application/Documents/Document.h"
#include "Application/Documents/DocumentView.h"
#include "Application/Documents/DocumentViewEvents.h"
#include "Application/Documents/DocumentsViewControl.h"
#include "Application/Documents/FetchingManager.h"
#include "Application/Documents/FilterThumbnailsRenderingStorage.h"
#include "Application/Documents/NotifyManagerNotices.h"
#include "Application/Documents/ListBoxVisibleItems.h"
#include "Application/Documents/PreviewRenderingStorage.h"
#include "Application/Options/OptionsForm.h"
#include "Application/Services/CategoryTree.h"
#include "Application/Services/HelpManager.h"
#include "Application/Services/MessageBoxes.h"
#include "Application/Services/SettingsBackupManager.h"
#include "Application/Services/UrlManager.h"
#include "Application/Services/UserInterfaceHelpers.h"
#include "Application/Startup/ApplicationEvents.h"
#include "Application/Startup/BuildInfo.h"
#include "Application/Startup/FolderTree.h"
#include "Application/Startup/LocalApplication.h"
#include "Application/Startup/StartArguments.h"

#include "Controls/DrawingOperations.h"
#include "Controls/FileDialogs.h"
#include "Controls/Label.h"
#include "Controls/Lists/ListBox.h"
#include "Controls/Lists/ListEventArgs.h"
#include "Controls/Lists/TreeView.h"
#include "Controls/Menu.h"
#include "Controls/Preview/FilterPreview.h"
#include "Controls/PushButton.h"
#include "Controls/SystemColors.h"
#include "Controls/TextDrawing.h"
#include "Controls/TimerWrapper.h"
#include "Controls/Widgets/Bevel.h"
#include "Controls/Widgets/Edit.h"
#include "Controls/Widgets/Panel.h"
#include "Controls/Widgets/SegmentedControl.h"
#include "Controls/Widgets/Splitter.h"
#include "Controls/Widgets/TabHeader.h"

#include "PVNCommon/ExternalRequests.h"
#include "PVNCommon/MessageBox.h"
#include "PVNCommon/StandardImages.h"

#include "PVNLib/DataExchange/DataExchange.h"
#include "PVNLib/DataExchange/DataExchangeMap.h"
#include "PVNLib/DataExchange/DataExchangeStorage.h"
#include "PVNLib/DataExchange/MainEnvironmentStorage.h"
#include "PVNLib/Filters/FilterInfo.h"
#include "PVNLib/Filters/LibraryFilterInfo.h"
#include "PVNLib/Filters/Preset.h"
#include "PVNLib/Graph/ComponentManager.h"
#include "PVNLib/Graph/CurvePresets.h"
#include "PVNLib/Graph/ExportChannels.h"
#include "PVNLib/Graph/RootComponent.h"
#include "PVNLib/Library/FilterCategory.h"
#include "PVNLib/Library/FilterCategoryLib.h"
#include "PVNLib/Library/FilterStorage.h"
#include "PVNLib/Library/LibraryStructure.h"
#include "PVNLib/Rendering/RenderingManager.h"
#include "PVNLib/Rendering/RenderingStorage.h"
#include "PVNLib/Search/FilterSearch.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Log.h"
#include "Zelk_Core/Strings.h"
#include "Zelk_IO/File.h"
#include "Zelk_IO/Utils.h"
#include "Zelk_UI/Screens.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <set>

namespace PVN
{

using Zelk::Strings::format;
namespace Ids = BrowserMenuIds;
using BrowserSearchComplete = PVNLib::FilterSearch::SearchCompleteEvent<PVNLib::FilterSearch::SearchTargetType::Browser>;
using BrowserSearchStart = PVNLib::FilterSearch::SearchingStartEvent<PVNLib::FilterSearch::SearchTargetType::Browser>;

namespace
{

template <class Event>
using Handler = Zelk::OS::MethodEventHandler<Event, FilterBrowserForm>;

constexpr double CLIENT_WIDTH = 1199;
constexpr double CLIENT_HEIGHT = 734;
constexpr double ARTBOARDS_WIDTH = 250;
constexpr double SPACING = 9;
constexpr double COLUMN_WIDTH = 373;
constexpr double VIEW_WIDTH = 558;
constexpr double PANEL_HEIGHT = 732;
constexpr double TREE_WIDTH = 150;
constexpr double SIDE_TABS_HEIGHT = 436;
constexpr double TAB_ROW_HEIGHT = 31;
constexpr double LIST_ROW_HEIGHT = 52;
constexpr double TREE_ROW_HEIGHT = 20;
constexpr std::uint64_t SEARCH_TIMER_ID = 98;
constexpr std::uint64_t SEARCH_COMMIT_TIMER_ID = 198;
constexpr std::uint32_t SEARCH_PAUSE_MS = 400;
constexpr std::uint32_t SEARCH_COMMIT_MS = 10000;
constexpr std::int32_t RETURN_KEY = 13;
constexpr std::int32_t ESCAPE_KEY = 27;
constexpr std::int32_t KEY_F2 = 0xF705;
constexpr std::int32_t KEY_UP = 0xF700;
constexpr std::int32_t KEY_DOWN = 0xF701;
constexpr std::uint32_t OPTION_BIT = 1;
constexpr std::uint32_t CONTROL_BIT = 2;
constexpr std::uint32_t SHIFT_BIT = 4;
// The in-place rename edits, and where the texts of tree entries and list rows start.
constexpr double RENAME_WIDTH = 140;
constexpr double RENAME_HEIGHT = 21;
constexpr double TREE_TEXT_INDENT = 18 + 21 - 3;
constexpr double LIST_TEXT_LEFT = 58;
constexpr std::size_t SHOWN_REQUESTS = 4;

constexpr std::uint32_t L = Controls::ANCHOR_LEFT;
constexpr std::uint32_t T = Controls::ANCHOR_TOP;
constexpr std::uint32_t R = Controls::ANCHOR_RIGHT;
constexpr std::uint32_t B = Controls::ANCHOR_BOTTOM;

// The program tells a session (and a user starting it from a terminal) what it did.
void say(const std::wstring& line)
{
    std::printf("%s\n", Zelk::Strings::to_utf8(line).c_str());
    std::fflush(stdout);
}

template <class Control>
Control* place(Control* control, const Controls::ControlRect& bounds, std::uint32_t anchors, bool visible = true)
{
    control->set_bounds(bounds);
    control->set_anchors(anchors);
    control->set_visible(visible);
    return control;
}

Controls::Panel* make_panel(Controls::Control* parent, const Controls::ControlRect& bounds, std::uint32_t anchors,
                            std::uint32_t style = Controls::PANEL_PLAIN)
{
    return place(new Controls::Panel(parent, style), bounds, anchors);
}

Controls::PushButton* make_button(Controls::Control* parent, const std::wstring& text,
                                  const Controls::ControlRect& bounds, std::uint32_t anchors, std::uint32_t focus_order)
{
    auto* button = new Controls::PushButton(parent, false);
    button->set_text(text);
    button->set_focus_order(focus_order);
    return place(button, bounds, anchors);
}

// An image button with the picture of the name (".bmp") and its disabled form ("Disabled.png").
Controls::PushButton* make_image_button(Controls::Control* parent, const std::wstring& resources,
                                        const std::wstring& name, const std::wstring& tooltip,
                                        const Controls::ControlRect& bounds, std::uint32_t anchors,
                                        std::uint32_t focus_order)
{
    auto* button = new Controls::PushButton(parent, true);
    place(button, bounds, anchors);
    button->load_image(Zelk::IO::combine_path(resources, name + L".bmp"));
    button->load_disabled_image(Zelk::IO::combine_path(resources, name + L"Disabled.png"));
    button->set_tooltip_provider([tooltip](const Zelk::NativePoint&) { return tooltip; });
    button->set_focus_order(focus_order);
    return button;
}

Controls::Label* make_label(Controls::Control* parent, const std::wstring& text, const Controls::ControlRect& bounds,
                            std::uint32_t anchors, bool wrap = false)
{
    auto* label = new Controls::Label(parent);
    label->set_word_wrap(wrap);
    label->set_text(text);
    return place(label, bounds, anchors);
}

Controls::LinkLabel* make_link(Controls::Control* parent, const std::wstring& text, const Controls::ControlRect& bounds,
                               std::uint32_t anchors)
{
    auto* link = new Controls::LinkLabel(parent, 0);
    link->set_text(text);
    link->set_auto_size(true);
    return place(link, bounds, anchors);
}

// Removes the handler when the environment holds one equal to it.
void remove_if_registered(Zelk::OS::Environment& environment, const Zelk::OS::EventHandler& handler)
{
    if (environment.has_handler(handler))
        environment.remove_handler(handler);
}

} // namespace

// Load problems are shown over the window; their follow-ups through the online library do not start yet.
class FilterBrowserForm::LoadProblemHost : public LoadProblemMessages::Host
{
public:
    explicit LoadProblemHost(FilterBrowserForm& window) : m_window(window) {}
    bool alert(const std::wstring& message, bool yes_no) override
    {
        const std::uint32_t answer = show_message_box(m_window.m_form->get_handle(), message, yes_no ? 4 : 0, 2, 0, 1);
        return answer == PVNCommon::MESSAGE_RESULT_YES;
    }
    void open_download_page() override
    {
        open_url(LocalApplication::get_instance().get_url_manager().get_tracked_url(UrlManager::PROGRAM_DOWNLOAD),
                 m_window.m_form->get_handle(), false);
    }
    void check_for_update(const PVNLib::Version& required) override
    {
        Zelk::Kernel::log_message(format(L"The update check for version %ls is not started: the library connection "
                                         L"is not available.\n",
                                         required.to_string().c_str()));
    }
    bool is_restore_start() override
    {
        return has_start_word(L"/restore");
    }

private:
    FilterBrowserForm& m_window;
};

FilterBrowserForm::FilterBrowserForm(Controls::Control* parent)
{
    LocalApplication& application = LocalApplication::get_instance();
    m_form = std::make_unique<Controls::Form>(&application.get_environment(),
                                              Controls::FORM_RESIZABLE | Controls::FORM_MINIATURIZABLE |
                                                  Controls::FORM_CLOSABLE,
                                              parent);
    try
    {
        m_standalone = application.get_data_exchange().is_local();
        Controls::FontInfo font;
        font.size = 14;
        m_form->set_font(font);
        m_form->set_client_rect({0, 0, CLIENT_WIDTH, CLIENT_HEIGHT});
        update_caption();
        m_form->set_size_limits(1106, 578, 0, 0);

        // The library is the application's: made with the interface, or here when this window is the first.
        m_visual = &application.open_filter_library();
        m_services = std::make_unique<BrowserDocumentServices>();
        create_image_storages();
        m_search = std::make_unique<PVNLib::FilterSearch::FilterSearchIndexer>(
            &application.get_environment(), application.get_user_data_path(L"SearchIndex"),
            &m_visual->get_filter_storage());
        // The index is brought in step on its own thread; a search typed meanwhile waits behind it.
        m_search->synchronize();
        application.get_environment().add_handler(
            Handler<BrowserSearchComplete>(&FilterBrowserForm::on_search_complete, this));

        m_bitmaps = std::make_unique<BrowserBitmaps>();
        build_menu();
        build_controls();
        create_first_document();
        create_thumbnail_renderer();
        m_progress_form = std::make_unique<FileProcessingForm>(m_form.get());
        subscribe_environment();

        try
        {
            m_form->set_move_cursor(application.get_drag_cursor());
            m_form->set_copy_cursor(application.get_drag_copy_cursor());
            m_form->set_declined_cursor(application.get_declined_drag_cursor());
        }
        catch (const Zelk::StateError&)
        {
            // An application without interface (tests) makes no drag cursors; drags are off in the window anyway.
        }
        m_form->m_close_query_event.set_handler(
            Zelk::Events::make_invoke_adapter(this, &FilterBrowserForm::on_close_query));
        m_form->m_after_show_event.set_handler(
            Zelk::Events::make_invoke_adapter(this, &FilterBrowserForm::on_form_shown));
        m_form->m_bounds_changed_event.set_handler(
            Zelk::Events::make_invoke_adapter(this, &FilterBrowserForm::on_bounds_changed));
        place_window();

        rebuild_category_tree();
        PVNLib::FilterStorage& storage = m_visual->get_filter_storage();
        PVNLib::FilterCategory* active = storage.get_active_category();
        if (active == nullptr || !select_category(active))
            select_category(get_first_start_category());
        update_side_tabs_label();
    }
    catch (...)
    {
        release();
        throw;
    }
}

FilterBrowserForm::~FilterBrowserForm()
{
    prepare_destruction();
}

// ---- Construction ----

void FilterBrowserForm::build_menu()
{
    LocalApplication& application = LocalApplication::get_instance();
    BrowserMenu::State state;
    state.standalone = m_standalone;
    state.recent_projects = !application.get_preferences().get_recent_projects().empty();
    state.recent_images = !application.get_preferences().get_recent_images().empty();
    state.hide_size_notice = application.get_preferences().get_hide_preview_size_notice();
    state.reduce_preview = application.get_options().get_reduce_preview_size();
    for (const StandardImageListEntry& entry : get_opaque_standard_image_list())
        state.built_in_previews.push_back(entry.display_name);
    Controls::MainMenu& menu = m_form->get_main_menu();
    BrowserMenu::build(menu, state, [this](Controls::MenuItem& item) {
        item.click_event.set_handler(Zelk::Events::make_invoke_adapter(this, &FilterBrowserForm::on_menu));
    });
    menu.get_item(Ids::FILTER_MENU)
        ->popup_event.set_handler(Zelk::Events::make_invoke_adapter(this, &FilterBrowserForm::on_filter_menu_popup));
    menu.get_item(Ids::JITTERED_SAMPLING)
        ->popup_event.set_handler(Zelk::Events::make_invoke_adapter(this, &FilterBrowserForm::on_jitter_menu_popup));
}

void FilterBrowserForm::build_controls()
{
    m_top_bevel = place(new Controls::Bevel(m_form.get(), 1), {0, 0, CLIENT_WIDTH, 2}, L | T | R);

    // The project artboards column: the projects come later; the column shows its texts and waits.
    m_artboards_panel = make_panel(m_form.get(), {0, 2, ARTBOARDS_WIDTH, CLIENT_HEIGHT}, L | T | B);
    m_main_panel = make_panel(m_form.get(), {ARTBOARDS_WIDTH + SPACING, 2, CLIENT_WIDTH, CLIENT_HEIGHT}, L | T | R | B);
    m_artboards_splitter = place(new Controls::Splitter(m_form.get(), Controls::SPLITTER_VERTICAL, 0),
                                 {ARTBOARDS_WIDTH, 2, ARTBOARDS_WIDTH + SPACING, CLIENT_HEIGHT}, L | T | B);
    m_artboards_splitter->bind_control(m_artboards_panel);
    m_artboards_splitter->bind_control(m_main_panel);
    m_artboards_label = make_label(m_artboards_panel, L"Project artboards:", {10, 12, 240, 26}, L | T);
    m_artboards_frame = make_panel(m_artboards_panel, {10, 39, 240, 687}, L | T | R | B, Controls::PANEL_SOFT_FRAME);
    const Controls::ControlRect frame = m_artboards_frame->get_client_rect();
    m_artboards_list = place(new Controls::ListBox(m_artboards_frame, 1, false),
                             {0, 0, frame.width(), frame.height()}, L | T | R | B);
    m_artboards_list->set_enabled(false);
    m_requests_label = make_label(m_artboards_list, L"Open a project to work with artboards.",
                                  {8, 10, frame.width() - 8, 60}, L | T | R, true);
    m_imported_images_button = make_button(m_artboards_panel, L"Imported Images...", {118, 697, 241, 722}, R | B, 4100002);
    m_imported_images_button->set_enabled(false);
    m_projects_help_link = make_link(m_artboards_panel, L"Help: Projects", {10, 702, 113, 716}, L | R | B);
    m_projects_help_link->click_event.set_handler(Zelk::Events::make_invoke_adapter(this, &FilterBrowserForm::on_help_link));

    m_library_column = make_panel(m_main_panel, {0, 0, COLUMN_WIDTH, PANEL_HEIGHT}, L | T | B);
    build_library_column();
    build_documents_view();
    m_documents_splitter = place(new Controls::Splitter(m_main_panel, Controls::SPLITTER_VERTICAL, 0),
                                 {COLUMN_WIDTH, 0, COLUMN_WIDTH + SPACING, PANEL_HEIGHT}, L | T | B);
    m_documents_splitter->bind_control(m_library_column);
    m_documents_splitter->bind_control(m_documents_view);
}

void FilterBrowserForm::build_library_column()
{
    m_library_panel = make_panel(m_library_column, {0, 0, COLUMN_WIDTH, PANEL_HEIGHT}, L | T | R | B);
    const std::wstring resources = LocalApplication::get_instance().get_resource_path(L"");
    m_back_button = make_image_button(m_library_panel, resources, L"BackButton", L"Back", {9, 7, 34, 32}, L | T, 3);
    m_back_button->set_enabled(false);
    m_back_button->click_event.set_handler(Zelk::Events::make_invoke_adapter(this, &FilterBrowserForm::on_back));
    m_forward_button =
        make_image_button(m_library_panel, resources, L"ForwardButton", L"Forward", {35, 7, 60, 32}, L | T, 4);
    m_forward_button->set_enabled(false);
    m_forward_button->click_event.set_handler(Zelk::Events::make_invoke_adapter(this, &FilterBrowserForm::on_forward));
    m_search_panel = make_panel(m_library_panel, {68, 9, 363, 30}, L | T | R);
    Controls::EditOptions options;
    m_search_edit = place(new Controls::Edit(m_search_panel, options), {0, 0, 295, 21}, L | T | R | B);
    m_search_edit->set_max_length(128);
    m_search_edit->set_text(SEARCH_PLACEHOLDER);
    m_search_edit->set_focus_order(8);
    m_search_edit->change_event.set_handler(
        Zelk::Events::make_invoke_adapter(this, &FilterBrowserForm::on_search_text_changed));
    m_search_edit->key_down_event.set_handler(
        Zelk::Events::make_invoke_adapter(this, &FilterBrowserForm::on_search_key_down));
    m_search_edit->focus_event.set_handler(Zelk::Events::make_invoke_adapter(this, &FilterBrowserForm::on_search_focus));

    const double filters_bottom = PANEL_HEIGHT - SIDE_TABS_HEIGHT - SPACING;
    m_filters_area = make_panel(m_library_panel, {0, 39, COLUMN_WIDTH, filters_bottom}, L | T | R);
    m_filters_area->set_size_limits(200, 120, 0, 0);
    const double area_height = filters_bottom - 39;
    m_tree_panel = make_panel(m_filters_area, {9, 0, 9 + TREE_WIDTH, area_height}, L | T | B);
    m_tree_frame = make_panel(m_tree_panel, {0, 0, TREE_WIDTH, area_height}, L | T | R | B, Controls::PANEL_SOFT_FRAME);
    const Controls::ControlRect tree_client = m_tree_frame->get_client_rect();
    m_category_tree = place(new Controls::TreeView(m_tree_frame, 1), {0, 0, tree_client.width(), tree_client.height()},
                            L | T | R | B);
    m_category_tree->model().set_line_height(TREE_ROW_HEIGHT);
    m_category_tree->m_selection_changed_event.set_handler(
        Zelk::Events::make_invoke_adapter(this, &FilterBrowserForm::on_tree_selection_changed));
    m_category_tree->m_draw_item_event.set_handler(
        Zelk::Events::make_invoke_adapter(this, &FilterBrowserForm::on_tree_draw_item));
    m_category_tree->m_key_press_event.set_handler(
        Zelk::Events::make_invoke_adapter(this, &FilterBrowserForm::on_tree_key_down));
    m_category_tree->m_scroll_event.set_handler(
        Zelk::Events::make_invoke_adapter(this, &FilterBrowserForm::on_rename_scrolled));
    m_tree_rename_edit = make_rename_edit(m_category_tree);
    const double list_left = 9 + TREE_WIDTH + SPACING;
    m_tree_splitter = place(new Controls::Splitter(m_filters_area, Controls::SPLITTER_VERTICAL, 1),
                            {9 + TREE_WIDTH, 0, list_left, area_height}, L | T | B);
    m_filter_list_panel = make_panel(m_filters_area, {list_left, 0, COLUMN_WIDTH - 9, area_height}, L | T | R | B);
    m_tree_splitter->bind_control(m_tree_panel);
    m_tree_splitter->bind_control(m_filter_list_panel);
    m_filter_list_frame = make_panel(m_filter_list_panel, {0, 0, COLUMN_WIDTH - 9 - list_left, area_height},
                                     L | T | R | B, Controls::PANEL_SOFT_FRAME);
    const Controls::ControlRect list_client = m_filter_list_frame->get_client_rect();
    m_filter_list = place(new Controls::ListBox(m_filter_list_frame, 1, false),
                          {0, 0, list_client.width(), list_client.height()}, L | T | R | B);
    m_filter_list->set_focus_order(10);
    m_filter_list->model().set_line_height(LIST_ROW_HEIGHT);
    m_filter_list->m_selection_changed_event.set_handler(
        Zelk::Events::make_invoke_adapter(this, &FilterBrowserForm::on_filter_list_selection_changed));
    m_filter_list->m_draw_item_event.set_handler(
        Zelk::Events::make_invoke_adapter(this, &FilterBrowserForm::on_filter_list_draw_item));
    m_filter_list->m_key_press_event.set_handler(
        Zelk::Events::make_invoke_adapter(this, &FilterBrowserForm::on_filter_list_key_down));
    m_filter_list->m_item_double_click_event.set_handler(
        Zelk::Events::make_invoke_adapter(this, &FilterBrowserForm::on_filter_list_double_click));
    m_filter_list->m_scroll_event.set_handler(
        Zelk::Events::make_invoke_adapter(this, &FilterBrowserForm::on_rename_scrolled));
    m_filter_rename_edit = make_rename_edit(m_filter_list);
    m_empty_list_label = make_label(m_filter_list, L"", {6, 12, list_client.width() - 6, 60}, L | T | R, true);
    m_empty_list_label->set_alignment(1);
    m_empty_list_label->set_visible(false);

    m_side_tabs_splitter = place(new Controls::Splitter(m_library_panel, Controls::SPLITTER_HORIZONTAL, 0),
                                 {0, filters_bottom, COLUMN_WIDTH, filters_bottom + SPACING}, L | T | R);
    m_side_tabs_panel = make_panel(m_library_panel, {0, PANEL_HEIGHT - SIDE_TABS_HEIGHT, COLUMN_WIDTH, PANEL_HEIGHT},
                                   L | T | R | B);
    m_side_tabs_panel->set_size_limits(0, 250, 0, 0);
    m_side_tabs_splitter->bind_control(m_filters_area);
    m_side_tabs_splitter->bind_control(m_side_tabs_panel);
    m_side_tabs_label = make_label(m_side_tabs_panel,
                                   L"There are no filters to display.\nClick 'Download More Filters' or 'Filter Editor'.",
                                   {10, 15, COLUMN_WIDTH - 10, 60}, L | T | R, true);
    m_side_tabs_label->set_alignment(1);
    build_side_tabs();
}

void FilterBrowserForm::build_side_tabs()
{
    m_side_tabs = place(new Controls::TabHeader(m_side_tabs_panel), {0, 21, COLUMN_WIDTH, SIDE_TABS_HEIGHT},
                        L | T | R | B);
    m_side_tabs->set_focus_order(999999);
    struct Page
    {
        const wchar_t* caption;
        const wchar_t* help;
        const wchar_t* text;
        Controls::Panel** panel;
        Controls::Label** label;
    };
    const Page pages[] = {
        {L"Presets", L"Help: Presets", L"Choose a filter to see its presets.", &m_presets_panel, &m_presets_text},
        {L"Settings", L"Help: Settings", L"Choose a filter to see its settings.", &m_settings_panel, &m_settings_text},
        {L"Lighting", L"Help: Lighting", L"Choose a filter to see its lighting.", &m_lighting_panel, &m_lighting_text},
        {L"About", L"Help: About", L"Choose a filter to read about it.", &m_about_panel, &m_about_text},
    };
    for (const Page& page : pages)
    {
        Controls::Panel* panel = make_panel(m_side_tabs, {0, 33, COLUMN_WIDTH, 415}, L | T | R | B);
        *page.panel = panel;
        *page.label = make_label(panel, page.text, {12, 12, COLUMN_WIDTH - 12, 330}, L | T | R | B, true);
        Controls::LinkLabel* help = make_link(panel, page.help, {10, 352, 74, 366}, L | B);
        help->click_event.set_handler(Zelk::Events::make_invoke_adapter(this, &FilterBrowserForm::on_help_link));
        m_side_tabs->add_tab(page.caption, panel, true);
    }
    m_side_tabs->select_tab(m_about_panel);
}

void FilterBrowserForm::build_documents_view()
{
    const double left = COLUMN_WIDTH + SPACING;
    m_documents_view = place(new DocumentsViewControl(m_main_panel, TAB_ROW_HEIGHT, nullptr),
                             {left, 0, left + VIEW_WIDTH, PANEL_HEIGHT}, L | T | R | B);
    m_documents_view->set_size_limits(VIEW_WIDTH, 0, 0, 0);
    m_documents_view->on_preset_images_complete.subscribe(
        Zelk::Events::make_invoke_adapter(this, &FilterBrowserForm::on_filter_images_loaded));
    m_documents_view->on_render_progress.subscribe(
        Zelk::Events::make_invoke_adapter(this, &FilterBrowserForm::on_render_progress));
    m_documents_view->on_current_zoom_changed.subscribe(
        Zelk::Events::make_invoke_adapter(this, &FilterBrowserForm::on_zoom_changed));
    m_documents_view->on_current_changed.subscribe(
        Zelk::Events::make_invoke_adapter(this, &FilterBrowserForm::on_document_activated));
    m_documents_view->on_new_tab_request.subscribe(
        Zelk::Events::make_invoke_adapter(this, &FilterBrowserForm::on_new_tab_request));
    m_documents_view->on_empty_link.subscribe(
        Zelk::Events::make_invoke_adapter(this, &FilterBrowserForm::on_open_new_tab_link));
    m_documents_view->on_duplicate_request.subscribe(
        Zelk::Events::make_invoke_adapter(this, &FilterBrowserForm::on_document_duplicated));
    m_documents_view->on_document_closed.subscribe(
        Zelk::Events::make_invoke_adapter(this, &FilterBrowserForm::on_document_closed));

    m_tool_buttons = place(new Controls::SegmentedControl(m_documents_view, 3, false), {8, 37, 89, 64}, L | T);
    const wchar_t* const tools[3][2] = {{L"PanButton", L"Pan"}, {L"ZoomButton", L"Zoom"}, {L"InspectButton", L"Inspect"}};
    const std::wstring resources = LocalApplication::get_instance().get_resource_path(L"");
    for (std::uint32_t segment = 0; segment < 3; ++segment)
    {
        m_tool_buttons->set_segment_text(segment, L"", tools[segment][1]);
        m_tool_buttons->set_segment_image(segment, Zelk::IO::combine_path(resources, tools[segment][0] + std::wstring(L".bmp")));
        m_tool_buttons->set_segment_disabled_image(
            segment, Zelk::IO::combine_path(resources, tools[segment][0] + std::wstring(L"Disabled.png")));
    }
    m_tool_buttons->set_selected_segment(0);
    m_tool_buttons->set_focus_order(7000001);
    m_tool_buttons->change_event.set_handler(Zelk::Events::make_invoke_adapter(this, &FilterBrowserForm::on_tool_selected));
    m_actual_pixels_button = make_button(m_documents_view, L"Actual Pixels", {97, 38, 187, 63}, L | T, 7000004);
    m_actual_pixels_button->set_enabled(false);
    m_actual_pixels_button->click_event.set_handler(
        Zelk::Events::make_invoke_adapter(this, &FilterBrowserForm::on_actual_pixels_click));
    m_show_border_check = place(new Controls::CheckBox(m_documents_view), {196, 42, 281, 59}, L | T);
    m_show_border_check->set_text(L"Show Border");
    m_show_border_check->set_checked(true);
    m_show_border_check->set_enabled(false);
    m_show_border_check->set_focus_order(7000005);
    m_show_border_check->click_event.set_handler(
        Zelk::Events::make_invoke_adapter(this, &FilterBrowserForm::on_show_border_click));
    m_show_original_check = place(new Controls::CheckBox(m_documents_view), {287, 42, 379, 59}, L | T);
    m_show_original_check->set_text(L"Show Original");
    m_show_original_check->set_focus_order(7000006);
    m_show_original_check->click_event.set_handler(
        Zelk::Events::make_invoke_adapter(this, &FilterBrowserForm::on_show_original_click));
    m_download_filters_link = make_link(m_documents_view, L"Filter Library: Download more filters", {446, 43, 447, 57}, T | R);
    m_filter_library_link = make_link(m_documents_view, L"Filter Library", {446, 43, 447, 57}, T | R);
    // Auto-sized links grow to the right: each ends where the room before Filter Editor ends.
    for (Controls::LinkLabel* link : {m_download_filters_link, m_filter_library_link})
    {
        const Controls::ControlRect bounds = link->get_bounds();
        link->set_bounds({453 - bounds.width(), bounds.top, 453, bounds.bottom});
        // The online library comes later.
        link->set_enabled(false);
    }
    m_filter_editor_button = make_button(m_documents_view, L"Filter Editor...", {461, 38, 551, 63}, T | R, 7000009);
    m_filter_editor_button->set_enabled(false);

    m_close_button = make_button(m_documents_view, m_standalone ? L"Close" : L"Cancel", {478, 697, 551, 722}, R | B, 2);
    m_close_button->click_event.set_handler(Zelk::Events::make_invoke_adapter(this, &FilterBrowserForm::on_close_clicked));
    m_apply_button = make_button(m_documents_view, m_standalone ? L"Save Image As..." : L"Apply",
                                 m_standalone ? Controls::ControlRect{356, 697, 471, 722}
                                              : Controls::ControlRect{398, 697, 471, 722},
                                 R | B, 1);
    m_apply_button->click_event.set_handler(Zelk::Events::make_invoke_adapter(this, &FilterBrowserForm::on_apply_clicked));
    // Saving images comes later; Apply hands the picture to the host editor.
    m_apply_button->set_enabled(!m_standalone);
    m_form->set_default_button(m_apply_button);
    m_render_strip = std::make_unique<BrowserRenderStrip>(m_documents_view,
                                                          Controls::ControlRect{0, PANEL_HEIGHT - 45, VIEW_WIDTH, PANEL_HEIGHT});
    m_render_strip->get_channels_button().click_event.set_handler(
        Zelk::Events::make_invoke_adapter(this, &FilterBrowserForm::on_channels_button));
    m_render_strip->get_channels_button().set_enabled(true);
    m_render_strip->set_channel_handler([this](std::size_t position) { on_channel_chosen(position); });
    m_bitmaps->load(LocalApplication::get_instance().get_resource_path(L""), m_form->get_scale_factor());
    layout_library_links();
}

void FilterBrowserForm::create_image_storages()
{
    LocalApplication& application = LocalApplication::get_instance();
    m_document_image_ids = std::make_unique<FilterImageIds>(application.get_image_id_converter(), [this] {
        return m_document != nullptr && m_document->get_filter() != nullptr && m_document->get_filter()->is_user_filter();
    });
    m_thumbnail_image_ids = std::make_unique<FilterImageIds>(application.get_image_id_converter(), nullptr);
    const auto make = [&](FilterImageIds& ids) {
        auto storage = std::make_unique<PVNLib::DataExchangeStorage>(
            &application.get_environment(), &application.get_cache_storage(), &ids,
            application.get_options().get_gamma_correction(), application.get_options().get_gamma());
        storage->on_loading_exception = [](const PVNLib::DataExchangeStorage::LoadingExceptionEventArgs& arguments) {
            if (arguments.exception != nullptr)
                Zelk::Kernel::log_message(L"An image of a filter was not loaded: " + arguments.exception->get_message() +
                                          L"\n");
        };
        return storage;
    };
    m_document_images = make(*m_document_image_ids);
    m_thumbnail_images_storage = make(*m_thumbnail_image_ids);
    m_services->set_data_exchange_storage(m_document_images.get());
}

void FilterBrowserForm::create_thumbnail_renderer()
{
    LocalApplication& application = LocalApplication::get_instance();
    m_thumbnail_images = std::make_unique<PVNLib::DataExchangeMap>();
    load_filter_thumbnail_images(*m_thumbnail_images, application.get_application_path(L""),
                                 &application.get_cache_storage(), application.get_options().get_gamma());
    // Low priority, and reloadable: each thumbnail loads its own filter.
    PVNLib::DataExchangeStorage* images = m_thumbnail_images_storage.get();
    const std::uint32_t workers =
        application.get_options().get_use_multithreading() ? Zelk::OS::get_processor_count() : 1;
    m_thumbnails_renderer = std::make_unique<PVNLib::RenderingManager>(
        &application.get_environment(), &application.get_cache_storage(), &application.get_environment_storage(),
        m_thumbnail_images.get(), images, &application.get_curve_presets().get_presets(), workers, true, true);
    const double sampling_rate =
        m_document != nullptr ? m_document->get_data_exchange()->get_proxy_scale() : 1.0;
    m_thumbnails_renderer->set_settings(make_filter_thumbnail_settings(
        m_thumbnails_renderer->get_settings(false), sampling_rate,
        application.get_options().get_enable_unsafe_script_execution(),
        application.get_options().get_lua_instructions_limit()));
    m_visible_filters = std::make_unique<ListBoxVisibleItems>(m_filter_list);
    m_thumbnails_storage = std::make_unique<FilterThumbnailsRenderingStorage>(m_visible_filters.get());
    m_thumbnails_renderer->set_rendering_storage(m_thumbnails_storage.get());
    m_thumbnails_renderer->m_render_complete_event.subscribe(
        Zelk::Events::make_invoke_adapter(this, &FilterBrowserForm::on_thumbnail_rendered));
    m_thumbnails_renderer->m_render_exception_event.subscribe(
        Zelk::Events::make_invoke_adapter(this, &FilterBrowserForm::on_thumbnail_failed));
}

void FilterBrowserForm::create_first_document()
{
    // The application made the first document over its image source (the host editor's picture in plug-in mode).
    Document* document = LocalApplication::get_instance().get_active_document();
    if (document == nullptr)
    {
        m_no_documents = true;
        return;
    }
    open_tab(document);
}

void FilterBrowserForm::open_tab(Document* document)
{
    m_document = document;
    if (m_standalone && document->get_standard_image_id().empty())
        document->set_standard_image_id(get_default_standard_image_id());
    update_preview_size();
    if (document->get_rendering_manager() == nullptr)
        document->create_rendering_manager();
    m_documents_view->add_document(document);
    m_documents_view->refresh_current_preview();
    // Until a filter is chosen the preview shows the source image.
    if (DocumentView* view = m_documents_view->find_view(document))
    {
        view->get_preview()->set_view_mode(Controls::FilterPreview::VIEW_SOURCE);
        view->get_preview()->zoom_to_fit();
        view->get_fetching_manager()->start();
    }
}

void FilterBrowserForm::subscribe_environment()
{
    Zelk::OS::Environment& environment = LocalApplication::get_instance().get_environment();
    environment.add_handler(Handler<PreferencesChangedEvent>(&FilterBrowserForm::on_preferences_changed, this));
    environment.add_handler(Handler<OptionsChangedEvent>(&FilterBrowserForm::on_options_changed, this));
    m_environment_subscribed = true;
}

void FilterBrowserForm::unsubscribe_environment()
{
    Zelk::OS::Environment& environment = LocalApplication::get_instance().get_environment();
    const auto remove = [&](const Zelk::OS::EventHandler& handler) { remove_if_registered(environment, handler); };
    remove(Handler<BrowserSearchComplete>(&FilterBrowserForm::on_search_complete, this));
    remove_external_request_handlers();
    remove(Handler<PreferencesChangedEvent>(&FilterBrowserForm::on_preferences_changed, this));
    remove(Handler<OptionsChangedEvent>(&FilterBrowserForm::on_options_changed, this));
    m_environment_subscribed = false;
}

void FilterBrowserForm::remove_external_request_handlers()
{
    Zelk::OS::Environment& environment = LocalApplication::get_instance().get_environment();
    const auto remove = [&](const Zelk::OS::EventHandler& handler) { remove_if_registered(environment, handler); };
    remove(Handler<PVNCommon::ExternalCommandEvent>(&FilterBrowserForm::on_external_command, this));
    remove(Handler<PVNCommon::ExternalFilterLoadEvent>(&FilterBrowserForm::on_external_filter_load, this));
    remove(Handler<PVNCommon::ExternalProjectLoadEvent>(&FilterBrowserForm::on_external_project_load, this));
    m_external_handlers_registered = false;
}

void FilterBrowserForm::release()
{
    if (m_released)
        return;
    m_released = true;
    Zelk::DeferredException deferred;
    deferred.run([&] {
        if (m_form)
            m_form->m_after_show_event.delete_handler();
    });
    deferred.run([&] { release_search_timers(); });
    deferred.run([&] {
        if (LocalApplication::has_instance())
            unsubscribe_environment();
    });
    deferred.run([&] {
        if (m_search)
            m_search->abort_indexing();
    });
    deferred.run([&] {
        if (m_visual)
            m_visual->get_filter_storage().save_positions();
    });
    deferred.run([&] {
        if (m_thumbnails_renderer)
        {
            if (m_thumbnails_renderer->has_rendering_storage())
            {
                m_thumbnails_renderer->stop_rendering();
                m_thumbnails_renderer->reset_rendering_storage();
            }
            m_thumbnails_renderer->release();
        }
        m_thumbnails_renderer.reset();
    });
    deferred.run([&] {
        if (m_thumbnails_storage)
            m_thumbnails_storage->release();
        m_thumbnails_storage.reset();
    });
    deferred.run([&] {
        if (m_thumbnail_images)
            m_thumbnail_images->release();
        m_thumbnail_images.reset();
    });
    deferred.run([&] {
        if (!m_no_documents && m_document != nullptr)
            leave_filter();
    });
    deferred.run([&] {
        if (m_documents_view != nullptr)
            m_documents_view->close_all_renderings();
    });
    deferred.run([&] {
        if (m_progress_form)
            m_progress_form->release();
        m_progress_form.reset();
    });
    m_filter_sessions.clear();
    deferred.run([&] {
        // The views go before their documents.
        if (m_form)
            m_form->release();
    });
    // The documents are the application's: they go after the window.
    m_document = nullptr;
    m_search.reset();
    for (std::unique_ptr<PVNLib::DataExchangeStorage>* storage : {&m_document_images, &m_thumbnail_images_storage})
    {
        deferred.run([&] {
            if (*storage)
                (*storage)->release();
        });
        storage->reset();
    }
    m_services.reset();
    deferred.run([&] {
        if (m_bitmaps)
            m_bitmaps->release();
    });
    m_visual = nullptr;
    Zelk::Object::release();
    deferred.raise_if_any();
}

void FilterBrowserForm::place_window()
{
    const PVNCommon::Preferences& preferences = LocalApplication::get_instance().get_preferences();
    if (preferences.has_browser_window_rectangle())
    {
        // The frame's left and top with the client size: the window comes back where it was, on a
        // visible display whatever the file holds.
        const auto& rectangle = preferences.get_browser_window_rectangle();
        if (rectangle.right - rectangle.left > 0 && rectangle.bottom - rectangle.top > 0)
        {
            m_form->set_placement({rectangle.left, rectangle.top, rectangle.right, rectangle.bottom});
            return;
        }
    }
    m_form->center(false);
}

void FilterBrowserForm::restore_splitters()
{
    const PVNCommon::Preferences& preferences = LocalApplication::get_instance().get_preferences();
    // 0 is no place a splitter can have (each pane has a minimum size): nothing was stored.
    const std::pair<Controls::Splitter*, double> positions[] = {
        {m_documents_splitter, preferences.get_browser_vertical_separator_position()},
        {m_side_tabs_splitter, preferences.get_browser_horizontal_separator_position()},
        {m_tree_splitter, preferences.get_browser_filters_separator_position()},
    };
    for (const auto& [splitter, position] : positions)
        if (splitter != nullptr && position > 0)
            splitter->set_position(position);
}

void FilterBrowserForm::remember_place()
{
    if (!m_form || !m_form->has_valid_handle())
        return;
    PVNCommon::Preferences& preferences = LocalApplication::get_instance().get_preferences();
    // The normal place also while maximized, and the maximized state on its own.
    const Controls::ControlRect placement = m_form->get_placement();
    const auto position_of = [](const Controls::Splitter* splitter) {
        return splitter != nullptr ? splitter->get_position() : 0.0;
    };
    preferences.begin_update();
    try
    {
        preferences.set_browser_window_maximized(m_form->is_maximized());
        preferences.set_browser_window_rectangle({placement.left, placement.top, placement.right, placement.bottom});
        preferences.set_browser_vertical_separator_position(position_of(m_documents_splitter));
        preferences.set_browser_horizontal_separator_position(position_of(m_side_tabs_splitter));
        preferences.set_browser_filters_separator_position(position_of(m_tree_splitter));
    }
    catch (...)
    {
        preferences.end_update();
        throw;
    }
    preferences.end_update();
}

std::int32_t FilterBrowserForm::run_modal()
{
    m_ready_for_requests = false;
    const bool maximized = LocalApplication::get_instance().get_preferences().get_browser_window_maximized();
    return m_form->show_modal(maximized ? Controls::SHOW_MAXIMIZED : Controls::SHOW_NORMAL);
}

void FilterBrowserForm::bring_to_front()
{
    m_form->activate_form();
}

void FilterBrowserForm::update_caption()
{
    m_form->set_text(BrowserCaption::make(BrowserCaption::Project{}, get_product_name(true)));
}

// ---- Menu ----

void FilterBrowserForm::check_menu_item(std::uint32_t id, bool checked)
{
    if (Controls::MenuItem* item = BrowserMenu::find_item(m_form->get_main_menu(), id))
        item->set_checked(checked);
}

void FilterBrowserForm::enable_menu_item(std::uint32_t id, bool enabled)
{
    if (BrowserMenu::not_yet_offered().count(id) != 0)
        return;
    if (Controls::MenuItem* item = BrowserMenu::find_item(m_form->get_main_menu(), id))
        item->set_enabled(enabled);
}

namespace
{

// The notice strip of the document view, where the number of downloaded updates is announced.
NotifyManager* view_notices(DocumentView* view)
{
    auto* notices = view != nullptr ? dynamic_cast<NotifyManagerNotices*>(view->get_notify_manager()) : nullptr;
    return notices != nullptr ? &notices->get_strip() : nullptr;
}

} // namespace

void FilterBrowserForm::on_menu(Controls::ControlNotificationEventArgs& arguments)
{
    ++m_handled_events;
    auto* item = dynamic_cast<Controls::MenuItem*>(arguments.sender);
    if (item == nullptr)
        if (auto* click = dynamic_cast<Controls::MenuClickEventArgs*>(&arguments))
            item = click->item;
    if (item == nullptr)
        throw Zelk::TypeCastError(L"Unexpected sender of a menu command.");
    const std::uint32_t id = item->get_identifier();
    DocumentView* view = m_document != nullptr ? m_documents_view->find_view(m_document) : nullptr;
    Controls::FilterPreview* preview = view != nullptr ? view->get_preview() : nullptr;
    switch (id)
    {
    case Ids::QUIT:
        m_form->set_modal_result(2);
        break;
    case Ids::OPTIONS:
        show_options(OptionsForm::PAGE_INTERFACE);
        break;
    case Ids::BACKUP:
        backup_filters_and_settings();
        break;
    case Ids::RESTORE:
        restore_filters_and_settings();
        break;
    case Ids::HELP_CONTENTS:
        LocalApplication::get_instance().get_help_manager().show_help(m_form.get(), 6, L"", L"");
        break;
    case Ids::FIND_FILTERS:
        m_search_edit->set_focus();
        break;
    case Ids::FILTER_UPDATES:
        run_filter_updates(m_form.get(), view_notices(view));
        break;
    case Ids::NEW_TAB:
        new_tab();
        break;
    case Ids::DUPLICATE_TAB:
        duplicate_tab();
        break;
    case Ids::CLOSE_TAB:
        close_tab();
        break;
    case Ids::SHOW_BORDER:
        set_show_border(!m_show_border_check->is_checked());
        break;
    case Ids::SHOW_ORIGINAL:
        set_show_original(!item->is_checked());
        break;
    case Ids::ZOOM_IN:
    case Ids::ZOOM_OUT:
        if (preview != nullptr)
        {
            const Controls::ControlRect client = preview->get_client_rect();
            const Zelk::NativePoint middle{client.width() / 2, client.height() / 2};
            if (id == Ids::ZOOM_IN)
                preview->zoom_in(middle);
            else
                preview->zoom_out(middle);
        }
        break;
    case Ids::ACTUAL_PIXELS:
        if (preview != nullptr)
            preview->reset_zoom();
        break;
    case Ids::ZOOM_TO_FIT:
        if (preview != nullptr)
            preview->zoom_to_fit();
        break;
    case Ids::PREVIEW_ACTUAL:
    case Ids::PREVIEW_REDUCED:
    case Ids::HIDE_SIZE_NOTICE:
        on_preview_size_item(id);
        break;
    case Ids::CLEAR_SELECTION:
        if (m_document != nullptr && m_document->get_data_exchange()->has_mask())
        {
            m_document->get_data_exchange()->remove_mask();
            restart_preview();
        }
        break;
    case Ids::CLIP_HDR:
        on_clip_hdr_item();
        break;
    case Ids::CONFIGURE_CHANNELS:
        configure_channels();
        break;
    default:
        if ((id >= Ids::ANTIALIASING_OFF && id <= Ids::SAMPLES_65) || id == Ids::EDGES_ONLY || id == Ids::ALL_PIXELS)
            on_antialiasing_item(id);
        else if (id >= Ids::JITTER_OFF && id <= Ids::JITTER_100)
            on_jitter_item(id);
        else if (id >= Ids::DIAGNOSTICS_OFF && id <= Ids::DIAGNOSTICS_EDGES)
            on_diagnostics_item(id);
        else if (id >= Ids::RENDER_CHANNEL_FIRST && id <= Ids::RENDER_CHANNEL_LAST)
            on_render_channel_item(id);
        break;
    }
}

void FilterBrowserForm::on_filter_menu_popup(Controls::MenuPopupEventArgs&)
{
    ++m_handled_events;
    fill_render_channels_menu();
}

void FilterBrowserForm::fill_render_channels_menu()
{
    Controls::MenuItem* submenu = m_form->get_main_menu().get_item(Ids::RENDER_CHANNELS);
    if (submenu == nullptr)
        return;
    submenu->clear();
    if (!is_render_ready() || m_document->get_filter() == nullptr)
        return;
    PVNLib::ExportRenderingInfo::ChannelList channels;
    m_document->get_rendering_manager()->get_export_channels(channels);
    const PVNLib::RenderingSettings::ChannelsSettings& settings = m_document->get_channels_settings();
    const Document::ChannelSet& entry = m_document->get_channel_sets().at(static_cast<std::size_t>(settings.set));
    const auto bind = [this](Controls::MenuItem& item) {
        item.click_event.set_handler(Zelk::Events::make_invoke_adapter(this, &FilterBrowserForm::on_menu));
    };
    for (std::size_t index = 0; index < channels.size(); ++index)
    {
        const std::uint64_t mask = channels[index].first;
        const std::uint32_t number = PVNLib::ExportRenderingInfo::ExportChannelInfo::get_channel_index(mask);
        Controls::MenuItem* item =
            submenu->add_item(channels[index].second.DisplayName, Ids::RENDER_CHANNEL_FIRST + number, true, 1);
        bind(*item);
        item->set_enabled((entry.mask & mask) == mask);
        if (entry.current == mask)
            item->set_checked(true);
        if (index == 0)
            submenu->add_separator();
    }
    if (channels.size() > 1)
        submenu->add_separator();
    bind(*submenu->add_item(L"Configure Channels...", Ids::CONFIGURE_CHANNELS));
}

void FilterBrowserForm::on_render_channel_item(std::uint32_t id)
{
    const std::uint32_t number = id - Ids::RENDER_CHANNEL_FIRST;
    if (id < Ids::RENDER_CHANNEL_FIRST || number >= static_cast<std::uint32_t>(PVNLib::ExportRenderingInfo::EXPORT_CHANNEL_COUNT))
        throw Zelk::ArgumentError(
            format(L"Unexpected item id %i for render channels menu item.", static_cast<int>(id)));
    check_menu_item(id, true);
    select_render_channel(std::uint64_t(1) << number, true);
}

void FilterBrowserForm::on_channels_button(Controls::ControlNotificationEventArgs&)
{
    ++m_handled_events;
    configure_channels();
}

namespace
{

// The display name of the channel among the document's export channels (empty when it offers no such channel).
std::wstring channel_name(PVNLib::RenderingManager& manager, std::uint64_t channel)
{
    PVNLib::ExportRenderingInfo::ChannelList channels;
    manager.get_export_channels(channels);
    for (const auto& [mask, info] : channels)
        if (mask == channel)
            return info.DisplayName;
    return std::wstring();
}

} // namespace

namespace
{

// The channel entry of the document's current channels set.
Document::ChannelSet& current_channel_set(Document& document)
{
    return document.get_channel_sets().at(static_cast<std::size_t>(document.get_channels_settings().set));
}

// Offers every channel the filter exports, once per channels set.
void fill_offered_channels(Document& document, Document::ChannelSet& entry)
{
    if (entry.initialised)
        return;
    PVNLib::ExportRenderingInfo::ChannelList channels;
    document.get_rendering_manager()->get_export_channels(channels);
    std::uint64_t mask = 0;
    for (const auto& [channel, info] : channels)
        mask |= channel;
    if (mask == 0)
        return;
    entry.mask = mask;
    if ((mask & entry.current) != entry.current)
        entry.current = channels.front().first;
    entry.initialised = true;
}

} // namespace

void FilterBrowserForm::select_render_channel(std::uint64_t channel, bool)
{
    if (!is_render_ready())
        return;
    const std::size_t set = static_cast<std::size_t>(m_document->get_channels_settings().set);
    Document::ChannelSet& entry = m_document->get_channel_sets().at(set);
    if (entry.current == channel)
        return;
    PVNLib::RenderingManager& manager = *m_document->get_rendering_manager();
    const bool offered = (entry.mask & channel) == channel;
    entry.current = channel;
    entry.mask |= channel;
    note_filter_use();
    DocumentView* view = m_documents_view->find_view(m_document);
    if (!offered)
    {
        // A channel that was not rendered yet: render the offered ones again with it.
        manager.stop_rendering();
        m_document->get_preview_storage()->set_export_channels(entry.mask);
    }
    if (view != nullptr)
        view->get_preview()->set_channels(entry.mask, channel, channel_name(manager, channel));
    if (offered)
    {
        const auto position = std::find(m_offered_channels.begin(), m_offered_channels.end(), channel);
        m_render_strip->select_channel(static_cast<std::size_t>(position - m_offered_channels.begin()));
    }
    else
    {
        rebuild_channel_controls();
        restart_preview();
    }
}

void FilterBrowserForm::note_filter_use()
{
    // The storage keeps project filters out of Recent itself.
    if (m_document != nullptr && m_document->get_filter() != nullptr)
        m_visual->get_filter_storage().add_to_recent(m_document->get_filter());
}

void FilterBrowserForm::configure_channels()
{
    if (!is_render_ready())
        return;
    PVNLib::RenderingSettings::ChannelsSettings settings = m_document->get_channels_settings();
    const Document::ChannelSet& current = m_document->get_channel_sets().at(static_cast<std::size_t>(settings.set));
    std::uint64_t mask = current.mask;
    std::uint64_t active = current.current;
    ConfigureChannelsForm dialog(m_form.get());
    Zelk::DeferredException deferred;
    deferred.run([&] {
        if (!dialog.execute(mask, active, settings))
            return;
        PVNLib::RenderingManager& manager = *m_document->get_rendering_manager();
        manager.stop_rendering();
        m_document->set_channels_settings(settings);
        Document::ChannelSet& entry = m_document->get_channel_sets().at(static_cast<std::size_t>(settings.set));
        entry.mask = mask;
        entry.current = active;
        entry.initialised = true;
        store_filter_session();
        note_filter_use();
        m_document->get_preview_storage()->set_export_channels(mask);
        if (DocumentView* view = m_documents_view->find_view(m_document))
            view->get_preview()->set_channels(mask, active, channel_name(manager, active));
        rebuild_channel_controls();
        restart_preview();
    });
    deferred.run([&] { dialog.release(); });
    deferred.raise_if_any();
}

void FilterBrowserForm::reset_sampling_settings(PVNLib::RenderingContext& controls_context)
{
    PVNLib::RenderingSettings settings = controls_context.get_settings(false);
    AntialiasingMenu::apply_controls_sampling(settings);
    controls_context.set_settings(settings);
}

void FilterBrowserForm::on_jitter_menu_popup(Controls::MenuPopupEventArgs&)
{
    ++m_handled_events;
    if (is_render_ready())
        check_menu_item(AntialiasingMenu::jitter_item(m_document->get_rendering_manager()->get_settings(false)), true);
}

bool FilterBrowserForm::is_render_ready() const
{
    return !m_no_documents && m_document != nullptr && m_document->is_render_ready();
}

bool FilterBrowserForm::write_settings(const PVNLib::RenderingSettings& settings)
{
    PVNLib::RenderingManager& manager = *m_document->get_rendering_manager();
    if (same_rendering_settings(manager.get_settings(false), settings))
        return false;
    manager.set_settings(settings);
    return true;
}

void FilterBrowserForm::on_antialiasing_item(std::uint32_t id)
{
    Controls::MenuItem* item = m_form->get_main_menu().get_item(id);
    if (item != nullptr && item->is_checked())
        return;
    check_menu_item(id, true);
    if (m_document == nullptr || m_document->get_rendering_manager() == nullptr)
        return;
    PVNLib::RenderingSettings settings = m_document->get_rendering_manager()->get_settings(false);
    AntialiasingMenu::apply_item(id, settings);
    if (write_settings(settings) && is_render_ready())
        restart_preview();
}

void FilterBrowserForm::on_jitter_item(std::uint32_t id)
{
    check_menu_item(id, true);
    if (m_document == nullptr || m_document->get_rendering_manager() == nullptr)
        return;
    PVNLib::RenderingSettings settings = m_document->get_rendering_manager()->get_settings(false);
    AntialiasingMenu::apply_jitter_item(id, settings);
    if (write_settings(settings) && is_render_ready())
        restart_preview();
}

void FilterBrowserForm::on_clip_hdr_item()
{
    if (m_document == nullptr || m_document->get_rendering_manager() == nullptr)
        return;
    PVNLib::RenderingManager& manager = *m_document->get_rendering_manager();
    PVNLib::RenderingSettings settings = manager.get_settings(true);
    settings.clip_hdr_for_result = !settings.clip_hdr_for_result;
    check_menu_item(Ids::CLIP_HDR, settings.clip_hdr_for_result);
    manager.set_settings(settings);
    if (is_render_ready())
        restart_preview();
}

void FilterBrowserForm::on_diagnostics_item(std::uint32_t id)
{
    const std::int32_t output = AntialiasingMenu::diagnostics_output_type(id);
    check_menu_item(id, true);
    if (!is_render_ready() || output == m_output_type)
        return;
    PVNLib::RenderingManager& manager = *m_document->get_rendering_manager();
    manager.stop_rendering();
    m_output_type = output;
    manager.set_output_type(output);
    if (DocumentView* view = m_documents_view->find_view(m_document))
        view->get_preview()->set_fetch_mode(output == 0 ? 0 : 1);
    restart_preview();
}

void FilterBrowserForm::on_preview_size_item(std::uint32_t id)
{
    LocalApplication& application = LocalApplication::get_instance();
    if (id == Ids::HIDE_SIZE_NOTICE)
    {
        PVNCommon::Preferences& preferences = application.get_preferences();
        preferences.begin_update();
        preferences.set_hide_preview_size_notice(!preferences.get_hide_preview_size_notice());
        preferences.end_update();
        check_menu_item(Ids::HIDE_SIZE_NOTICE, preferences.get_hide_preview_size_notice());
        m_documents_view->update_preview_size_notices();
        return;
    }
    check_menu_item(id, true);
    if (m_document == nullptr)
        return;
    PVNLib::DataExchange& exchange = *m_document->get_data_exchange();
    const bool reduced = id == Ids::PREVIEW_REDUCED;
    if (exchange.is_proxy_mode() == reduced)
        return;
    if (m_document->get_rendering_manager() != nullptr)
        m_document->get_rendering_manager()->stop_rendering();
    exchange.set_proxy_mode(reduced);
    m_document->set_reduced_preview(reduced);
    m_documents_view->update_preview_size_notices();
    m_documents_view->refresh_current_preview();
    if (is_render_ready())
        restart_preview();
}

void FilterBrowserForm::update_preview_size()
{
    if (m_document == nullptr)
        return;
    PVNLib::DataExchange& exchange = *m_document->get_data_exchange();
    std::int32_t width = 0;
    std::int32_t height = 0;
    exchange.get_image_size(width, height);
    const PreviewSize::Decision decision =
        PreviewSize::decide(static_cast<std::uint32_t>(std::max(width, 0)), static_cast<std::uint32_t>(std::max(height, 0)),
                            LocalApplication::get_instance().get_options().get_reduce_preview_size());
    exchange.set_proxy_sampling_rate(static_cast<std::uint32_t>(decision.factor));
    exchange.set_proxy_mode(decision.reduced);
    m_document->set_reduced_preview(decision.reduced);
    enable_menu_item(Ids::PREVIEW_REDUCED, decision.can_reduce);
    check_menu_item(decision.reduced ? Ids::PREVIEW_REDUCED : Ids::PREVIEW_ACTUAL, true);
}

// ---- Library column ----

void FilterBrowserForm::rebuild_category_tree()
{
    PVNLib::FilterStorage& storage = m_visual->get_filter_storage();
    storage.set_root_mode(1);
    m_category_tree->model().begin_update();
    m_filter_list->begin_update();
    try
    {
        m_category_tree->model().clear();
        std::vector<PVNLib::FilterCategoryRoot*> roots;
        storage.get_roots(roots);
        bool first = true;
        for (PVNLib::FilterCategoryRoot* root_record : roots)
        {
            PVNLib::FilterCategory* root = root_record;
            if (root->get_type() == PVNLib::CATEGORY_LIBRARY_ROOT && root->get_items_count(true) == 0)
                continue;
            Controls::TreeView::Item* item =
                m_category_tree->model().add_item(root->get_name(), nullptr, root->is_expanded(0), root, false, !first);
            fill_category_tree(*m_category_tree, item, *root);
            first = false;
        }
    }
    catch (...)
    {
        m_filter_list->end_update();
        m_category_tree->model().end_update();
        throw;
    }
    m_filter_list->end_update();
    m_category_tree->model().end_update();
}

bool FilterBrowserForm::select_category(const PVNLib::FilterCategory* category)
{
    Controls::TreeView::Item* item = find_category_entry(*m_category_tree, category);
    if (item == nullptr)
        return false;
    for (Controls::TreeView::Item* parent = item->parent; parent != nullptr; parent = parent->parent)
        m_category_tree->model().expand(parent);
    const bool changed = m_category_tree->model().get_selected_item() != item;
    m_category_tree->model().select_item(item);
    m_category_tree->model().ensure_visible(item);
    // The selection handler fills the list; a category selected already is filled again.
    if (!changed)
        fill_filter_list(get_shown_filter_in(category));
    return true;
}

PVNLib::FilterCategory* FilterBrowserForm::get_first_start_category() const
{
    // The first category of the library that holds filters, else the first root.
    PVNLib::FilterStorage& storage = m_visual->get_filter_storage();
    std::vector<PVNLib::FilterCategory*> pending;
    if (storage.get_library_root() != nullptr)
        pending.push_back(storage.get_library_root());
    while (!pending.empty())
    {
        PVNLib::FilterCategory* category = pending.front();
        pending.erase(pending.begin());
        if (!category->get_filters().empty())
            return category;
        const auto& children = category->get_subcategories();
        pending.insert(pending.begin(), children.begin(), children.end());
    }
    std::vector<PVNLib::FilterCategoryRoot*> roots;
    storage.get_roots(roots);
    return roots.empty() ? nullptr : static_cast<PVNLib::FilterCategory*>(roots.front());
}

PVNLib::FilterInfo* FilterBrowserForm::get_shown_filter_in(const PVNLib::FilterCategory* category) const
{
    PVNLib::FilterInfo* filter = m_document != nullptr ? m_document->get_filter() : nullptr;
    return filter != nullptr && category != nullptr && category->contains(filter, false) ? filter : nullptr;
}

PVNLib::FilterCategory* FilterBrowserForm::get_current_category() const
{
    Controls::TreeView::Item* item = m_category_tree->model().get_selected_item();
    return item != nullptr ? static_cast<PVNLib::FilterCategory*>(item->data) : nullptr;
}

std::wstring FilterBrowserForm::get_empty_list_text(const PVNLib::FilterCategory* category, bool no_project_filters)
{
    if (category == nullptr)
        return L"";
    switch (category->get_type())
    {
    case PVNLib::CATEGORY_LIBRARY:
    case PVNLib::CATEGORY_USER:
    case PVNLib::CATEGORY_USER_STORAGE:
    case PVNLib::CATEGORY_SHORTCUTS:
        return L"This folder is empty.";
    case PVNLib::CATEGORY_SEARCH_RESULT:
        return L"No results.";
    case PVNLib::CATEGORY_SEARCH_ROOT:
        return L"Enter your search term.";
    case PVNLib::CATEGORY_RECENT:
        return L"No entries.";
    case PVNLib::CATEGORY_PROJECT:
    case PVNLib::CATEGORY_PROJECT_ROOT:
        return no_project_filters ? L"This project has no filters yet.\r\nImport an existing filter, or create a new "
                                    L"filter in a project folder."
                                  : L"This folder is empty.";
    default:
        return L"";
    }
}

void FilterBrowserForm::fill_filter_list(PVNLib::FilterCategoryItem* select)
{
    PVNLib::FilterCategory* category = get_current_category();
    m_filling_list = true;
    m_filter_list->begin_update();
    try
    {
        m_filter_list->model().clear();
        if (category != nullptr)
        {
            for (PVNLib::FilterCategory* subcategory : category->get_subcategories())
                m_filter_list->add_item_with_data(subcategory->get_name(), subcategory);
            for (PVNLib::FilterInfo* filter : category->get_filters())
                m_filter_list->add_item_with_data(filter->get_name(), filter);
            if (select != nullptr)
                for (int index = 0; index < m_filter_list->get_item_count(); ++index)
                    if (m_filter_list->model().get_item_data(index) == static_cast<void*>(select))
                    {
                        m_filter_list->set_selected_index(index);
                        break;
                    }
        }
    }
    catch (...)
    {
        m_filter_list->end_update();
        m_filling_list = false;
        throw;
    }
    m_filter_list->end_update();
    m_filling_list = false;
    const bool empty = m_filter_list->get_item_count() == 0;
    m_empty_list_label->set_text(
        empty ? get_empty_list_text(category, m_visual->get_filter_storage().has_no_project_filters()) : L"");
    m_empty_list_label->set_visible(empty);
}

PVNLib::FilterCategoryItem* FilterBrowserForm::get_current_item() const
{
    PVNLib::FilterCategory* category = get_current_category();
    const int index = m_filter_list->get_selected_index();
    if (category == nullptr || index < 0 || static_cast<std::uint32_t>(index) >= category->get_items_count(false))
        return nullptr;
    return category->get_item(static_cast<std::uint32_t>(index));
}

void FilterBrowserForm::on_tree_selection_changed(Controls::ControlNotificationEventArgs&)
{
    ++m_handled_events;
    PVNLib::FilterCategory* category = get_current_category();
    PVNLib::FilterStorage& storage = m_visual->get_filter_storage();
    // Work for the thumbnails of the category left behind is dropped.
    if (m_thumbnails_renderer && m_thumbnails_renderer->has_rendering_storage())
    {
        m_thumbnails_renderer->stop_rendering();
        m_thumbnails_storage->clear();
    }
    if (category != nullptr)
    {
        const std::uint32_t kind = category->get_type();
        const bool remembered = kind != PVNLib::CATEGORY_RECENT && kind != PVNLib::CATEGORY_SEARCH_RESULT &&
                                kind != PVNLib::CATEGORY_SEARCH_ROOT && kind != PVNLib::CATEGORY_PROJECT &&
                                kind != PVNLib::CATEGORY_PROJECT_ROOT;
        if (remembered)
            storage.set_active_category(category);
    }
    if (m_document != nullptr)
        if (DocumentView* view = m_documents_view->find_view(m_document))
            view->filter_category = category;
    fill_filter_list(get_shown_filter_in(category));
    update_navigation_buttons();
    if (category != nullptr)
        say(L"category selected: " + category->get_name());
}

void FilterBrowserForm::update_navigation_buttons()
{
    m_back_button->set_enabled(m_category_tree->model().can_go_back());
    m_forward_button->set_enabled(m_category_tree->model().can_go_forward());
}

void FilterBrowserForm::navigate_back()
{
    if (m_category_tree->model().can_go_back())
        m_category_tree->model().go_back();
    update_navigation_buttons();
}

void FilterBrowserForm::navigate_forward()
{
    if (m_category_tree->model().can_go_forward())
        m_category_tree->model().go_forward();
    update_navigation_buttons();
}

void FilterBrowserForm::on_back(Controls::ControlNotificationEventArgs&)
{
    ++m_handled_events;
    navigate_back();
}

void FilterBrowserForm::on_forward(Controls::ControlNotificationEventArgs&)
{
    ++m_handled_events;
    navigate_forward();
}

// ---- Keys and renaming in place ----

void FilterBrowserForm::open_current_item()
{
    if (m_filter_list->model().get_marked_indices().size() != 1)
        return;
    // Filters open in the editor, which the browser does not offer yet.
    if (auto* folder = dynamic_cast<PVNLib::FilterCategory*>(get_current_item()))
        select_category(folder);
}

bool FilterBrowserForm::on_navigation_key(Controls::KeyboardEventArgs& arguments)
{
    Controls::KeyboardEvent& event = arguments.event;
    const std::uint32_t modifiers = event.modifiers & (OPTION_BIT | CONTROL_BIT | SHIFT_BIT);
    if (modifiers == 0 && event.key == KEY_F2)
    {
        if (arguments.sender == m_filter_list ? start_list_rename() : start_tree_rename())
            event.set_handled();
        return true;
    }
    if (modifiers != CONTROL_BIT)
        return false;
    switch (event.key)
    {
    case '[':
        navigate_back();
        break;
    case ']':
        navigate_forward();
        break;
    case KEY_UP:
        if (Controls::TreeView::Item* item = m_category_tree->model().get_selected_item())
            if (item->parent != nullptr)
                select_category(static_cast<PVNLib::FilterCategory*>(item->parent->data));
        break;
    case KEY_DOWN:
        open_current_item();
        break;
    default:
        return false;
    }
    event.set_handled();
    return true;
}

void FilterBrowserForm::on_tree_key_down(Controls::KeyboardEventArgs& arguments)
{
    ++m_handled_events;
    on_navigation_key(arguments);
}

void FilterBrowserForm::on_filter_list_key_down(Controls::KeyboardEventArgs& arguments)
{
    ++m_handled_events;
    if (on_navigation_key(arguments))
        return;
    const std::uint32_t modifiers = arguments.event.modifiers & (OPTION_BIT | CONTROL_BIT | SHIFT_BIT);
    if (modifiers == 0 && arguments.event.key == RETURN_KEY)
        open_current_item();
}

void FilterBrowserForm::on_filter_list_double_click(Controls::MouseEventArgs&)
{
    ++m_handled_events;
    open_current_item();
}

Controls::Edit* FilterBrowserForm::make_rename_edit(Controls::Control* parent)
{
    Controls::EditOptions options;
    auto* edit = place(new Controls::Edit(parent, options), {0, 0, RENAME_WIDTH, RENAME_HEIGHT}, L | T, false);
    edit->set_max_length(100);
    edit->key_down_event.set_handler(Zelk::Events::make_invoke_adapter(this, &FilterBrowserForm::on_rename_key));
    edit->focus_event.set_handler(Zelk::Events::make_invoke_adapter(this, &FilterBrowserForm::on_rename_focus));
    return edit;
}

bool FilterBrowserForm::start_tree_rename()
{
    Controls::TreeView::Item* item = m_category_tree->model().get_selected_item();
    auto* category = item != nullptr ? static_cast<PVNLib::FilterCategory*>(item->data) : nullptr;
    if (category == nullptr || !InPlaceRename::is_renamable_category(*category))
        return false;
    end_rename(false);
    m_category_tree->model().ensure_visible(item);
    const double top = m_category_tree->model().get_item_top(item) -
                       m_category_tree->get_scroll_position(Controls::SCROLL_VERTICAL);
    // Over the entry's name: the tree indents the row, and the entry's drawing indents its expander, picture
    // and name once more.
    const double left = TREE_TEXT_INDENT + 2 * Controls::TreeModel::INDENT * m_category_tree->model().get_depth(item);
    const double row = m_category_tree->model().get_line_height();
    const double edit_top = top + std::floor((row - RENAME_HEIGHT) / 2);
    // A narrow tree keeps the whole edit in view.
    const double room = m_category_tree->get_client_rect().width() - left - 2;
    const double width = std::clamp(room, std::min(RENAME_WIDTH, 60.0), RENAME_WIDTH);
    m_tree_rename_edit->set_bounds({left, edit_top, left + width, edit_top + RENAME_HEIGHT});
    m_tree_rename_edit->set_text(category->get_name());
    m_rename_target = category;
    m_tree_rename_edit->set_visible(true);
    m_tree_rename_edit->set_focus();
    m_tree_rename_edit->select_all(true);
    return true;
}

bool FilterBrowserForm::start_list_rename()
{
    PVNLib::FilterCategoryItem* item = get_current_item();
    if (item == nullptr || m_filter_list->model().get_marked_indices().size() != 1 ||
        !InPlaceRename::is_renamable_row(*item, get_current_category()))
        return false;
    end_rename(false);
    const int index = m_filter_list->get_selected_index();
    m_filter_list->model().ensure_visible(index);
    const double top =
        m_filter_list->model().get_item_top(index) - m_filter_list->get_scroll_position(Controls::SCROLL_VERTICAL);
    // Over the row's name: the folder's name in the middle, the filter's on its upper line.
    const bool folder = dynamic_cast<PVNLib::FilterCategory*>(item) != nullptr;
    const double edit_top = folder ? top + std::floor((LIST_ROW_HEIGHT - RENAME_HEIGHT) / 2) : top + 6;
    m_filter_rename_edit->set_bounds({LIST_TEXT_LEFT - 3, edit_top, LIST_TEXT_LEFT - 3 + RENAME_WIDTH,
                                      edit_top + RENAME_HEIGHT});
    const auto* category = dynamic_cast<PVNLib::FilterCategory*>(item);
    m_filter_rename_edit->set_text(category != nullptr ? category->get_name()
                                                       : dynamic_cast<PVNLib::FilterInfo*>(item)->get_name());
    m_rename_target = item;
    m_filter_rename_edit->set_visible(true);
    m_filter_rename_edit->set_focus();
    m_filter_rename_edit->select_all(true);
    return true;
}

void FilterBrowserForm::end_rename(bool focus_window)
{
    m_rename_target = nullptr;
    // Hiding a focused edit moves the focus: that is no second commit.
    for (Controls::Edit* edit : {m_tree_rename_edit, m_filter_rename_edit})
    {
        edit->focus_event.set_suppressed(true);
        edit->set_visible(false);
        edit->focus_event.set_suppressed(false);
    }
    if (focus_window)
        m_form->set_focus();
}

void FilterBrowserForm::leave_rename(bool commit)
{
    if (m_rename_target == nullptr)
        return;
    for (Controls::Edit* edit : {m_tree_rename_edit, m_filter_rename_edit})
        edit->focus_event.set_suppressed(true);
    Zelk::DeferredException deferred;
    if (commit)
        deferred.run([&] {
            if (m_tree_rename_edit->is_visible())
                commit_tree_rename();
            else
                commit_list_rename(true);
        });
    for (Controls::Edit* edit : {m_tree_rename_edit, m_filter_rename_edit})
        edit->focus_event.set_suppressed(false);
    end_rename(true);
    deferred.raise_if_any();
}

void FilterBrowserForm::on_rename_key(Controls::KeyboardEventArgs& arguments)
{
    ++m_handled_events;
    if (m_rename_target == nullptr)
        return;
    const std::int32_t key = arguments.event.key;
    if (key != ESCAPE_KEY && key != RETURN_KEY)
        return;
    arguments.event.set_handled();
    arguments.event.propagate = false;
    auto* edit = dynamic_cast<Controls::Edit*>(arguments.sender);
    edit->focus_event.set_suppressed(true);
    Zelk::DeferredException deferred;
    deferred.run([&] {
        if (key == ESCAPE_KEY)
            end_rename(true);
        else if (edit == m_tree_rename_edit)
            commit_tree_rename();
        else
            commit_list_rename(false);
    });
    edit->focus_event.set_suppressed(false);
    deferred.raise_if_any();
}

void FilterBrowserForm::on_rename_focus(Controls::FocusEventArgs& arguments)
{
    ++m_handled_events;
    if (!arguments.event.focused)
        leave_rename(true);
}

void FilterBrowserForm::on_rename_scrolled(Controls::ControlNotificationEventArgs& arguments)
{
    ++m_handled_events;
    const bool tree = arguments.sender == m_category_tree;
    if ((tree ? m_tree_rename_edit : m_filter_rename_edit)->is_visible())
        leave_rename(true);
}

void FilterBrowserForm::commit_tree_rename()
{
    auto* category = dynamic_cast<PVNLib::FilterCategory*>(m_rename_target);
    if (category == nullptr || !InPlaceRename::is_renamable_category(*category))
        return;
    const std::wstring name = InPlaceRename::clean_name(m_tree_rename_edit->get_text());
    if (name == category->get_name())
    {
        end_rename(true);
        return;
    }
    // A refused name (empty, a forbidden character, "." or "..", taken) is explained by the library; the edit
    // stays open for another try.
    if (!category->rename(name, m_visual->get_filter_storage()))
        return;
    end_rename(true);
    if (Controls::TreeView::Item* entry = m_category_tree->model().find_item_by_data(category))
        entry->text = category->get_name();
    m_category_tree->invalidate();
    say(L"category renamed: " + category->get_name());
}

void FilterBrowserForm::commit_list_rename(bool leaving)
{
    if (m_rename_target == nullptr)
        return;
    PVNLib::FilterStorage& storage = m_visual->get_filter_storage();
    const std::wstring name = InPlaceRename::clean_name(m_filter_rename_edit->get_text());
    if (auto* category = dynamic_cast<PVNLib::FilterCategory*>(m_rename_target))
    {
        if (!InPlaceRename::is_renamable_category(*category))
            return;
        if (name == category->get_name())
        {
            end_rename(true);
            return;
        }
        if (!category->rename(name, storage))
        {
            m_form->set_focus();
            return;
        }
        end_rename(true);
        if (Controls::TreeView::Item* entry = m_category_tree->model().find_item_by_data(category))
            entry->text = category->get_name();
        m_category_tree->invalidate();
        if (category->get_parent() == get_current_category())
            fill_filter_list(category);
        say(L"category renamed: " + category->get_name());
        return;
    }
    auto* filter = dynamic_cast<PVNLib::FilterInfo*>(m_rename_target);
    if (filter == nullptr)
        return;
    if (name == filter->get_name())
    {
        end_rename(!leaving);
        return;
    }
    if (name.empty())
    {
        if (!leaving)
        {
            show_message_box(m_form->get_handle(), L"Please specify the filter name.", 0, 0, 0, 1);
            m_form->set_focus();
        }
        return;
    }
    Zelk::LocalizedString localized = filter->get_localized_name();
    localized.set_value(name);
    const std::wstring former_key = PVNLib::FilterSearch::FilterSearchIndexer::get_filter_key(*filter);
    PVNLib::FilterCategory* category = get_current_category();
    if (category != nullptr &&
        (category->get_type() == PVNLib::CATEGORY_PROJECT || category->get_type() == PVNLib::CATEGORY_PROJECT_ROOT))
        storage.rename_project_filter(*filter, localized);
    else
    {
        storage.rename_user_filter(*filter, localized);
        if (m_search)
            m_search->update_filters({former_key}, {PVNLib::FilterSearch::FilterSearchIndexer::get_filter_key(*filter)});
    }
    end_rename(!leaving);
    fill_filter_list(filter);
    m_category_tree->invalidate();
    if (m_document != nullptr && m_document->get_filter() == filter)
        show_about(filter);
    say(L"filter renamed: " + filter->get_name() + L" in " + filter->get_path());
}

void FilterBrowserForm::on_tree_draw_item(Controls::DrawItemEventArgs& arguments)
{
    if (arguments.index == -1 || arguments.item == nullptr)
    {
        Controls::Utils::fill_region_syscolor(*arguments.context, arguments.region, 0);
        return;
    }
    auto* item = static_cast<Controls::TreeView::Item*>(arguments.item);
    auto* category = static_cast<PVNLib::FilterCategory*>(item->data);
    const double scale = m_form->get_scale_factor();
    const bool root = category != nullptr && category->is_top_level();
    std::uint32_t new_filters = 0;
    if (category != nullptr && !root && category->get_type() != PVNLib::CATEGORY_LIBRARY_GROUP)
        new_filters = m_visual->get_filter_storage().count_new_filters(category);
    Zelk::NativeFont& font =
        root || new_filters > 0 ? m_visual->get_tree_bold_font(scale) : m_visual->get_tree_font(scale);
    const Controls::TreeModel& model = m_category_tree->model();
    const bool hot = model.get_hot_item() == item;
    const bool focused = m_category_tree->is_focused();
    const Controls::RGBColor control = Controls::Utils::get_system_color(0);
    const Controls::RGBColor selection = Controls::Utils::get_system_color(4);
    Controls::RGBColor background = hot ? Controls::Utils::blend_colors(control, selection, 10) : control;
    Controls::RGBColor text = Controls::Utils::get_system_color(1000);
    if (arguments.selected && focused)
    {
        background = hot ? Controls::Utils::blend_colors(control, selection, 90) : selection;
        text = Controls::Utils::get_system_color(1001);
    }
    else if (arguments.selected)
        background = Controls::Utils::blend_colors(control, selection, hot ? 15 : 20);
    const Controls::ControlRect& rect = arguments.item_rect;
    Controls::Utils::fill_rect(*arguments.context, {rect.left, rect.top, rect.right, rect.bottom}, background);
    const double indent = 18 + Controls::TreeModel::INDENT * m_category_tree->model().get_depth(item);
    const double middle = std::floor((rect.top + rect.bottom) / 2);
    if (!item->children.empty())
    {
        // The expander of an entry with sub-folders.
        // The pointer over the expander shows its highlighted form.
        const bool over_expander = hot && model.get_hot_zone() == 1;
        const BrowserBitmaps::Triangle kind =
            item->expanded ? (over_expander ? BrowserBitmaps::TRIANGLE_DOWN_SELECTED : BrowserBitmaps::TRIANGLE_DOWN)
                           : (over_expander ? BrowserBitmaps::TRIANGLE_RIGHT_SELECTED : BrowserBitmaps::TRIANGLE_RIGHT);
        const Controls::BitmapWrapper& triangle = m_bitmaps->get_triangle(kind);
        triangle.draw(*arguments.context, {rect.left + indent - 17, middle - 8, rect.left + indent - 1, middle + 8}, {0, 0});
    }
    double text_left = rect.left + indent;
    if (category != nullptr)
        if (const std::int32_t type = CategoryImages::tree_type(*category); type != 0)
        {
            m_visual->get_thumbnail(type, scale).draw(*arguments.context,
                                                      {text_left, middle - 8, text_left + 16, middle + 8}, {0, 0});
            text_left += 21;
        }
    std::wstring caption = item->text;
    if (new_filters > 0)
        caption += format(L" (%u)", new_filters);
    Controls::Utils::draw_text(*arguments.context, caption, {text_left, rect.top, rect.right - 2, rect.bottom},
                               font, text, 0x154);
}

void FilterBrowserForm::on_filter_list_draw_item(Controls::DrawItemEventArgs& arguments)
{
    Zelk::GraphicsContext& context = *arguments.context;
    if (arguments.index < 0)
    {
        Controls::Utils::fill_region_syscolor(context, arguments.region, 0);
        return;
    }
    PVNLib::FilterCategory* category = get_current_category();
    if (category == nullptr || static_cast<std::uint32_t>(arguments.index) >= category->get_items_count(false))
        return;
    const double scale = m_form->get_scale_factor();
    const Controls::ControlRect& rect = arguments.item_rect;
    const bool focused = m_filter_list->is_focused();
    const Controls::RGBColor control = Controls::Utils::get_system_color(0);
    const Controls::RGBColor selection = Controls::Utils::get_system_color(4);
    Controls::RGBColor background = control;
    Controls::RGBColor text = Controls::Utils::get_system_color(1000);
    Controls::RGBColor secondary = Controls::Utils::blend_colors(control, text, 30);
    if (arguments.selected && focused)
    {
        background = selection;
        text = Controls::Utils::get_system_color(1001);
        secondary = Controls::Utils::blend_colors(selection, text, 50);
    }
    else if (arguments.selected)
    {
        background = Controls::Utils::blend_colors(control, selection, 20);
        secondary = Controls::Utils::blend_colors(background, text, 50);
    }
    Controls::Utils::fill_rect(context, {rect.left, rect.top, rect.right, rect.bottom}, background);
    PVNLib::FilterCategoryItem* item = category->get_item(static_cast<std::uint32_t>(arguments.index));
    const double text_left = rect.left + 58;
    if (auto* folder = dynamic_cast<PVNLib::FilterCategory*>(item))
    {
        const std::int32_t type = CategoryImages::row_type(*folder);
        const double top = std::floor((rect.top + rect.bottom) / 2) - 24;
        if (type != 0)
            m_visual->get_thumbnail(type, scale).draw(context, {rect.left + 4, top, rect.left + 52, top + 48}, {0, 0});
        Controls::Utils::draw_text(context, folder->get_name(), {text_left, rect.top, rect.right - 4, rect.bottom},
                                   m_visual->get_font(false, scale), text, 0x154);
        return;
    }
    auto* filter = dynamic_cast<PVNLib::FilterInfo*>(item);
    if (filter == nullptr)
        throw Zelk::TypeCastError(L"A filter list row holds neither a category nor a filter.");
    PVNLib::FilterStorage& storage = m_visual->get_filter_storage();
    const bool is_new = storage.is_new_filter(filter);
    const PVNLib::FilterBinaryCache::Picture* thumbnail = nullptr;
    try
    {
        thumbnail = storage.get_filter_thumbnail(*filter);
    }
    catch (const Zelk::Exception& error)
    {
        Zelk::Kernel::log_message(format(L"No thumbnail of %ls: %ls\n", filter->get_name().c_str(),
                                         error.get_message().c_str()));
    }
    if (thumbnail == nullptr && m_thumbnails_storage)
    {
        try
        {
            PVNLib::ensure_filter_loaded(*filter);
            if (m_thumbnails_storage->add_filter(filter) && !m_thumbnails_storage->is_queue_empty())
                m_thumbnails_renderer->update_rendering();
        }
        catch (const Zelk::Exception& error)
        {
            // A filter that cannot be read keeps its placeholder; the row is painted all the same.
            Zelk::Kernel::log_message(format(L"No thumbnail of %ls: %ls\n", filter->get_name().c_str(),
                                             error.get_message().c_str()));
        }
    }
    std::int32_t badge = 0;
    if (category->get_type() == PVNLib::CATEGORY_SEARCH_RESULT)
        badge = FilterStorageVisual::BADGE_SEARCH;
    m_visual->draw_filter_thumbnail(badge, thumbnail, context, rect.left + 2, rect.top + 2);
    const double middle = rect.top + (rect.bottom - rect.top) / 2;
    Controls::Utils::draw_text(context, filter->get_name(), {text_left, rect.top + 6, rect.right - 4, middle + 2},
                               m_visual->get_font(is_new, scale), text, 0x154);
    Controls::Utils::draw_text(context, L"by " + filter->get_author(), {text_left, middle + 2, rect.right - 4, rect.bottom - 6},
                               m_visual->get_small_font(scale), secondary, 0x154);
}

void FilterBrowserForm::on_filter_list_selection_changed(Controls::ControlNotificationEventArgs&)
{
    ++m_handled_events;
    if (m_filling_list)
        return;
    PVNLib::FilterCategoryItem* item = get_current_item();
    if (item == nullptr)
        return;
    PVNLib::FilterStorage& storage = m_visual->get_filter_storage();
    // A folder row opens with Return, a double click or Ctrl+Down.
    auto* filter = dynamic_cast<PVNLib::FilterInfo*>(item);
    if (filter == nullptr)
        return;
    select_filter(filter);
    if (storage.is_new_filter(filter))
        storage.set_new_filter(filter, false);
    PVNLib::FilterCategory* category = get_current_category();
    const std::uint32_t kind = category->get_type();
    if (kind != PVNLib::CATEGORY_RECENT && kind != PVNLib::CATEGORY_SEARCH_RESULT && kind != PVNLib::CATEGORY_SEARCH_ROOT)
        storage.set_position(category, filter);
    m_category_tree->invalidate();
}

void FilterBrowserForm::update_side_tabs_label()
{
    const bool empty = m_visual->get_filter_storage().is_empty();
    m_side_tabs_label->set_visible(empty);
    m_side_tabs->set_visible(!empty);
}

void FilterBrowserForm::show_about(PVNLib::FilterInfo* filter)
{
    if (filter == nullptr)
    {
        m_about_text->set_text(L"Choose a filter to read about it.");
        return;
    }
    std::wstring text = filter->get_name() + L"\n";
    if (!filter->get_author().empty())
        text += L"by " + filter->get_author() + L"\n";
    const std::wstring description = filter->get_description().get_value();
    if (!description.empty())
        text += L"\n" + description;
    m_about_text->set_text(text);
}

// ---- Search ----

void FilterBrowserForm::release_search_timers()
{
    if (m_search_timer)
        m_search_timer->release();
    m_search_timer.reset();
    if (m_search_commit_timer)
        m_search_commit_timer->release();
    m_search_commit_timer.reset();
}

void FilterBrowserForm::on_search_text_changed(Controls::ControlNotificationEventArgs&)
{
    ++m_handled_events;
    release_search_timers();
    m_search_timer = std::make_unique<Controls::TimerWrapper>(m_form->get_handle(), SEARCH_TIMER_ID, SEARCH_PAUSE_MS);
    m_search_timer->timer_event.set_handler(Zelk::Events::make_invoke_adapter(this, &FilterBrowserForm::on_search_timer));
    m_search_commit_timer =
        std::make_unique<Controls::TimerWrapper>(m_form->get_handle(), SEARCH_COMMIT_TIMER_ID, SEARCH_COMMIT_MS);
    m_search_commit_timer->timer_event.set_handler(
        Zelk::Events::make_invoke_adapter(this, &FilterBrowserForm::on_search_commit_timer));
}

void FilterBrowserForm::on_search_timer(Controls::TimerEventArgs&)
{
    ++m_handled_events;
    if (m_search_timer)
        m_search_timer->release();
    m_search_timer.reset();
    start_filter_search(m_search_edit->get_text(), 0);
}

void FilterBrowserForm::on_search_commit_timer(Controls::TimerEventArgs&)
{
    ++m_handled_events;
    if (m_search_commit_timer)
        m_search_commit_timer->release();
    m_search_commit_timer.reset();
}

void FilterBrowserForm::on_search_key_down(Controls::KeyboardEventArgs& arguments)
{
    ++m_handled_events;
    if (arguments.event.key != RETURN_KEY)
        return;
    auto* edit = dynamic_cast<Controls::Edit*>(arguments.sender);
    if (edit == nullptr)
        throw Zelk::RuntimeError(L"Unexpected sender control type.");
    edit->select_all(true);
    release_search_timers();
    start_filter_search(edit->get_text(), 1);
    arguments.event.propagate = false;
    arguments.event.set_handled();
}

void FilterBrowserForm::on_search_focus(Controls::FocusEventArgs& arguments)
{
    ++m_handled_events;
    const std::wstring text = Zelk::Strings::trim(m_search_edit->get_text());
    if (arguments.event.focused)
    {
        if (text == SEARCH_PLACEHOLDER)
            m_search_edit->set_text(L"");
        return;
    }
    release_search_timers();
    if (text.empty())
        m_search_edit->set_text(SEARCH_PLACEHOLDER);
}

void FilterBrowserForm::start_filter_search(const std::wstring& text, std::int32_t request_kind)
{
    if (text.empty() || text == SEARCH_PLACEHOLDER || !m_search)
        return;
    m_search->get_environment()->post_event(
        BrowserSearchStart({text}, &LocalApplication::get_instance().get_environment(), request_kind));
}

bool FilterBrowserForm::on_search_complete(Zelk::OS::Environment&, BrowserSearchComplete& event)
{
    ++m_handled_events;
    PVNLib::FilterStorage& storage = m_visual->get_filter_storage();
    PVNLib::FilterCategory* result = storage.add_search(event.get_query(), event.get_results(), event.get_flag() != 0);
    rebuild_category_tree();
    m_category_tree->model().select_item(nullptr);
    if (result != nullptr)
        select_category(result);
    say(format(L"search results: %ls: %u", event.get_query().c_str(),
               static_cast<unsigned>(result != nullptr ? result->get_filters_count(false) : 0)));
    return true;
}

// ---- Thumbnails ----

void FilterBrowserForm::on_thumbnail_rendered(PVNLib::RenderCompleteEventArgs& arguments)
{
    ++m_handled_events;
    if (arguments.item.filter == nullptr)
        throw Zelk::StateError(L"Missing filter info in preview rendering complete event.");
    if (arguments.result != 0)
        return;
    const PVNLib::RenderingBlock* block = m_thumbnails_storage->get_block();
    if (block == nullptr)
        return;
    m_visual->get_filter_storage().set_filter_thumbnail(*arguments.item.filter, PVN::compose_filter_thumbnail(*block),
                                                        false);
    repaint_filter_row(arguments.item.filter);
}

void FilterBrowserForm::on_thumbnail_failed(PVNLib::RenderExceptionEventArgs& arguments)
{
    ++m_handled_events;
    if (dynamic_cast<const PVNLib::RenderWorkflowException*>(&arguments.exception) == nullptr)
    {
        Zelk::Kernel::handle_caught_exception(arguments.exception);
        return;
    }
    PVNLib::FilterInfo* filter = arguments.item.filter;
    PVNLib::FilterCategory* category = get_current_category();
    if (category == nullptr)
        throw Zelk::StateError(L"Could not get active category index.");
    if (filter == nullptr || !category->contains(filter, false))
        return;
    auto picture = std::make_unique<PVNLib::FilterBinaryCache::Picture>(m_visual->get_error_filter_thumbnail(1));
    m_visual->get_filter_storage().set_filter_thumbnail(*filter, std::move(picture), false);
    repaint_filter_row(filter);
}

void FilterBrowserForm::repaint_filter_row(const PVNLib::FilterInfo*)
{
    m_filter_list->invalidate();
}

// ---- Filter and preview ----

void FilterBrowserForm::store_filter_session()
{
    if (m_document == nullptr || m_document->get_filter() == nullptr || !m_document->is_render_ready())
        return;
    PVNLib::RenderingManager& manager = *m_document->get_rendering_manager();
    PVNLib::Preset preset;
    manager.store_to_preset(preset);
    m_filter_sessions.store(m_document->get_filter()->get_offline_id(),
                            ArtboardFilterState(preset, static_cast<std::uint32_t>(m_document->get_current_channel())));
}

void FilterBrowserForm::leave_filter()
{
    if (m_document == nullptr)
        return;
    Zelk::DeferredException deferred;
    if (m_document->is_render_ready() && m_document->get_filter() != nullptr)
    {
        deferred.run([&] { store_filter_session(); });
        deferred.run([&] {
            if (!m_document->get_filter()->is_user_filter())
            {
                PVNLib::LibraryStructure& structure = m_visual->get_filter_storage().get_library_structure();
                m_viewing.account([&](std::int32_t id) { return structure.has_family(id); },
                                  [&](std::int32_t id, std::int64_t seconds) {
                                      structure.add_eye_count(id, static_cast<std::uint32_t>(seconds));
                                  });
                m_viewing.set_viewed_filter(0);
            }
        });
        m_render_strip->set_progress(100);
    }
    deferred.run([&] {
        if (DocumentView* view = m_documents_view->find_view(m_document))
            view->close_rendering();
        else if (m_document->get_rendering_manager() != nullptr)
            m_document->get_rendering_manager()->stop_rendering();
    });
    deferred.run([&] {
        if (m_document->get_filter() != nullptr)
            m_document->reset_filter();
    });
    show_about(nullptr);
    deferred.raise_if_any();
}

void FilterBrowserForm::select_filter(PVNLib::FilterInfo* filter)
{
    if (m_document == nullptr || filter == nullptr || m_document->get_filter() == filter)
        return;
    LocalApplication& application = LocalApplication::get_instance();
    leave_filter();
    m_preview_complete = false;
    DocumentView* view = m_documents_view->find_view(m_document);
    if (m_document->get_rendering_manager() == nullptr)
        m_document->create_rendering_manager();
    PVNLib::RenderingManager& manager = *m_document->get_rendering_manager();
    PVNLib::RenderingSettings settings = manager.get_settings(false);
    std::int32_t width = 0;
    std::int32_t height = 0;
    m_document->get_data_exchange()->get_working_image_size(width, height);
    settings.output_width = width;
    settings.output_height = height;
    settings.sampling_rate = m_document->get_data_exchange()->get_proxy_scale();
    settings.size = std::max(width, height);
    application.get_options().copy_script_options(settings);
    settings.use_cache_preservation = application.get_options().get_use_cache_preservation();
    settings.cache_preservation_megapixels = application.get_options().get_cache_preservation_megapixels();
    manager.set_settings(settings);
    m_document->set_filter(filter);

    if (view != nullptr)
        view->filter_category = get_current_category();
    const ArtboardFilterState* session = m_filter_sessions.find(filter->get_offline_id());
    if (session == nullptr)
        report_missing_environments(*filter);
    PVNLib::Preset stored;
    PVNLib::Preset* preset = &filter->get_preset(0);
    if (session != nullptr)
    {
        stored = *session;
        preset = &stored;
    }
    m_document->apply_preset(preset);
    // The offered channels are filled once per channels set; the session's or the preset's channel is chosen and
    // joins them. The preview storage renders every offered channel, so switching between them shows at once.
    Document::ChannelSet& entry = current_channel_set(*m_document);
    fill_offered_channels(*m_document, entry);
    // A 2D filter without lighting keeps its channel; other filters take the session's or the preset's.
    PVNLib::Map& root_map = manager.get_component_manager().get_root_map();
    const auto* root = dynamic_cast<const PVNLib::RootComponent*>(&root_map);
    if (root == nullptr)
        throw Zelk::StateError(Zelk::Strings::format(L"Unexpected root component type %ls in rendering manager %p.",
                                                     Zelk::describe_object(&root_map).c_str(),
                                                     static_cast<void*>(&manager)));
    const std::uint64_t chosen = root->get_filter_type() == 0 ? 0
                                 : session != nullptr
                                     ? session->get_channels_mask()
                                     : PVNLib::ExportRenderingInfo::ExportChannelInfo::get_channel_mask(
                                           static_cast<std::int32_t>(preset->get_settings().m_map_type));
    if (chosen != 0)
    {
        entry.current = chosen;
        entry.mask |= chosen;
    }
    const std::uint64_t channels = entry.mask;
    m_output_type = 0;
    manager.set_output_type(0);
    // A hidden preference can keep the preview from rendering; the filter's controls load all the same.
    manager.set_enabled(application.get_preferences().get_allow_render_preview());
    if (view != nullptr)
    {
        view->prepare_rendering(application.get_options().get_progressive_passes());
        m_document->get_preview_storage()->set_export_channels(channels);
        view->get_preview()->set_channels(channels, entry.current, channel_name(manager, entry.current));
        view->get_preview()->set_fetch_mode(0);
        view->get_preview()->set_view_mode(m_show_original_check->is_checked() ? Controls::FilterPreview::VIEW_SOURCE
                                                                                : Controls::FilterPreview::VIEW_RESULT);
        m_documents_view->refresh_current_preview();
        m_documents_view->find_view(m_document)->get_preview()->zoom_to_fit();
    }
    rebuild_channel_controls();
    update_caption();
    show_about(filter);
    if (auto* library = dynamic_cast<PVNLib::LibraryFilterInfo*>(filter))
    {
        m_viewing.set_viewed_filter(library->get_library_id());
        // The time counts from the choice of the filter.
        m_viewing.account([](std::int32_t) { return false; }, [](std::int32_t, std::int64_t) {});
    }
    m_show_border_check->set_enabled(true);
    enable_menu_item(Ids::SHOW_BORDER, true);
    // The filter's images load first; the preview starts when they are there.
    if (m_thumbnails_renderer)
        m_thumbnails_renderer->stop_rendering();
    if (view != nullptr)
        view->start_preset_images_loading();
    else
        restart_preview();
    say(L"filter selected: " + filter->get_name() + L" from " + filter->get_path());
}

void FilterBrowserForm::on_filter_images_loaded(DocumentViewPresetImagesLoadingCompleteEventArgs&)
{
    ++m_handled_events;
    if (m_document == nullptr || m_document->get_filter() == nullptr)
        throw Zelk::StateError(L"Cached filter info is not set");
    apply_filter_locks();
    if (m_thumbnails_storage && !m_thumbnails_storage->is_queue_empty())
        m_thumbnails_renderer->update_rendering();
    restart_preview();
}

// ---- Tabs ----

void FilterBrowserForm::duplicate_tab()
{
    if (!m_no_documents)
        m_documents_view->request_duplicate(nullptr);
}

void FilterBrowserForm::new_tab()
{
    LocalApplication& application = LocalApplication::get_instance();
    auto document = std::make_unique<Document>(m_documents_view->make_unique_name());
    document->set_data_exchange(std::make_unique<PVNLib::DataExchange>(application.get_own_data_exchange()));
    open_tab(application.add_document(std::move(document)));
}

void FilterBrowserForm::on_new_tab_request(DocumentViewEventArgs&)
{
    ++m_handled_events;
    if (!m_released)
        new_tab();
}

void FilterBrowserForm::on_open_new_tab_link(Controls::ControlNotificationEventArgs&)
{
    ++m_handled_events;
    // Without a project the link of the empty documents view is "Open a new tab.".
    if (!m_released)
        new_tab();
}

void FilterBrowserForm::close_tab()
{
    if (!m_no_documents && m_documents_view->has_documents())
        m_documents_view->close_current();
}

void FilterBrowserForm::update_tab_commands()
{
    const bool any = !m_no_documents && m_documents_view->has_documents();
    enable_menu_item(Ids::DUPLICATE_TAB, any);
    enable_menu_item(Ids::CLOSE_TAB, any);
}

void FilterBrowserForm::on_document_activated(DocumentViewEventArgs& arguments)
{
    ++m_handled_events;
    Document* document = arguments.document;
    DocumentView* view = arguments.view;
    if (document == nullptr || view == nullptr || m_released)
        return;
    LocalApplication& application = LocalApplication::get_instance();
    // The tab left behind keeps its filter and its rendering; its viewing time ends here.
    if (m_document != nullptr && m_document != document)
        m_viewing.set_viewed_filter(0);
    application.set_active_document(document);
    m_document = document;
    if (m_no_documents)
    {
        m_no_documents = false;
        m_tool_buttons->set_enabled(true);
        m_show_original_check->set_enabled(true);
        enable_menu_item(Ids::SHOW_ORIGINAL, true);
    }

    // The tab's category and filter come back in the library column.
    PVNLib::FilterCategory* category = view->filter_category;
    if (category == nullptr || find_category_entry(*m_category_tree, category) == nullptr)
        category = m_visual->get_filter_storage().get_active_category();
    if (category == nullptr || !select_category(category))
        select_category(get_first_start_category());
    PVNLib::FilterInfo* filter = document->get_filter();

    Controls::FilterPreview& preview = *view->get_preview();
    m_show_border_check->set_checked(preview.is_border_visible());
    check_menu_item(Ids::SHOW_BORDER, preview.is_border_visible());
    update_zoom_commands();
    PVNLib::DataExchange& exchange = *document->get_data_exchange();
    enable_menu_item(Ids::PREVIEW_REDUCED, exchange.get_proxy_sampling_rate() > 1);
    check_menu_item(document->is_reduced_preview() ? Ids::PREVIEW_REDUCED : Ids::PREVIEW_ACTUAL, true);
    m_tool_buttons->set_selected_segment(preview.get_mouse_mode() == Controls::FilterPreview::MOUSE_ZOOM      ? 1
                                         : preview.get_mouse_mode() == Controls::FilterPreview::MOUSE_INSPECT ? 2
                                                                                                              : 0);
    const bool ready = document->is_render_ready() && filter != nullptr;
    m_preview_complete = ready && document->get_rendering_manager()->is_rendering_complete();
    m_render_strip->set_progress(
        !ready ? 0
        : m_preview_complete
            ? 100
            : static_cast<std::int32_t>(document->get_preview_storage()->get_progress().first * 100));
    rebuild_channel_controls();
    show_about(filter);
    m_show_border_check->set_enabled(filter != nullptr);
    enable_menu_item(Ids::SHOW_BORDER, filter != nullptr);
    if (auto* library = dynamic_cast<PVNLib::LibraryFilterInfo*>(filter))
        m_viewing.set_viewed_filter(library->get_library_id());
    if (filter != nullptr)
        set_show_original(preview.get_view_mode() == Controls::FilterPreview::VIEW_SOURCE);
    else
    {
        // Until a filter is chosen the preview shows the source image.
        check_menu_item(Ids::SHOW_ORIGINAL, false);
        m_show_original_check->set_checked(false);
        preview.set_view_mode(Controls::FilterPreview::VIEW_SOURCE);
    }
    update_caption();
    update_tab_commands();
    say(L"tab activated: " + document->get_display_name());
}

void FilterBrowserForm::on_document_duplicated(DocumentViewEventArgs& arguments)
{
    ++m_handled_events;
    Document* original = arguments.document;
    if (original == nullptr || m_released)
        return;
    if (original == m_document && is_render_ready())
        store_filter_session();
    LocalApplication& application = LocalApplication::get_instance();
    std::unique_ptr<Document> copy = original->clone(m_documents_view->make_unique_name());
    PVNLib::FilterInfo* filter = original->get_filter();
    // The copy loads its filter anew.
    copy->replace_filter(nullptr);
    Document* added = application.add_document(std::move(copy));
    added->create_rendering_manager();
    m_documents_view->add_document(added, arguments.view, true, true);
    m_documents_view->select_document(added);
    if (DocumentView* view = m_documents_view->find_view(added))
    {
        view->filter_category = arguments.view != nullptr ? arguments.view->filter_category : nullptr;
        view->get_preview()->zoom_to_fit();
    }
    if (filter == nullptr)
        return;
    PVNLib::FilterCategory* category = arguments.view != nullptr ? arguments.view->filter_category : nullptr;
    if (category != nullptr && select_category(category) && category->contains(filter, false))
        fill_filter_list(filter);
    select_filter(filter);
}

void FilterBrowserForm::on_document_closed(DocumentViewEventArgs& arguments)
{
    ++m_handled_events;
    Document* document = arguments.document;
    if (document == nullptr || m_released)
        return;
    LocalApplication& application = LocalApplication::get_instance();
    if (document == m_document)
    {
        if (is_render_ready())
            store_filter_session();
        m_viewing.set_viewed_filter(0);
        m_document = nullptr;
    }
    application.remove_document(document);
    // The documents view activates the next tab itself, when there is one.
    if (application.get_documents().empty())
        enter_no_documents();
    say(L"tab closed");
}

void FilterBrowserForm::enter_no_documents()
{
    m_no_documents = true;
    m_document = nullptr;
    m_preview_complete = false;
    show_about(nullptr);
    m_render_strip->hide();
    m_show_border_check->set_enabled(false);
    enable_menu_item(Ids::SHOW_BORDER, false);
    enable_menu_item(Ids::ACTUAL_PIXELS, false);
    m_actual_pixels_button->set_enabled(false);
    m_tool_buttons->set_enabled(false);
    m_show_original_check->set_enabled(false);
    enable_menu_item(Ids::SHOW_ORIGINAL, false);
    update_caption();
    update_tab_commands();
}

void FilterBrowserForm::apply_filter_locks()
{
    if (!is_render_ready() || m_document->get_filter() == nullptr)
        return;
    PVNLib::FilterInfo& filter = *m_document->get_filter();
    PVNLib::ComponentManager& components = m_document->get_rendering_manager()->get_component_manager();
    // A downloaded filter's author's locks first, then the user's own.
    if (auto* library = dynamic_cast<PVNLib::LibraryFilterInfo*>(&filter))
    {
        PVNLib::LocksInfo& author = library->PVNLib::FilterInfo::get_locks();
        author.apply_locks(components);
        author.take_from_components(components);
    }
    filter.get_locks().apply_locks(components);
    filter.get_locks().take_from_components(components);
}

void FilterBrowserForm::report_missing_environments(const PVNLib::FilterInfo& filter)
{
    LocalApplication& application = LocalApplication::get_instance();
    if (!application.get_preferences().get_check_missed_environments())
        return;
    const std::set<std::wstring> missing = filter.get_missing_environments(application.get_environment_storage());
    if (missing.empty())
        return;
    show_message_box(m_form->get_handle(),
                     format(L"Lighting environment '%ls' is missing. A default lighting environment will be used.",
                            missing.begin()->c_str()),
                     0, 2, 0, 1);
}

void FilterBrowserForm::restart_preview()
{
    if (!is_render_ready())
        return;
    PVNLib::RenderingManager& manager = *m_document->get_rendering_manager();
    m_preview_complete = false;
    m_render_strip->set_progress(0);
    manager.start_rendering();
}

std::int32_t FilterBrowserForm::get_render_progress() const
{
    return m_render_strip->get_progress();
}

void FilterBrowserForm::on_render_progress(DocumentViewProgressEventArgs& arguments)
{
    ++m_handled_events;
    if (arguments.view == nullptr || arguments.view->get_document() != m_document)
        return;
    m_render_strip->set_progress(arguments.percent);
    if (arguments.finished && m_document->get_rendering_manager()->is_rendering_complete() && !m_preview_complete)
    {
        m_preview_complete = true;
        if (m_thumbnails_storage && !m_thumbnails_storage->is_queue_empty())
            m_thumbnails_renderer->update_rendering();
        say(L"preview rendered: " + (m_document->get_filter() != nullptr ? m_document->get_filter()->get_name()
                                                                          : std::wstring()));
    }
}

void FilterBrowserForm::rebuild_channel_controls()
{
    m_render_strip->hide();
    m_offered_channels.clear();
    if (!is_render_ready())
        return;
    PVNLib::ExportRenderingInfo::ChannelList channels;
    m_document->get_rendering_manager()->get_export_channels(channels);
    const Document::ChannelSet& entry = current_channel_set(*m_document);
    std::vector<BrowserRenderStrip::Channel> offered;
    std::size_t selected = 0;
    for (const auto& [mask, info] : channels)
    {
        if ((entry.mask & mask) != mask)
            continue;
        if (mask == entry.current)
            selected = offered.size();
        m_offered_channels.push_back(mask);
        offered.push_back({info.DisplayName, info.AdditionalInfo.empty() ? info.DisplayName : info.AdditionalInfo});
    }
    m_render_strip->show_channels(offered, selected);
    layout_render_strip(true);
    if (DocumentView* view = m_documents_view->find_view(m_document))
        view->get_preview()->set_channels(entry.mask, entry.current,
                                          channel_name(*m_document->get_rendering_manager(), entry.current));
}

void FilterBrowserForm::on_channel_chosen(std::size_t position)
{
    ++m_handled_events;
    if (is_render_ready() && position < m_offered_channels.size())
        select_render_channel(m_offered_channels[position], true);
}

void FilterBrowserForm::layout_render_strip(bool force)
{
    m_render_strip->layout(m_apply_button->get_bounds().left, force);
}

void FilterBrowserForm::layout_library_links()
{
    const double long_left = m_download_filters_link->get_bounds().left;
    const bool room = long_left >= m_show_original_check->get_bounds().right + 8;
    m_download_filters_link->set_visible(room);
    m_filter_library_link->set_visible(!room);
}

void FilterBrowserForm::set_show_original(bool on)
{
    check_menu_item(Ids::SHOW_ORIGINAL, on);
    m_show_original_check->set_checked(on);
    DocumentView* view = m_document != nullptr ? m_documents_view->find_view(m_document) : nullptr;
    if (view == nullptr)
        return;
    if (on)
    {
        view->get_preview()->set_view_mode(Controls::FilterPreview::VIEW_SOURCE);
        view->get_fetching_manager()->start();
    }
    else
        view->get_preview()->set_view_mode(Controls::FilterPreview::VIEW_RESULT);
}

bool FilterBrowserForm::set_show_border(bool show)
{
    if (m_visual->get_filter_storage().is_empty())
        return true;
    if (DocumentView* view = m_document != nullptr ? m_documents_view->find_view(m_document) : nullptr)
        view->get_preview()->set_border_visible(show);
    m_show_border_check->set_checked(show);
    check_menu_item(Ids::SHOW_BORDER, show);
    return false;
}

void FilterBrowserForm::update_zoom_commands()
{
    DocumentView* view = m_document != nullptr ? m_documents_view->find_view(m_document) : nullptr;
    if (view == nullptr)
        return;
    const Controls::FilterPreview& preview = *view->get_preview();
    const int zoom = preview.get_zoom_factor();
    m_actual_pixels_button->set_enabled(zoom != 1);
    enable_menu_item(Ids::ACTUAL_PIXELS, zoom != 1);
    enable_menu_item(Ids::ZOOM_IN, zoom != preview.get_max_zoom_factor());
    enable_menu_item(Ids::ZOOM_OUT, zoom != preview.get_min_zoom_factor());
}

void FilterBrowserForm::on_zoom_changed(DocumentViewEventArgs&)
{
    ++m_handled_events;
    update_zoom_commands();
}

void FilterBrowserForm::on_show_border_click(Controls::ControlNotificationEventArgs&)
{
    ++m_handled_events;
    set_show_border(m_show_border_check->is_checked());
}

void FilterBrowserForm::on_show_original_click(Controls::ControlNotificationEventArgs&)
{
    ++m_handled_events;
    set_show_original(m_show_original_check->is_checked());
}

void FilterBrowserForm::on_actual_pixels_click(Controls::ControlNotificationEventArgs&)
{
    ++m_handled_events;
    if (DocumentView* view = m_document != nullptr ? m_documents_view->find_view(m_document) : nullptr)
        view->get_preview()->reset_zoom();
}

void FilterBrowserForm::on_tool_selected(Controls::ControlNotificationEventArgs&)
{
    ++m_handled_events;
    DocumentView* view = m_document != nullptr ? m_documents_view->find_view(m_document) : nullptr;
    if (view == nullptr)
        return;
    view->get_preview()->set_mouse_mode(m_tool_buttons->is_segment_selected(1)   ? Controls::FilterPreview::MOUSE_ZOOM
                                        : m_tool_buttons->is_segment_selected(2) ? Controls::FilterPreview::MOUSE_INSPECT
                                                                                 : Controls::FilterPreview::MOUSE_HAND);
}

void FilterBrowserForm::on_close_clicked(Controls::ControlNotificationEventArgs&)
{
    ++m_handled_events;
    m_form->set_modal_result(2);
}

void FilterBrowserForm::on_apply_clicked(Controls::ControlNotificationEventArgs&)
{
    ++m_handled_events;
    if (m_standalone)
        return;
    // The host editor gets the chosen filter; without a choice, the filter it brought along.
    if (m_document != nullptr && m_document->get_filter() != nullptr)
        LocalApplication::get_instance().set_result_filter(*m_document->get_filter());
    m_form->set_modal_result(1);
}

void FilterBrowserForm::on_help_link(Controls::ControlNotificationEventArgs&)
{
    ++m_handled_events;
    LocalApplication::get_instance().get_help_manager().show_help(m_form.get(), 6, L"", L"");
}

// ---- Window ----

void FilterBrowserForm::on_close_query(Controls::CloseQueryEventArgs&)
{
    ++m_handled_events;
    remember_place();
}

void FilterBrowserForm::on_bounds_changed(Controls::ControlNotificationEventArgs&)
{
    layout_render_strip(false);
    layout_library_links();
}

void FilterBrowserForm::on_form_shown(Controls::ShowEventArgs& arguments)
{
    ++m_handled_events;
    if (m_shown_once || !arguments.shown)
        return;
    m_shown_once = true;
    restore_splitters();
    LocalApplication& application = LocalApplication::get_instance();
    if (application.has_result_filter())
        m_filter_sessions.store_result_filter(application.get_result_filter_offline_id(),
                                              ArtboardFilterState(application.get_result_filter().get_preset(0), 1));
    Zelk::OS::Environment& environment = application.get_environment();
    environment.add_handler(Handler<PVNCommon::ExternalCommandEvent>(&FilterBrowserForm::on_external_command, this));
    environment.add_handler(
        Handler<PVNCommon::ExternalFilterLoadEvent>(&FilterBrowserForm::on_external_filter_load, this));
    environment.add_handler(
        Handler<PVNCommon::ExternalProjectLoadEvent>(&FilterBrowserForm::on_external_project_load, this));
    m_external_handlers_registered = true;
    m_ready_for_requests = true;
    report_load_problem();
    say(L"library loaded: " +
        std::to_wstring(m_visual->get_filter_storage().get_library_filters_count()) + L" library filters");
}

void FilterBrowserForm::report_load_problem()
{
    LoadProblemHost host(*this);
    if (m_visual->report_load_problem(host))
        Zelk::Kernel::log_message(L"The library structure update is not started: the library connection is not "
                                  L"available.\n");
}

bool FilterBrowserForm::on_preferences_changed(Zelk::OS::Environment&, PreferencesChangedEvent&)
{
    ++m_handled_events;
    if (!m_no_documents)
        m_documents_view->update_preview_size_notices();
    check_menu_item(Ids::HIDE_SIZE_NOTICE,
                    LocalApplication::get_instance().get_preferences().get_hide_preview_size_notice());
    return true;
}

bool FilterBrowserForm::on_options_changed(Zelk::OS::Environment&, OptionsChangedEvent&)
{
    ++m_handled_events;
    layout_library_links();
    if (!is_render_ready())
        return true;
    PVNLib::RenderingSettings settings = m_document->get_rendering_manager()->get_settings(false);
    LocalApplication::get_instance().get_options().copy_script_options(settings);
    if (write_settings(settings))
        restart_preview();
    return true;
}

void FilterBrowserForm::add_request(const std::wstring& text)
{
    say(L"request: " + text);
    m_requests.push_back(text);
    std::wstring line = L"Waiting requests: ";
    const std::size_t first = m_requests.size() > SHOWN_REQUESTS ? m_requests.size() - SHOWN_REQUESTS : 0;
    for (std::size_t index = first; index < m_requests.size(); ++index)
        line += (index == first ? L"" : L" \u00b7 ") + m_requests[index];
    m_requests_label->set_text(line);
}

bool FilterBrowserForm::on_external_command(Zelk::OS::Environment&, PVNCommon::ExternalCommandEvent& event)
{
    ++m_handled_events;
    for (const std::int32_t id : event.family_ids)
        add_request(format(L"library filter %d", static_cast<int>(id)));
    return true;
}

bool FilterBrowserForm::on_external_filter_load(Zelk::OS::Environment&, PVNCommon::ExternalFilterLoadEvent& event)
{
    ++m_handled_events;
    add_request(L"filter " + Zelk::IO::get_file_name(event.path));
    return true;
}

bool FilterBrowserForm::on_external_project_load(Zelk::OS::Environment&, PVNCommon::ExternalProjectLoadEvent& event)
{
    ++m_handled_events;
    add_request(L"project " + Zelk::IO::get_file_name(event.path));
    return true;
}

// ---- Commands of the start-up ----

void FilterBrowserForm::show_options(std::uint32_t page)
{
    try
    {
        OptionsForm options(m_form.get());
        Zelk::ReleaseGuard guard(options);
        options.execute(page);
        guard.release();
    }
    catch (const Zelk::Exception& error)
    {
        Zelk::Kernel::handle_caught_exception(error);
    }
}

void FilterBrowserForm::backup_filters_and_settings()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    Controls::SaveDialog dialog(m_form.get());
    Zelk::ReleaseGuard guard(dialog);
    dialog.set_filter(L"PVBAK|.pvbak");
    dialog.set_default_extension(L"pvbak");
    dialog.set_type_names({L"PVBAK"});
    dialog.set_filter_index(1);
    dialog.set_file_name(format(L"%i.%i.%i.pvbak", local.tm_mday, local.tm_mon + 1, local.tm_year + 1900));
    m_backup_path = dialog.run() ? dialog.get_file_name() : std::wstring();
    guard.release();
    if (m_backup_path.empty())
        return;
    if (!run_settings_operation(false) && m_operation_failed)
        show_message_box(m_form->get_handle(), L"Unable to save the backup file into this location.", 0, 1, 0, 1);
    else if (!m_operation_failed)
        say(L"backup written: " + m_backup_path);
}

void FilterBrowserForm::restore_filters_and_settings()
{
    Controls::OpenDialog dialog(m_form.get());
    Zelk::ReleaseGuard guard(dialog);
    dialog.set_filter(L"PVBAK|.pvbak");
    dialog.set_default_extension(L"pvbak");
    m_backup_path = dialog.run() && !dialog.get_paths().empty() ? dialog.get_paths().front() : std::wstring();
    guard.release();
    if (m_backup_path.empty())
        return;
    const Controls::NativeHandle window = m_form->get_handle();
    const std::int32_t check = SettingsBackupManager().check_backup(m_backup_path);
    if (check == SettingsBackupManager::BACKUP_NEWER_VERSION)
    {
        show_message_box(window,
                         L"Cannot open the backup file: it was created in a later Parvane version. Please update your "
                         L"Parvane and try again.",
                         0, 0, 0, 1);
        return;
    }
    if (check == SettingsBackupManager::BACKUP_UNREADABLE)
    {
        show_message_box(window, format(L"Unable to open file: %ls", Zelk::IO::get_file_name(m_backup_path).c_str()),
                         0, 0, 0, 1);
        return;
    }
    const std::wstring question =
        m_standalone
            ? L"Warning: all your current filters and settings will be replaced with those from the backup file. This "
              L"action cannot be undone. After restoration is complete, Parvane will restart automatically.\nAre you "
              L"sure you want to continue?"
            : L"Warning: all your current filters and settings will be replaced with those from the backup file. This "
              L"action cannot be undone. The restored filters and settings are used from the next start of "
              L"Parvane.\nAre you sure you want to continue?";
    if (show_message_box(window, question, 1, 1, 0, 1) != PVNCommon::MESSAGE_RESULT_OK)
        return;
    if (check == SettingsBackupManager::BACKUP_NO_SPACE)
    {
        show_message_box(window,
                         L"Insufficient disk space to restore a backup file. Please free up your system disk and try "
                         L"again.",
                         0, 0, 0, 1);
        return;
    }
    if (run_settings_operation(true))
    {
        say(L"restore unpacked: " + m_backup_path);
        m_form->set_modal_result(2);
    }
    else if (m_operation_failed)
        show_message_box(window, L"Failed to restore a backup.", 0, 1, 0, 1);
}

bool FilterBrowserForm::run_settings_operation(bool restore)
{
    const std::wstring path = m_backup_path;
    m_operation_failed = false;
    m_form->set_enabled(false);
    ProgressOperation::Outcome outcome;
    try
    {
        outcome = ProgressOperation::run(
            m_form.get(), restore ? L"Unpacking your filters and settings..." : L"Backup in progress...",
            restore ? "Restore filters and settings" : "Backup filters and settings",
            [path, restore](const ProgressOperation::Report& report) {
                SettingsBackupManager().perform_operation(
                    path,
                    restore ? SettingsBackupManager::OperationType::Restore : SettingsBackupManager::OperationType::Backup,
                    report);
            },
            restore ? L"Restore has been cancelled" : L"Backup has been cancelled");
    }
    catch (...)
    {
        m_form->set_enabled(true);
        throw;
    }
    m_form->set_enabled(true);
    if (outcome.error)
    {
        m_operation_failed = true;
        Zelk::Kernel::report_exception(*outcome.error);
    }
    if (restore && !outcome.finished)
        FolderTree::remove(SettingsBackupManager().get_restore_folder());
    return outcome.finished;
}

} // namespace PVN
