// The filter editor's keyboard and the preview's colour inspection: the temporary tools while Space, Alt, Ctrl
// or Shift is held, the shortcuts with Ctrl, the single-letter tool keys, Escape, and the colour read-out beside
// the pointer while the preview inspects, and the preview's menu of zoom commands. A menu item's accelerator comes
// here as a key of the window too: these keys run the menu's commands.
#include "Application/Editor/FilterEditorForm.h"
#include "Application/Editor/EditorControls.h"
#include "Application/Editor/EditorHelpTopics.h"
#include "Application/Editor/EditorImageState.h"
#include "Application/Editor/EditorPreviewCommands.h"
#include "Application/Editor/EditorWindowParts.h"
#include "Application/Editor/EditorWindowSession.h"
#include "Application/Editor/MessageLog.h"
#include "Application/Workspace/FilterEditorOperations.h"
#include "Application/Editor/FilterEditorMenuIds.h"
#include "Application/Editor/EditorEditing.h"

#include "Application/Dialogs/ColorInspectorForm.h"
#include "Application/Documents/Model/DocumentServices.h"
#include "Application/Documents/Rendering/EditorPreviewRenderingStorage.h"
#include "Application/Services/ApplicationResources.h"

#include "Controls/CommandTable.h"
#include "Controls/Menu.h"
#include "Controls/Preview/FilterPreview.h"
#include "Controls/SystemServices.h"
#include "Controls/Widgets/ColorControl.h"
#include "Controls/Widgets/Edit.h"
#include "Controls/Widgets/Panel.h"
#include "Controls/Widgets/SegmentedControl.h"

#include "PVNLib/DataExchange/DataExchange.h"
#include "PVNLib/Graph/RootComponent.h"

