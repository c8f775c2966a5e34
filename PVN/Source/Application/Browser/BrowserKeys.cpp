// The main window's own keyboard: shortcuts on the preview, the library and the tabs, and the preview's temporary
// tools that follow Space and the modifier keys; the rules are BrowserShortcuts'.
#include "Application/Browser/FilterBrowserForm.h"
#include "Application/Browser/BrowserKeyState.h"
#include "Application/Browser/BrowserFormParts.h"
#include "Application/Browser/BrowserWindow.h"
#include "Application/Browser/DocumentsArea.h"
#include "Application/Browser/LibraryColumn.h"
#include "Application/Browser/LibraryNavigation.h"
#include "Application/Browser/PreviewTabs.h"
#include "Application/Browser/WindowCommands.h"


#include "Application/Browser/BrowserMenuIds.h"
#include "Application/Services/FilterStorageVisual.h"
#include "Application/Documents/Views/ColorInspector.h"
#include "Application/Documents/Model/Document.h"
#include "Application/Documents/Views/DocumentView.h"
#include "Application/Documents/Views/DocumentsViewControl.h"
#include "Application/Documents/Views/NotifyManagerNotices.h"
#include "Application/Notify/NotifyManager.h"
#include "Application/Services/BrowserApplication.h"

#include "Controls/Menu.h"
#include "Controls/Preview/FilterPreview.h"
#include "Controls/SystemServices.h"
#include "Controls/TimerWrapper.h"
#include "Controls/Widgets/PushButton.h"
#include "Controls/Widgets/Edit.h"
#include "Controls/Widgets/SegmentedControl.h"

#include "PVNLib/Filters/FilterInfo.h"
#include "PVNLib/Library/FilterStorage.h"

