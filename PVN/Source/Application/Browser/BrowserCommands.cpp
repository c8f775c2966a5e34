// The main window's command table: every menu item with its caption, accelerator, identifier, first state, handler
// and enabling rule. The commands the program does not offer yet are rows with the tag of the work that builds them.
#include "Application/Browser/FilterBrowserForm.h"
#include "Application/Browser/BrowserFormParts.h"

#include "Application/Browser/AntialiasingMenu.h"
#include "Application/Services/RenderQualityRows.h"
#include "Application/Browser/BrowserMenuIds.h"
#include "Application/Services/FilterStorageVisual.h"
#include "Application/Browser/ViewCommandRules.h"
#include "Application/Dialogs/AboutForm.h"
#include "Application/Dialogs/LibraryUpdatesSource.h"
#include "Application/Documents/Model/Document.h"
#include "Application/Documents/Views/DocumentView.h"
#include "Application/Documents/Views/DocumentsViewControl.h"
#include "Application/Documents/Views/DocumentsHeaderItem.h"
#include "Application/Documents/Views/NotifyManagerNotices.h"
#include "Application/Options/OptionsForm.h"
#include "Application/Services/HelpManager.h"
#include "Application/Services/UrlManager.h"
#include "Application/Services/ServicesHost.h"

#include "Controls/Menu.h"
#include "Controls/NativeApplication.h"
#include "Controls/Preview/FilterPreview.h"
#include "Controls/Widgets/PushButton.h"
#include "Controls/Widgets/Edit.h"

#include "PVNCommon/Preferences/Options.h"
#include "PVNCommon/Preferences/Preferences.h"
#include "PVNCommon/StandardImages.h"

#include "PVNLib/DataExchange/DataExchange.h"
#include "PVNLib/Filters/FilterInfo.h"
#include "PVNLib/Graph/ExportChannels.h"
#include "PVNLib/Library/FilterCategory.h"
#include "PVNLib/Rendering/RenderingManager.h"

#include "Zelk_Core/Strings.h"

namespace PVN
{

using Zelk::Strings::format;
namespace Ids = BrowserMenuIds;

namespace
{

using Form = FilterBrowserForm;
using Item = Controls::MenuItem;

// Short names for the Controls flags, so that a row can join several with |. Show Border, for
// instance, has SEPARATOR | DISABLED | CHECKED: a line above it, greyed and ticked at the start.
constexpr std::uint32_t SUBMENU = Controls::COMMAND_SUBMENU;
constexpr std::uint32_t SEPARATOR = Controls::COMMAND_SEPARATOR_BEFORE;
// This sets only the first state. Close Tab and Actual Pixels carry it together with an enabling
// rule, and the rule decides from the first refresh on.
constexpr std::uint32_t DISABLED = Controls::COMMAND_STARTS_DISABLED;
constexpr std::uint32_t CHECKED = Controls::COMMAND_STARTS_CHECKED;
// Marks the rows whose items are put into a submenu while the program runs: the recent lists, the
// built-in previews, and the render channels with their Configure item. Most of these rows have no
// caption, because the text comes with the item.
constexpr std::uint32_t DYNAMIC = Controls::COMMAND_DYNAMIC;

// The middle of the preview, where the zoom commands zoom.
// The middle of the preview's view, the part its scroll bars leave.
Zelk::NativePoint preview_middle(const Controls::FilterPreview& preview)
{
    // The view's size is read at each zoom command, so a resized window or a scroll bar that has
    // come or gone is taken into account.
    const Zelk::NativeSize view = preview.get_view_size();
    // The halving is done in whole numbers, so the point falls on a whole pixel: a view of 801 by
    // 600 gives (400, 300), not (400.5, 300).
    return {static_cast<double>(static_cast<std::int64_t>(view.width) / 2),
            static_cast<double>(static_cast<std::int64_t>(view.height) / 2)};
}

} // namespace

// Returns a reference to a static vector, which stays valid until the program ends. The vector is
// empty, so a caller that looks for a row's tag in it finds none.
const std::vector<std::wstring>& FilterBrowserForm::later_work_tags()
{
    // Every command of the window is offered.
    static const std::vector<std::wstring> tags;
    return tags;
}

// The fill step of three rows: Recent Projects, Recent Images and the Recent Images of Selection.
// The submenu's own identifier tells which of them is being filled, and any identifier but the
// first two is taken for the selections, so a fourth recent submenu would need its own case here.
void FilterBrowserForm::add_recent_placeholder(Controls::MenuItem& submenu)
{
    // Until a recent submenu first opens it holds one disabled "Empty" under its first identifier (opening it rebuilds
    // it from the list, with "Empty" after the entries' range); in plug-in mode it stays empty.
    const std::uint32_t placeholder = submenu.get_identifier() == Ids::RECENT_PROJECTS ? Ids::RECENT_PROJECTS_FIRST
                                      : submenu.get_identifier() == Ids::RECENT_IMAGES ? Ids::RECENT_IMAGES_FIRST
                                                                                       : Ids::RECENT_SELECTIONS_FIRST;
    // The placeholder borrows the first identifier of a range that added_rows() binds to a real
    // handler. Disabling it keeps a click on "Empty" from being taken for a choice of the first
    // recent entry.
    if (m_standalone)
        submenu.add_item(L"Empty", placeholder)->set_enabled(false);
}

// The fill step of the Built-In Previews row. The items made here are answered by the range row
// that added_rows() holds for BUILT_IN_PREVIEWS_FIRST and up.
void FilterBrowserForm::add_built_in_previews(Controls::MenuItem& submenu)
{
    // In plug-in mode no preview items are made. This agrees with the rest of the submenu, whose
    // own rule and whose Use Transparency item also ask for the standalone program.
    if (!m_standalone)
        return;
    // Identifiers are given out in list order, so the third image gets BUILT_IN_PREVIEWS_FIRST +
    // 2. The identifier is all that on_built_in_preview() is handed, so the item's place in the
    // list must remain the way to find the image again.
    std::uint32_t id = Ids::BUILT_IN_PREVIEWS_FIRST;
    // Each item is bound as soon as it is added, since it does not exist when the table's fixed
    // rows are turned into items. The loop runs over the opaque images only, so a position here
    // counts within that list.
    for (const StandardImageListEntry& entry : get_opaque_standard_image_list())
        bind_command(*submenu.add_item(entry.display_name, id++, true, 1));
}

// The command table's shared rules and its rows, menu by menu. A member of the window, so that the rules and the
// handlers read the window's state.
struct FilterBrowserForm::CommandRows
{
    using Row = Controls::Command<Form>;