namespace PVN
{

namespace
{

// The codes of a modifier key going down or up alone.
constexpr std::int32_t SHIFT_CODE = -65534;
constexpr std::int32_t OPTION_CODE = 63285;
constexpr std::int32_t COMMAND_CODE = -65533;
constexpr std::int32_t SPACE = ' ';
constexpr std::int32_t ESCAPE = 27;

// This and the two tests below look at one bit each and ignore the others. A caller that means one
// modifier alone has to rule the others out, or test the combinations first.
bool option(std::uint32_t modifiers)
{
    return (modifiers & Controls::MODIFIER_OPTION) != 0;
}

bool command(std::uint32_t modifiers)
{
    return (modifiers & Controls::MODIFIER_COMMAND) != 0;
}

bool shift(std::uint32_t modifiers)
{
    return (modifiers & Controls::MODIFIER_SHIFT) != 0;
}

} // namespace

// Returns whether the command was run. A caller that passes the result on leaves the key unhandled
// when the command is unknown, not offered or disabled at the moment.
bool FilterEditorForm::run_key_command(std::uint32_t id)
{
    // The key runs the menu item's command when the item's rule allows it now.
    const Controls::Command<FilterEditorForm>* row = commands().find(id);
    Controls::MenuItem* item = menu_item(id);
    // A row without an enabled rule counts as allowed. The null tests come first because the later
    // terms read the row.
    if (row == nullptr || item == nullptr || !row->offered() || (row->enabled != nullptr && !row->enabled(*this)))
        return false;
    run_command(*item);
    return true;
}

// The result becomes the event's handled mark in on_form_key_down, so false does not mean that
// nothing happened: many branches run their command and still let the key go on. Letters are
// compared as capitals whether or not Shift is held.
bool FilterEditorForm::handle_command_key(std::int32_t code, std::uint32_t modifiers)
{
    namespace Ids = FilterEditorMenuIds;
    // Both characters count as plus, so zooming in does not depend on which of the two the key
    // reports.
    const bool plus = code == '+' || code == '=';
    // The combination has to be tested before the single modifiers. Otherwise Ctrl+Shift+Alt+0
    // would be caught by the Shift branch and run ZOOM_TO_FIT instead of ACTUAL_PIXELS.
    if (shift(modifiers) && option(modifiers))
    {
        if (code == '0')
            run_key_command(Ids::ACTUAL_PIXELS);
        return false;
    }
    // Shift turns the same keys to other commands: plus, minus and 0 run the ZOOM commands here
    // and the WORKSPACE_ZOOM ones without it, G ungroups instead of grouping, and S calls
    // request_save with false instead of true.
    if (shift(modifiers))
    {
        if (plus)
            run_key_command(Ids::ZOOM_IN);
        else if (code == '-')
            run_key_command(Ids::ZOOM_OUT);
        else if (code == '0')
            run_key_command(Ids::ZOOM_TO_FIT);
        else if (code == 'G')
            run_key_command(Ids::UNGROUP);
        else if (code == 'S')
            request_save(false);
        return false;
    }
    if (option(modifiers))
    {
        if (code == '0')
            run_key_command(Ids::WORKSPACE_ACTUAL_SIZE);
        return false;
    }
    // Only Ctrl without Shift or Alt gets this far. The editing commands return what
    // run_key_command tells, so Ctrl+C with COPY disabled stays unhandled, whereas F and L act
    // directly and are handled in every case.
    switch (code)
    {
    case '+':
    case '=':
        run_key_command(Ids::WORKSPACE_ZOOM_IN);
        return false;
    case '-':
        run_key_command(Ids::WORKSPACE_ZOOM_OUT);
        return false;
    case '0':
        run_key_command(Ids::WORKSPACE_ZOOM_TO_FIT);
        return false;
    case 'A':
        return run_key_command(Ids::SELECT_ALL);
    case 'B':
        run_key_command(Ids::SHOW_BORDER);
        return false;
    case 'C':
        return run_key_command(Ids::COPY);
    case 'F':
        // The components are made visible first, so that the focus goes to a search field that is
        // on show.
        set_components_visible(true);
        m_parts.palette_search->set_focus();
        return true;
    case 'G':
        run_key_command(Ids::GROUP);
        return false;
    case 'I':
        run_key_command(Ids::EDIT_FILTER_INFO);
        return false;
    case 'L':
        show_message_log(!is_message_log_visible());
        return true;
    case 'S':
        request_save(true);
        return false;
    case 'T':
        return run_key_command(Ids::SELECT_SUBTREE);
    case 'V':
        return run_key_command(Ids::PASTE);
    case 'X':
        return run_key_command(Ids::CUT);
    case 'Y':
        return run_key_command(Ids::REDO);
    case 'Z':
        return run_key_command(Ids::UNDO);
    default:
        return false;
    }
}

// Tests run from the most specific to the plain letters: first the modifier keys and Space
// themselves, then Ctrl, Shift and Alt combinations, and last the single keys. A new key has to go
// into the right stage, because nearly every stage returns and hides the later ones.
bool FilterEditorForm::handle_key_down(std::int32_t code, std::uint32_t modifiers)
{
    Controls::FilterPreview& preview = *m_controls.preview;
    Controls::FilterEditor& workspace = *m_controls.workspace;
    // A filter control's lock caption under the pointer shows what a Ctrl-click does.
    if (code == COMMAND_CODE)
        m_resources.set_lock_state_at_mouse(*m_form, true);
    if (code == SPACE)
    {
        workspace.set_temporary_hand(true);
        preview.set_temporary_hand(true);
        return false;
    }
    // This must stand before the Ctrl shortcuts, which would otherwise take a Ctrl press whose own
    // bit is already set in the modifiers.
    if (code == OPTION_CODE || code == COMMAND_CODE)
    {
        preview.set_temporary_zoom(true);
        // Testing the code as well makes the answer right even if the modifiers do not yet include
        // the Alt key going down. Pressing Ctrl while Alt is held keeps zooming out; Ctrl alone
        // zooms in.
        preview.set_zoom_out_modifier(option(modifiers) || code == OPTION_CODE);
        return false;
    }
    if (code == SHIFT_CODE)
    {
        preview.set_temporary_inspect(true);
        return false;
    }
    // Keys with Ctrl, the menu items' accelerators among them.
    if (command(modifiers))
        return handle_command_key(code, modifiers);
    // The numbers are positions in the preview's tool bar, which differ from those in the
    // workspace's: Z is 1 and H is 0 here, but 2 and 1 for the same letters without Shift.
    // Reordering either bar's segments means changing them here too.
    if (shift(modifiers) && !option(modifiers))
    {
        if (code == 'Z')
            m_parts.preview_tools->set_selected_segment(1);
        else if (code == 'H')
            m_parts.preview_tools->set_selected_segment(0);
        return false;
    }
    // Alt+S saves the result image while the menu item is enabled.
    if (option(modifiers))
    {
        // Other Alt combinations end here, so Alt+C or Alt+Z does not act as the plain letter
        // below.
        if (code != 'S')
            return false;
        Controls::MenuItem* save = menu_item(FilterEditorMenuIds::SAVE_IMAGE_AS);
        if (save == nullptr || !save->is_enabled())
            return false;
        m_images.save_result_image();
        return true;
    }
    if (shift(modifiers))
        return false;
    switch (code)
    {
    // One press closes one panel: with both open, the components go first and the message log
    // stays for the next press. The first notice is closed in either case.
    case ESCAPE:
        if (are_components_visible())
            set_components_visible(false);
        else if (is_message_log_visible())
            show_message_log(false);
        m_images.state().close_first_notice();
        return false;
    case 'C':
        set_components_visible(!are_components_visible());
        return false;
    // The filter controls are selected only while the tab area is absent or hidden; with it on
    // show the key does nothing.
    case 'F':
        if (m_parts.tab_area == nullptr || !m_parts.tab_area->is_visible())
            editing().select_filter_controls();
        return false;
    case 'H':
        m_parts.workspace_tools->set_selected_segment(1);
        return false;
    case 'S':
        m_parts.workspace_tools->set_selected_segment(0);
        return false;
    case 'Z':
        m_parts.workspace_tools->set_selected_segment(2);
        return false;
    case 'M':
        toggle_move_subtree();
        return false;
    default:
        return false;
    }
}

// Undoes what handle_key_down and handle_system_key_down began. Alt and Ctrl share the preview's
// temporary zoom, so releasing one must not end it while the other is still held.
void FilterEditorForm::handle_key_up(std::int32_t code, std::uint32_t modifiers)
{
    Controls::FilterPreview& preview = *m_controls.preview;
    Controls::FilterEditor& workspace = *m_controls.workspace;
    if (code == SPACE)
    {
        preview.set_temporary_hand(false);
        workspace.set_temporary_hand(false);
    }
    else if (code == OPTION_CODE)
    {
        preview.set_zoom_out_modifier(false);
        // With Ctrl still down the zoom goes on, but zooming in, as the line above has cleared the
        // zoom-out direction.
        preview.set_temporary_zoom(command(modifiers));
        workspace.set_zoom_out_modifier(false);
    }
    else if (code == SHIFT_CODE)
        preview.set_temporary_inspect(false);
    else if (code == COMMAND_CODE)
    {
        // With Alt still down the zoom stays, and its zoom-out direction is left as it was.
        preview.set_temporary_zoom(option(modifiers));
        m_resources.set_lock_state_at_mouse(*m_form, false);
    }
}

// Serves keys that arrive as system keys, which on Windows are those pressed with Alt. Alt and
// Alt+S are therefore dealt with here as well as in handle_key_down, and a change to one usually
// belongs in both.
bool FilterEditorForm::handle_system_key_down(std::int32_t code, std::uint32_t /*modifiers*/)
{
    Controls::FilterPreview& preview = *m_controls.preview;
    switch (code)
    {
    case 'S':
    {
        Controls::MenuItem* save = menu_item(FilterEditorMenuIds::SAVE_IMAGE_AS);
        if (save != nullptr && save->is_enabled())
            m_images.save_result_image();
        // The key is reported as handled even if the item is disabled, unlike Alt+S in
        // handle_key_down, which then returns false.
        return true;
    }
    // Alt also sets the workspace's zoom-out direction, then falls through to share the preview's
    // zoom with Space. Space as a system key thus zooms the preview out, where a plain Space gives
    // the hand.
    case OPTION_CODE:
        m_controls.workspace->set_zoom_out_modifier(true);
        [[fallthrough]];
    case SPACE:
        preview.set_zoom_out_modifier(true);
        preview.set_temporary_zoom(true);
        return true;
    case COMMAND_CODE:
        m_resources.set_lock_state_at_mouse(*m_form, true);
        return false;
    default:
        return false;
    }
}

bool FilterEditorForm::handle_system_key_up(std::int32_t code, std::uint32_t modifiers)
{
    Controls::FilterPreview& preview = *m_controls.preview;
    Controls::FilterEditor& workspace = *m_controls.workspace;
    switch (code)
    {
    // Leaves the same state as the Alt branch of handle_key_up, so it does not matter by which of
    // the two events the release arrives.
    case OPTION_CODE:
        workspace.set_zoom_out_modifier(false);
        preview.set_zoom_out_modifier(false);
        preview.set_temporary_zoom(command(modifiers));
        return false;
    case COMMAND_CODE:
        m_resources.set_lock_state_at_mouse(*m_form, false);
        return false;
    // Ends a hand that a plain Space began before Alt was pressed. The preview's zoom is not
    // touched here; it lasts until Alt is released.
    case SPACE:
        workspace.set_temporary_hand(false);
        preview.set_temporary_hand(false);
        return true;
    default:
        return false;
    }
}

void EditorWindowEvents::on_form_key_down(const Controls::KeyboardEventArgs& arguments)
{
    // Letters typed into a text field are its own.
    Controls::ChildControl* focused = m_session.get_form().get_focused_control(false);
    // The cast of a null pointer gives null, so a window without a focused control counts as not
    // typing.
    const bool typing = dynamic_cast<Controls::Edit*>(focused) != nullptr;
    const std::int32_t code = arguments.event.key;
    // Only the code is looked at, not the modifiers, so Ctrl+C or Ctrl+Z in a text field does not
    // reach the workspace's commands either. The modifier keys pass to keep the temporary tools
    // working, and Escape to close panels and notices.
    if (typing && code != OPTION_CODE && code != COMMAND_CODE && code != SHIFT_CODE && code != ESCAPE)
        return;
    bool handled = false;
    // If the handler throws, the assignment is not reached and the event stays unhandled.
    m_session.reporting([&] { handled = m_session.handle_key_down(code, arguments.event.modifiers); });
    if (handled)
        arguments.event.set_handled();
}

// Releases are not filtered by the focus as presses are. A tool begun before the focus moved into
// a text field would otherwise stay on after its key was let go.
void EditorWindowEvents::on_form_key_up(const Controls::KeyboardEventArgs& arguments)
{
    m_session.handle_key_up(arguments.event.key, arguments.event.modifiers);
}

// There is no test for typing here, so Alt+S saves the picture even while a text field has the
// focus.
void EditorWindowEvents::on_form_system_key_down(const Controls::KeyboardEventArgs& arguments)
{
    bool handled = false;
    m_session.reporting(
        [&] { handled = m_session.handle_system_key_down(arguments.event.key, arguments.event.modifiers); });
    if (handled)
        arguments.event.set_handled();
}

void EditorWindowEvents::on_form_system_key_up(const Controls::KeyboardEventArgs& arguments)
{
    if (m_session.handle_system_key_up(arguments.event.key, arguments.event.modifiers))
        arguments.event.set_handled();
}

void FilterEditorForm::sync_modifier_tools()
{
    // The tools follow the modifier keys held now: keys pressed or released while the pointer or the focus was
    // elsewhere leave no tool behind and miss none. The layer reports no state of other keys, so the Space
    // hand ends.
    const bool alt = Controls::Utils::is_alt_key_down();
    Controls::FilterPreview& preview = *m_controls.preview;
    preview.set_zoom_out_modifier(alt);
    // The same rule as in the key handlers: either key zooms, and Alt decides the direction, so
    // Ctrl alone gives zooming in.
    preview.set_temporary_zoom(alt || Controls::Utils::is_command_key_down());
    preview.set_temporary_inspect(Controls::Utils::is_shift_key_down());
    preview.set_temporary_hand(false);
    m_controls.workspace->set_zoom_out_modifier(alt);
    m_controls.workspace->set_temporary_hand(false);
}

// Turns the pointer's pixel into a rendered block, reads the colour from it and moves the
// inspector along. The window is placed on each call but shown only on the first one of an
// inspection; on_preview_inspect_end hides it.
void EditorWindowEvents::on_preview_inspect(const Zelk::Events::BaseEventArgs& event)
{
    const auto& arguments = dynamic_cast<const Controls::FilterPreview::InspectColorEventArgs&>(event);
    if (!m_session.color_inspector() || !m_session.get_preview_storage())
        return;
    DocumentServices& services = m_document_services;
    // The size stays 0 by 0 without a data exchange. No pixel then passes the range test below,
    // and the inspector is given no colour.
    std::int32_t width = 0;
    std::int32_t height = 0;
    if (PVNLib::DataExchange* exchange = services.get_data_exchange())
        exchange->get_working_image_size(width, height);
    const PVNLib::RenderingBlock* block = nullptr;
    if (arguments.x >= 0 && arguments.x < width && arguments.y >= 0 && arguments.y < height)
    {
        // The root renders the channel the editor shows, any other component its first.
        std::uint64_t channel = 1;
        if (dynamic_cast<PVNLib::RootComponent*>(m_session.get_preview_storage()->get_active_root()) != nullptr)
            channel = m_session.current_channels().shown;
        PVNLib::RenderingStorage::QueueItem item;
        item.origin_x = arguments.x;
        item.origin_y = arguments.y;
        // The storage may give blocks of several channels for the pixel. If none has the wanted
        // channel, the block stays null.
        for (const auto& [target_channel, candidate] : m_session.get_preview_storage()->get_render_target(item))
            if (target_channel == channel)
                block = candidate;
    }
    double colour[4];
    // The block is tested before it is dereferenced. A pixel outside the picture, without a block
    // or without a readable colour clears the read-out, so the previous pixel's colour does not
    // linger.
    if (block != nullptr && services.get_block_color(*block, arguments.x, arguments.y, colour))
        m_session.color_inspector()->set_color(colour);
    else
        m_session.color_inspector()->set_color(nullptr);
    Zelk::NativePoint pointer;
    if (Controls::Utils::get_cursor_position(pointer))
    {
        const Controls::ControlRect frame = m_session.color_inspector()->get_frame();
        // The inspector's lower left corner sits 17 to the right of and 17 above the pointer,
        // which keeps the inspected pixel uncovered. With the pointer at (100, 200) and a frame of
        // 120 by 40, the new frame is {117, 143, 237, 183}.
        const double left = pointer.x + 17;
        const double bottom = pointer.y - 17;
        m_session.color_inspector()->set_frame({left, bottom - frame.height(), left + frame.width(), bottom});
    }
    // Showing comes after placing, so the window does not appear at its former position first.
    if (arguments.first)
        m_session.color_inspector()->show();
}

void EditorWindowEvents::on_preview_context_menu(Controls::ContextMenuEventArgs& arguments)
{
    Controls::FilterPreview& preview = *m_controls.preview;
    if (preview.get_content_state() != Controls::FilterPreview::CONTENT_IMAGE ||
        preview.get_preview_mode() != Controls::FilterPreview::PREVIEW_IMAGE)
        return;
    Zelk::NativePoint at = arguments.point;
    // The point (-1, -1) stands for a menu asked for without a pointer position, as from the
    // keyboard. It then opens at the middle of the preview, rounded down: a 301 by 200 area gives
    // (150, 100).
    if (at.x == -1 && at.y == -1)
    {
        const Controls::ControlRect bounds = preview.get_client_rect();
        at = preview.client_to_screen({std::floor(bounds.width() / 2), std::floor(bounds.height() / 2)});
    }
    Controls::PopupMenu menu;
    // The choice is kept as an identifier outside the block because the popup and its items end
    // with that block. The command runs only afterwards, with no menu open.
    std::uint32_t chosen = 0;
    {
        Zelk::ReleaseGuard guard(menu);
        for (const EditorContextEntry& entry : m_preview_commands.preview_menu_entries())
        {
            if (entry.separator_before)
                menu.add_separator();
            Controls::MenuItem* item = menu.add_item(entry.caption, entry.id);
            item->set_enabled(entry.enabled);
            if (entry.checked)
                item->set_checked(true);
        }
        if (const Controls::MenuItem* item = menu.popup(at.x, at.y))
            chosen = item->get_identifier();
        guard.release();
    }
    // Zero means that the menu was closed without a choice. The identifier is looked up in the
    // main menu, so run_command gets the lasting item and not the popup's.
    if (chosen != 0)
        if (Controls::MenuItem* item = m_session.get_form().get_main_menu().get_item(chosen))
            m_session.reporting([&] { m_session.run_command(*item); });
}

void EditorWindowEvents::on_preview_inspect_end(const Controls::ControlNotificationEventArgs&)
{
    ColorInspectorForm* inspector = m_session.color_inspector();
    if (inspector == nullptr)
        return;
    // The colour read last is the one the colour controls offer for pasting.
    double colour[4];
    // The colour is taken before the inspector is hidden. If it has none, as when the pointer
    // ended outside the picture, the colour offered for pasting so far is kept.
    if (inspector->get_color(colour))
        Controls::ColorControl::set_clipboard_color(Controls::RealColor{colour[0], colour[1], colour[2], colour[3]});
    inspector->hide();
}

} // namespace PVN
