/*
 * Builds the modal options dialog, six tab pages of controls, and carries values between those
 * controls and the options object. The constructor creates the controls once; execute fills them
 * through load_options, shows the dialog and, only after OK, copies them back through
 * write_options within one begin_update and end_update pair. The click handlers change controls
 * and never the options, so Cancel has nothing to undo. OptionsMapping translates between stored
 * values and positions in lists or tabs, which ties the order of items and pages here to its
 * tables.
 */
#include "Application/Options/OptionsForm.h"

#include "Application/Dialogs/ColorPickerForm.h"
#include "Application/Dialogs/DialogLayout.h"
#include "Application/Dialogs/ModalForm.h"
#include "Application/Options/OptionsMapping.h"
#include "Application/Options/TemporaryLocations.h"
#include "Application/Services/HelpManager.h"
#include "Application/Services/MessageBoxes.h"
#include "Application/Services/ServicesHost.h"
#include "Application/Services/UserInterfaceHelpers.h"
#include "Application/Startup/PrivateTemporaryFolder.h"

#include "Controls/SystemColors.h"
#include "Controls/Widgets/ColorControl.h"
#include "Controls/Widgets/ComboBox.h"
#include "Controls/Widgets/Edit.h"
#include "Controls/Widgets/GroupBox.h"
#include "Controls/Widgets/Label.h"
#include "Controls/Widgets/NumericEdit.h"
#include "Controls/Widgets/Panel.h"
#include "Controls/Widgets/PushButton.h"
#include "Controls/Widgets/RadioButton.h"
#include "Controls/Widgets/TabHeader.h"
#include "Controls/Widgets/ValueControl.h"

#include "PVNCommon/MessageBox.h"
#include "PVNCommon/Preferences/Options.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"

#include <algorithm>

