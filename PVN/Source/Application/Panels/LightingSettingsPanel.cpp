/*
 * Builds the lighting panel, places its rows and keeps them in step with what is selected in the
 * preview. The environment rows and the light rows share one area, and update_lighting_elements
 * shows the group that fits the selection, less the rows that filter type 1 lacks. The preview
 * holds the lights, the rotation and the selection; the other controls mirror them or hold single
 * settings. Between begin_update and end_update most changes leave rendering to the outermost
 * end_update. The controls must exist before the elements are updated or the environment list is
 * filled, which is the order the constructor follows.
 */
#include "Application/Panels/LightingSettingsPanel.h"
#include "Application/Panels/PanelLock.h"

#include "Application/Dialogs/OcclusionAdjustmentsForm.h"
#include "Application/Dialogs/OcclusionPresets.h"
#include "Application/Panels/LightingPanelRules.h"
#include "Application/Services/ApplicationResources.h"
#include "Application/Services/ServicesHost.h"
#include "Application/Services/FilterStorageVisual.h"

#include "Controls/Lists/ScrollBox.h"
#include "Controls/Widgets/Bevel.h"
#include "Controls/Widgets/ColorControl.h"
#include "Controls/Widgets/ColorSwatches.h"
#include "Controls/Widgets/ComboBox.h"
#include "Controls/Widgets/Label.h"
#include "Controls/Widgets/LockedControl.h"
#include "Controls/Widgets/PushButton.h"
#include "Controls/Widgets/SuppressedEvent.h"
#include "Controls/Widgets/ValueControl.h"

#include "PVNLib/DataExchange/DataExchange.h"
#include "PVNLib/DataExchange/MainEnvironmentStorage.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Kernel.h"
#include "Zelk_Core/Strings.h"

#include <algorithm>