namespace PVN
{

namespace Keys = BrowserShortcuts;
namespace Ids = BrowserMenuIds;

namespace
{

constexpr std::uint64_t ACTIVATION_TIMER_ID = 97;
constexpr std::uint32_t ACTIVATION_DELAY_MS = 20;

// The shortcuts' modifier is the key that plays Command: Ctrl on this platform, which keyboard records carry in
// their control bit; the record's other bit (the Meta key here) is taken as well.
Keys::Key key_of(const Controls::KeyboardEvent& event)
{
    return {.code = event.key,
            .command = event.is_control_down() || event.is_command_down(),
            .option = event.is_alt_down(),
            .shift = event.is_shift_down()};
}

// The lock caption of a filter control under the pointer shows what a Command-click does while Command is held.
void mark_lock_under_pointer(BrowserApplication& application, Controls::Form& form, std::int32_t mark)
{
    if (mark != 0)
        application.set_lock_state_at_mouse(form, mark > 0);
}

} // namespace

BrowserKeyState::BrowserKeyState(BrowserWindow& window, WindowCommands& commands, LibraryNavigation& navigation,
                                 PreviewTabs& tabs, LibraryColumn& library, DocumentsArea& documents)
    : m_window(window), m_commands(commands), m_navigation(navigation), m_tabs(tabs), m_library(library),
      m_documents(documents)
{
}

BrowserKeyState::~BrowserKeyState() = default;

void BrowserKeyState::bind_keys()
{
    using Zelk::Events::make_invoke_adapter;
    m_window.get_form().m_key_down_event.set_handler(make_invoke_adapter(this, &BrowserKeyState::on_key_pressed));
    m_window.get_form().m_key_up_event.set_handler(make_invoke_adapter(this, &BrowserKeyState::on_key_up));
    m_window.get_form().m_alt_key_down_event.set_handler(
        make_invoke_adapter(this, &BrowserKeyState::on_option_pressed));
    m_window.get_form().m_alt_key_up_event.set_handler(make_invoke_adapter(this, &BrowserKeyState::on_key_released));
    m_window.get_form().m_activated_event.set_handler(make_invoke_adapter(this, &BrowserKeyState::on_activated));
    m_window.get_form().m_deactivated_event.set_handler(make_invoke_adapter(this, &BrowserKeyState::on_deactivated));
}

// The colour inspector floats over the window: it stays in front when another window takes the keys.
void BrowserKeyState::on_deactivated(const Controls::ControlNotificationEventArgs&)
{
    m_window.count_handled_event();
    if (m_documents.get_color_inspector() && m_documents.get_color_inspector()->is_visible())
        m_documents.get_color_inspector()->bring_to_front();
}

void BrowserKeyState::release_key_timer()
{
    if (activation_timer)
        activation_timer->release();
    activation_timer.reset();
}

void BrowserKeyState::set_temporary_tools(const BrowserShortcuts::TemporaryTools& next)
{
    const Keys::TemporaryTools before = tools;
    tools = next;
    Controls::FilterPreview* preview = m_tabs.active_preview();
    if (preview == nullptr)
        return;
    if (tools.zoom_out != before.zoom_out)
        preview->set_zoom_out_modifier(tools.zoom_out);
    if (tools.zoom != before.zoom)
        preview->set_temporary_zoom(tools.zoom);
    if (tools.hand != before.hand)
        preview->set_temporary_hand(tools.hand);
    if (tools.inspect != before.inspect)
        preview->set_temporary_inspect(tools.inspect);
}

bool FilterBrowserForm::run_command(std::uint32_t id)
{
    Controls::MenuItem* item = Controls::CommandTable<FilterBrowserForm>::find_item(m_form->get_main_menu(), id);
    if (item == nullptr || !item->is_enabled())
        return false;
    commands().dispatch(*this, *item);
    finish_command();
    return true;
}

bool FilterBrowserForm::run_command_handler(std::uint32_t id)
{
    Controls::MenuItem* item = Controls::CommandTable<FilterBrowserForm>::find_item(m_form->get_main_menu(), id);
    if (item == nullptr)
        return false;
    // The key's own conditions stand in for the item's enabling: its rule is not asked.
    const Controls::CommandTable<FilterBrowserForm>::Row* row = commands().find(id);
    if (row != nullptr && row->offered() && row->handler != nullptr)
        row->handler(*this, *item);
    finish_command();
    return true;
}

void BrowserKeyState::on_key_pressed(const Controls::KeyboardEventArgs& arguments)
{
    m_window.count_handled_event();
    Controls::KeyboardEvent& event = arguments.event;
    const bool with_documents = !m_documents.has_no_documents();
    const Keys::Route route =
        Keys::key_pressed(key_of(event), with_documents, Controls::Utils::is_alt_key_down(), tools);
    mark_lock_under_pointer(m_window.application(), m_window.get_form(), route.command_mark);
    set_temporary_tools(route.tools);
    BrowserFormParts::run_reporting_failure(m_window.get_form(), [&] {
        if (run_key_action(route.action, route.argument))
            event.set_handled();
    });
}

bool BrowserKeyState::run_key_action(BrowserShortcuts::Action action, std::int32_t argument)
{
    using Keys::Action;
    Controls::FilterPreview* preview = m_tabs.active_preview();
    const auto middle = [&] {
        const Controls::ControlRect client = preview->get_client_rect();
        return Zelk::NativePoint{client.width() / 2, client.height() / 2};
    };
    switch (action)
    {
    case Action::None:
        return false;
    case Action::ActualPixels:
        if (preview != nullptr)
            preview->reset_zoom();
        return true;
    case Action::ZoomIn:
        if (preview != nullptr)
            preview->zoom_in(middle());
        return true;
    case Action::ZoomOut:
        if (preview != nullptr)
            preview->zoom_out(middle());
        return true;
    case Action::ZoomToFit:
        if (preview != nullptr)
            preview->zoom_to_fit();
        return true;
    case Action::AntiAliasing:
        m_commands.run_command_handler(Ids::ANTIALIASING_OFF + static_cast<std::uint32_t>(argument));
        return true;
    case Action::ToggleBorder:
        if (m_documents.get_show_border_check()->is_enabled())
            m_tabs.set_show_border(!m_documents.get_show_border_check()->is_checked());
        return true;
    case Action::CopyImage:
        m_commands.run_command(Ids::COPY_IMAGE);
        return true;
    case Action::DuplicateTab:
        m_commands.run_command_handler(Ids::DUPLICATE_TAB);
        return true;
    case Action::EditFilter:
        // Without a filter to edit the key does nothing (the menu's command tells that it has none).
        if (dynamic_cast<PVNLib::FilterInfo*>(m_navigation.find_current_item()) != nullptr &&
            m_documents.is_render_ready())
            m_commands.run_command_handler(Ids::EDIT_FILTER);
        return true;
    case Action::FocusSearch:
        m_library.focus_search();
        return true;
    case Action::LocateFile:
        m_commands.run_command_handler(Ids::LOCATE_FILE);
        return true;
    case Action::NewFilter:
        m_commands.on_new_filter();
        return true;
    case Action::OpenProject:
        m_commands.run_command_handler(Ids::OPEN_PROJECT);
        return true;
    case Action::ToggleOriginal:
        if (!m_window.get_visual().get_filter_storage().is_empty())
            m_tabs.set_show_original(!m_documents.get_show_original_check()->is_checked());
        return true;
    case Action::SaveProject:
        m_commands.run_command_handler(Ids::SAVE_PROJECT);
        m_commands.process_pending_requests();
        return true;
    case Action::SaveProjectAs:
        m_commands.run_command(Ids::SAVE_PROJECT_AS);
        return true;
    case Action::NewTab:
        m_tabs.new_tab();
        return true;
    case Action::PasteImage:
        // The command pastes only while the clipboard holds an image it can take.
        m_commands.run_command_handler(Ids::PASTE_IMAGE);
        return true;
    case Action::CloseTab:
        m_commands.run_command_handler(Ids::CLOSE_TAB);
        return true;
    case Action::Back:
        m_navigation.navigate_back();
        return true;
    case Action::Forward:
        m_navigation.navigate_forward();
        return true;
    case Action::SelectParentCategory:
        if (PVNLib::FilterCategory* category = m_navigation.get_current_category())
            if (category->get_parent() != nullptr)
                m_navigation.select_category(category->get_parent(), true);
        return true;
    case Action::OpenCurrentItem:
        m_navigation.open_current_item();
        return true;
    case Action::SaveImage:
        return m_commands.run_command(Ids::SAVE_IMAGE_AS);
    case Action::CloseNotice:
        if (DocumentView* view = m_tabs.active_view())
            if (auto* notices = dynamic_cast<NotifyManagerNotices*>(view->get_notify_manager()))
                notices->get_strip().close_first_message();
        return true;
    case Action::SelectZoomTool:
    case Action::SelectHandTool:
        // The tool row tells the preview through its change event.
        m_documents.get_tool_buttons()->set_selected_segment(action == Action::SelectZoomTool ? 1 : 0);
        return true;
    }
    return false;
}

void BrowserKeyState::on_key_up(const Controls::KeyboardEventArgs& arguments)
{
    m_window.count_handled_event();
    const Keys::Route route = Keys::key_up(key_of(arguments.event), !m_documents.has_no_documents(), tools);
    set_temporary_tools(route.tools);
    mark_lock_under_pointer(m_window.application(), m_window.get_form(), route.command_mark);
}

void BrowserKeyState::on_option_pressed(const Controls::KeyboardEventArgs& arguments)
{
    m_window.count_handled_event();
    const std::int32_t key = arguments.event.key;
    if (key != Keys::KEY_OPTION && key != Keys::KEY_COMMAND)
        return;
    const Keys::Route route = Keys::option_pressed(key, !m_documents.has_no_documents(), tools);
    set_temporary_tools(route.tools);
    mark_lock_under_pointer(m_window.application(), m_window.get_form(), route.command_mark);
    if (key == Keys::KEY_OPTION)
        arguments.event.set_handled();
}

void BrowserKeyState::on_key_released(const Controls::KeyboardEventArgs& arguments)
{
    m_window.count_handled_event();
    Keys::Key key = key_of(arguments.event);
    // Released keys arrive as the changed key; the Command key can still be held.
    key.command = key.command || Controls::Utils::is_command_key_down();
    const Keys::Route route = Keys::option_released(key, !m_documents.has_no_documents(), tools);
    set_temporary_tools(route.tools);
    mark_lock_under_pointer(m_window.application(), m_window.get_form(), route.command_mark);
}

void BrowserKeyState::on_activated(const Controls::ControlNotificationEventArgs&)
{
    m_window.count_handled_event();
    // The colour inspector floats over the window unless the preview it reads has the keys.
    Controls::FilterPreview* preview = m_tabs.active_preview();
    if (!m_documents.has_no_documents() && m_documents.get_color_inspector() &&
        m_documents.get_color_inspector()->is_visible() &&
        (preview == nullptr || m_window.get_form().get_focused_control(false) != preview))
        m_documents.get_color_inspector()->bring_to_front();
    release_key_timer();
    activation_timer = std::make_unique<Controls::TimerWrapper>(m_window.get_form().get_handle(), ACTIVATION_TIMER_ID,
                                                                ACTIVATION_DELAY_MS);
    activation_timer->timer_event.set_handler(
        Zelk::Events::make_invoke_adapter(this, &BrowserKeyState::on_activation_timer));
}

void BrowserKeyState::on_activation_timer(const Controls::TimerEventArgs&)
{
    m_window.count_handled_event();
    release_key_timer();
    if (!m_documents.has_no_documents())
        set_temporary_tools(
            Keys::after_activation(Controls::Utils::is_alt_key_down(), Controls::Utils::is_command_key_down()));
}

} // namespace PVN
