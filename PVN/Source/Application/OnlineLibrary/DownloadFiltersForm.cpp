#include "Application/OnlineLibrary/DownloadFiltersForm.h"

#include "Application/Services/FilterStorageVisual.h"
#include "Application/Dialogs/AboutForm.h"
#include "Application/Dialogs/ControlMakers.h"
#include "Application/Dialogs/DialogLayout.h"
#include "Application/OnlineLibrary/ConnectServerForm.h"
#include "Application/OnlineLibrary/ConnectServerResults.h"
#include "Application/Dialogs/AboutPanel.h"
#include "Application/Services/HelpManager.h"
#include "Application/Services/MessageBoxes.h"
#include "Application/Services/UrlManager.h"
#include "Application/Services/UserInterfaceHelpers.h"
#include "Application/Services/ApplicationEvents.h"
#include "Application/Services/ApplicationResources.h"
#include "Application/Services/ServicesHost.h"

#include "Controls/CommandTable.h"
#include "Controls/Form.h"
#include "Controls/ModalResult.h"
#include "Controls/Lists/ListBox.h"
#include "Controls/Lists/ListView.h"
#include "Controls/Preview/FilterPreview.h"
#include "Controls/Widgets/Edit.h"
#include "Controls/Widgets/Label.h"
#include "Controls/Widgets/PaginatorControl.h"
#include "Controls/Widgets/Panel.h"
#include "Controls/Widgets/PushButton.h"

#include "PVNCommon/ExternalRequests.h"
#include "PVNCommon/Preferences/Preferences.h"

#include "PVNLib/DataExchange/DataExchange.h"
#include "PVNLib/Library/LibraryStructure.h"
#include "PVNLib/Online/DownloadEvents.h"
#include "PVNLib/Online/DownloadStorage.h"

#include "Zelk_Core/Exception.h"

#include <algorithm>

