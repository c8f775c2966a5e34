// The filter editor's command table: every menu item with its caption, accelerator, identifier, first state,
// handler and enabling rule; and the menu's helpers the areas share (an item by its identifier, the preview's
// manager that the rendering commands change).
#include "Application/Editor/FilterEditorForm.h"

#include "Application/Documents/Rendering/EditorPreviewRenderingStorage.h"
#include "Application/Editor/FilterEditorMenuIds.h"

#include "Application/Documents/Model/Document.h"
#include "Application/Documents/Model/DocumentServices.h"
#include "Application/Services/ServicesHost.h"
#include "Application/Services/ApplicationResources.h"
#include "Application/Editor/EditorMenuRules.h"
#include "Application/Services/RenderQualityRows.h"

#include "Controls/Menu.h"
#include "Controls/Widgets/Panel.h"
#include "Controls/Widgets/PushButton.h"
#include "Controls/Preview/FilterPreview.h"

#include "PVNCommon/Preferences/Preferences.h"
#include "PVNLib/DataExchange/DataExchange.h"
#include "PVNLib/Rendering/RenderingManager.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"

#include <algorithm>
#include <iterator>

namespace PVN
{

namespace Ids = FilterEditorMenuIds;

namespace
{

using Form = FilterEditorForm;
using Item = Controls::MenuItem;
using Row = Controls::Command<Form>;

// Local names for the table's flag bits, short enough to be combined inside a row: Show Border
// below starts with SEPARATOR | CHECKED | DISABLED, which sets three of them at once.
constexpr std::uint32_t SUBMENU = Controls::COMMAND_SUBMENU;
constexpr std::uint32_t SEPARATOR = Controls::COMMAND_SEPARATOR_BEFORE;
constexpr std::uint32_t DISABLED = Controls::COMMAND_STARTS_DISABLED;
constexpr std::uint32_t CHECKED = Controls::COMMAND_STARTS_CHECKED;
// Rows with this flag name no parent menu and no caption here. Their items are put into a submenu
// while the program runs, and the row only ties the items' identifiers to a handler; where last_id
// is given, one row serves a whole run of identifiers.
constexpr std::uint32_t DYNAMIC = Controls::COMMAND_DYNAMIC;

// Host sessions work on the host's picture: no blank, opened or cleared picture replaces it.
PVNLib::DataExchange& exchange_of(DocumentServices& documents, ApplicationResources& resources)
{
    // The exchange of the document services goes first and the application's own one stands in
    // when there is none, so callers get a reference and need no null test.
    PVNLib::DataExchange* exchange = documents.get_data_exchange();
    return exchange != nullptr ? *exchange : resources.get_data_exchange();
}

// Asks the exchange that exchange_of picks, so the answer follows the document services as soon as
// they have an exchange of their own.
bool is_local_exchange(DocumentServices& documents, ApplicationResources& resources)
{
    return exchange_of(documents, resources).is_local();
}

// A project's artboard renders over the artboard's own pictures: the editor loads none of its own over them.
bool shows_artboard(DocumentServices& documents)
{
    // No active document counts as no artboard: the editor may then still load pictures of its
    // own, provided the exchange is local.
    const Document* document = documents.get_active_document();
    return document != nullptr && document->get_artboard() != nullptr;
}

// Pictures and selections of the editor's own come from files only on a local exchange and with no artboard shown.
bool opens_own_images(const Form& form)
{
    // Nothing is remembered between calls. The rows use this as their enabling rule, and the fills
    // and popup handlers ask it again, so an item's state and the contents of its submenu follow
    // the same condition.
    return !shows_artboard(form.document_services()) && is_local_exchange(form.document_services(), form.resources());
}

// The recent pictures' submenus: as for the pictures of its own, and with a picture in the recent list.
bool offers_recent_images(const Form& form)
{
    // An empty recent list disables the submenu, while the plain Open... row beside it stays
    // enabled, because that row uses opens_own_images alone.
    return opens_own_images(form) && !form.services().get_preferences().get_recent_images().empty();
}

// The edit target allows the command; a window without a filter allows none.
bool edit_allows(const Form& form, std::uint32_t bit)
{
    // This test has to come first: without an edit session the edit target is not asked at all,
    // whatever commands it might still report.
    if (form.get_edit_mode() == Form::MODE_NO_EDIT_SESSION)
        return false;
    // The edit target answers with a set of bits and the caller passes the one it wants. If bits 1
    // and 4 are set, the set is 5: asking for 4 gives 5 & 4 = 4, so allowed; asking for 2 gives 0,
    // so refused.
    return (form.editing().get_edit_commands() & bit) != 0;
}

// Menu and accelerator zooming has no mouse position to zoom about, so the middle of the client
// area is used: for an area of 800 by 600 the fixed point is 400, 300.
void workspace_zoom(Form& form, bool in)
{
    Controls::FilterEditor& workspace = form.get_workspace();
    const Controls::ControlRect client = workspace.get_client_rect();
    const Controls::FilterEditor::Point centre{client.width() / 2, client.height() / 2};
    if (in)
        workspace.zoom_in_at(centre);
    else
        workspace.zoom_out_at(centre);
}

// The File menu's rows.
std::vector<Row> file_menu()
{
    // The submenu's own row comes first and the others refer to it through their menu field. Both
    // save rows end in request_save and differ only in its argument. No row here has an enabling
    // rule, so is_command_allowed accepts each of them as long as it is offered.
    return {
        Row{.id = Ids::FILE_MENU, .caption = L"File", .flags = SUBMENU},
        Row{.id = Ids::SAVE_FILTER,
            .menu = Ids::FILE_MENU,
            .caption = L"Save Filter",
            .accelerator = L"Ctrl+S",
            .handler = [](Form& w, Item&) { w.request_save(true); }},
        Row{.id = Ids::SAVE_FILTER_AS,
            .menu = Ids::FILE_MENU,
            .caption = L"Save Filter As...",
            .accelerator = L"Shift+Ctrl+S",
            .handler = [](Form& w, Item&) { w.request_save(false); }},
        Row{.id = Ids::SAVE_IMAGE_AS,
            .menu = Ids::FILE_MENU,
            .caption = L"Save Image As...",
            .accelerator = L"Alt+S",
            .flags = SEPARATOR,
            .handler = [](Form& w, Item&) { w.images().save_result_image(); }},
        Row{.id = Ids::EXIT,
            .menu = Ids::FILE_MENU,
            .caption = L"Exit Filter Editor",
            .flags = SEPARATOR,
            .handler = [](Form& w, Item&) { w.exit_editor(); }},
    };
}

// The Edit menu's rows.
std::vector<Row> edit_menu()
{
    // Two kinds of rule are used here. Undo, Redo, Cut, Copy, Paste, Delete and Select All ask the
    // current edit target through edit_allows, and the same seven identifiers are listed in
    // run_command as commands that may run inside an open text edit; keep the two in step. The
    // grouping and selecting commands work on components instead and test the edit mode
    // themselves.
    return {
        Row{.id = Ids::EDIT_MENU, .caption = L"Edit", .flags = SUBMENU},
        Row{.id = Ids::UNDO,
            .menu = Ids::EDIT_MENU,
            .caption = L"Undo",
            .accelerator = L"Ctrl+Z",
            .handler = [](Form& w, Item&) { w.editing().undo(); },
            .enabled = [](const Form& w) { return edit_allows(w, Controls::EDIT_UNDO); }},
        Row{.id = Ids::REDO,
            .menu = Ids::EDIT_MENU,
            .caption = L"Redo",
            .accelerator = L"Ctrl+Y",
            .handler = [](Form& w, Item&) { w.editing().redo(); },
            .enabled = [](const Form& w) { return edit_allows(w, Controls::EDIT_REDO); }},
        Row{.id = Ids::CUT,
            .menu = Ids::EDIT_MENU,
            .caption = L"Cut",
            .accelerator = L"Ctrl+X",
            .flags = SEPARATOR,
            .handler = [](Form& w, Item&) { w.editing().cut(); },
            .enabled = [](const Form& w) { return edit_allows(w, Controls::EDIT_CUT); }},
        Row{.id = Ids::COPY,
            .menu = Ids::EDIT_MENU,
            .caption = L"Copy",
            .accelerator = L"Ctrl+C",
            .handler = [](Form& w, Item&) { w.editing().copy(); },
            .enabled = [](const Form& w) { return edit_allows(w, Controls::EDIT_COPY); }},
        Row{.id = Ids::PASTE,
            .menu = Ids::EDIT_MENU,
            .caption = L"Paste",
            .accelerator = L"Ctrl+V",
            .handler = [](Form& w, Item&) { w.editing().paste(); },
            .enabled = [](const Form& w) { return edit_allows(w, Controls::EDIT_PASTE); }},
        Row{.id = Ids::DELETE_SELECTION,
            .menu = Ids::EDIT_MENU,
            .caption = L"Delete",
            .accelerator = L"Del",
            .handler = [](Form& w, Item&) { w.editing().clear(); },
            .enabled = [](const Form& w) { return edit_allows(w, Controls::EDIT_CLEAR); }},
        Row{.id = Ids::COPY_IMAGE,
            .menu = Ids::EDIT_MENU,
            .caption = L"Copy Image",
            .flags = SEPARATOR,
            .handler = [](Form& w, Item&) { w.images().copy_image(); },
            // A map's picture only: a curve's plot or an information screen is no image to copy.
            .enabled =
                [](const Form& w) {
                    // The rule receives a const form but get_preview is reached through a cast;
                    // the rule only reads the preview's state and must go on doing so, since it
                    // runs whenever the menu is refreshed.
                    const Controls::FilterPreview& preview = const_cast<Form&>(w).get_preview();
                    return preview.get_content_state() == Controls::FilterPreview::CONTENT_IMAGE &&
                           preview.get_preview_mode() == Controls::FilterPreview::PREVIEW_IMAGE;
                }},
        Row{.id = Ids::PASTE_IMAGE,
            .menu = Ids::EDIT_MENU,
            .caption = L"Paste Image",
            .handler =
                [](Form& w, Item&) {
                    w.images().load_image(L"ClipboardImage", EditorImages::IMAGE_FROM_CLIPBOARD,
                                          EditorImages::IMAGE_MAIN);
                },
            .enabled = [](const Form& w) { return w.images().can_paste_image(); }},
        Row{.id = Ids::GROUP,
            .menu = Ids::EDIT_MENU,
            .caption = L"Group",
            .accelerator = L"Ctrl+G",
            .flags = SEPARATOR,
            .handler = [](Form& w, Item&) { w.editing().group_selected_components(); },
            .enabled =
                [](const Form& w) {
                    // The mode is tested before the selection, so with no edit session the preview
                    // area is not asked about components.
                    return w.get_edit_mode() != Form::MODE_NO_EDIT_SESSION &&
                           w.preview_area().has_groupable_selection();
                }},
        Row{.id = Ids::UNGROUP,
            .menu = Ids::EDIT_MENU,
            .caption = L"Ungroup",
            .accelerator = L"Shift+Ctrl+G",
            .handler = [](Form& w, Item&) { w.editing().ungroup_selected_group(); },
            .enabled =
                [](const Form& w) {
                    return w.get_edit_mode() != Form::MODE_NO_EDIT_SESSION && w.preview_area().can_ungroup();
                }},
        Row{.id = Ids::DETACH_INSTANCING,
            .menu = Ids::EDIT_MENU,
            .caption = L"Detach from Instancing",
            .handler = [](Form& w, Item&) { w.editing().make_group_unique(); },
            .enabled =
                [](const Form& w) {
                    // Enabled only for a group that shares its definition with others; for a group
                    // that is already on its own there is nothing to detach.
                    return w.get_edit_mode() != Form::MODE_NO_EDIT_SESSION && w.editing().is_selected_group_shared();
                }},
        Row{.id = Ids::SELECT_FILTER_CONTROLS,
            .menu = Ids::EDIT_MENU,
            .caption = L"Select Filter Controls",
            .accelerator = L"F",
            .flags = SEPARATOR,
            .handler = [](Form& w, Item&) { w.editing().select_filter_controls(); },
            .enabled =
                [](const Form& w) {
                    // At the top level, and not while the root's box shows the side tabs.
                    const Controls::Panel* tabs = w.get_window_parts().tab_area;
                    // An empty current group name stands for the top level. A window without a tab
                    // area passes the last test just as one with a hidden tab area does, so the
                    // pointer is tested before it is used.
                    return w.get_edit_mode() != Form::MODE_NO_EDIT_SESSION &&
                           const_cast<Form&>(w).get_workspace().get_current_group().empty() &&
                           (tabs == nullptr || !tabs->is_visible());
                }},
        Row{.id = Ids::SELECT_SUBTREE,
            .menu = Ids::EDIT_MENU,
            .caption = L"Select Subtree",
            .accelerator = L"Ctrl+T",
            .handler = [](Form& w, Item&) { w.editing().select_subtree(); },
            .enabled =
                [](const Form& w) {
                    return w.get_edit_mode() != Form::MODE_NO_EDIT_SESSION &&
                           const_cast<Form&>(w).get_workspace().can_select_subtree();
                }},
        Row{.id = Ids::SELECT_ALL,
            .menu = Ids::EDIT_MENU,
            .caption = L"Select All",
            .accelerator = L"Ctrl+A",
            .handler = [](Form& w, Item&) { w.editing().select_all(); },
            .enabled = [](const Form& w) { return edit_allows(w, Controls::EDIT_SELECT_ALL); }},
    };
}

// A Recent Images submenu (of the picture or of the selection): filled outside a project with the recent list's
// entries from base + 1.
template <std::uint32_t Submenu, std::uint32_t Menu, std::uint32_t Base>
Row recent_images_row()
{
    // The identifiers are template arguments, so the fill can use Base without capturing anything,
    // and one function yields both submenus. Each use needs its own Base, because the identifier
    // of a clicked entry is all that tells the picture's list from the selection's.
    return Row{.id = Submenu,
               .menu = Menu,
               .caption = L"Recent Images",
               .flags = SUBMENU,
               .enabled = offers_recent_images,
               .fill = [](Form& w, Item& submenu) {
                   // The condition is asked again although the row is also governed by
                   // offers_recent_images: filling does not depend on the item's state having been
                   // refreshed, and with an artboard shown no entries are added.
                   if (opens_own_images(w))
                       w.images().fill_recent_images_menu(submenu, Base);
               }};
}

// The entries of a Recent Images submenu: entry k of the list at base + 1 + k, run by the form's handler.
template <std::uint32_t Base, void (Form::*Handler)(Item&)>
Row recent_entries_row()
{
    // One row covers the identifiers from Base + 1 to Base + 9. With a base of 100 the entries are
    // 101 to 109, and the handlers turn them back into positions 0 to 8 by subtracting 101. The
    // menu filling, this range and that subtraction have to change together.
    return Row{.id = Base + 1,
               .flags = DYNAMIC,
               .handler = [](Form& w, Item& item) { (w.*Handler)(item); },
               .last_id = Base + 9};
}

// The Image menu's rows.
std::vector<Row> image_menu()
{
    // The ordinary items below the Image row all depend on opens_own_images, some with a further
    // condition, so with an artboard shown or a host's exchange the menu still opens but its items
    // are disabled. The dynamic rows carry no rule; their items are reached through submenus that
    // have one.
    return {
        Row{.id = Ids::IMAGE_MENU, .caption = L"Image", .flags = SUBMENU},
        Row{.id = Ids::BLANK_IMAGE,
            .menu = Ids::IMAGE_MENU,
            .caption = L"Blank...",
            .handler = [](Form& w, Item&) { w.images().create_new_image(); },
            .enabled = opens_own_images},
        Row{.id = Ids::OPEN_IMAGE,
            .menu = Ids::IMAGE_MENU,
            .caption = L"Open...",
            .flags = SEPARATOR,
            .handler = [](Form& w, Item&) { w.images().open_image(EditorImages::IMAGE_MAIN); },
            .enabled = opens_own_images},
        recent_images_row<Ids::RECENT_IMAGES, Ids::IMAGE_MENU, Ids::RECENT_IMAGES_BASE>(),
        recent_entries_row<Ids::RECENT_IMAGES_BASE, &Form::on_recent_image>(),
        Row{.id = Ids::BUILT_IN_PREVIEWS,
            .menu = Ids::IMAGE_MENU,
            .caption = L"Built-In Previews",
            .flags = SUBMENU,
            .enabled = opens_own_images,
            .fill =
                [](Form& w, Item& submenu) {
                    // The same condition as the row's enabling rule, so that the previews are not
                    // listed where choosing one would replace a picture the editor does not own.
                    if (opens_own_images(w))
                        w.images().fill_built_in_previews(submenu);
                }},
        Row{.id = Ids::BUILT_IN_PREVIEWS_FIRST,
            .flags = DYNAMIC,
            .handler =
                [](Form& w, Item& item) {
                    // Turns the identifier into a position counted from 0: the item at
                    // BUILT_IN_PREVIEWS_FIRST + 2 loads preview 2. Moving the first identifier
                    // needs no change here as long as the submenu is numbered from it too.
                    w.images().load_built_in_preview(item.get_identifier() - Ids::BUILT_IN_PREVIEWS_FIRST);
                },
            .last_id = Ids::BUILT_IN_PREVIEWS_LAST},
        Row{.id = Ids::USE_TRANSPARENCY,
            .flags = DYNAMIC,
            .handler = [](Form& w, Item&) { w.images().toggle_built_in_transparency(); }},
        Row{.id = Ids::SELECTION_MENU,
            .menu = Ids::IMAGE_MENU,
            .caption = L"Selection",
            .flags = SUBMENU | SEPARATOR,
            .enabled = opens_own_images},
        Row{.id = Ids::OPEN_SELECTION,
            .menu = Ids::SELECTION_MENU,
            .caption = L"Open...",
            .handler = [](Form& w, Item&) { w.images().open_image(EditorImages::IMAGE_SELECTION); },
            .enabled = opens_own_images},
        recent_images_row<Ids::RECENT_SELECTIONS, Ids::SELECTION_MENU, Ids::RECENT_SELECTIONS_BASE>(),
        recent_entries_row<Ids::RECENT_SELECTIONS_BASE, &Form::on_recent_selection>(),
        Row{.id = Ids::CLEAR_SELECTION,
            .menu = Ids::SELECTION_MENU,
            .caption = L"Clear Selection",
            .flags = SEPARATOR,
            .handler = [](Form& w, Item&) { w.images().remove_source_mask(); },
            .enabled =
                [](const Form& form) {
                    // A selection on the exchange is not enough. With an artboard shown, or on a
                    // host's exchange, the first test fails and the selection cannot be cleared
                    // from here.
                    return opens_own_images(form) &&
                           exchange_of(form.document_services(), form.resources()).has_selection();
                }},
    };
}

// The Filter menu's rows.
std::vector<Row> filter_menu()
{
    // The list is made in steps, because the render quality rows come from a shared function that
    // adds to an existing vector. The Filter row is put in first, ahead of the rows that lie below
    // it.
    std::vector<Row> rows{
        Row{.id = Ids::FILTER_MENU, .caption = L"Filter", .flags = SUBMENU},
    };
    // The choices with several items pass the clicked identifier on, while clip_hdr is a plain
    // switch and needs none. first_samples_item is a distance between two identifiers, not an
    // identifier: with Off at 50 and ANTIALIASING_17 at 53 it would be 3.
    append_render_quality_rows(
        rows, editor_render_quality_menu(),
        RenderQualityCommands<Form>{
            .antialiasing = [](Form& w, Item& i) { w.menu_commands().choose_antialiasing(i.get_identifier()); },
            .jitter = [](Form& w, Item& i) { w.menu_commands().choose_jitter(i.get_identifier()); },
            .clip_hdr = [](Form& w, Item&) { w.menu_commands().toggle_clip_hdr(); },
            .diagnostics = [](Form& w, Item& i) { w.menu_commands().choose_diagnostics(i.get_identifier()); },
            .first_samples_item = Ids::ANTIALIASING_17 - Ids::ANTIALIASING_OFF});
    // Added at the end, so these rows follow the render quality ones. Render Channels is only an
    // empty submenu here, with no rows for the single channels. Their clicks are meant for
    // select_render_channels, which turns the identifier into a channel bit: RENDER_CHANNEL_FIRST
    // + 3 gives 1 << 3, which is 8.
    rows.insert(
        rows.end(),
        {
            Row{.id = Ids::RENDER_CHANNELS, .menu = Ids::FILTER_MENU, .caption = L"Render Channels", .flags = SUBMENU},
            Row{.id = Ids::EDIT_FILTER_INFO,
                .menu = Ids::FILTER_MENU,
                .caption = L"Edit Filter Info...",
                .accelerator = L"Ctrl+I",
                .flags = SEPARATOR,
                .handler = [](Form& w, Item&) { w.menu_commands().edit_filter_info(); }},
            Row{.id = Ids::CONTROLS_ORDER,
                .menu = Ids::FILTER_MENU,
                .caption = L"Order of Controls...",
                .handler = [](Form& w, Item&) { w.menu_commands().edit_controls_order(); }},
            Row{.id = Ids::OVERRIDES,
                .menu = Ids::FILTER_MENU,
                .caption = L"Overrides...",
                .handler = [](Form& w, Item&) { w.menu_commands().edit_overrides(); }},
        });
    return rows;
}

// The View menu's rows.
std::vector<Row> view_menu()
{
    // The preview's zoom commands use Shift+Ctrl and the workspace's the same keys without Shift,
    // so the pairs have to stay distinct. Actual Pixels, Show Border and Workspace Actual Size
    // start disabled and have no enabling rule, so update_command_enabling passes over them and
    // their state has to be set on the menu item. The three thumbnail sizes share radio group 1
    // and pass 0, 1 and 2.
    return {
        Row{.id = Ids::VIEW_MENU, .caption = L"View", .flags = SUBMENU},
        Row{.id = Ids::ZOOM_IN,
            .menu = Ids::VIEW_MENU,
            .caption = L"Zoom In",
            .accelerator = L"Shift+Ctrl+Plus",
            .handler =
                [](Form& w, Item&) {
                    // Zooms about the middle of the view, as no mouse position comes with the
                    // command: a view of 640 by 480 is zoomed about 320, 240.
                    const Zelk::NativeSize size = w.get_preview().get_view_size();
                    w.get_preview().zoom_in({size.width / 2, size.height / 2});
                }},
        Row{.id = Ids::ZOOM_OUT,
            .menu = Ids::VIEW_MENU,
            .caption = L"Zoom Out",
            .accelerator = L"Shift+Ctrl+Minus",
            .handler =
                [](Form& w, Item&) {
                    // The same point as for zooming in, so that one step in and one step out work
                    // about the same place.
                    const Zelk::NativeSize size = w.get_preview().get_view_size();
                    w.get_preview().zoom_out({size.width / 2, size.height / 2});
                }},
        Row{.id = Ids::ACTUAL_PIXELS,
            .menu = Ids::VIEW_MENU,
            .caption = L"Actual Pixels",
            .accelerator = L"Shift+Ctrl+Alt+0",
            .flags = DISABLED,
            .handler = [](Form& w, Item&) { w.get_preview().reset_zoom(); }},
        Row{.id = Ids::ZOOM_TO_FIT,
            .menu = Ids::VIEW_MENU,
            .caption = L"Zoom to Fit",
            .accelerator = L"Shift+Ctrl+0",
            .handler = [](Form& w, Item&) { w.get_preview().zoom_to_fit(); }},
        Row{.id = Ids::SHOW_BORDER,
            .menu = Ids::VIEW_MENU,
            .caption = L"Show Border",
            .accelerator = L"Ctrl+B",
            .flags = SEPARATOR | CHECKED | DISABLED,
            .handler = [](Form& w, Item&) { w.menu_commands().toggle_border(); }},
        Row{.id = Ids::LOCK_PREVIEW,
            .menu = Ids::VIEW_MENU,
            .caption = L"Lock Preview",
            .handler = [](Form& w, Item&) { w.editing().toggle_preview_lock(); },
            .enabled =
                [](const Form& w) {
                    // The item keeps no state of its own: the lock check box in the window decides
                    // both whether it is enabled and whether it is checked. Without that box it is
                    // disabled and unchecked.
                    const Controls::CheckBox* lock = w.get_window_parts().lock_preview;
                    return lock != nullptr && lock->is_enabled();
                },
            .checked =
                [](const Form& w) {
                    const Controls::CheckBox* lock = w.get_window_parts().lock_preview;
                    return lock != nullptr && lock->is_checked();
                }},
        Row{.id = Ids::WORKSPACE_ZOOM_IN,
            .menu = Ids::VIEW_MENU,
            .caption = L"Workspace Zoom In",
            .accelerator = L"Ctrl+Plus",
            .flags = SEPARATOR,
            .handler = [](Form& w, Item&) { workspace_zoom(w, true); }},
        Row{.id = Ids::WORKSPACE_ZOOM_OUT,
            .menu = Ids::VIEW_MENU,
            .caption = L"Workspace Zoom Out",
            .accelerator = L"Ctrl+Minus",
            .handler = [](Form& w, Item&) { workspace_zoom(w, false); }},
        Row{.id = Ids::WORKSPACE_ACTUAL_SIZE,
            .menu = Ids::VIEW_MENU,
            .caption = L"Workspace Actual Size",
            .accelerator = L"Ctrl+Alt+0",
            .flags = DISABLED,
            .handler = [](Form& w, Item&) { w.get_workspace().zoom_to_actual_size(); }},
        Row{.id = Ids::WORKSPACE_ZOOM_TO_FIT,
            .menu = Ids::VIEW_MENU,
            .caption = L"Workspace Zoom to Fit",
            .accelerator = L"Ctrl+0",
            .handler = [](Form& w, Item&) { w.get_workspace().fit_view(); }},
        Row{.id = Ids::THUMBNAILS_MENU, .menu = Ids::VIEW_MENU, .caption = L"Thumbnails", .flags = SUBMENU | SEPARATOR},
        Row{.id = Ids::THUMBNAILS_SMALL,
            .menu = Ids::THUMBNAILS_MENU,
            .caption = L"Small",
            .radio_group = 1,
            .handler = [](Form& w, Item&) { w.editing().set_thumbnail_size_command(0); }},
        Row{.id = Ids::THUMBNAILS_MEDIUM,
            .menu = Ids::THUMBNAILS_MENU,
            .caption = L"Medium",
            .radio_group = 1,
            .handler = [](Form& w, Item&) { w.editing().set_thumbnail_size_command(1); }},
        Row{.id = Ids::THUMBNAILS_LARGE,
            .menu = Ids::THUMBNAILS_MENU,
            .caption = L"Large",
            .radio_group = 1,
            .handler = [](Form& w, Item&) { w.editing().set_thumbnail_size_command(2); }},
        Row{.id = Ids::MOVE_SUBTREE,
            .menu = Ids::VIEW_MENU,
            .caption = L"Move Subtree",
            .accelerator = L"M",
            .handler = [](Form& w, Item&) { w.toggle_move_subtree(); },
            .checked = [](const Form& w) { return w.services().get_preferences().get_move_subtree(); }},
        Row{.id = Ids::SNAP_TO_GRID,
            .menu = Ids::VIEW_MENU,
            .caption = L"Snap to Grid",
            .handler = [](Form& w, Item&) { w.toggle_snap_to_grid(); },
            .checked = [](const Form& w) { return w.services().get_preferences().get_snap_to_grid(); }},
        Row{.id = Ids::SHOW_COMPONENTS,
            .menu = Ids::VIEW_MENU,
            .caption = L"Show Components",
            .accelerator = L"C",
            .flags = SEPARATOR,
            .handler = [](Form& w, Item&) { w.set_components_visible(!w.are_components_visible()); }},
        Row{.id = Ids::SHOW_MESSAGE_LOG,
            .menu = Ids::VIEW_MENU,
            .caption = L"Show Message Log",
            .accelerator = L"Ctrl+L",
            .handler = [](Form& w, Item&) { w.show_message_log(!w.is_message_log_visible()); }},
        Row{.id = Ids::FIND_COMPONENTS,
            .menu = Ids::VIEW_MENU,
            .caption = L"Find Components...",
            .accelerator = L"Ctrl+F",
            .flags = SEPARATOR,
            .handler = [](Form& w, Item&) { w.find_components(); }},
    };
}

// The Help menu's rows.
std::vector<Row> help_menu()
{
    // None of these rows has an enabling rule, so they do not depend on an edit session or on a
    // filter being open.
    return {
        Row{.id = Ids::HELP_MENU, .caption = L"Help", .flags = SUBMENU},
        Row{.id = Ids::HELP,
            .menu = Ids::HELP_MENU,
            .caption = L"Parvane Help",
            .handler = [](Form& w, Item&) { w.menu_commands().show_help_index(); }},
        Row{.id = Ids::WEBSITE,
            .menu = Ids::HELP_MENU,
            .caption = L"Parvane Website",
            .flags = SEPARATOR,
            .handler = [](Form& w, Item&) { w.menu_commands().open_tracked_url(0); }},
        Row{.id = Ids::FORUMS,
            .menu = Ids::HELP_MENU,
            .caption = L"Parvane Forums",
            .handler = [](Form& w, Item&) { w.menu_commands().open_tracked_url(14); }},
        Row{.id = Ids::CONTACT,
            .menu = Ids::HELP_MENU,
            .caption = L"Contact Us",
            .handler = [](Form& w, Item&) { w.menu_commands().open_tracked_url(15); }},
        Row{.id = Ids::ABOUT,
            .menu = Ids::HELP_MENU,
            .caption = L"About...",
            .flags = SEPARATOR,
            .handler = [](Form& w, Item&) { w.menu_commands().show_about(); }},
    };
}

} // namespace

// Returns one shared list that holds no tags. It is a local static, so the reference stays valid
// after the call.
const std::vector<std::wstring>& FilterEditorForm::later_work_tags()
{
    static const std::vector<std::wstring> tags;
    return tags;
}

// The table is made at the first call and then shared by all editor windows. For that reason its
// rows hold no form: handlers and rules receive the form they work on as an argument, and nothing
// that belongs to one window may be stored in a row.
const Controls::CommandTable<FilterEditorForm>& FilterEditorForm::commands()
{
    static const Controls::CommandTable<Form> table([] {
        std::vector<Row> rows;
        // The order of the functions in this list is the order of the menus' rows in the table, so
        // a new menu is placed by where its function stands here.
        for (std::vector<Row> (*menu)() : {file_menu, edit_menu, image_menu, filter_menu, view_menu, help_menu})
        {
            // Each call makes a new vector, so the result has to be kept in a variable: both
            // iterators below must belong to the same one. The rows are then moved out of it
            // rather than copied.
            std::vector<Row> items = menu();
            rows.insert(rows.end(), std::make_move_iterator(items.begin()), std::make_move_iterator(items.end()));
        }
        return rows;
    }());
    return table;
}

// Needs m_form to exist already. The table's items are built first and the popup handlers are
// attached afterwards, because the submenus they belong to exist only once the table has been
// built.
void FilterEditorForm::build_menu()
{
    // The callback ties the items it is given to on_menu through bind_command, so a new row needs
    // no click handler attached by hand.
    commands().build(*this, m_form->get_main_menu(), [this](Controls::MenuItem& item) { bind_command(item); });
    // Paste Image follows what other programs put on the clipboard meanwhile.
    if (Controls::MenuItem* edit = m_form->get_main_menu().get_item(Ids::EDIT_MENU))
        edit->popup_event.set_handler(Zelk::Events::make_invoke_adapter(this, &FilterEditorForm::on_edit_menu_popup));
    // The result is used without a null test. It relies on the Filter row that filter_menu puts at
    // the head of its list, so taking that row out would break this line.
    m_form->get_main_menu()
        .get_item(Ids::FILTER_MENU)
        ->popup_event.set_handler(Zelk::Events::make_invoke_adapter(this, &FilterEditorForm::on_filter_menu_popup));
    // The image submenus follow the document and the recent list as they open; Jittered Sampling its setting.
    const auto bind_opening = [this](std::uint32_t id,
                                     void (FilterEditorForm::*handler)(Controls::MenuPopupEventArgs&)) {
        // The identifiers passed in lie at different depths: Image at the top, its Recent Images
        // below it and the selection's Recent Images one level further down. A submenu that is not
        // found is skipped and simply gets no handler.
        if (Controls::MenuItem* submenu =
                Controls::CommandTable<FilterEditorForm>::find_item(m_form->get_main_menu(), id))
            submenu->popup_event.set_handler(Zelk::Events::make_invoke_adapter(this, handler));
    };
    bind_opening(Ids::IMAGE_MENU, &FilterEditorForm::on_image_menu_popup);
    bind_opening(Ids::RECENT_IMAGES, &FilterEditorForm::on_recent_images_popup);
    bind_opening(Ids::SELECTION_MENU, &FilterEditorForm::on_selection_menu_popup);
    bind_opening(Ids::RECENT_SELECTIONS, &FilterEditorForm::on_recent_selections_popup);
    bind_opening(Ids::JITTER_MENU, &FilterEditorForm::on_jitter_menu_popup);
}

void FilterEditorForm::on_image_menu_popup(Controls::MenuPopupEventArgs&)
{
    // These are the items of this menu that depend on more than the last command, such as the
    // recent list or the exchange's selection. Clear Selection lies one level deeper but is
    // refreshed already here, since on_selection_menu_popup handles only its Recent Images.
    for (std::uint32_t id : {Ids::RECENT_IMAGES, Ids::SELECTION_MENU, Ids::CLEAR_SELECTION})
        update_command_enabling(id);
}

void FilterEditorForm::on_selection_menu_popup(Controls::MenuPopupEventArgs&)
{
    // The Image menu's handler does not refresh this submenu. Without this call it would keep the
    // state of the last full update, even if a picture has entered the recent list since.
    update_command_enabling(Ids::RECENT_SELECTIONS);
}

void FilterEditorForm::on_recent_images_popup(Controls::MenuPopupEventArgs& arguments)
{
    // The sender is the submenu that is opening, and it is filled at each opening. Where own
    // pictures are not allowed, it is left as it is.
    if (opens_own_images(*this))
        reporting([&] { m_images.fill_recent_images_menu(*arguments.sender, Ids::RECENT_IMAGES_BASE); });
}

void FilterEditorForm::on_recent_selections_popup(Controls::MenuPopupEventArgs& arguments)
{
    // Fills from the same list as the picture's submenu but with the selection's base, so that a
    // click arrives at on_recent_selection and not at on_recent_image.
    if (opens_own_images(*this))
        reporting([&] { m_images.fill_recent_images_menu(*arguments.sender, Ids::RECENT_SELECTIONS_BASE); });
}

void FilterEditorForm::on_recent_image(Controls::MenuItem& item)
{
    // The reverse of the numbering in recent_entries_row: with a base of 100, item 103 is position
    // 103 - 101 = 2 in the recent list. Only identifiers from that row's range give a usable
    // position.
    m_images.load_recent_image(item.get_identifier() - (Ids::RECENT_IMAGES_BASE + 1), EditorImages::IMAGE_MAIN);
}

void FilterEditorForm::on_recent_selection(Controls::MenuItem& item)
{
    // The same position in the same list as for a recent picture; only the target differs, so the
    // file is loaded as the selection and the main picture is not the one asked for.
    m_images.load_recent_image(item.get_identifier() - (Ids::RECENT_SELECTIONS_BASE + 1),
                               EditorImages::IMAGE_SELECTION);
}

void FilterEditorForm::on_jitter_menu_popup(Controls::MenuPopupEventArgs&)
{
    // Refreshed as the submenu opens rather than after each change of the setting, so code that
    // changes the setting need not know about the menu.
    reporting([this] { m_menu_commands.update_jitter_menu(); });
}

void FilterEditorForm::on_edit_menu_popup(Controls::MenuPopupEventArgs&)
{
    // Goes over the whole table and not just Paste Image, so the other Edit rules are asked afresh
    // at the same moment.
    commands().update_enabling(*this, m_form->get_main_menu());
}

void FilterEditorForm::on_filter_menu_popup(Controls::MenuPopupEventArgs&)
{
    // The rows that filter_menu writes out itself have no enabling rules, so asking the table
    // would not bring them up to date; the menu commands do it instead.
    reporting([this] { m_menu_commands.update_filter_menu(); });
}

const wchar_t* FilterEditorForm::command_shortcut(std::uint32_t id) const
{
    const auto* row = commands().find(id);
    // An unknown identifier gives an empty string and not a null pointer, so a caller can add the
    // result to a caption or hint without a test.
    return row != nullptr ? row->accelerator : L"";
}

bool FilterEditorForm::is_command_offered(std::uint32_t id) const
{
    // An identifier the table does not know counts as not offered, the same as a row that is
    // switched off.
    const auto* row = commands().find(id);
    return row != nullptr && row->offered();
}

bool FilterEditorForm::is_command_allowed(std::uint32_t id)
{
    const auto* row = commands().find(id);
    // A row without a rule is allowed as soon as it is offered. The rule is asked now and the menu
    // item is not consulted, so the answer is current even if the menu has not been refreshed
    // since the last change.
    return row != nullptr && row->offered() && (row->enabled == nullptr || row->enabled(*this));
}

void FilterEditorForm::update_command_enabling(std::uint32_t id)
{
    const auto* row = commands().find(id);
    // May be called before the window exists, in which case nothing happens. A row without a rule
    // is left alone, so that a state set directly on an item, as for Actual Pixels, is not
    // overwritten.
    if (m_form != nullptr && row != nullptr && row->offered() && row->enabled != nullptr)
        if (Controls::MenuItem* item = Controls::CommandTable<FilterEditorForm>::find_item(m_form->get_main_menu(), id))
            item->set_enabled(row->enabled(*this));
}

void FilterEditorForm::update_menu_enabling()
{
    // Unlike the update of a single command, this takes m_form for granted, so it may be called
    // only while the window exists.
    commands().update_enabling(*this, m_form->get_main_menu());
}

std::unique_ptr<EditorPreviewRenderingStorage> FilterEditorForm::take_preview_storage()
{
    // Ownership passes to the caller and the form is left without a storage. Until
    // set_preview_storage gives one back, show_channels only records the channels and hands them
    // to the active document, without touching the preview.
    return std::move(m_preview_storage);
}

void FilterEditorForm::set_preview_storage(std::unique_ptr<EditorPreviewRenderingStorage> storage)
{
    // The form becomes the owner, and a storage it still held is destroyed here. Pointers to the
    // old one must not be used after this call.
    m_preview_storage = std::move(storage);
}

void FilterEditorForm::bind_command(Controls::MenuItem& item)
{
    // The items share one handler; which command was meant is found out only at the click, from
    // the item's identifier.
    item.click_event.set_handler(Zelk::Events::make_invoke_adapter(this, &FilterEditorForm::on_menu));
}

void FilterEditorForm::run_command(Controls::MenuItem& item)
{
    // The commands that also make sense within a text being typed. They must not end the typing:
    // Ctrl+C in an input box has to copy from that box while it stays open.
    static constexpr std::uint32_t inside_text[] = {
        Ids::UNDO, Ids::REDO, Ids::CUT, Ids::COPY, Ids::PASTE, Ids::DELETE_SELECTION, Ids::SELECT_ALL};
    // While a control has an open edit, the undo list is locked and another command's step could
    // not be stored; change_custom_class, for one, returns without doing anything then. So with
    // the list locked, Group first closes the edit and then runs, while Undo is found in the list
    // above and runs with the edit still open. This has to happen before the dispatch.
    if (m_undo.is_locked() &&
        std::find(std::begin(inside_text), std::end(inside_text), item.get_identifier()) == std::end(inside_text))
        m_undo.finish_editing_session();
    commands().dispatch(*this, item);
}

void FilterEditorForm::on_menu(const Controls::ControlNotificationEventArgs& arguments)
{
    // The command runs inside reporting, like the popup handlers, and run_command is used rather
    // than the table directly, so that an open edit is closed first where needed.
    reporting([&] { run_command(Controls::CommandTable<FilterEditorForm>::clicked_item(arguments)); });
    // Comes after the command and covers the whole table, because one command can change the rules
    // of many rows: a new selection alone affects Cut, Copy, Group and others.
    commands().update_enabling(*this, m_form->get_main_menu());
}

PVNLib::RenderingManager& FilterEditorForm::rendering_preview()
{
    // Both tests are needed: a manager can exist while it has no filter, and a command that
    // changes rendering settings needs both. Callers therefore get a reference they can use at
    // once, or a StateError.
    if (!m_preview_manager || !m_preview_manager->has_filter())
        throw Zelk::StateError(Zelk::Strings::format(L"Missing rendering manager in filter editor form %p.",
                                                     static_cast<const void*>(this)));
    return *m_preview_manager;
}

Controls::MenuItem* FilterEditorForm::menu_item(std::uint32_t id)
{
    // Gives null for an item that is not in the menu, so callers have to test the result, as
    // check_menu_item does.
    return Controls::CommandTable<FilterEditorForm>::find_item(m_form->get_main_menu(), id);
}

void FilterEditorForm::check_menu_item(std::uint32_t id)
{
    // An identifier of 0 means that there is nothing to check, and an item that is not found is
    // ignored. The mark is only set here and never removed, so unchecking an earlier choice is not
    // part of this call.
    if (Controls::MenuItem* entry = id != 0 ? menu_item(id) : nullptr)
        entry->set_checked(true);
}

} // namespace PVN