namespace PVN
{

using Zelk::Events::make_invoke_adapter;
using Zelk::Strings::format;

namespace
{

// Captions are right-aligned and end at 136, two points before the controls begin; 327 is the
// common right edge of the full-width controls.
constexpr double CAPTION_RIGHT = 136;
constexpr double CONTROL_LEFT = 138;
constexpr double CONTROL_RIGHT = 327;
constexpr double PREVIEW_LEFT = 144;
// The preview is 181 points wide and starts at 1, which leaves a border of one point of the frame
// on each side.
constexpr double PREVIEW_FRAME = 183;
constexpr double HEADER_TOP = 4;
constexpr double FRAME_TOP = 29;
// 29 + 183 + 8 = 220: the rows start eight points below the preview's frame.
constexpr double ROWS_TOP = FRAME_TOP + PREVIEW_FRAME + 8;
// Rows of the environment group, from the top of the rows (type 0).
constexpr int ROW_ENVIRONMENT = 0;
// These are the positions for type 0, without gaps; place_rows moves the later ones up for type 1,
// so a new row also needs its shift checked there.
constexpr int ROW_BRIGHTNESS = 1;
constexpr int ROW_SATURATION = 2;
constexpr int ROW_HEIGHT = 3;
constexpr int ROW_AMBIENT = 4;
constexpr int ROW_AMBIENT_OCCLUSION = 5;
constexpr int ROW_REFLECTIVE = 6;
constexpr int ROW_BEVEL = 7;
constexpr int ROW_QUALITY = 8;
constexpr int ROW_ADJUSTMENTS = 9;
// The last row holds a thin empty panel, and the content height counts it as a full row.
constexpr int ROW_CLOSING = 10;

// The index of a caption is the index of its lock in m_locks, on which get_locks, set_locks and
// the row layout rely.
const wchar_t* const LOCK_CAPTIONS[LightingSettingsPanel::LOCK_COUNT] = {
    L"Lighting Elements", L"Environment", L"Brightness", L"Saturation", L"Surface Height", L"Ambient Light"};

// Averages two system colours channel by channel, rounding down: 255 and 128 give 191. The sum is
// formed as an int, so it does not overflow a byte, and the order of the two arguments does not
// matter.
Controls::RGBColor halfway(std::int32_t a, std::int32_t b)
{
    const Controls::RGBColor x = Controls::Utils::get_system_color(a), y = Controls::Utils::get_system_color(b);
    return {std::uint8_t((x.red + y.red) / 2), std::uint8_t((x.green + y.green) / 2),
            std::uint8_t((x.blue + y.blue) / 2)};
}

Controls::Label* caption(Controls::Control* parent, const wchar_t* text)
{
    auto* label = new Controls::Label(parent);
    label->set_text(text);
    label->set_alignment(Controls::LABEL_ALIGN_RIGHT);
    label->set_visible(true);
    return label;
}

Controls::LockedControl* make_lock(Controls::Control* parent, const wchar_t* text, ApplicationResources& resources)
{
    Controls::LockedControl* lock = make_panel_lock(parent, resources);
    lock->set_text(text);
    return lock;
}

// The range starts at zero and ends at the given maximum: 10 for the brightness, 1 for the
// saturation and the surface height.
Controls::ValueControl* make_value(Controls::Control* parent, double maximum, std::uint32_t focus_order)
{
    auto* control = new Controls::ValueControl(parent, Controls::VALUE_REAL);
    control->set_real_range(0.0, maximum, 1.0, 100.0);
    control->set_layout_metrics(141, 0);
    control->set_focus_order(focus_order);
    control->set_visible(true);
    return control;
}

Controls::ColorControl* make_color(Controls::Control* parent, std::uint32_t focus_order, ServicesHost& services)
{
    auto* control = new Controls::ColorControl(parent, false, true);
    Controls::Utils::SwatchMarkers markers;
    const std::array<const Controls::MaskedBitmap*, 12> bitmaps = services.get_control_bitmaps();
    // Copies all twelve bitmaps, so the marker array must have room for at least twelve.
    std::copy(bitmaps.begin(), bitmaps.end(), markers.markers);
    control->set_swatch_parameters(markers);
    control->set_focus_order(focus_order);
    control->set_visible(true);
    return control;
}

// The items keep the order given, and other code uses their indices as values, so reordering a
// list changes its meaning.
Controls::ComboBox* make_combo(Controls::Control* parent, std::initializer_list<const wchar_t*> items,
                               std::uint32_t focus_order)
{
    auto* combo = new Controls::ComboBox(parent, 1, 0);
    for (const wchar_t* item : items)
        combo->add_item(item);
    combo->set_focus_order(focus_order);
    combo->set_visible(true);
    return combo;
}

Controls::CheckBox* make_check(Controls::Control* parent, std::uint32_t focus_order)
{
    auto* box = new Controls::CheckBox(parent);
    box->set_focus_order(focus_order);
    box->set_visible(true);
    return box;
}

Controls::RealColor real(const PVNLib::LightingColor& color)
{
    return {color.red, color.green, color.blue, 1.0};
}

Controls::EnvironmentPreviewControl::MarkerImages marker_images(ServicesHost& services)
{
    // Begins with empty entries; the twelve bitmaps are then copied from the front, so the array
    // may not be shorter than that.
    Controls::EnvironmentPreviewControl::MarkerImages images{};
    const std::array<const Controls::MaskedBitmap*, 12> bitmaps = services.get_control_bitmaps();
    std::copy(bitmaps.begin(), bitmaps.end(), images.begin());
    return images;
}

} // namespace

// Construction ------------------------------------------------------------------------------------------------

LightingSettingsPanel::LightingSettingsPanel(Controls::Control* parent, const Controls::ControlRect& bounds,
                                             FilterControls* const* randomize_source, ServicesHost& services,
                                             ApplicationResources& resources)
    : Controls::Panel(parent, Controls::PANEL_PLAIN), m_services(services), m_resources(resources),
      m_storage(resources.get_environment_storage()), m_randomize_source(randomize_source),
      m_random_state(Zelk::OS::get_cpu_ticks().low), m_current_occlusion(OcclusionPresets::get_preset(0)),
      m_custom_occlusion(0.3, 16, true, true, 3, 1, 10, true)
{
    // The destructor of this class does not run when its constructor throws, so what has been
    // built is released here before the exception goes on.
    try
    {
        set_bounds(bounds);
        build();
        // Needs the controls made by build, and sets the visibility of the rows for the preview's
        // first selection.
        update_lighting_elements();
        // The identifiers are still empty at this point, so this only fills the list and selects
        // nothing.
        rebuild_environment_list(m_factory_only);
    }
    catch (...)
    {
        release();
        throw;
    }
}

LightingSettingsPanel::~LightingSettingsPanel()
{
    prepare_destruction();
}

// Creates the controls from the outside in: soft frame, scroll box, content panel, then the rows
// on the content panel. They get no places here, apart from the preview inside its frame; arrange
// and place_rows do that later.
void LightingSettingsPanel::build()
{
    m_outer = new Controls::Panel(this, Controls::PANEL_SOFT_FRAME);
    m_outer->set_visible(true);
    m_scroll_box = new Controls::ScrollBox(m_outer, true, false);
    m_scroll_box->set_visible(true);
    m_scroll_box->m_mouse_wheel_event.set_handler(
        make_invoke_adapter(this, &LightingSettingsPanel::scroll_box_mouse_wheel));
    m_scroll_box->m_layout_event.set_handler(
        make_invoke_adapter(this, &LightingSettingsPanel::scroll_box_notification));
    m_content = new Controls::Panel(m_scroll_box, Controls::PANEL_PLAIN);
    m_content->set_visible(true);
    m_scroll_box->set_panel(m_content);
    Controls::Panel* c = m_content;

    // The locks share their three handlers. Lock 0 belongs to the header, while 1 to 5 belong to
    // the environment rows.
    for (int i = 0; i < LOCK_COUNT; ++i)
    {
        m_locks[std::size_t(i)] = make_lock(c, LOCK_CAPTIONS[i], m_resources);
        m_locks[std::size_t(i)]->change_event.set_handler(
            make_invoke_adapter(this, &LightingSettingsPanel::section_lock_change));
        m_locks[std::size_t(i)]->command_click_event.set_handler(
            make_invoke_adapter(this, &LightingSettingsPanel::section_randomize));
        m_locks[std::size_t(i)]->m_context_menu_event.set_handler(
            make_invoke_adapter(this, &LightingSettingsPanel::section_context_menu));
    }
    m_selection_caption = new Controls::Label(c);
    m_selection_caption->set_alignment(Controls::LABEL_ALIGN_RIGHT);
    m_selection_caption->set_text_color(halfway(1000, 1));
    m_selection_caption->set_visible(true);

    m_frame = new Controls::CustomPanel(c);
    m_frame->set_background_color({128, 128, 128});
    m_frame->set_visible(true);
    m_preview = new Controls::EnvironmentPreviewControl(m_frame, m_services.get_resource_path(L""),
                                                        marker_images(m_services), m_storage);
    m_preview->set_bounds({1, 1, 182, 182});
    m_preview->set_geometry(181, 109, 15);
    // The gamma is looked up when the preview asks for it, so a changed value is picked up without
    // telling the preview. The resources are held by reference and must outlive the preview.
    m_preview->set_gamma_source([&resources = m_resources] { return resources.get_data_exchange().get_gamma(); });
    m_preview->set_visible(true);
    m_preview->m_key_event.set_handler(make_invoke_adapter(this, &LightingSettingsPanel::preview_key_down));
    m_preview->m_mouse_down_event.set_handler(make_invoke_adapter(this, &LightingSettingsPanel::preview_mouse_down));
    m_preview->m_mouse_move_event.set_handler(make_invoke_adapter(this, &LightingSettingsPanel::preview_mouse_move));
    m_preview->m_mouse_up_event.set_handler(make_invoke_adapter(this, &LightingSettingsPanel::preview_mouse_up));
    m_preview->m_context_menu_event.set_handler(
        make_invoke_adapter(this, &LightingSettingsPanel::preview_context_menu));
    m_preview->m_menu_button_event.set_handler(
        make_invoke_adapter(this, &LightingSettingsPanel::lighting_menu_button_click));
    m_preview->m_selection_change_event.set_handler(
        make_invoke_adapter(this, &LightingSettingsPanel::preview_selection_change));

    // Starts hidden and lies over the preview's frame; update_lighting_elements shows either this
    // label or the frame.
    m_unavailable = new Controls::Label(c);
    m_unavailable->set_alignment(Controls::LABEL_ALIGN_CENTER);
    m_unavailable->set_word_wrap(true);
    m_unavailable->set_text_color(halfway(1, 1000));
    m_unavailable->set_visible(false);

    // Created empty; rebuild_environment_list fills it at the end of construction. The focus
    // numbers rise from here in the order of the rows.
    m_environment_list = make_combo(c, {}, 5000001);
    m_environment_list->change_event.set_handler(
        make_invoke_adapter(this, &LightingSettingsPanel::environment_list_selection_change));
    m_brightness = make_value(c, 10.0, 5000002);
    m_saturation = make_value(c, 1.0, 5000003);
    m_height = make_value(c, 1.0, 5000004);
    for (Controls::ValueControl* value : {m_brightness, m_saturation, m_height})
        value->change_event.set_handler(make_invoke_adapter(this, &LightingSettingsPanel::value_control_change));
    m_ambient = make_color(c, 5000005, m_services);
    // The change handler is attached further down, so this first colour raises no change of the
    // panel.
    m_ambient->set_color({0, 0, 0, 1});
    m_ambient_occlusion_label = caption(c, L"Ambient Occlusion");
    m_ambient_occlusion = make_check(c, 5000006);
    m_reflective_label = caption(c, L"Reflective Occlusion");
    m_reflective_occlusion = make_check(c, 5000007);
    // The check boxes report clicks, not changes of value, which is why setting them from code
    // elsewhere is not muted.
    for (Controls::CheckBox* box : {m_ambient_occlusion, m_reflective_occlusion})
        box->click_event.set_handler(make_invoke_adapter(this, &LightingSettingsPanel::occlusion_checkbox_click));
    m_bevel = new Controls::Bevel(c, 1);
    m_bevel->set_visible(true);
    m_quality_label = caption(c, L"Occlusion Quality");
    // The entries must stand in the order of the OcclusionPresets numbers, since the result of
    // match is used directly as the selected index.
    m_quality = make_combo(c, {L"Draft", L"Low", L"Medium", L"High", L"Best", L"Custom"}, 5000008);
    m_quality->change_event.set_handler(
        make_invoke_adapter(this, &LightingSettingsPanel::occlusion_quality_list_selection_change));
    m_customize = new Controls::PushButton(c, false);
    m_customize->set_text(L"Customize...");
    m_customize->set_focus_order(5000009);
    m_customize->set_visible(true);
    m_customize->click_event.set_handler(
        make_invoke_adapter(this, &LightingSettingsPanel::customize_occlusion_button_click));
    m_adjustments_label = caption(c, L"Occlusion Adjustments");
    m_adjustments_button = new Controls::PushButton(c, false);
    m_adjustments_button->set_text(L"Occlusion Adjustments...");
    m_adjustments_button->set_focus_order(5000010);
    m_adjustments_button->set_visible(true);
    m_adjustments_button->click_event.set_handler(
        make_invoke_adapter(this, &LightingSettingsPanel::occlusion_adjustments_button_click));
    // Belongs to neither group below, so it stays visible whichever rows are shown.
    m_closing = new Controls::Panel(c, Controls::PANEL_PLAIN);
    m_closing->set_visible(true);

    m_light_color_label = caption(c, L"Light Color");
    m_light_color = make_color(c, 5000011, m_services);
    for (Controls::ColorControl* color : {m_ambient, m_light_color})
    {
        color->change_event.set_handler(make_invoke_adapter(this, &LightingSettingsPanel::color_control_change));
        color->click_event.set_handler(make_invoke_adapter(this, &LightingSettingsPanel::color_control_click));
    }
    m_backlight_label = caption(c, L"Backlight");
    m_backlight = make_check(c, 5000012);
    m_backlight->click_event.set_handler(make_invoke_adapter(this, &LightingSettingsPanel::backlight_checkbox_click));
    m_angular_width_label = caption(c, L"Angular Width");
    // The index is the light's m_angular_width_index, and update_lighting_elements shows indices
    // below five; a further entry needs that bound raised.
    m_angular_width = make_combo(c, {L"10°", L"30°", L"60°", L"90°", L"180°"}, 5000013);
    m_angular_width->change_event.set_handler(
        make_invoke_adapter(this, &LightingSettingsPanel::light_type_list_selection_change));
    m_influence_label = caption(c, L"Influence");
    // Index 0 stands for both channels, 1 for diffuse and 2 for specular, the numbers
    // update_lighting_elements works out from the light's two flags.
    m_influence = make_combo(c, {L"Diffuse & Specular", L"Diffuse Only", L"Specular Only"}, 5000014);
    m_influence->change_event.set_handler(
        make_invoke_adapter(this, &LightingSettingsPanel::affect_diffuse_specular_list_selection_change));

    // The groups are shown and hidden as a whole. A control added to one of these rows must be
    // listed here as well, or it would stay visible over the rows of the other group.
    m_environment_group = {m_locks[1],
                           m_environment_list,
                           m_locks[2],
                           m_brightness,
                           m_locks[3],
                           m_saturation,
                           m_locks[4],
                           m_height,
                           m_locks[5],
                           m_ambient,
                           m_ambient_occlusion_label,
                           m_ambient_occlusion,
                           m_reflective_label,
                           m_reflective_occlusion,
                           m_bevel,
                           m_quality_label,
                           m_quality,
                           m_customize,
                           m_adjustments_label,
                           m_adjustments_button};
    m_light_group = {m_light_color_label,   m_light_color,   m_backlight_label, m_backlight,
                     m_angular_width_label, m_angular_width, m_influence_label, m_influence};
    // Comes last because it reaches the quality list, both occlusion buttons and the preview.
    update_occlusion_enabling();
}

// Drops the handlers of the events this panel raises to its owner; those of the child controls are
// not touched here.
void LightingSettingsPanel::delete_handlers()
{
    for (Controls::ControlEvent* event :
         {&m_on_change, &m_on_locks_change, &m_on_selection_change, &m_on_add_delete_light})
        event->delete_handler();
}

void LightingSettingsPanel::release()
{
    // The owner's handlers go first, so that nothing raised while the base class releases the
    // controls can reach the owner.
    delete_handlers();
    m_environment.reset();
    Controls::Panel::release();
}

void LightingSettingsPanel::dispose()
{
    delete_handlers();
    Controls::Panel::dispose();
}

// Layout ------------------------------------------------------------------------------------------------------

void LightingSettingsPanel::arrange(const Controls::ControlRect& bounds)
{
    set_bounds(bounds);
    const double width = bounds.width(), height = bounds.height();
    // The frame follows the panel, and the scroll view follows its frame by itself: given its own size as well, it
    // grew by the frame's size once more when the frame's change reached it, past the page, and never scrolled.
    m_outer->set_bounds({0, 0, width, height});
    // The anchors let the frame follow later size changes of the panel without another call of
    // arrange.
    m_outer->set_anchors(Controls::ANCHOR_LEFT | Controls::ANCHOR_TOP | Controls::ANCHOR_RIGHT |
                         Controls::ANCHOR_BOTTOM);
    m_scroll_box->set_scroll_step({ROW_PITCH, ROW_PITCH});
    m_locks[0]->set_bounds({4, HEADER_TOP, 142, HEADER_TOP + ROW_PITCH});
    m_selection_caption->set_bounds({144, HEADER_TOP + 6, CONTROL_RIGHT, HEADER_TOP + 22});
    m_frame->set_bounds({PREVIEW_LEFT, FRAME_TOP, PREVIEW_LEFT + PREVIEW_FRAME, FRAME_TOP + PREVIEW_FRAME});
    m_unavailable->set_bounds({4, FRAME_TOP + 60, CONTROL_RIGHT, FRAME_TOP + 120});
    // Rows 0 to 10 make eleven pitches below the rows' top at 220. Type 1 lacks two rows, so its
    // content is two pitches shorter.
    m_content_heights[0] = ROWS_TOP + ROW_PITCH * (ROW_CLOSING + 1);
    m_content_heights[1] = m_content_heights[0] - 2 * ROW_PITCH;
    // Comes after the heights are set, because place_rows sizes the content panel from them.
    place_rows();
}

void LightingSettingsPanel::place_rows()
{
    try
    {
        const bool pbr = m_filter_type == 1;
        // Type 1 has no surface height row and no reflective occlusion row.
        const auto top_of = [&](int row) {
            // Rows below a dropped one move up. For type 1 the ambient row 4 goes to 3, the bevel
            // row 7 to 5 and the closing row 10 to 8. The dropped rows then share a place with
            // their successors, which works because update_lighting_elements hides them.
            int shifted = row;
            if (pbr && row > ROW_HEIGHT)
                --shifted;
            if (pbr && row > ROW_REFLECTIVE)
                --shifted;
            return ROWS_TOP + ROW_PITCH * shifted;
        };
        const auto caption_at = [&](Controls::ChildControl* label, int row) {
            label->set_bounds({0, top_of(row) + 3, CAPTION_RIGHT, top_of(row) + 20});
        };
        // A lock is taller than the controls beside it and starts three points above its row,
        // reaching as far as 142 and so slightly past the controls' left edge.
        const auto lock_at = [&](Controls::ChildControl* lock, int row) {
            lock->set_bounds({4, top_of(row) - 3, 142, top_of(row) - 3 + ROW_PITCH});
        };
        const auto control_at = [&](Controls::ChildControl* control, int row, double left = CONTROL_LEFT,
                                    double right = CONTROL_RIGHT) {
            control->set_bounds({left, top_of(row), right, top_of(row) + 21});
        };
        lock_at(m_locks[1], ROW_ENVIRONMENT);
        control_at(m_environment_list, ROW_ENVIRONMENT);
        lock_at(m_locks[2], ROW_BRIGHTNESS);
        control_at(m_brightness, ROW_BRIGHTNESS);
        lock_at(m_locks[3], ROW_SATURATION);
        control_at(m_saturation, ROW_SATURATION);
        lock_at(m_locks[4], ROW_HEIGHT);
        control_at(m_height, ROW_HEIGHT);
        // The inner parts of a value control are laid out again after its outer bounds have
        // changed.
        for (Controls::ValueControl* value : {m_brightness, m_saturation, m_height})
            value->update_layout();
        lock_at(m_locks[5], ROW_AMBIENT);
        control_at(m_ambient, ROW_AMBIENT, CONTROL_LEFT + 2, CONTROL_LEFT + 62);
        caption_at(m_ambient_occlusion_label, ROW_AMBIENT_OCCLUSION);
        control_at(m_ambient_occlusion, ROW_AMBIENT_OCCLUSION, CONTROL_LEFT, CONTROL_LEFT + 21);
        caption_at(m_reflective_label, ROW_REFLECTIVE);
        control_at(m_reflective_occlusion, ROW_REFLECTIVE, CONTROL_LEFT, CONTROL_LEFT + 21);
        m_bevel->set_bounds({8, top_of(ROW_BEVEL) + 10, CONTROL_RIGHT, top_of(ROW_BEVEL) + 12});
        caption_at(m_quality_label, ROW_QUALITY);
        control_at(m_quality, ROW_QUALITY, CONTROL_LEFT, 228);
        control_at(m_customize, ROW_QUALITY, 232, CONTROL_RIGHT);
        caption_at(m_adjustments_label, ROW_ADJUSTMENTS);
        control_at(m_adjustments_button, ROW_ADJUSTMENTS);
        m_closing->set_bounds({0, top_of(ROW_CLOSING), CONTROL_RIGHT, top_of(ROW_CLOSING) + 4});
        // The light rows lie over the environment rows.
        const auto light_top = [](int row) { return ROWS_TOP + ROW_PITCH * row; };
        // These rows are placed without the shift for type 1: the two that type 1 hides are the
        // last two, so no gap opens above a visible row.
        m_light_color_label->set_bounds({0, light_top(0) + 3, CAPTION_RIGHT, light_top(0) + 20});
        m_light_color->set_bounds({CONTROL_LEFT + 2, light_top(0), CONTROL_LEFT + 62, light_top(0) + 21});
        m_backlight_label->set_bounds({0, light_top(1) + 3, CAPTION_RIGHT, light_top(1) + 20});
        m_backlight->set_bounds({CONTROL_LEFT, light_top(1), CONTROL_LEFT + 21, light_top(1) + 21});
        m_angular_width_label->set_bounds({0, light_top(2) + 3, CAPTION_RIGHT, light_top(2) + 20});
        m_angular_width->set_bounds({CONTROL_LEFT, light_top(2), CONTROL_RIGHT, light_top(2) + 21});
        m_influence_label->set_bounds({0, light_top(3) + 3, CAPTION_RIGHT, light_top(3) + 20});
        m_influence->set_bounds({CONTROL_LEFT, light_top(3), CONTROL_RIGHT, light_top(3) + 21});
        // At least 335 points, the controls' right edge plus a margin of 8; a wider view stretches
        // the content to its own width.
        const double width = std::max(CONTROL_RIGHT + 8, m_scroll_box->get_client_rect().width());
        m_content->set_bounds({0, 0, width, m_content_heights[pbr ? 1 : 0]});
        // Runs after the content has its new size, so that the scroll box works from the right
        // height.
        m_scroll_box->update_layout();
    }
    catch (...)
    {
        // Whatever failed above reaches the caller as this one error, without the text of the
        // first.
        throw Zelk::RuntimeError(L"Unable to update components layout.");
    }
}

void LightingSettingsPanel::set_filter_type(std::int32_t type)
{
    // The same type again costs neither a layout nor a drawing.
    if (type == m_filter_type)
        return;
    m_filter_type = type;
    flag_preview();
    // The type decides both which rows are visible and where they stand, so the visibility and the
    // places are updated together.
    update_lighting_elements();
    place_rows();
    if (m_update_count <= 0)
        m_preview->render();
}

// Events and preview ------------------------------------------------------------------------------------------

void LightingSettingsPanel::raise_change()
{
    Controls::ControlNotificationEventArgs arguments(this);
    m_on_change.raise(arguments);
}

void LightingSettingsPanel::flag_preview()
{
    // The selection is drawn in the preview for type 0 alone. This must run again after the type
    // changes, and the drawing methods call it before they render.
    m_preview->set_selection_shown(m_filter_type == 0);
}

// Leaves the drawing to end_update while an update is running, unlike rebuild_preview, which
// renders at once.
void LightingSettingsPanel::redraw_preview()
{
    flag_preview();
    if (m_update_count <= 0)
        m_preview->render();
}

void LightingSettingsPanel::rebuild_preview()
{
    flag_preview();
    m_preview->render();
}

// Updates may be nested. Every call needs its end_update, on the failure path too, as
// set_lighting_settings shows.
void LightingSettingsPanel::begin_update()
{
    ++m_update_count;
}

void LightingSettingsPanel::end_update()
{
    // An end without a begin is reported before the count is lowered, so it cannot go below zero.
    if (m_update_count <= 0)
        throw Zelk::StateError(format(L"Invalid count of lighting settings update calls = %d", m_update_count));
    --m_update_count;
    flag_preview();
    // Only the outermost end draws. After two begins, the first end takes the count from 2 to 1
    // and draws nothing; the second takes it to 0, renders and refreshes the rows.
    if (m_update_count == 0)
    {
        m_preview->render();
        update_lighting_elements();
    }
}

PVNLib::AreaLight* LightingSettingsPanel::selected_light()
{
    return m_preview->get_selected_light();
}

LightingSettingsPanel::SelectionInfo LightingSettingsPanel::get_selection() const
{
    return m_preview->get_selection_info();
}

void LightingSettingsPanel::set_selection(const SelectionInfo& selection)
{
    // A malformed selection is rejected first; a well-formed one is then fitted to the present
    // number of lights, so the selection that takes effect can differ from the one passed in.
    Controls::validate_selection(selection);
    const SelectionInfo fitted = Controls::fit_selection(selection, m_preview->get_lights().size());
    const PVNLib::AreaLight* light = fitted.HittestCode == Controls::LIGHTING_HIT_LIGHT
                                         ? &m_preview->get_lights()[std::size_t(fitted.SelectedLightIndex)]
                                         : nullptr;
    // Tested before the preview is changed, so the old selection survives the exception. A light
    // that affects neither channel could not be shown in the influence list.
    if (light != nullptr && !light->m_affects_diffuse && !light->m_affects_specular)
        throw Zelk::StateError(L"Seleted light doesn't affect diffuse and specular channels");
    m_preview->set_selection_info(fitted);
    flag_preview();
    // Inside an update both steps are left to end_update, which does them in the same order.
    if (m_update_count <= 0)
    {
        m_preview->render();
        update_lighting_elements();
    }
}

void LightingSettingsPanel::clear_selection()
{
    // Passes a default selection through the same checks and refresh as any other.
    set_selection(SelectionInfo{});
}

void LightingSettingsPanel::set_elements_visible(bool visible)
{
    if (visible == m_elements_visible)
        return;
    m_elements_visible = visible;
    // Hiding the elements leaves the selection in place, so showing them again brings back the
    // rows that fit it.
    update_lighting_elements();
}

void LightingSettingsPanel::set_unavailable_text(const std::wstring& text)
{
    m_unavailable->set_text(text);
}

// Brings the rows into line with the preview's selection, the filter type and m_elements_visible.
// It fills the light's controls from the selected light but does not change that light. Run it
// after a change to one of these three.
void LightingSettingsPanel::update_lighting_elements()
{
    m_scroll_box->begin_update();
    // Ends the scroll box's update when the method is left in whatever way, including the
    // exceptions thrown below for an index out of range or a light without a channel.
    struct EndUpdate
    {
        Controls::ScrollBox* box;
        ~EndUpdate() { box->end_update(); }
    } end{m_scroll_box};
    const SelectionInfo selection = m_preview->get_selection_info();
    const bool light = selection.HittestCode == Controls::LIGHTING_HIT_LIGHT;
    // The rotation handles (1, 2) count as the environment (3); a code of no element changes no settings.
    const bool environment = (selection.HittestCode >= 0 && selection.HittestCode <= 6) && !light;
    const bool pbr = m_filter_type == 1;
    if (light)
    {
        // The index is checked by at, so one that no longer fits the list of lights throws instead
        // of reading past its end.
        const PVNLib::AreaLight& l = m_preview->get_lights().at(std::size_t(selection.SelectedLightIndex));
        std::int32_t influence = 0;
        if (l.m_affects_diffuse && l.m_affects_specular)
            influence = 0;
        else if (l.m_affects_diffuse)
            influence = 1;
        else if (l.m_affects_specular)
            influence = 2;
        else
            throw Zelk::StateError(L"Seleted light doesn't affect diffuse and specular channels");
        // Lights are counted from zero inside and from one in the caption, so index 0 reads "Light
        // #1".
        m_selection_caption->set_text(format(L"(Light #%d)", selection.SelectedLightIndex + 1));
        {
            // Muted because the colour comes from the light; as a change event it would arrive at
            // color_control_change like an edit by the user.
            Controls::SuppressedEvent quiet(m_light_color->change_event);
            m_light_color->set_color(real(l.m_color));
        }
        // An index beyond the five entries is not selected, and the list keeps showing what it
        // had.
        if (l.m_angular_width_index < 5)
        {
            Controls::SuppressedEvent quiet(m_angular_width->change_event);
            m_angular_width->set_selected_index(std::int32_t(l.m_angular_width_index));
        }
        // A negative z marks a backlight. The directions made by random_light_direction have z
        // from 0 to 1, so they leave the box unticked.
        m_backlight->set_checked(l.m_direction[2] < 0);
        {
            Controls::SuppressedEvent quiet(m_influence->change_event);
            m_influence->set_selected_index(influence);
        }
    }
    else if (environment)
        m_selection_caption->set_text(L"(Environment)");
    // With the elements hidden, both flags are false and the two groups disappear together.
    const bool show_environment = environment && m_elements_visible;
    const bool show_light = light && m_elements_visible;
    // A selection that is neither a light nor part of the environment leaves the rows as they
    // were.
    if (light || environment)
    {
        // The whole group is switched first; the rows that type 1 lacks are hidden afterwards, so
        // this order must stay or they would reappear.
        for (Controls::ChildControl* control : m_environment_group)
            control->set_visible(show_environment);
        if (pbr)
            for (Controls::ChildControl* control : std::initializer_list<Controls::ChildControl*>{
                     m_locks[4], m_height, m_reflective_label, m_reflective_occlusion})
                control->set_visible(false);
        else if (show_environment)
        {
            // Reflective occlusion depends on ambient occlusion. Without the latter its box is
            // greyed and unticked, in line with the combination that check_settings refuses for
            // type 0.
            const bool ambient = m_ambient_occlusion->is_checked();
            m_reflective_label->set_enabled(ambient);
            m_reflective_occlusion->set_enabled(ambient);
            if (!ambient)
                m_reflective_occlusion->set_checked(false);
        }
        for (Controls::ChildControl* control : m_light_group)
            control->set_visible(show_light);
        // Type 1 shows the light's colour and backlight but neither its angular width nor its
        // influence.
        if (pbr)
            for (Controls::ChildControl* control : std::initializer_list<Controls::ChildControl*>{
                     m_angular_width_label, m_angular_width, m_influence_label, m_influence})
                control->set_visible(false);
    }
    // The header and the preview's frame depend on m_elements_visible alone, not on what is
    // selected; the unavailable text takes their place when they are hidden.
    m_locks[0]->set_visible(m_elements_visible);
    m_selection_caption->set_visible(m_elements_visible);
    m_frame->set_visible(m_elements_visible);
    m_unavailable->set_visible(!m_elements_visible);
}

void LightingSettingsPanel::update_occlusion_enabling()
{
    // Either reason is enough. With occlusion required the quality controls stay usable although
    // the ambient box is off, and apply_settings, which sets just m_occlusion_enabled, does not
    // undo that.
    const bool enabled = m_occlusion_required || m_occlusion_enabled;
    m_quality->set_enabled(enabled);
    m_customize->set_enabled(enabled);
    m_adjustments_button->set_enabled(enabled);
    // The preview gets the same flag as the controls, so its display of occlusion and their state
    // agree. Nothing is rendered here; that is left to the caller.
    m_preview->set_occlusion_shown(enabled);
}

void LightingSettingsPanel::set_occlusion_required(bool required)
{
    // Kept apart from m_occlusion_enabled, so that taking the requirement back restores the state
    // given by the ambient setting.
    m_occlusion_required = required;
    update_occlusion_enabling();
}

// Locks -------------------------------------------------------------------------------------------------------

} // namespace PVN