    // One handler for both Zoom In and Zoom Out, told apart by the item's identifier. Anything
    // other than ZOOM_IN zooms out, so the handler must not be given to a third command as it
    // stands.
    static constexpr auto zoom = [](Form& w, Item& item) {
        // With no preview to act on the command does nothing. The test is repeated here although
        // the enabling rules look at the preview too, because the preview may be gone between a
        // refresh of the menus and the click.
        if (Controls::FilterPreview* preview = w.active_preview())
        {
            // Both directions keep the same fixed point, the middle of the view, so zooming in and
            // then out does not drift towards a corner.
            if (item.get_identifier() == Ids::ZOOM_IN)
                preview->zoom_in(preview_middle(*preview));
            else
                preview->zoom_out(preview_middle(*preview));
        }
    };
    // This and the next three handlers each serve a group of items. They pass the identifier on
    // and leave it to the window's method to tell which member of the group was chosen.
    static constexpr auto antialiasing = [](Form& w, Item& item) { w.on_antialiasing_menu(item.get_identifier()); };
    static constexpr auto jitter = [](Form& w, Item& item) { w.on_jittering_menu(item.get_identifier()); };
    static constexpr auto diagnostics = [](Form& w, Item& item) { w.on_diagnostics_menu(item.get_identifier()); };
    static constexpr auto preview_size = [](Form& w, Item& item) { w.on_preview_size_item(item.get_identifier()); };
    // Tests run from the cheapest to the one that needs the pointer: documents_view is compared
    // with nullptr before has_documents() is called through it. Unlike has_documents below, this
    // rule asks for at least one open tab and not just for a window that can have tabs.
    static constexpr auto has_tabs = [](const Form& w) {
        return !w.m_documents.no_documents && w.m_documents.documents_view != nullptr &&
               w.m_documents.documents_view->has_documents();
    };
    // When this holds, the active document exists and has a filter. Rules that begin with
    // has_filter(w) && can therefore count on both in what follows.
    static constexpr auto has_filter = [](const Form& w) {
        return !w.m_documents.no_documents && w.m_documents.active != nullptr &&
               w.m_documents.active->get_filter() != nullptr;
    };
    // Export offers every tab whose document can render, the active one or not.
    static constexpr auto some_tab_ready = [](const Form& w) {
        // Asks the view about all its tabs and not about m_documents.active, so Export stays
        // enabled while the active tab has nothing to render but another one has.
        return !w.m_documents.no_documents && w.m_documents.documents_view != nullptr &&
               w.m_documents.documents_view->has_render_ready_document();
    };
    // Used in two ways: as an enabling rule, where the item stays visible but greyed in plug-in
    // mode, and as the shown rule of Use Transparency, where the item is left out.
    static constexpr auto standalone = [](const Form& w) { return w.m_standalone; };
    // While a filter's or a preset's images load, the commands that replace the picture wait.
    static constexpr auto images_allowed = [](const Form& w) { return w.m_documents.image_commands_allowed; };
    // The loosest of the document rules: it does not look at the active document, which may still
    // be null when this returns true. A rule that goes on to use m_documents.active needs a null
    // test of its own.
    static constexpr auto has_documents = [](const Form& w) { return !w.m_documents.no_documents; };
    // When this returns true, m_documents.active is not null. picture_tab_in_standalone and the
    // rule of Clear Selection dereference the pointer on the strength of it, so the null test must
    // stay here.
    static constexpr auto has_document_in_standalone = [](const Form& w) {
        return w.m_standalone && !w.m_documents.no_documents && w.m_documents.active != nullptr;
    };
    // A tab of its own picture: an artboard's tab shows the artboard's background, which its properties set.
    static constexpr auto picture_tab_in_standalone = [](const Form& w) {
        // The order matters: the first operand proves the active document exists, and only then is
        // its artboard asked for. Swapped, the rule would dereference a null pointer in a window
        // without an active tab.
        return has_document_in_standalone(w) && w.m_documents.active->get_artboard() == nullptr;
    };
    // Shared by the two Recent Images submenus, the one under Image and the one under Selection.
    // Both depend on the same list of recent images in the preferences, so they become available
    // together once that list has an entry.
    static constexpr auto recent_pictures = [](const Form& w) {
        return picture_tab_in_standalone(w) && images_allowed(w) &&
               !w.m_services.get_preferences().get_recent_images().empty();
    };
    // The common rule of Save Project, Save Project As and Close Project. In plug-in mode it is
    // false whatever has_project() would say, as that call is then skipped.
    static constexpr auto project_open = [](const Form& w) { return w.m_standalone && w.has_project(); };
    // Gathers what the zoom, Show Original and Reduced rules need into one plain value, so that
    // ViewCommandRules can decide without knowing the window. It is taken afresh for each rule and
    // must not be kept, since the zoom and the active tab change between refreshes.
    static constexpr auto view_state = [](const Form& w) {
        ViewCommandRules::State state;
        state.documents = !w.m_documents.no_documents;
        state.document = w.m_documents.active != nullptr;
        // Only an existing document can give a sampling rate. Without one the field keeps its
        // initial value, and state.document tells the rules not to rely on it.
        if (state.document)
            state.sampling_rate = w.m_documents.active->get_data_exchange()->get_proxy_sampling_rate();
        // The preview is looked for separately from the document, so a state may have document set
        // and preview not. In that case the three zoom fields keep their initial values and mean
        // nothing.
        if (const Controls::FilterPreview* preview = w.active_preview())
        {
            // Set together with the zoom factor and its two limits, which come from the same
            // preview. The limits are read each time and not written here as constants, so the
            // rules compare the zoom with the range that this preview allows.
            state.preview = true;
            state.zoom = preview->get_zoom_factor();
            state.min_zoom = preview->get_min_zoom_factor();
            state.max_zoom = preview->get_max_zoom_factor();
        }
        // Returned by value: the state holds no pointer taken here, so a rule may use it without
        // regard to the preview's lifetime.
        return state;
    };
    // The checked rule of Reduced, and negated that of Actual. As both read the one option,
    // exactly one of the two is ticked: with the option on, Reduced is ticked and Actual is not.
    static constexpr auto reduced_preview = [](const Form& w) {
        return w.m_services.get_options().get_reduce_preview_size();
    };