namespace PVN
{

namespace
{

using namespace ControlMakers;

template <class E>
using Handler = Zelk::OS::MethodEventHandler<E, DownloadFiltersForm>;

constexpr double WIDTH = 940;
constexpr double HEIGHT = 734;
constexpr double MIN_WIDTH = 980;
constexpr double MIN_HEIGHT = 578;
constexpr std::int32_t ENTER_KEY = 13;
constexpr std::int32_t SPACE_KEY = 32;
constexpr std::int32_t INSERT_KEY = 0xF727;
constexpr std::int32_t DELETE_KEY = 0xF728;
// Option, Command and Shift; the Control key is not looked at.
constexpr std::uint32_t MODIFIER_MASK = 7;
constexpr std::uint32_t COMMAND = 2;
constexpr std::uint32_t SHIFT = 4;
constexpr std::int32_t HELP_TOPIC_LIBRARY = 6;
constexpr const wchar_t* SEARCH_HINT = L"Use the search box above to find filters you need.";

using Row = Controls::Command<DownloadFiltersForm>;
using Form = DownloadFiltersForm;

bool can_step(const Form& form)
{
    return const_cast<Form&>(form).get_presets_pager().get_page_count() > 1;
}

} // namespace

const Controls::CommandTable<DownloadFiltersForm>& DownloadFiltersForm::commands()
{
    using namespace Controls;
    static const CommandTable<DownloadFiltersForm> table({
        Row{FILE_MENU, 0, L"File", L"", 0, COMMAND_SUBMENU},
        Row{DOWNLOAD, FILE_MENU, L"Download", L"", 0, COMMAND_STARTS_DISABLED,
            [](Form& form, MenuItem&) { form.download_filters(); }},
        Row{CLOSE, FILE_MENU, L"Close", L"", 0, COMMAND_SEPARATOR_BEFORE,
            [](Form& form, MenuItem&) { form.close_window(); }},
        Row{EDIT_MENU, 0, L"Edit", L"", 0, COMMAND_SUBMENU},
        Row{SELECT_ALL, EDIT_MENU, L"Select All", L"Ctrl+A", 0, 0, [](Form& form, MenuItem&) { form.select_all(); }},
        Row{FILTER_MENU, 0, L"Filter", L"", 0, COMMAND_SUBMENU},
        Row{NEXT_PRESET, FILTER_MENU, L"Next Preset", L"Space", 0, COMMAND_STARTS_DISABLED,
            [](Form& form, MenuItem&) { form.next_preset(); }, can_step},
        Row{PREVIOUS_PRESET, FILTER_MENU, L"Previous Preset", L"Shift+Space", 0, COMMAND_STARTS_DISABLED,
            [](Form& form, MenuItem&) { form.previous_preset(); }, can_step},
        Row{ADD_TO_DOWNLOADS, FILTER_MENU, L"Add to Downloads", L"Ins", 0, COMMAND_SEPARATOR_BEFORE,
            [](Form& form, MenuItem&) { form.add_to_downloads(); }},
        Row{REMOVE_FROM_DOWNLOADS, FILTER_MENU, L"Remove from Downloads", L"Del", 0, 0,
            [](Form& form, MenuItem&) { form.remove_from_downloads(); }},
        Row{ADD_REMOVE, FILTER_MENU, L"Add / Remove", L"Enter", 0, 0,
            [](Form& form, MenuItem&) { form.on_enter_command(); }},
        Row{VIEW_MENU, 0, L"View", L"", 0, COMMAND_SUBMENU},
        Row{RECENT_FIRST, VIEW_MENU, L"Recent Filters First", L"", 1, 0,
            [](Form& form, MenuItem&) { form.set_sort_order(false); }},
        Row{POPULAR_FIRST, VIEW_MENU, L"Popular Filters First", L"", 1, 0,
            [](Form& form, MenuItem&) { form.set_sort_order(true); }},
        Row{HIDE_DOWNLOADED, VIEW_MENU, L"Hide Already Downloaded", L"", 0, COMMAND_SEPARATOR_BEFORE,
            [](Form& form, MenuItem&) { form.toggle_hide_downloaded(); }},
        Row{SHOW_ORIGINAL, VIEW_MENU, L"Show Original", L"Ctrl+R", 0, COMMAND_STARTS_DISABLED,
            [](Form& form, MenuItem&) { form.set_show_original(!form.get_show_original_box().is_checked()); }},
        Row{HELP_MENU, 0, L"Help", L"", 0, COMMAND_SUBMENU},
        Row{PROGRAM_HELP, HELP_MENU, L"Parvane Help", L"", 0, 0,
            [](Form& form, MenuItem&) { form.show_help_topic(0); }},
        Row{WEBSITE, HELP_MENU, L"Parvane Website", L"", 0, COMMAND_SEPARATOR_BEFORE,
            [](Form& form, MenuItem&) { form.open_web_page(UrlManager::HOME_PAGE); }},
        Row{FORUMS, HELP_MENU, L"Parvane Forums", L"", 0, 0,
            [](Form& form, MenuItem&) { form.open_web_page(UrlManager::FORUM); }},
        Row{CONTACT_US, HELP_MENU, L"Contact Us", L"", 0, 0,
            [](Form& form, MenuItem&) { form.open_web_page(UrlManager::CONTACT); }},
        Row{ABOUT, HELP_MENU, L"About...", L"", 0, COMMAND_SEPARATOR_BEFORE,
            [](Form& form, MenuItem&) { form.show_about(); }},
    });
    return table;
}

DownloadFiltersForm::DownloadFiltersForm(Controls::Control* parent, ServicesHost& services,
                                         ApplicationResources& resources)
    : m_parent(parent), m_services(services), m_resources(resources), m_visual(resources.get_filter_storage_visual()),
      m_storage(m_visual.get_download_storage()), m_environment(services.get_environment()),
      m_requests(resources.get_external_requests_manager()), m_lists(m_storage), m_search_message(SEARCH_HINT)
{
    m_form = DialogLayout::create_form(parent, WIDTH, HEIGHT, Controls::FORM_RESIZABLE | Controls::FORM_CLOSABLE);
    try
    {
        m_form->set_text(L"Filter Library");
        m_form->set_size_limits(MIN_WIDTH, MIN_HEIGHT, 0, 0);
        m_form->m_bounds_changed_event.set_handler(
            Zelk::Events::make_invoke_adapter(this, &DownloadFiltersForm::remember_window_rectangle));
        m_form->m_show_event.set_handler(
            Zelk::Events::make_invoke_adapter(this, &DownloadFiltersForm::on_shown_or_hidden));
        // The connection runs once the window's own modal loop runs: its window is modal over this one.
        m_form->m_after_show_event.set_handler(
            Zelk::Events::make_invoke_adapter(this, &DownloadFiltersForm::on_after_show));
        m_form->m_key_down_event.set_handler(Zelk::Events::make_invoke_adapter(this, &DownloadFiltersForm::handle_key));
        build_controls();
        set_up_preview();
        commands().build(*this, m_form->get_main_menu(), [this](Controls::MenuItem& item) {
            item.click_event.set_handler(Zelk::Events::make_invoke_adapter(this, &DownloadFiltersForm::on_menu_item));
        });
        place_window();
        m_environment.add_handler(Handler<PreferencesChangedEvent>(&DownloadFiltersForm::on_preferences_changed, this));
    }
    catch (...)
    {
        remove_handlers();
        try
        {
            release_preview();
        }
        catch (const Zelk::Exception&)
        {
        }
        m_form->release();
        throw;
    }
}

DownloadFiltersForm::~DownloadFiltersForm()
{
    prepare_destruction();
}

void DownloadFiltersForm::build_controls()
{
    Controls_& c = m_controls;
    c.panel = make_panel(m_form.get(), {0, 0, WIDTH, HEIGHT}, L | T | R | B);

    c.search_label = place(new Controls::Label(c.panel), {12, 15, 112, 31}, L | T);
    c.search_label->set_text(L"Search Filters");
    c.search_label->set_auto_size(true);
    Controls::EditOptions single;
    single.single_line = true;
    c.search_box = place(new Controls::Edit(c.panel, single), {114, 12, 114 + 240, 34}, L | T);
    c.search_box->set_max_length(200);
    c.search_box->set_focus_order(1);
    c.search_box->key_down_event.set_handler(
        Zelk::Events::make_invoke_adapter(this, &DownloadFiltersForm::on_search_key));
    c.find_button = make_button(c.panel, L"Find", {362, 11, 362 + 75, 35}, L | T, 2);
    c.find_button->click_event.set_handler(Zelk::Events::make_invoke_adapter(this, &DownloadFiltersForm::on_button));

    // Categories on the left, the filters' tiles in the middle, the preview and its text on the right.
    const double lists_top = 46;
    const double lists_bottom = HEIGHT - 84;
    c.category_panel =
        make_panel(c.panel, {12, lists_top, 12 + 180, lists_bottom}, L | T | B, Controls::PANEL_SOFT_FRAME);
    const Controls::ControlRect category_client = c.category_panel->get_client_rect();
    c.categories = place(new Controls::ListBox(c.category_panel, 2, false),
                         {0, 0, category_client.width(), category_client.height()}, L | T | R | B);
    c.categories->set_focus_order(3);
    c.categories->m_selection_changed_event.set_handler(
        Zelk::Events::make_invoke_adapter(this, &DownloadFiltersForm::on_category_changed));
    c.categories->m_draw_item_event.set_handler(
        Zelk::Events::make_invoke_adapter(this, &DownloadFiltersForm::draw_category_item));

    const double preview_left = WIDTH - 12 - 331 - 2;
    c.filter_panel = make_panel(c.panel, {200, lists_top, preview_left - 8, lists_bottom}, L | T | R | B,
                                Controls::PANEL_SOFT_FRAME);
    const Controls::ControlRect filter_client = c.filter_panel->get_client_rect();
    c.filters = place(new Controls::ListView(c.filter_panel), {0, 0, filter_client.width(), filter_client.height()},
                      L | T | R | B);
    c.filters->model().set_item_width(153);
    c.filters->model().set_item_height(181);
    c.filters->model().set_multiple_selection(true);
    c.filters->set_wants_return(true);
    c.filters->set_focus_order(4);
    c.filters->m_selection_changed_event.set_handler(
        Zelk::Events::make_invoke_adapter(this, &DownloadFiltersForm::on_filter_selection_changed));
    c.filters->m_item_double_click_event.set_handler(
        Zelk::Events::make_invoke_adapter(this, &DownloadFiltersForm::toggle_download_of_row));
    c.filters->m_draw_item_event.set_handler(
        Zelk::Events::make_invoke_adapter(this, &DownloadFiltersForm::draw_filter_item));
    c.filters->m_key_press_event.set_handler(
        Zelk::Events::make_invoke_adapter(this, &DownloadFiltersForm::on_filter_key));
    c.filters->m_context_menu_event.set_handler(
        Zelk::Events::make_invoke_adapter(this, &DownloadFiltersForm::show_context_menu));
    c.empty_label = place(new Controls::Label(c.filters), {10, 35, filter_client.width() - 10, 95}, L | T | R, false);
    c.empty_label->set_word_wrap(true);
    c.empty_label->set_alignment(1);

    c.preview_panel =
        make_panel(c.panel, {preview_left, lists_top, WIDTH - 12, lists_top + 333}, T | R, Controls::PANEL_SOFT_FRAME);
    c.show_original = place(new Controls::CheckBox(c.panel),
                            {preview_left, lists_top + 341, preview_left + 130, lists_top + 359}, T | R);
    c.show_original->set_text(L"Show Original");
    c.show_original->set_enabled(false);
    c.show_original->click_event.set_handler(
        Zelk::Events::make_invoke_adapter(this, &DownloadFiltersForm::on_show_original_click));
    c.pager = place(new Controls::PaginatorControl(c.panel),
                    {preview_left + 140, lists_top + 340, WIDTH - 12, lists_top + 360}, T | R);
    c.pager->set_caption(L"Presets:");
    c.pager->page_changed_event.set_handler(
        Zelk::Events::make_invoke_adapter(this, &DownloadFiltersForm::on_pager_change));
    c.information = new AboutPanel(c.panel);
    place(c.information, {preview_left, lists_top + 368, WIDTH - 12, lists_bottom}, T | R | B);

    const double buttons_top = lists_bottom + 10;
    c.add_button = make_button(c.panel, L"Add to Downloads", {200, buttons_top, 200 + 150, buttons_top + 24}, L | B, 5);
    c.add_button->set_enabled(false);
    c.add_button->click_event.set_handler(Zelk::Events::make_invoke_adapter(this, &DownloadFiltersForm::on_button));
    c.remove_button =
        make_button(c.panel, L"Remove from Downloads", {358, buttons_top, 358 + 170, buttons_top + 24}, L | B, 6);
    c.remove_button->set_enabled(false);
    c.remove_button->click_event.set_handler(Zelk::Events::make_invoke_adapter(this, &DownloadFiltersForm::on_button));

    const double bottom_row = HEIGHT - 36;
    c.help_link =
        make_link(c.panel, L"Help: Filter Library Browser", {12, bottom_row + 4, 220, bottom_row + 20}, L | B, true);
    c.help_link->click_event.set_handler(Zelk::Events::make_invoke_adapter(this, &DownloadFiltersForm::on_button));
    c.cancel_button =
        make_button(c.panel, L"Cancel", {WIDTH - 10 - 75 - 82, bottom_row, WIDTH - 10 - 82, bottom_row + 24}, R | B, 8);
    c.cancel_button->click_event.set_handler(Zelk::Events::make_invoke_adapter(this, &DownloadFiltersForm::on_button));
    c.download_button =
        make_button(c.panel, L"Download", {WIDTH - 10 - 75, bottom_row, WIDTH - 10, bottom_row + 24}, R | B, 9);
    c.download_button->set_enabled(false);
    c.download_button->click_event.set_handler(
        Zelk::Events::make_invoke_adapter(this, &DownloadFiltersForm::on_button));
    m_form->set_default_button(c.download_button);
}

void DownloadFiltersForm::place_window()
{
    m_form->set_client_rect({0, 0, WIDTH, HEIGHT});
    const PVNCommon::Preferences& preferences = m_services.get_preferences();
    if (preferences.has_download_window_rectangle())
    {
        const auto& rectangle = preferences.get_download_window_rectangle();
        if (rectangle.right - rectangle.left > 0 && rectangle.bottom - rectangle.top > 0)
        {
            m_form->set_placement({rectangle.left, rectangle.top, rectangle.right, rectangle.bottom});
            return;
        }
    }
    m_form->center(false);
}

void DownloadFiltersForm::remove_handlers()
{
    const auto remove = [this](const Zelk::OS::EventHandler& handler) {
        if (m_environment.has_handler(handler))
            m_environment.remove_handler(handler);
    };
    remove(Handler<PreferencesChangedEvent>(&DownloadFiltersForm::on_preferences_changed, this));
    remove(Handler<PVNCommon::ExternalCommandEvent>(&DownloadFiltersForm::on_external_command, this));
    remove(Handler<PVNCommon::ExternalFilterLoadEvent>(&DownloadFiltersForm::on_external_filter_load, this));
    remove(Handler<PVNCommon::ExternalProjectLoadEvent>(&DownloadFiltersForm::on_external_project_load, this));
    m_external_handlers = false;
}

void DownloadFiltersForm::release()
{
    std::unique_ptr<Zelk::Exception> kept;
    const auto guarded = [&kept](const auto& step) {
        try
        {
            step();
        }
        catch (const Zelk::Exception& error)
        {
            if (!kept)
                kept.reset(error.clone());
        }
    };
    guarded([this] { m_storage.m_filter_data_ready.subscribe(nullptr); });
    guarded([this] { release_preview(); });
    guarded([this] { clear_filter_list(); });
    // The environment's handlers go after the window; a failure of the window's release is held like the others,
    // so that the first failure is the one raised.
    guarded([&] {
        DialogLayout::release_form(m_form.get(), [&] {
            guarded([this] { remove_handlers(); });
            Zelk::Object::release();
        });
    });
    if (kept)
        kept->raise();
}

Controls::MenuItem* DownloadFiltersForm::find_menu_item(std::uint32_t id)
{
    return Controls::CommandTable<DownloadFiltersForm>::find_item(m_form->get_main_menu(), id);
}

bool DownloadFiltersForm::is_checked(std::uint32_t id)
{
    Controls::MenuItem* item = find_menu_item(id);
    return item != nullptr && item->is_checked();
}

void DownloadFiltersForm::set_checked(std::uint32_t id, bool checked)
{
    if (Controls::MenuItem* item = find_menu_item(id))
        item->set_checked(checked);
}

void DownloadFiltersForm::set_enabled(std::uint32_t id, bool enabled)
{
    if (Controls::MenuItem* item = find_menu_item(id))
        item->set_enabled(enabled);
}

void DownloadFiltersForm::show_message(const std::wstring& message, std::int32_t icon)
{
    show_message_box(get_window_handle(m_form.get()), message, MESSAGE_BUTTONS_OK, icon, MESSAGE_NO_FLAGS,
                     MESSAGE_DEFAULT_FIRST);
}

// ---- Run ----

bool DownloadFiltersForm::run()
{
    m_storage.abort();
    m_search_message = SEARCH_HINT;
    clear_filter_list();
    m_controls.categories->begin_update();
    m_controls.categories->model().clear();
    m_controls.categories->end_update();
    m_category_rows.clear();
    m_controls.information->set_filter_info(nullptr);
    set_preset_count(0);
    set_enabled(DOWNLOAD, false);
    m_controls.download_button->set_enabled(false);
    m_controls.add_button->set_enabled(false);
    m_controls.remove_button->set_enabled(false);
    PVNCommon::Preferences& preferences = m_services.get_preferences();
    set_checked(HIDE_DOWNLOADED, preferences.get_hide_already_downloaded());
    close_filter_preview();
    std::int32_t width = 0;
    std::int32_t height = 0;
    get_default_preview_image().get_working_image_size(width, height);
    m_preview.preview->set_image_size(width, height);
    m_preview.preview->set_preview_mode(Controls::FilterPreview::PREVIEW_BLANK);
    m_preview.preview->set_already_downloaded(false);
    m_controls.newer_version_link->set_visible(false);
    m_controls.search_box->set_text(L"");
    m_storage.clear_downloads();
    update_download_button();
    m_storage.get_store().increment_library_run_count();

    m_storage.m_filter_data_ready.subscribe(
        Zelk::Events::make_invoke_adapter(this, &DownloadFiltersForm::on_filter_data_ready));
    m_connected = false;
    m_running = true;
    std::int32_t result = 0;
    try
    {
        result = m_form->show_modal(preferences.get_download_window_maximized() ? Controls::SHOW_MAXIMIZED
                                                                                : Controls::SHOW_NORMAL);
        m_storage.clear_download_queue();
        m_storage.m_filter_data_ready.subscribe(nullptr);
    }
    catch (...)
    {
        m_running = false;
        m_storage.abort();
        m_storage.m_filter_data_ready.subscribe(nullptr);
        throw;
    }
    m_running = false;
    close_filter_preview();
    preferences.set_hide_already_downloaded(is_checked(HIDE_DOWNLOADED));
    m_controls.empty_label->set_visible(false);
    return result == Controls::MODAL_RESULT_OK;
}

void DownloadFiltersForm::on_shown_or_hidden(const Controls::ShowEventArgs& arguments)
{
    if (!arguments.shown)
        save_window_rectangle();
}

void DownloadFiltersForm::on_after_show(const Controls::ShowEventArgs&)
{
    if (m_running && m_form->get_modal_result() == 0)
        connect_to_library();
}

void DownloadFiltersForm::connect_to_library()
{
    if (m_connected)
        return;
    m_connected = true;
    m_controls.categories->begin_update();
    m_controls.categories->model().clear();
    m_controls.categories->end_update();
    m_category_rows.clear();

    ConnectServerForm connection(m_form.get(), m_environment, m_storage, &m_resources);
    Zelk::ReleaseGuard guard(connection);
    const std::int32_t code = connection.connect();
    if (code == ConnectServerResults::CONNECTED)
    {
        const bool updated = connection.initiate_update(L"Getting the list of filters");
        guard.release();
        m_controls.filters->set_focus();
        if (!updated)
        {
            m_form->set_modal_result(Controls::MODAL_RESULT_CANCEL);
            return;
        }
        if (!m_external_handlers)
        {
            m_environment.add_handler(
                Handler<PVNCommon::ExternalCommandEvent>(&DownloadFiltersForm::on_external_command, this));
            m_environment.add_handler(
                Handler<PVNCommon::ExternalFilterLoadEvent>(&DownloadFiltersForm::on_external_filter_load, this));
            m_environment.add_handler(
                Handler<PVNCommon::ExternalProjectLoadEvent>(&DownloadFiltersForm::on_external_project_load, this));
            m_external_handlers = true;
        }
        fill_categories();
        m_preview.preview->set_preview_mode(Controls::FilterPreview::PREVIEW_IMAGE);
        set_sort_order(m_services.get_preferences().get_low_rank_sorting());
        say(L"library window connected: " + std::to_wstring(m_category_rows.size()) + L" categories");
        try_process_open_requests();
        return;
    }
    guard.release();
    if (code == ConnectServerResults::NEEDS_NEWER_PROGRAM)
        ConnectServerForm::offer_update(
            m_form.get(), m_services, m_resources, L"Filter Library",
            L"To access the Filter Library, you must have a newer version\nof Parvane. Update now?");
    m_controls.filters->set_focus();
    m_form->set_modal_result(Controls::MODAL_RESULT_CANCEL);
}

void DownloadFiltersForm::download_filters()
{
    {
        ConnectServerForm connection(m_form.get(), m_environment, m_storage, &m_resources);
        Zelk::ReleaseGuard guard(connection);
        // The connection window shows what failed; the window ends as downloaded either way.
        const bool downloaded = connection.download_selected_filters();
        guard.release();
        say(downloaded ? L"library download ended: done" : L"library download ended: failed");
    }
    m_form->set_modal_result(Controls::MODAL_RESULT_OK);
}

void DownloadFiltersForm::on_enter_command()
{
    // The menu's Enter reaches the window before the focused control: in the search box it searches.
    if (m_form->get_focused_control(false) == m_controls.search_box)
    {
        m_controls.search_box->select_all(true);
        find_filters();
        return;
    }
    toggle_download();
}

void DownloadFiltersForm::close_window()
{

    m_form->set_modal_result(Controls::MODAL_RESULT_CANCEL);
}

// ---- Window place ----

void DownloadFiltersForm::remember_window_rectangle(const Controls::ControlNotificationEventArgs&)
{
    if (m_form->is_minimized())
        return;
    const Controls::ControlRect placement = m_form->get_placement();
    m_window_rectangle[0] = placement.left;
    m_window_rectangle[1] = placement.top;
    m_window_rectangle[2] = placement.right;
    m_window_rectangle[3] = placement.bottom;
}

void DownloadFiltersForm::save_window_rectangle()
{
    PVNCommon::Preferences& preferences = m_services.get_preferences();
    preferences.begin_update();
    try
    {
        preferences.set_download_window_maximized(m_form->is_minimized());
        preferences.set_download_window_rectangle(
            {m_window_rectangle[0], m_window_rectangle[1], m_window_rectangle[2], m_window_rectangle[3]});
    }
    catch (...)
    {
        preferences.end_update();
        throw;
    }
    preferences.end_update();
}

// ---- Keys, buttons and menus ----

void DownloadFiltersForm::handle_key(const Controls::KeyboardEventArgs& arguments)
{
    const std::int32_t key = arguments.event.key;
    const std::uint32_t modifiers = arguments.event.modifiers & MODIFIER_MASK;
    const bool box_focused = m_form->get_focused_control(false) == m_controls.show_original;
    if (key == SPACE_KEY && modifiers == 0 && !box_focused)
        next_preset();
    else if (key == SPACE_KEY && modifiers == SHIFT && !box_focused)
        previous_preset();
    else if (key == INSERT_KEY && modifiers == 0)
    {
        if (m_controls.add_button->is_enabled())
            add_to_downloads();
    }
    else if (key == DELETE_KEY && modifiers == 0)
    {
        if (m_controls.remove_button->is_enabled())
            remove_from_downloads();
    }
    else if (key == 'R' && modifiers == COMMAND)
        set_show_original(!m_controls.show_original->is_checked());
    else if (key == 'A' && modifiers == COMMAND)
        select_all();
}

void DownloadFiltersForm::on_search_key(const Controls::KeyboardEventArgs& arguments)
{
    auto* edit = dynamic_cast<Controls::Edit*>(arguments.sender);
    if (edit == nullptr)
        Zelk::RuntimeError(
            Zelk::Strings::format(L"Unexpected sender control type %ls.",
                                  arguments.sender != nullptr ? arguments.sender->get_type_name().c_str() : L"null"))
            .raise();
    if (arguments.event.key != ENTER_KEY)
        return;
    // The key is the search's: neither the field nor the window (its default button) takes it as well.
    arguments.event.set_handled();
    arguments.event.propagate = false;
    edit->select_all(true);
    find_filters();
}

void DownloadFiltersForm::on_menu_item(const Controls::ControlNotificationEventArgs& arguments)
{
    if (auto* item = dynamic_cast<Controls::MenuItem*>(arguments.sender))
        commands().dispatch(*this, *item);
}

void DownloadFiltersForm::on_button(const Controls::ControlNotificationEventArgs& arguments)
{
    const auto* sender = dynamic_cast<const Controls::Control*>(arguments.sender);
    if (sender == m_controls.find_button)
        find_filters();
    else if (sender == m_controls.add_button)
        add_to_downloads();
    else if (sender == m_controls.remove_button)
        remove_from_downloads();
    else if (sender == m_controls.cancel_button)
        close_window();
    else if (sender == m_controls.download_button)
        download_filters();
    else if (sender == m_controls.help_link)
        show_help_topic(HELP_TOPIC_LIBRARY);
    else if (sender == m_controls.newer_version_link)
        open_web_page(UrlManager::PROGRAM_DOWNLOAD);
}

void DownloadFiltersForm::show_help_topic(std::int32_t topic)
{
    if (m_link_opener)
        return m_link_opener(true, topic);
    m_services.get_help_manager().show_help(m_form.get(), topic, L"", L"");
}

void DownloadFiltersForm::open_web_page(std::int32_t page_type)
{
    if (m_link_opener)
        return m_link_opener(false, page_type);
    open_url(m_services.get_url_manager().get_tracked_url(page_type), m_form->get_handle(), false);
}

void DownloadFiltersForm::show_about()
{
    m_about_box_open = true;
    try
    {
        if (m_about_box)
            m_about_box(m_form.get());
        else
            show_about_box(m_form.get());
    }
    catch (...)
    {
        m_about_box_open = false;
        throw;
    }
    m_about_box_open = false;
    try_process_open_requests();
}

// ---- Open requests from other processes ----

bool DownloadFiltersForm::on_external_command(Zelk::OS::Environment&, const PVNCommon::ExternalCommandEvent& event)
{
    m_requests.add_family_ids(event.family_ids);
    if (m_form->is_enabled())
        try_process_open_requests();
    return true;
}

void DownloadFiltersForm::show_open_message(const std::wstring& message)
{
    if (!m_form->is_enabled() || m_open_message_shown)
        return;
    m_open_message_shown = true;
    show_message(message, MESSAGE_ICON_INFORMATION);
}

bool DownloadFiltersForm::on_external_filter_load(Zelk::OS::Environment&, const PVNCommon::ExternalFilterLoadEvent&)
{
    // The file stays with the requests manager and opens after the window has closed.
    show_open_message(L"This filter will open after you close the Filter Library.");
    return false;
}

bool DownloadFiltersForm::on_external_project_load(Zelk::OS::Environment&, const PVNCommon::ExternalProjectLoadEvent&)
{
    show_open_message(L"This project will open after you close the Filter Library.");
    return false;
}

void DownloadFiltersForm::try_process_open_requests()
{
    if (!m_external_handlers)
        return;
    m_open_requests.process(m_requests, [this](std::int32_t family_id) { open_requested_family(family_id); });
}

void DownloadFiltersForm::open_requested_family(std::int32_t family_id)
{
    const auto category = m_family_to_category.find(family_id);
    if (category == m_family_to_category.end())
        return;
    // Selecting the category refills the filter list.
    m_controls.categories->set_selected_index(static_cast<int>(category->second));
    const auto row = m_family_to_row.find(family_id);
    if (row != m_family_to_row.end())
        select_row(static_cast<int>(row->second));
    else
        show_message(L"This filter is already downloaded but cannot be shown because the 'Hide already downloaded' "
                     L"option is turned on.",
                     MESSAGE_ICON_INFORMATION);
}

} // namespace PVN