namespace PVN
{

namespace
{

// Together with the 22 at which a page starts inside the tab control this makes 328, the height
// given to the tab header in the constructor.
constexpr double PAGE_HEIGHT = 306;
constexpr double ROW_HEIGHT = 20;
// For labels that size themselves this is only the height they are first placed with.
constexpr double LABEL_HEIGHT = 14;
// Shared by build_rendering_page and on_scale_changed, so that the control gets the same width
// again after a change of scale.
constexpr double RAM_WIDTH = 175;

// Takes a position and a size where set_bounds wants edges: x 16 and width 261 give a right edge
// of 277. A focus of 0 leaves the control's focus order alone. The control is shown last, with its
// bounds already set, and comes back with its own type, so that a creation can be wrapped directly
// in the call.
template <class Control>
Control* place(Control* control, double x, double y, double width, double height, std::uint32_t focus = 0)
{
    control->set_bounds({x, y, x + width, y + height});
    if (focus != 0)
        control->set_focus_order(focus);
    control->set_visible(true);
    return control;
}

// The width is fixed unless the caller turns on auto-sizing afterwards, as build_interface_page
// does for the cache preservation box.
Controls::CheckBox* check_box(Controls::Control* parent, const wchar_t* text, double x, double y, double width,
                              std::uint32_t focus)
{
    auto* box = new Controls::CheckBox(parent);
    box->set_text(text);
    return place(box, x, y, width, ROW_HEIGHT, focus);
}

Controls::RadioButton* radio_button(Controls::Control* parent, const wchar_t* text, double x, double y, double width,
                                    std::uint32_t focus)
{
    auto* button = new Controls::RadioButton(parent);
    button->set_text(text);
    return place(button, x, y, width, ROW_HEIGHT, focus);
}

// The width of 1 is only a start: with auto-sizing on, the label takes its width from the text.
// Callers read the result through right_of to place what follows the caption. A label gets no
// focus order.
Controls::Label* label(Controls::Control* parent, const wchar_t* text, double x, double y)
{
    auto* caption = new Controls::Label(parent);
    caption->set_text(text);
    caption->set_auto_size(true);
    return place(caption, x, y, 1, LABEL_HEIGHT);
}

// The box becomes the parent of the controls inside it, and their coordinates count from the box
// and not from the page.
Controls::GroupBox* group_box(Controls::Control* parent, const wchar_t* caption, double x, double y, double width,
                              double height)
{
    auto* box = new Controls::GroupBox(parent);
    box->set_text(caption);
    return place(box, x, y, width, height);
}

// A word-wrapped explanation in the muted colour of notes.
Controls::Label* note(Controls::Control* parent, const wchar_t* text, double x, double y, double width, double height)
{
    auto* caption = new Controls::Label(parent);
    caption->set_word_wrap(true);
    caption->set_text(text);
    caption->set_text_color(Controls::Utils::blend_system_colors(1000, 1, 50));
    // Unlike label, this does not size itself. The text wraps within the given width, and a longer
    // text needs a greater height from the caller.
    return place(caption, x, y, width, height);
}

// The right edge of a label that sized itself to its text.
double right_of(const Controls::Label* caption)
{
    return caption->get_bounds().right;
}

// A value control whose track bar is `offset` wide, the edit beside it at the control's usual gap.
Controls::ValueControl* value_control(Controls::Control* parent, std::int32_t type, double left, double top,
                                      double width, double offset, std::uint32_t focus)
{
    auto* control = place(new Controls::ValueControl(parent, type), left, top, width, 21, focus);
    // Laid out once it has its size, so that the edit stands in the width beside the track.
    double unused = 0;
    double gap = 0;
    // Read only for the gap; the other metric is replaced by `offset` in the next call.
    control->get_layout_metrics(unused, gap);
    control->set_layout_metrics(offset, gap);
    return control;
}

// The 0 set here stands only until load_options puts in the stored value, which it clamps to the
// same range of 0 to 1. Of the width of 187, the track takes 145.
Controls::ValueControl* opacity_control(Controls::Control* parent, double x, double y, std::uint32_t focus)
{
    Controls::ValueControl* control = value_control(parent, Controls::VALUE_REAL, x, y, 187, 145, focus);
    control->set_real_range(0, 1, 1, 100);
    control->set_real_value(0);
    return control;
}

// Shows one flag on two buttons. Both are set explicitly, so the pair is right whatever it showed
// before, and write_options needs to read only the first button.
void set_pair(Controls::RadioButton* first, Controls::RadioButton* second, bool flag)
{
    first->set_checked(flag);
    second->set_checked(!flag);
}

// The value is the index of the button to turn on, and the other two are turned off: 1 gives off,
// on, off. A value above 2 changes nothing, so the group keeps what it showed.
void set_choice(const std::array<Controls::RadioButton*, 3>& buttons, std::uint32_t value)
{
    if (value > 2)
        return;
    for (std::size_t index = 0; index < buttons.size(); ++index)
        buttons[index]->set_checked(index == value);
}

// Reads a group back as the index that set_choice takes. Whatever is neither the first nor the
// third button counts as 1, so a group with no button on also yields the middle choice.
std::uint32_t get_choice(const std::array<Controls::RadioButton*, 3>& buttons)
{
    if (buttons[0]->is_checked())
        return 0;
    return buttons[2]->is_checked() ? 2 : 1;
}

} // namespace

// Builds the whole dialog but loads no option values; that is left to execute. The pages are built
// in the order of the captions, and a page's index in m_pages is the tab number used with
// OptionsMapping, so a new or moved tab has to be matched there.
OptionsForm::OptionsForm(Controls::Control* parent, ServicesHost& services) : m_parent(parent), m_services(services)
{
    m_form = DialogLayout::create_form(parent, WIDTH, HEIGHT);
    try
    {
        m_form->set_text(L"Options");
        Controls::Panel* panel = DialogLayout::create_client_panel(*m_form, WIDTH, HEIGHT);
        // The focus order of 9999 lies just below the 10000 at which the numbers of the first page
        // begin.
        m_tabs = place(new Controls::TabHeader(panel), 0, 10, WIDTH, 328, 9999);
        m_tabs->set_tab_offset(22);
        m_tabs->set_tab_spacing(16);
        const wchar_t* const captions[6] = {L"Interface", L"Filter Editor", L"Rendering",
                                            L"Scripts",   L"Gamma",         L"Online"};
        for (std::size_t index = 0; index < m_pages.size(); ++index)
        {
            auto* page = new Controls::Panel(m_tabs, Controls::PANEL_PLAIN);
            page->set_transparent(true);
            page->set_bounds({0, 22, WIDTH, 22 + PAGE_HEIGHT});
            page->set_anchors(15);
            m_tabs->add_tab(captions[index], page, true);
            m_pages[index] = page;
        }
        build_interface_page(m_pages[0]);
        build_editor_page(m_pages[1]);
        build_rendering_page(m_pages[2]);
        build_scripts_page(m_pages[3]);
        build_gamma_page(m_pages[4]);
        build_online_page(m_pages[5]);
        m_tabs->select_tab(m_pages[0]);
        // Attached after the first selection, while the help link does not exist yet. Nothing may
        // switch tabs between this line and the creation of the link, because on_tab_changed
        // writes to m_help_link.
        m_tabs->change_event.set_handler(Zelk::Events::make_invoke_adapter(this, &OptionsForm::on_tab_changed));

        DialogLayout::create_separator(panel, WIDTH, 338);
        // The three buttons stand in one row with gaps of 7: Reset All ends at 389, OK runs from
        // 396 to 471 and Cancel starts at 478. A change of one width moves its neighbours.
        m_cancel = DialogLayout::create_button(panel, L"Cancel", {478, 350, 478 + 75, 350 + 24}, 3);
        m_cancel->click_event.set_handler(Zelk::Events::make_invoke_adapter(this, &OptionsForm::on_cancel_click));
        m_ok = DialogLayout::create_button(panel, L"OK", {396, 350, 396 + 75, 350 + 24}, 2);
        m_ok->click_event.set_handler(Zelk::Events::make_invoke_adapter(this, &OptionsForm::on_ok_click));
        m_form->set_default_button(m_ok);
        m_reset = DialogLayout::create_button(panel, L"Reset All...", {299, 350, 299 + 90, 350 + 24}, 1);
        m_reset->click_event.set_handler(Zelk::Events::make_invoke_adapter(this, &OptionsForm::on_reset_click));
        m_help_link = new Controls::LinkLabel(panel, Controls::LINK_UNDERLINE_ON_HOVER);
        // The text for tab 0, the page selected above; on_tab_changed replaces it when another tab
        // is chosen.
        m_help_link->set_text(OptionsMapping::get_help_text(0));
        m_help_link->set_auto_size(true);
        place(m_help_link, 16, 356, 1, LABEL_HEIGHT);
        m_help_link->click_event.set_handler(Zelk::Events::make_invoke_adapter(this, &OptionsForm::on_help_click));

        m_form->m_key_down_event.set_handler(Zelk::Events::make_invoke_adapter(this, &OptionsForm::on_key));
        m_form->m_scale_changed_event.set_handler(
            Zelk::Events::make_invoke_adapter(this, &OptionsForm::on_scale_changed));
        DialogLayout::finish_form(*m_form, WIDTH, HEIGHT);
    }
    catch (...)
    {
        // The destructor does not run for an object whose constructor throws, so the form has to
        // be released here before the error goes on.
        m_form->release();
        throw;
    }
}

OptionsForm::~OptionsForm()
{
    prepare_destruction();
}

// The object's own release is handed to release_form as a callback next to the form. The lambda
// names the base class explicitly, since a plain release() would lead back into this method.
void OptionsForm::release()
{
    DialogLayout::release_form(m_form.get(), [this] { Zelk::Object::release(); });
}

// Two columns, one starting at 16 and one at 293. The focus numbers go down the left column first,
// 10000 to 10008, and then down the right one, 10009 to 10012.
void OptionsForm::build_interface_page(Controls::Panel* page)
{
    Controls::GroupBox* border = group_box(page, L"Preview border", 16, 13, 261, 74);
    Controls::Label* color_label = label(border, L"Color", 16, 25);
    // The swatch begins 8 beyond the measured edge of its caption, so the label has to be created
    // and sized first. The other controls that follow a caption are placed in the same way.
    m_border_color =
        place(new Controls::ColorControl(border, false, false), right_of(color_label) + 8, 21, 38, 19, 10000);
    m_border_color->set_highlight_level(0.5);
    m_border_color->click_event.set_handler(
        Zelk::Events::make_invoke_adapter(this, &OptionsForm::on_border_color_click));
    Controls::Label* opacity_label = label(border, L"Opacity", 16, 48);
    m_border_opacity = opacity_control(border, right_of(opacity_label) + 8, 43, 10001);

    Controls::GroupBox* wheel = group_box(page, L"Mouse wheel in scrollboxes", 16, 99, 261, 74);
    m_wheel_scrolls = radio_button(wheel, L"Scrolls the scrollbox itself", 16, 21, 210, 10002);
    m_wheel_adjusts = radio_button(wheel, L"Adjusts the controls in the scrollbox", 16, 41, 210, 10003);

    m_map_description = check_box(page, L"Show channel descriptions when rendering channels", 16, 189, 360, 10004);
    m_notify_aspect =
        check_box(page, L"Notify when a filter needs a region with an integer aspect ratio", 16, 212, 360, 10005);
    m_notify_seamless = check_box(page, L"Notify when the output image might be non-seamless", 16, 235, 360, 10006);
    m_cache_preservation =
        check_box(page, L"Use cache preservation for previews (improves interactivity):", 16, 258, 320, 10007);
    // Replaces the width of 320 by that of the text. It has to come before edit_left is read,
    // because the megapixel edit is placed directly at the right edge of the box and completes its
    // sentence.
    m_cache_preservation->set_auto_size(true);
    m_cache_preservation->click_event.set_handler(
        Zelk::Events::make_invoke_adapter(this, &OptionsForm::on_cache_preservation_click));
    const double edit_left = m_cache_preservation->get_bounds().right;
    m_megapixels =
        place(new Controls::NumericEdit(page, Controls::NUMERIC_REAL), edit_left, 256, 40, ROW_HEIGHT, 10008);
    m_megapixels->set_real_range(0.1, 50);
    label(page, L"megapixels and smaller", edit_left + 40 + 3, 261);

    Controls::GroupBox* passes = group_box(page, L"Progressive previews", 293, 13, 261, 74);
    Controls::Label* passes_label = label(passes, L"Multi-pass preview", 16, 25);
    m_passes = place(new Controls::ComboBox(passes, 1, 0), right_of(passes_label) + 8, 20, 129, ROW_HEIGHT, 10009);
    // The position of an item is what OptionsMapping turns into a pass count and back. Adding or
    // moving an item here needs the same change in that mapping.
    for (const wchar_t* item : {L"3 Passes", L"4 Passes", L"5 Passes", L"Legacy", L"Off"})
        m_passes->add_item(item);
    m_reduce_preview = check_box(page, L"Reduce preview size for large images", 293, 103, 320, 10010);
    m_elapsed_time = check_box(page, L"Show elapsed rendering time", 293, 126, 320, 10011);
    m_invert_wheel = check_box(page, L"Invert mouse wheel when zooming", 293, 149, 360, 10012);
}

// The focus numbers run from 20000 to 20005 in the order in which the controls stand from top to
// bottom, so a control put in between means renumbering those below it.
void OptionsForm::build_editor_page(Controls::Panel* page)
{
    m_obsolete_category = check_box(page, L"Show the Obsolete category on the Components bar", 16, 17, 300, 20000);
    m_selection_in_pan = check_box(page, L"Enable selection when in Pan mode", 16, 40, 300, 20001);
    Controls::GroupBox* direction = group_box(page, L"Direction of connections", 16, 67, 261, 74);
    m_left_to_right = radio_button(direction, L"Left to right (default)", 16, 21, 190, 20002);
    m_right_to_left = radio_button(direction, L"Right to left", 16, 41, 190, 20003);
    Controls::GroupBox* grid = group_box(page, L" Workspace grid", 16, 153, 261, 51);
    Controls::Label* opacity_label = label(grid, L"Opacity", 16, 25);
    m_workspace_opacity = opacity_control(grid, right_of(opacity_label) + 8, 20, 20004);
    m_double_click_editor =
        check_box(page, L"Double-clicking filters in the list opens Filter Editor", 16, 220, 300, 20005);
}

void OptionsForm::build_rendering_page(Controls::Panel* page)
{
    Controls::GroupBox* location = group_box(page, L"Temporary files location", 16, 16, 328, 58);
    m_temporary = place(new Controls::ComboBox(location, 1, 0), 14, 21, 302, ROW_HEIGHT, 30000);
    // Needs the combo box created just above, and leaves its first entry selected.
    fill_temporary_locations();

    Controls::GroupBox* memory = group_box(page, L"Memory usage limit (percentage of total RAM)", 16, 83, 328, 51);
    // Kept as a member because on_scale_changed measures this label again to place the control
    // beside it.
    m_ram_label = label(memory, L"Maximum RAM usage, %", 16, 25);
    // The track takes 137 of the 175, which leaves 38 for the gap and the edit.
    m_ram = value_control(memory, Controls::VALUE_INTEGER, right_of(m_ram_label) + 1, 20, RAM_WIDTH, 137, 30001);
    // load_options clamps the stored limit to the same 10 to 90, so a change of the range has to
    // be made in both places.
    m_ram->set_integer_range(10, 90);
    m_ram->set_value(50);

    Controls::GroupBox* threads = group_box(page, L"Multithreading", 16, 146, 190, 69);
    m_all_cpus = radio_button(threads, L"Use all available CPUs / cores", 16, 20, 170, 30002);
    m_single_cpu = radio_button(threads, L"Use a single CPU / core", 16, 38, 170, 30003);
    m_dither = check_box(page, L"Use output dithering when saving non-project images", 16, 228, 320, 30004);
}

// The focus numbers start at 50000 here and at 40000 on the gamma page that follows. Each page
// keeps to a block of its own, and a new control takes a number from the block of its page.
void OptionsForm::build_scripts_page(Controls::Panel* page)
{
    Controls::GroupBox* unsafe = group_box(page, L"Unsafe scripts", 16, 16, 531, 99);
    m_unsafe_scripts = check_box(unsafe, L"Enable execution of unsafe scripts", 16, 20, 230, 50000);
    note(unsafe,
         L"When unsafe script execution is disabled, Parvane may still open filters with unsafe scripts (depending "
         L"on the settings below) but they won't execute. This provides extra protection and lets you examine "
         L"unsafe scripts without running them.",
         16, 45, 499, 50);
    Controls::GroupBox* opening = group_box(page, L"Opening filters with unsafe scripts", 16, 124, 328, 90);
    m_unsafe_opening = place(new Controls::ComboBox(opening, 1, 0), 16, 22, 296, ROW_HEIGHT, 50001);
    // The index of an item is itself the stored notification type, with no mapping in between. The
    // order must therefore agree with the constants in PVNCommon, of which load_options takes
    // UNSAFE_SCRIPTS_OPEN as the highest.
    for (const wchar_t* item : {L"Ask for confirmation (recommended)", L"Don't open filters with unsafe scripts",
                                L"Open without confirmation"})
        m_unsafe_opening->add_item(item);
    // load_options leaves this list alone when the stored type is too high. With an entry selected
    // from the start, write_options then still reads a valid index and does not cast a negative
    // one to unsigned.
    m_unsafe_opening->set_selected_index(0);
    note(opening, L"Note: Copying filter files directly to the My Filters folder bypasses these confirmations.", 16, 50,
         296, 35);
    Controls::GroupBox* loops = group_box(page, L"Infinite loop prevention", 16, 223, 328, 49);
    Controls::Label* terminate = label(loops, L"Terminate scripts after", 16, 23);
    m_lua_limit = place(new Controls::NumericEdit(loops, Controls::NUMERIC_INTEGER), right_of(terminate) + 4, 18, 40,
                        ROW_HEIGHT, 50002);
    // The edit counts in millions, while the option holds single instructions; load_options
    // divides and write_options multiplies.
    m_lua_limit->set_integer_range(1, 1000);
    label(loops, L"million Lua instructions", right_of(terminate) + 4 + 40 + 3, 23);
}

// The two methods form one flag. Their buttons have no click handler, so the gamma value and the
// notification box below stay usable in either mode.
void OptionsForm::build_gamma_page(Controls::Panel* page)
{
    Controls::GroupBox* method = group_box(page, L"Gamma handling method", 16, 16, 372, 167);
    m_gamma_enabled = radio_button(method, L"Gamma correction enabled", 16, 20, 250, 40000);
    note(method,
         L"If the gamma of the image you load or save differs from the gamma value specified below, the image will "
         L"be gamma-corrected to ensure visual consistency.",
         32, 38, 330, 48);
    m_gamma_disabled = radio_button(method, L"Gamma correction disabled", 16, 90, 250, 40001);
    note(method,
         L"In this mode, Parvane operates on literal RGB values \"as is\" without performing gamma correction when "
         L"loading or saving any images. This is useful for image-based computation.",
         32, 113, 330, 48);
    Controls::Label* gamma_label = label(page, L"Gamma", 16, 204);
    m_gamma = place(new Controls::NumericEdit(page, Controls::NUMERIC_REAL), right_of(gamma_label) + 3, 199, 40,
                    ROW_HEIGHT, 40002);
    m_gamma->set_real_range(0.1, 10);
    m_gamma_notifications = check_box(page, L"Show gamma correction notifications", 16, 225, 360, 40003);
    Controls::Label* artboards =
        label(page, L"Note: these settings do not affect artboards (they have separate gamma settings.)", 16, 284);
    artboards->set_text_color_id(1003);
}

// The groups of three are kept as arrays, and the position of a button in its array is the value
// that set_choice compares with the option. Reordering the buttons would give saved options
// another meaning. For the connection, position 2 is also what the click handlers take to be the
// proxy.
void OptionsForm::build_online_page(Controls::Panel* page)
{
    Controls::GroupBox* updates = group_box(page, L"Checking for updates", 16, 16, 230, 87);
    m_update_check = {radio_button(updates, L"Check for updates automatically", 16, 20, 190, 60000),
                      radio_button(updates, L"Ask me before checking", 16, 38, 170, 60001),
                      radio_button(updates, L"Don't check and don't ask", 16, 56, 170, 60002)};
    Controls::GroupBox* stats = group_box(page, L"Sending the usage stats", 16, 115, 230, 87);
    m_usage_stats = {radio_button(stats, L"Send the usage stats automatically", 16, 20, 210, 60003),
                     radio_button(stats, L"Always ask me before sending", 16, 38, 210, 60004),
                     radio_button(stats, L"Never send my usage stats", 16, 56, 210, 60005)};
    Controls::GroupBox* library = group_box(page, L"\"Download more filters\" command", 262, 16, 262, 69);
    m_website = radio_button(library, L"Use the website (recommended)", 16, 20, 230, 60006);
    m_builtin_library = radio_button(library, L"Use the built-in library browser (obsolete)", 16, 38, 230, 60007);
    Controls::GroupBox* connection = group_box(page, L"Connection settings", 262, 97, 262, 133);
    m_connection = {radio_button(connection, L"Automatic (recommended)", 16, 20, 190, 60008),
                    radio_button(connection, L"Direct connection", 16, 38, 170, 60009),
                    radio_button(connection, L"Use proxy", 16, 56, 170, 60010)};
    for (Controls::RadioButton* button : m_connection)
        button->click_event.set_handler(
            Zelk::Events::make_invoke_adapter(this, &OptionsForm::on_connection_type_click));
    label(connection, L"Host name", 32, 81);
    Controls::Label* port_label = label(connection, L"Port number", 32, 104);
    // Both edits share this left edge, measured from the port caption alone. A host caption that
    // became wider than the port caption would run into its edit.
    const double edit_left = right_of(port_label) + 5;
    m_host = place(new Controls::Edit(connection), edit_left, 76, 152, ROW_HEIGHT, 60011);
    m_host->set_max_length(300);
    m_port = place(new Controls::Edit(connection), edit_left, 99, 45, ROW_HEIGHT, 60012);
    // Limits only the length: ten characters may still be letters or a number too large for a
    // port. on_ok_click passes the text to check_proxy when the proxy is chosen.
    m_port->set_max_length(10);
}

// Fills the combo box and m_temporary_folders side by side, so that the caption at an index
// belongs to the path at the same index. load_options and write_options rely on this, which means
// that entries must be added to both or to neither.
void OptionsForm::fill_temporary_locations()
{
    m_temporary->clear();
    m_temporary_folders.clear();
    for (const TemporaryLocations::Location& location : TemporaryLocations::list(m_services.get_cache_storage()))
    {
        m_temporary->add_item(location.caption);
        m_temporary_folders.push_back(location.path);
    }
    m_temporary->set_selected_index(0);
}

// Copies the options into the controls and writes nothing back. execute passes the live options
// and on_reset_click a set of defaults, so the controls may already show other values when it
// runs. Stored values that a control cannot show are clamped or leave the control as it is.
void OptionsForm::load_options(const PVNCommon::Options& options)
{
    m_dither->set_checked(options.get_dither());
    m_reduce_preview->set_checked(options.get_reduce_preview_size());
    m_elapsed_time->set_checked(options.get_show_rendering_complete_notice());
    m_cache_preservation->set_checked(options.get_use_cache_preservation());
    m_map_description->set_checked(options.get_show_map_description());
    m_invert_wheel->set_checked(options.get_invert_mouse_wheel_zoom());
    m_notify_aspect->set_checked(options.get_notify_integer_aspect_ratio());
    m_notify_seamless->set_checked(options.get_notify_output_not_seamless());
    m_obsolete_category->set_checked(options.get_show_obsolete_category());
    m_selection_in_pan->set_checked(options.get_enable_selection_in_pan_mode());
    m_double_click_editor->set_checked(options.get_dblclick_open_editor());
    m_unsafe_scripts->set_checked(options.get_enable_unsafe_script_execution());
    m_gamma_notifications->set_checked(options.get_gamma_correction_notification());

    const std::int32_t passes = OptionsMapping::get_passes_item(options.get_progressive_passes());
    // A negative result from the mapping leaves the selection of the list as it is.
    if (passes >= 0)
        m_passes->set_selected_index(passes);
    m_megapixels->set_real_value(options.get_cache_preservation_megapixels());
    // The megapixel limit is open to editing only while cache preservation is on.
    // on_cache_preservation_click applies the same rule to later clicks.
    m_megapixels->set_enabled(options.get_use_cache_preservation());

    set_pair(m_wheel_scrolls, m_wheel_adjusts, options.get_mouse_wheel_scrolling_in_scrollbox());
    set_pair(m_left_to_right, m_right_to_left, options.get_ltr_direction());
    set_pair(m_all_cpus, m_single_cpu, options.get_use_multithreading());
    set_pair(m_gamma_enabled, m_gamma_disabled, options.get_gamma_correction());
    set_pair(m_website, m_builtin_library, options.get_use_web_library());

    const PVNCommon::Options::Color border = options.get_border_color();
    m_border_color->set_color({border.red, border.green, border.blue, border.alpha});
    // The value is shown as it is stored and is not inverted, although the option speaks of
    // transparency and the dialog of opacity: 0.3 appears as 0.3. A stored 1.4 appears as 1.
    m_border_opacity->set_real_value(std::clamp(options.get_border_transparency(), 0.0, 1.0));
    m_workspace_opacity->set_real_value(std::clamp(options.get_workspace_opacity(), 0.0, 1.0));

    // Entry 0 stays selected when the stored path is empty or not in the list, which is why the
    // search starts at 1. The comparison is exact, including upper and lower case. A stored path
    // equal to the one at index 2 selects entry 2 and ends the loop.
    m_temporary->set_selected_index(0);
    const std::wstring& location = options.get_temporary_files_location();
    if (!location.empty())
        for (std::size_t index = 1; index < m_temporary_folders.size(); ++index)
            if (m_temporary_folders[index] == location)
            {
                m_temporary->set_selected_index(static_cast<std::int32_t>(index));
                break;
            }

    // A stored 95 shows as 90, and OK then writes 90 even if nobody touched the control.
    m_ram->set_value(std::clamp<std::uint32_t>(options.get_ram_usage_limit(), 10, 90));
    if (options.get_unsafe_script_notification_type() <= PVNCommon::UNSAFE_SCRIPTS_OPEN)
        m_unsafe_opening->set_selected_index(static_cast<std::int32_t>(options.get_unsafe_script_notification_type()));
    // The division drops what is below a full million: 2,500,000 shows as 2, and OK writes back
    // 2,000,000.
    m_lua_limit->set_integer_value(static_cast<std::int32_t>(options.get_lua_instructions_limit() / 1000000));
    m_gamma->set_real_value(options.get_gamma());
    set_choice(m_update_check, options.get_library_check_type());
    set_choice(m_usage_stats, options.get_usage_stats_sending_type());
    const std::uint32_t connection = options.get_internet_connection_type();
    // With a type above 2, the buttons and the enabled state of the proxy fields stay as they are.
    // Host and port are filled in below in either case, so they are visible even while disabled.
    if (connection <= 2)
    {
        set_choice(m_connection, connection);
        m_host->set_enabled(connection == PVNCommon::INTERNET_CONNECTION_PROXY);
        m_port->set_enabled(connection == PVNCommon::INTERNET_CONNECTION_PROXY);
    }
    m_host->set_text(options.get_proxy_host());
    m_port->set_text(Zelk::Strings::format(L"%u", options.get_proxy_port()));
}

// Finds the selected panel in m_pages by comparing pointers; the index is the tab number that the
// help functions of OptionsMapping take. A panel that is not among the six pages raises an error
// and is not passed off as some tab.
std::int32_t OptionsForm::get_selected_tab() const
{
    Controls::Panel* selected = m_tabs->get_selected_panel();
    for (std::size_t index = 0; index < m_pages.size(); ++index)
        if (m_pages[index] == selected)
            return static_cast<std::int32_t>(index);
    throw Zelk::StateError(
        Zelk::Strings::format(L"Unknown selected panel %ls in tab control", Zelk::describe_object(selected).c_str()));
}

// Returns true only after OK, with the options written. The controls are loaded on every call, so
// a second run starts from the current options and not from what a cancelled run left behind.
bool OptionsForm::execute(std::uint32_t page)
{
    PVNCommon::Options& options = m_services.get_options();
    load_options(options);
    const std::int32_t tab = OptionsMapping::get_tab_of_page(page);
    // `page` is not a tab index and goes through the mapping first. A negative result opens the
    // first tab; the test comes before the cast, which would turn a negative number into a huge
    // index.
    m_tabs->select_tab(m_pages[static_cast<std::size_t>(tab < 0 ? 0 : tab)]);
    m_form->center(false);
    if (m_form->show_modal(Controls::SHOW_NORMAL) != ModalForm::RESULT_OK)
        return false;

    bool restart = false;
    // The setters in write_options run as one update. The catch branch closes it as well, so that
    // an exception does not leave the options with an update still open.
    options.begin_update();
    try
    {
        write_options(options, restart);
    }
    catch (...)
    {
        options.end_update();
        throw;
    }
    options.end_update();
    // The message comes after the update has ended and belongs to the parent's window, because the
    // dialog's own modal run is already over.
    if (restart)
        show_message_box(get_window_handle(m_parent), L"The changes will take effect after you restart Parvane.",
                         MESSAGE_BUTTONS_OK, MESSAGE_ICON_INFORMATION, MESSAGE_NO_FLAGS, MESSAGE_DEFAULT_FIRST);
    return true;
}

// The counterpart of load_options: an option shown in the dialog needs a line in both. `restart`
// is raised here but never cleared, so the caller has to pass it in as false. A changed gamma
// value and a changed temporary folder are the two things that raise it.
void OptionsForm::write_options(PVNCommon::Options& options, bool& restart)
{
    options.set_dither(m_dither->is_checked());
    const std::int32_t passes = OptionsMapping::get_pass_count(m_passes->get_selected_index());
    // A negative count means that there is nothing to store for the selection, and the option
    // keeps its value.
    if (passes >= 0)
        options.set_progressive_passes(static_cast<std::uint32_t>(passes));
    options.set_reduce_preview_size(m_reduce_preview->is_checked());
    options.set_show_rendering_complete_notice(m_elapsed_time->is_checked());
    options.set_use_cache_preservation(m_cache_preservation->is_checked());
    options.set_cache_preservation_megapixels(m_megapixels->get_real_value());
    options.set_notify_integer_aspect_ratio(m_notify_aspect->is_checked());
    options.set_notify_output_not_seamless(m_notify_seamless->is_checked());
    options.set_show_obsolete_category(m_obsolete_category->is_checked());
    options.set_enable_selection_in_pan_mode(m_selection_in_pan->is_checked());
    options.set_dblclick_open_editor(m_double_click_editor->is_checked());
    options.set_show_map_description(m_map_description->is_checked());
    options.set_invert_mouse_wheel_zoom(m_invert_wheel->is_checked());
    options.set_mouse_wheel_scrolling_in_scrollbox(m_wheel_scrolls->is_checked());
    options.set_enable_unsafe_script_execution(m_unsafe_scripts->is_checked());
    options.set_unsafe_script_notification_type(static_cast<std::uint32_t>(m_unsafe_opening->get_selected_index()));
    // The cast and the unsigned factor keep the product in 32 bits without a sign. The highest
    // entry, 1000, gives 1,000,000,000, which fits.
    options.set_lua_instructions_limit(static_cast<std::uint32_t>(m_lua_limit->get_integer_value()) * 1000000u);
    // Compared before the setter overwrites the old value. The comparison is exact, so the
    // slightest difference between the edit and the option counts as a change and asks for a
    // restart.
    if (m_gamma->get_real_value() != options.get_gamma())
    {
        options.set_gamma(m_gamma->get_real_value());
        restart = true;
    }
    options.set_gamma_correction(m_gamma_enabled->is_checked());
    options.set_gamma_correction_notification(m_gamma_notifications->is_checked());
    options.set_library_check_type(get_choice(m_update_check));
    options.set_usage_stats_sending_type(get_choice(m_usage_stats));
    // Automatic, else Direct, else the proxy: a type outside 0..2 in the options leaves no button on.
    options.set_internet_connection_type(m_connection[0]->is_checked()   ? PVNCommon::INTERNET_CONNECTION_AUTOMATIC
                                         : m_connection[1]->is_checked() ? PVNCommon::INTERNET_CONNECTION_DIRECT
                                                                         : PVNCommon::INTERNET_CONNECTION_PROXY);
    options.set_use_web_library(m_website->is_checked());
    options.set_proxy_host(m_host->get_text());
    // Host and port are stored for every connection type, so they are still there when the user
    // returns to the proxy. For the other types on_ok_click has not checked the text, and
    // get_written_port has to make a number of whatever it holds.
    options.set_proxy_port(OptionsMapping::get_written_port(m_port->get_text()));
    const Controls::RealColor color = m_border_color->get_color();
    // The alpha is written as 1 whatever the swatch holds; the opacity of the border travels
    // separately in the next line.
    options.set_border_color({color.red, color.green, color.blue, 1.0});
    options.set_border_transparency(m_border_opacity->get_real_value());
    options.set_ltr_direction(m_left_to_right->is_checked());
    options.set_workspace_opacity(m_workspace_opacity->get_real_value());
    options.set_use_multithreading(m_all_cpus->is_checked());
    // An index that is negative or beyond the folder list gives an empty location. The sign is
    // tested before the cast to an unsigned type.
    const std::int32_t item = m_temporary->get_selected_index();
    const std::wstring location = item >= 0 && static_cast<std::size_t>(item) < m_temporary_folders.size()
                                      ? m_temporary_folders[static_cast<std::size_t>(item)]
                                      : std::wstring();
    // This also holds when the stored folder was not in the list and entry 0 has another path:
    // load_options selected entry 0, and OK puts that path in place of the old one. An unchanged
    // location skips both the preparation of the folder and the restart.
    if (location != options.get_temporary_files_location())
    {
        // The private folder is made before the options make a plain one of that name.
        bool fresh = false;
        PrivateTemporaryFolder::prepare(location, fresh);
        options.set_temporary_files_location(location);
        restart = true;
    }
    options.set_ram_usage_limit(m_ram->get_value());
}

// Escape ends the dialog with the same result as the Cancel button. Other keys are left to the
// form.
void OptionsForm::on_key(const Controls::KeyboardEventArgs& arguments)
{
    if (DialogLayout::is_plain_escape(arguments))
        m_form->set_modal_result(ModalForm::RESULT_CANCEL);
}

// Places the RAM control again by the rule of build_rendering_page, because its left edge depends
// on the measured width of the caption. Only top and bottom come from the control itself. If the
// label now ends at 140, the control runs from 141 to 316.
void OptionsForm::on_scale_changed(const Controls::ControlNotificationEventArgs&)
{
    // The size it was given: the value control widens what it is given by its own margin.
    const Controls::ControlRect bounds = m_ram->get_bounds();
    const double left = right_of(m_ram_label) + 1;
    m_ram->set_bounds({left, bounds.top, left + RAM_WIDTH, bounds.bottom});
    // Comes after set_bounds, so that track and edit are laid out within the new width.
    m_ram->update_layout();
}

// The picker receives the swatch itself and may change its colour while it is open. The colour is
// therefore saved beforehand and put back unless the picker was accepted. The border colour option
// stays untouched until write_options.
void OptionsForm::on_border_color_click(const Controls::ControlNotificationEventArgs& arguments)
{
    auto* swatch = Zelk::checked_cast<Controls::ColorControl>(arguments.sender);
    ColorPickerForm picker(m_form.get(), false, false);
    Zelk::ReleaseGuard guard(picker);
    // Beside the swatch: 16 right of its right edge, level with its top.
    const Zelk::NativePoint corner = swatch->client_to_screen({swatch->get_bounds().width() + 16, 0});
    const Controls::ControlRect frame = picker.get_form().get_bounds();
    // Moves the picker but keeps its size: with the corner at 400, 200 and a window of 300 by 250,
    // the bounds become 400, 200, 700, 450.
    picker.get_form().set_bounds({corner.x, corner.y, corner.x + frame.width(), corner.y + frame.height()});
    const Controls::RealColor saved = swatch->get_color();
    if (!picker.execute(*swatch))
        swatch->set_color(saved);
    guard.release();
}

// Reads the state of the box instead of toggling the edit, so the two cannot drift apart over
// several clicks.
void OptionsForm::on_cache_preservation_click(const Controls::ControlNotificationEventArgs&)
{
    m_megapixels->set_enabled(m_cache_preservation->is_checked());
}

// Serves all three connection buttons. It looks only at the state of the proxy button and not at
// which one was clicked, so leaving the proxy disables the fields just as choosing it enables
// them.
void OptionsForm::on_connection_type_click(const Controls::ControlNotificationEventArgs&)
{
    const bool proxy = m_connection[2]->is_checked();
    m_host->set_enabled(proxy);
    m_port->set_enabled(proxy);
}

// Only the text of the link follows the tab. The topic is looked up anew in on_help_click, so
// there is no second value to keep in step.
void OptionsForm::on_tab_changed(const Controls::ControlNotificationEventArgs&)
{
    m_help_link->set_text(OptionsMapping::get_help_text(get_selected_tab()));
}

// Nothing has to be restored here, since execute loads the controls again before the next showing.
void OptionsForm::on_cancel_click(const Controls::ControlNotificationEventArgs&)
{
    m_form->set_modal_result(ModalForm::RESULT_CANCEL);
}

// Ends the dialog and leaves the writing to execute. Host and port are checked only when the proxy
// is chosen, so an unfinished entry does not hinder the other connection types. An empty string
// from check_proxy means that there is no problem; otherwise the message is shown and the dialog
// stays open, because no modal result is set.
void OptionsForm::on_ok_click(const Controls::ControlNotificationEventArgs&)
{
    if (m_connection[2]->is_checked())
    {
        const std::wstring problem = OptionsMapping::check_proxy(m_host->get_text(), m_port->get_text());
        if (!problem.empty())
        {
            show_message_box(m_form->get_handle(), problem, MESSAGE_BUTTONS_OK, MESSAGE_ICON_CAUTION, MESSAGE_NO_FLAGS,
                             MESSAGE_DEFAULT_FIRST);
            return;
        }
    }
    m_form->set_modal_result(ModalForm::RESULT_OK);
}

// Puts the default values into the controls after a Yes and changes no stored option. They take
// effect only with OK, and Cancel still discards the reset.
void OptionsForm::on_reset_click(const Controls::ControlNotificationEventArgs&)
{
    if (show_message_box_titled(m_form->get_handle(), L"All options will be reset to their default values. Continue?",
                                L"Reset Options", MESSAGE_BUTTONS_YES_NO, MESSAGE_ICON_QUESTION, MESSAGE_NO_FLAGS,
                                MESSAGE_DEFAULT_FIRST) != PVNCommon::MESSAGE_RESULT_YES)
        return;
    // Needed only for this call: load_options copies the values into the controls and keeps no
    // reference to the object.
    PVNCommon::Options defaults;
    Zelk::ReleaseGuard guard(defaults);
    load_options(defaults);
    guard.release();
}

// The topic belongs to the tab that is selected at the moment of the click.
void OptionsForm::on_help_click(const Controls::ControlNotificationEventArgs&)
{
    m_services.get_help_manager().show_help(m_form.get(), OptionsMapping::get_help_topic(get_selected_tab()), L"", L"");
}

} // namespace PVN