    // Each of these functions builds one part of the table and returns it by value. A part takes
    // effect only through the list in commands(), so a new function has to be added there as well
    // as here.
    static std::vector<Row> file_rows();
    static std::vector<Row> edit_rows();
    static std::vector<Row> image_rows();
    static std::vector<Row> view_rows();
    static std::vector<Row> filter_rows();
    static std::vector<Row> rendering_rows();
    static std::vector<Row> tools_rows();
    static std::vector<Row> help_rows();
    static std::vector<Row> added_rows();
};

// A row without .menu is a menu of the bar, and one with .menu goes under the row of that
// identifier. Designated initializers must follow the order in which Command declares its fields,
// so a new row keeps the order seen here: accelerator before flags, flags before handler, handler
// before enabled.
std::vector<FilterBrowserForm::CommandRows::Row> FilterBrowserForm::CommandRows::file_rows()
{
    // The lambdas capture nothing and get the window as an argument. That is what lets one set of
    // rows serve several windows; a captured window or pointer would tie the shared table to the
    // first one. Save Project and Save Project As share save_project(), with true for the one that
    // asks for a name.
    return {
        Row{.id = Ids::FILE_MENU, .caption = L"File", .flags = SUBMENU},
        Row{.id = Ids::NEW_PROJECT,
            .menu = Ids::FILE_MENU,
            .caption = L"New Project...",
            .handler = [](Form& w, Item&) { w.new_project(); },
            .enabled = standalone},
        Row{.id = Ids::OPEN_PROJECT,
            .menu = Ids::FILE_MENU,
            .caption = L"Open Project...",
            .accelerator = L"Ctrl+O",
            .handler = [](Form& w, Item&) { w.open_project(); },
            .enabled = standalone},
        Row{.id = Ids::RECENT_PROJECTS,
            .menu = Ids::FILE_MENU,
            .caption = L"Recent Projects",
            .flags = SUBMENU,
            .enabled =
                [](const Form& w) {
                    // In plug-in mode the first operand settles the answer, and the preferences
                    // are not read. Otherwise the submenu opens only if there is at least one
                    // recent project to offer.
                    return w.m_standalone && !w.m_services.get_preferences().get_recent_projects().empty();
                },
            .fill = [](Form& w, Item& submenu) { w.add_recent_placeholder(submenu); }},
        Row{.id = Ids::SAVE_PROJECT,
            .menu = Ids::FILE_MENU,
            .caption = L"Save Project",
            .accelerator = L"Ctrl+S",
            .flags = SEPARATOR,
            .handler = [](Form& w, Item&) { w.save_project(false); },
            .enabled = project_open},
        Row{.id = Ids::SAVE_PROJECT_AS,
            .menu = Ids::FILE_MENU,
            .caption = L"Save Project As...",
            .accelerator = L"Shift+Ctrl+S",
            .handler = [](Form& w, Item&) { w.save_project(true); },
            .enabled = project_open},
        Row{.id = Ids::CLOSE_PROJECT,
            .menu = Ids::FILE_MENU,
            .caption = L"Close Project",
            .handler = [](Form& w, Item&) { w.close_project(); },
            .enabled = project_open},
        Row{.id = Ids::EXPORT,
            .menu = Ids::FILE_MENU,
            .caption = L"Export...",
            .flags = SEPARATOR,
            .handler = [](Form& w, Item&) { w.export_images(); },
            .enabled = some_tab_ready},
        Row{.id = Ids::SAVE_IMAGE_AS,
            .menu = Ids::FILE_MENU,
            .caption = L"Save Image As...",
            .accelerator = L"Alt+S",
            .handler = [](Form& w, Item&) { w.save_image(); },
            .enabled =
                [](const Form& w) {
                    // image_commands_enabled is not the flag that images_allowed reads: that one
                    // is image_commands_allowed. This command writes a picture out and does not
                    // replace one, so the two must not be exchanged when a rule is copied.
                    return has_filter(w) && w.m_documents.image_commands_enabled && w.offers_selected_image();
                }},
        // Linux has no application menu: the program's end is the last item of File, chosen by its key as the
        // application menu's Quit is, and it asks the program to terminate as that Quit does: every running window
        // is asked to quit, the newest first.
        Row{.id = Ids::QUIT,
            .menu = Ids::FILE_MENU,
            .caption = L"Quit",
            .accelerator = L"Ctrl+Q",
            .flags = SEPARATOR | Controls::COMMAND_APPLICATION_MENU,
            .handler = [](Form&, Item&) { Controls::NativeApplication::terminate(); }},
    };
}

// Copy and Paste have rules of different strength. Copy needs a filter and a selected image, as it
// takes the rendered picture; Paste needs a document that can receive one.
std::vector<FilterBrowserForm::CommandRows::Row> FilterBrowserForm::CommandRows::edit_rows()
{
    return {
        Row{.id = Ids::EDIT_MENU, .caption = L"Edit", .flags = SUBMENU},
        Row{.id = Ids::COPY_IMAGE,
            .menu = Ids::EDIT_MENU,
            .caption = L"Copy Image",
            .accelerator = L"Ctrl+C",
            .handler = [](Form& w, Item&) { w.copy_image(); },
            .enabled = [](const Form& w) { return has_filter(w) && w.offers_selected_image(); }},
        Row{.id = Ids::PASTE_IMAGE,
            .menu = Ids::EDIT_MENU,
            .caption = L"Paste Image",
            .accelerator = L"Ctrl+V",
            // The clipboard changes behind the menu's back: the item's key runs it whatever the item showed at the
            // menu's last opening, and it does nothing while the clipboard holds no image.
            .handler =
                [](Form& w, Item&) {
                    // This is the deciding test for Paste, made at the moment the command runs.
                    // The enabling rule below asks about the document alone, so the item can be
                    // enabled while there is nothing to paste.
                    if (w.can_paste_image())
                        w.paste_image();
                },
            // Asking the clipboard is left to the Edit menu's opening: the rule runs at every refresh of the menus.
            .enabled = [](const Form& w) { return w.can_paste_into_document(); }},
    };
}

// Apart from the Image menu itself, every row here asks for the standalone program, in its
// enabling rule or, for Use Transparency, in its shown rule. The items of the two recent submenus
// and the built-in previews have no rows here, only fill steps; their handlers are in
// added_rows().
std::vector<FilterBrowserForm::CommandRows::Row> FilterBrowserForm::CommandRows::image_rows()
{
    // The two Open commands share open_source_image() and differ by its argument: 0 from the Image
    // menu, 1 from the Selection submenu. The argument must match the menu, or a file chosen as a
    // selection would be opened as the picture.
    return {
        Row{.id = Ids::IMAGE_MENU, .caption = L"Image", .flags = SUBMENU, .enabled = has_documents},
        Row{.id = Ids::BLANK_IMAGE,
            .menu = Ids::IMAGE_MENU,
            .caption = L"Blank...",
            .handler = [](Form& w, Item&) { w.create_blank_image(); },
            .enabled =
                [](const Form& w) { return w.m_standalone && w.can_paste_into_document() && images_allowed(w); }},
        Row{.id = Ids::OPEN_IMAGE,
            .menu = Ids::IMAGE_MENU,
            .caption = L"Open...",
            .flags = SEPARATOR,
            .handler = [](Form& w, Item&) { w.open_source_image(0); },
            .enabled = [](const Form& w) { return picture_tab_in_standalone(w) && images_allowed(w); }},
        Row{.id = Ids::RECENT_IMAGES,
            .menu = Ids::IMAGE_MENU,
            .caption = L"Recent Images",
            .flags = SUBMENU,
            .enabled = recent_pictures,
            .fill = [](Form& w, Item& submenu) { w.add_recent_placeholder(submenu); }},
        Row{.id = Ids::BUILT_IN_PREVIEWS,
            .menu = Ids::IMAGE_MENU,
            .caption = L"Built-In Previews",
            .flags = SUBMENU,
            .enabled = picture_tab_in_standalone,
            .fill = [](Form& w, Item& submenu) { w.add_built_in_previews(submenu); }},
        Row{.id = Ids::USE_TRANSPARENCY,
            .menu = Ids::BUILT_IN_PREVIEWS,
            .caption = L"Use Transparency",
            .flags = SEPARATOR,
            .handler = [](Form& w, Item&) { w.m_images.on_use_transparency(); },
            .shown = standalone},
        Row{.id = Ids::SELECTION,
            .menu = Ids::IMAGE_MENU,
            .caption = L"Selection",
            .flags = SUBMENU | SEPARATOR,
            .enabled = [](const Form& w) { return picture_tab_in_standalone(w) && images_allowed(w); }},
        Row{.id = Ids::OPEN_SELECTION,
            .menu = Ids::SELECTION,
            .caption = L"Open...",
            .handler = [](Form& w, Item&) { w.open_source_image(1); },
            .enabled = has_document_in_standalone},
        Row{.id = Ids::RECENT_SELECTIONS,
            .menu = Ids::SELECTION,
            .caption = L"Recent Images",
            .flags = SUBMENU,
            .enabled = recent_pictures,
            .fill = [](Form& w, Item& submenu) { w.add_recent_placeholder(submenu); }},
        Row{.id = Ids::CLEAR_SELECTION,
            .menu = Ids::SELECTION,
            .caption = L"Clear Selection",
            .flags = SEPARATOR,
            .handler = [](Form& w, Item&) { w.clear_selection(); },
            // Only a picture that has a selection has one to clear.
            .enabled =
                [](const Form& w) {
                    // The last operand goes through the active document, so it has to come after
                    // picture_tab_in_standalone(w), which has made sure that there is one. It also
                    // keeps the command off on an artboard's tab, even if its data has a
                    // selection.
                    return picture_tab_in_standalone(w) && images_allowed(w) &&
                           w.m_documents.active->get_data_exchange()->has_selection();
                }},
    };
}

// New Tab and Zoom to Fit have no enabling rule, so their handlers must cope with any state of the
// window. Show Original asks for the opposite of the item's present tick, which makes the item's
// checked state the starting point of the toggle.
std::vector<FilterBrowserForm::CommandRows::Row> FilterBrowserForm::CommandRows::view_rows()
{
    // Actual and Reduced are in one radio group and, with Hide Notice, share the preview_size
    // handler. Hide Notice stays outside the group, so it can be ticked along with either of them.
    return {
        Row{.id = Ids::VIEW_MENU, .caption = L"View", .flags = SUBMENU},
        Row{.id = Ids::NEW_TAB,
            .menu = Ids::VIEW_MENU,
            .caption = L"New Tab",
            .accelerator = L"Ctrl+T",
            .handler = [](Form& w, Item&) { w.new_tab(); }},
        Row{.id = Ids::DUPLICATE_TAB,
            .menu = Ids::VIEW_MENU,
            .caption = L"Duplicate Tab",
            .accelerator = L"Ctrl+D",
            .handler = [](Form& w, Item&) { w.duplicate_tab(); },
            // An artboard has one tab.
            .enabled =
                [](const Form& w) {
                    // When menu_tab is set, the command is judged by that tab's document and not
                    // by the active one, so a tab in the background gets the right answer.
                    // Example: the active tab shows an artboard and menu_tab a plain picture; the
                    // rule is then true.
                    const Document* document = w.m_documents.menu_tab != nullptr
                                                   ? w.m_documents.menu_tab->view->get_document()
                                                   : w.m_documents.active;
                    // The document may be null from either source, so it is tested before its
                    // artboard is asked for.
                    return has_tabs(w) && document != nullptr && document->get_artboard() == nullptr;
                }},
        Row{.id = Ids::RENAME_TABS,
            .menu = Ids::VIEW_MENU,
            .caption = L"Rename Tabs...",
            .handler = [](Form& w, Item&) { w.rename_tabs(); },
            .enabled = has_tabs},
        Row{.id = Ids::CLOSE_TAB,
            .menu = Ids::VIEW_MENU,
            .caption = L"Close Tab",
            .accelerator = L"Ctrl+W",
            .flags = DISABLED,
            .handler = [](Form& w, Item&) { w.close_tab(); },
            .enabled = has_tabs},
        Row{.id = Ids::ZOOM_IN,
            .menu = Ids::VIEW_MENU,
            .caption = L"Zoom In",
            .accelerator = L"Ctrl+Plus",
            .flags = SEPARATOR,
            .handler = zoom,
            .enabled = [](const Form& w) { return ViewCommandRules::zoom_in(view_state(w)); }},
        Row{.id = Ids::ZOOM_OUT,
            .menu = Ids::VIEW_MENU,
            .caption = L"Zoom Out",
            .accelerator = L"Ctrl+Minus",
            .handler = zoom,
            .enabled = [](const Form& w) { return ViewCommandRules::zoom_out(view_state(w)); }},
        Row{.id = Ids::ACTUAL_PIXELS,
            .menu = Ids::VIEW_MENU,
            .caption = L"Actual Pixels",
            .accelerator = L"Ctrl+Alt+0",
            .flags = DISABLED,
            .handler =
                [](Form& w, Item&) {
                    // The key can arrive when the window has no preview; the command then does
                    // nothing.
                    if (Controls::FilterPreview* preview = w.active_preview())
                        preview->reset_zoom();
                },
            .enabled =
                [](const Form& w) {
                    // A window without a preview has no zoom to reset, so the pointer is tested
                    // before the factor is read.
                    const Controls::FilterPreview* preview = w.active_preview();
                    // A factor of 1 is what the command leads to, so there it has nothing to do
                    // and is greyed; at 0.5 or 2 it is enabled.
                    return preview != nullptr && preview->get_zoom_factor() != 1;
                }},
        Row{.id = Ids::ZOOM_TO_FIT,
            .menu = Ids::VIEW_MENU,
            .caption = L"Zoom to Fit",
            .accelerator = L"Ctrl+0",
            .handler =
                [](Form& w, Item&) {
                    // As this row has no enabling rule, the item can be chosen at any time, and
                    // this test is all that stands between the command and a null preview.
                    if (Controls::FilterPreview* preview = w.active_preview())
                        preview->zoom_to_fit();
                }},
        Row{.id = Ids::SHOW_BORDER,
            .menu = Ids::VIEW_MENU,
            .caption = L"Show Border",
            .accelerator = L"Ctrl+B",
            .flags = SEPARATOR | DISABLED | CHECKED,
            .handler = [](Form& w, Item&) { w.on_show_border_command(); },
            .enabled = [](const Form& w) { return w.m_documents.show_border_offered() && w.offers_selected_image(); }},
        Row{.id = Ids::SHOW_ORIGINAL,
            .menu = Ids::VIEW_MENU,
            .caption = L"Show Original",
            .accelerator = L"Ctrl+R",
            .handler = [](Form& w, Item& item) { w.set_show_original(!item.is_checked()); },
            .enabled =
                [](const Form& w) {
                    // Two conditions of different kinds: the rules judge the document and preview
                    // by the state, and the window adds whether the selected image is one it
                    // offers. Show Border asks for the second one too.
                    return ViewCommandRules::show_original(view_state(w)) && w.offers_selected_image();
                }},
        Row{.id = Ids::PREVIEW_SIZE, .menu = Ids::VIEW_MENU, .caption = L"Preview Size", .flags = SUBMENU | SEPARATOR},
        Row{.id = Ids::PREVIEW_ACTUAL,
            .menu = Ids::PREVIEW_SIZE,
            .caption = L"Actual",
            .radio_group = 1,
            .handler = preview_size,
            .checked = [](const Form& w) { return !reduced_preview(w); }},
        Row{.id = Ids::PREVIEW_REDUCED,
            .menu = Ids::PREVIEW_SIZE,
            .caption = L"Reduced",
            .radio_group = 1,
            .handler = preview_size,
            .enabled = [](const Form& w) { return ViewCommandRules::reduced(view_state(w)); },
            .checked = reduced_preview},
        Row{.id = Ids::HIDE_SIZE_NOTICE,
            .menu = Ids::PREVIEW_SIZE,
            .caption = L"Hide Notice",
            .flags = SEPARATOR,
            .handler = preview_size,
            .checked = [](const Form& w) { return w.m_services.get_preferences().get_hide_preview_size_notice(); }},
        Row{.id = Ids::FIND_FILTERS,
            .menu = Ids::VIEW_MENU,
            .caption = L"Find Filters...",
            .accelerator = L"Ctrl+F",
            .flags = SEPARATOR,
            .handler = [](Form& w, Item&) { w.m_library.search_edit->set_focus(); },
            .enabled = has_documents},
    };
}

// Most rules here read one field of selection_state(), so what a selection permits is decided in
// one place and the rows only pick their answer. To change when a command is offered, change that
// state and not the row.
std::vector<FilterBrowserForm::CommandRows::Row> FilterBrowserForm::CommandRows::filter_rows()
{
    // New and Edit also ask for has_documents, because their keys work without the menu being
    // opened. The Filter menu's own rule alone would not express that for the items.
    return {
        Row{.id = Ids::FILTER_MENU, .caption = L"Filter", .flags = SUBMENU, .enabled = has_documents},
        Row{.id = Ids::ADD_TO_FAVORITES,
            .menu = Ids::FILTER_MENU,
            .caption = L"Add to Favorites",
            .handler = [](Form& w, Item&) { w.add_to_favorites(); },
            .enabled = [](const Form& w) { return w.selection_state().add_to_favorites; }},
        Row{.id = Ids::LOCATE_CATEGORY,
            .menu = Ids::FILTER_MENU,
            .caption = L"Locate Category",
            .handler = [](Form& w, Item&) { w.locate_category(); },
            .enabled = [](const Form& w) { return w.selection_state().locate_category; }},
        Row{.id = Ids::LOCATE_FILE,
            .menu = Ids::FILTER_MENU,
            .caption = L"Locate File",
            .accelerator = L"Ctrl+L",
            .handler = [](Form& w, Item&) { w.locate_file(); },
            .enabled = [](const Form& w) { return w.selection_state().locate_file; }},
        Row{.id = Ids::DELETE_FILTER,
            .menu = Ids::FILTER_MENU,
            .caption = L"Delete",
            .accelerator = L"Del",
            // Several rows and folders are deleted by the Delete key in the list and the context menus.
            .handler = [](Form& w, Item&) { w.delete_selected_items(); },
            .enabled = [](const Form& w) { return w.selection_state().delete_item; }},
        Row{.id = Ids::NEW_FILTER,
            .menu = Ids::FILTER_MENU,
            .caption = L"New",
            .accelerator = L"Ctrl+N",
            .flags = SEPARATOR,
            .handler = [](Form& w, Item&) { w.on_new_filter(); },
            // Its key too: without a tab the editor would have no picture to preview.
            .enabled = has_documents},
        Row{.id = Ids::EDIT_FILTER,
            .menu = Ids::FILTER_MENU,
            .caption = L"Edit",
            .accelerator = L"Ctrl+E",
            .handler = [](Form& w, Item&) { w.on_edit_filter(); },
            // A single selected filter: a folder or several rows have nothing to edit.
            .enabled = [](const Form& w) { return has_documents(w) && w.selection_state().edit; }},
        Row{.id = Ids::SUBMIT_TO_LIBRARY,
            .menu = Ids::FILTER_MENU,
            .caption = L"Submit To Library...",
            .handler = [](Form& w, Item&) { w.on_submit_to_library(); },
            .enabled = [](const Form& w) { return w.selection_state().submit; }},
        Row{.id = Ids::IMPORT_INTO_PROJECT,
            .menu = Ids::FILTER_MENU,
            .caption = L"Import into Project...",
            .handler = [](Form& w, Item&) { w.on_import_into_project(); },
            // The filter an artboard's tab renders goes into the project, unless the tree shows one of the
            // project's own folders (the project's root is not one of them).
            .enabled =
                [](const Form& w) {
                    // The category may be null, when the tree shows nothing that counts as one.
                    // That is treated as not being a project folder, so it does not stand in the
                    // command's way.
                    const PVNLib::FilterCategory* category = w.get_current_category();
                    // The null test comes first, as the type is read through the pointer.
                    const bool project_folder = category != nullptr && category->get_type() == PVNLib::CATEGORY_PROJECT;
                    // is_render_ready() stays in front: the active document is dereferenced next
                    // without a null test of its own. With an artboard ready to render, a library
                    // folder in the tree gives true and a project folder gives false.
                    return w.m_documents.is_render_ready() && w.m_documents.active->get_artboard() != nullptr &&
                           !project_folder;
                }},
    };
}

// The Filter menu's rendering submenus: anti-aliasing, jittered sampling, HDR clipping, diagnostics and the render
// channels.
std::vector<FilterBrowserForm::CommandRows::Row> FilterBrowserForm::CommandRows::rendering_rows()
{
    // These rows hang under the Filter menu, whose own row is in filter_rows(). They are built in
    // a vector instead of a braced list because the first part is appended by a helper.
    std::vector<Row> rows;
    // The helper makes the render quality rows, and this window supplies only what is its own:
    // handlers, flags and the rule for the submenus. first_samples_item is a distance from
    // ANTIALIASING_OFF and not an identifier, so it follows from the order of the identifiers in
    // BrowserMenuIds and shifts if one is put between the two.
    append_render_quality_rows(rows, AntialiasingMenu::menu(),
                               RenderQualityCommands<Form>{
                                   .antialiasing = antialiasing,
                                   .jitter = jitter,
                                   .clip_hdr = [](Form& w, Item&) { w.on_clip_hdr_menu(); },
                                   .diagnostics = diagnostics,
                                   .submenu_flags = SEPARATOR,
                                   .submenu_enabled = [](const Form& w) { return w.selection_state().render_channels; },
                                   .first_samples_item = Ids::SAMPLES_5 - Ids::ANTIALIASING_OFF,
                                   .jitter_off_checked = true});
    // Appended after the quality rows. The single row from RENDER_CHANNEL_FIRST to
    // RENDER_CHANNEL_LAST answers for every channel item, and the handler gets the identifier to
    // tell which was chosen. Configure Channels has an identifier and a handler of its own, apart
    // from that range.
    rows.insert(rows.end(),
                {
                    // Filled with the active document's channels when the Filter menu opens.
                    Row{.id = Ids::RENDER_CHANNELS,
                        .menu = Ids::FILTER_MENU,
                        .caption = L"Render Channels",
                        .flags = SUBMENU,
                        .enabled = [](const Form& w) { return w.selection_state().render_channels; }},
                    Row{.id = Ids::RENDER_CHANNEL_FIRST,
                        .menu = Ids::RENDER_CHANNELS,
                        .radio_group = 1,
                        .flags = DYNAMIC,
                        .handler = [](Form& w, Item& item) { w.on_render_channel_item(item.get_identifier()); },
                        .last_id = Ids::RENDER_CHANNEL_LAST},
                    Row{.id = Ids::CONFIGURE_CHANNELS,
                        .menu = Ids::RENDER_CHANNELS,
                        .caption = L"Configure Channels...",
                        .flags = DYNAMIC,
                        .handler = [](Form& w, Item&) { w.configure_channels(); }},
                });
    return rows;
}

// Updates is sent through on_link_clicked() under the name "ToolsUpdates", so it takes the same
// path as a clicked link. That text has to match the one the window's link handler knows; the
// compiler does not check it.
std::vector<FilterBrowserForm::CommandRows::Row> FilterBrowserForm::CommandRows::tools_rows()
{
    // Updates depends on the online library's pointer and not on documents, unlike the other
    // commands of this menu, whose rules all begin with the window having documents.
    return {
        Row{.id = Ids::TOOLS_MENU, .caption = L"Tools", .flags = SUBMENU},
        Row{.id = Ids::UPDATES,
            .menu = Ids::TOOLS_MENU,
            .caption = L"Updates...",
            .handler = [](Form& w, Item&) { w.on_link_clicked(L"ToolsUpdates"); },
            .enabled = [](const Form& w) { return w.m_notices.online_library != nullptr; }},
        Row{.id = Ids::FILTER_UPDATES,
            .menu = Ids::TOOLS_MENU,
            .caption = L"Filter Updates...",
            .handler = [](Form& w, Item&) { w.run_library_window(true); },
            .enabled = has_documents},
        Row{.id = Ids::BACKUP,
            .menu = Ids::TOOLS_MENU,
            .caption = L"Backup Filters and Settings...",
            .handler = [](Form& w, Item&) { w.backup_filters_and_settings(); },
            .enabled = has_documents},
        Row{.id = Ids::RESTORE,
            .menu = Ids::TOOLS_MENU,
            .caption = L"Restore Filters and Settings...",
            .handler = [](Form& w, Item&) { w.restore_filters_and_settings(); },
            .enabled = has_documents},
        Row{.id = Ids::HDRI_IMPORT,
            .menu = Ids::TOOLS_MENU,
            .caption = L"HDRI Import...",
            .handler = [](Form& w, Item&) { w.on_hdri_import_menu(); },
            // An artboard's lighting is the project's: the import is for the library's filters.
            .enabled =
                [](const Form& w) {
                    // A window with no active document passes, since it has no artboard in the
                    // way. The null test on the left of || is what allows the dereference on the
                    // right: no active tab gives true, a picture's tab true, an artboard's tab
                    // false.
                    return !w.m_documents.no_documents &&
                           (w.m_documents.active == nullptr || w.m_documents.active->get_artboard() == nullptr);
                }},
        Row{.id = Ids::OPTIONS,
            .menu = Ids::TOOLS_MENU,
            .caption = L"Options...",
            .flags = SEPARATOR,
            .handler = [](Form& w, Item&) { w.show_options(OptionsForm::PAGE_INTERFACE); },
            .enabled = has_documents},
    };
}

// None of these rows has an enabling rule, so help, the web pages and the About box remain
// available in plug-in mode and without documents. The page commands differ only in the UrlManager
// constant they pass.
std::vector<FilterBrowserForm::CommandRows::Row> FilterBrowserForm::CommandRows::help_rows()
{
    return {
        Row{.id = Ids::HELP_MENU, .caption = L"Help", .flags = SUBMENU},
        Row{.id = Ids::HELP_CONTENTS,
            .menu = Ids::HELP_MENU,
            .caption = L"Parvane Help",
            .handler = [](Form& w, Item&) { w.show_help(); }},
        Row{.id = Ids::WEBSITE,
            .menu = Ids::HELP_MENU,
            .caption = L"Parvane Website",
            .flags = SEPARATOR,
            .handler = [](Form& w, Item&) { w.open_web_page(UrlManager::HOME_PAGE); }},
        Row{.id = Ids::FORUMS,
            .menu = Ids::HELP_MENU,
            .caption = L"Parvane Forums",
            .handler = [](Form& w, Item&) { w.open_web_page(UrlManager::FORUM); }},
        Row{.id = Ids::CONTACT,
            .menu = Ids::HELP_MENU,
            .caption = L"Contact Us",
            .handler = [](Form& w, Item&) { w.open_web_page(UrlManager::CONTACT); }},
        Row{.id = Ids::ABOUT,
            .menu = Ids::HELP_MENU,
            .caption = L"About...",
            .flags = SEPARATOR,
            .handler = [](Form& w, Item&) { show_about_box(w.m_form.get()); }},
    };
}

// The rows for items that are created at run time. Each covers the identifiers from .id to
// .last_id with one handler, which finds the chosen entry from the identifier. The submenus they
// name are declared in file_rows() and image_rows().
std::vector<FilterBrowserForm::CommandRows::Row> FilterBrowserForm::CommandRows::added_rows()
{
    // Each range ends one below the next one's start: if RECENT_IMAGES_FIRST were 500, the
    // projects would end at 499. This needs the four starts to stay in ascending order, and since
    // the last range runs to 0xFFFF, no other command may have an identifier above
    // BUILT_IN_PREVIEWS_FIRST. Recent images and recent selections share on_recent_image(), and
    // only the identifier tells them apart.
    return {
        Row{.id = Ids::RECENT_PROJECTS_FIRST,
            .menu = Ids::RECENT_PROJECTS,
            .flags = DYNAMIC,
            .handler = [](Form& w, Item& item) { w.on_recent_project(item.get_identifier()); },
            .last_id = Ids::RECENT_IMAGES_FIRST - 1},
        Row{.id = Ids::RECENT_IMAGES_FIRST,
            .menu = Ids::RECENT_IMAGES,
            .flags = DYNAMIC,
            .handler = [](Form& w, Item& item) { w.m_images.on_recent_image(item.get_identifier()); },
            .last_id = Ids::RECENT_SELECTIONS_FIRST - 1},
        Row{.id = Ids::RECENT_SELECTIONS_FIRST,
            .menu = Ids::RECENT_SELECTIONS,
            .flags = DYNAMIC,
            .handler = [](Form& w, Item& item) { w.m_images.on_recent_image(item.get_identifier()); },
            .last_id = Ids::BUILT_IN_PREVIEWS_FIRST - 1},
        Row{.id = Ids::BUILT_IN_PREVIEWS_FIRST,
            .menu = Ids::BUILT_IN_PREVIEWS,
            .radio_group = 1,
            .flags = DYNAMIC,
            .handler = [](Form& w, Item& item) { w.m_images.on_built_in_preview(item.get_identifier()); },
            .last_id = 0xFFFF},
    };
}

// Gives the one table that all windows of this class share. It can be shared because the rows hold
// no window: handlers and rules receive it at each call.
const Controls::CommandTable<FilterBrowserForm>& FilterBrowserForm::commands()
{
    using Rows = CommandRows;
    // The table is built by the lambda on the first call and only then; the language makes later
    // and concurrent calls wait for or reuse that result. The rules are merely stored here and
    // none of them runs while the table is built.
    static const Controls::CommandTable<Form> table([] {
        std::vector<Rows::Row> rows;
        // The order of the parts is the order of the rows in the table. rendering_rows must come
        // after filter_rows, and added_rows after the file and image parts, for a menu's row to
        // stand ahead of the rows that name it.
        for (std::vector<Rows::Row> (*part)() :
             {Rows::file_rows, Rows::edit_rows, Rows::image_rows, Rows::view_rows, Rows::filter_rows,
              Rows::rendering_rows, Rows::tools_rows, Rows::help_rows, Rows::added_rows})
        {
            // The part is kept in a variable because begin() and end() must belong to the same
            // vector. Calling part() once for each would give iterators into two different ones.
            std::vector<Rows::Row> part_rows = part();
            rows.insert(rows.end(), part_rows.begin(), part_rows.end());
        }
        return rows;
    }());
    // The reference stays valid for the rest of the program, so callers may keep it.
    return table;
}

} // namespace PVN
