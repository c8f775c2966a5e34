/*
 * Builds one row of a component settings panel, a caption with an editor chosen by the property's
 * type, and later loads changed values into the same controls. The constructor makes the row panel
 * and caption, then build_editor calls the builder for the type, which fills its control and
 * connects it to the panel's handlers. On a change, reload stores the new property and load_value
 * writes it into the existing editor. The editor is never exchanged, so a reloaded property must
 * have the type the row was built for.
 */
#include "Application/Panels/PropertyEditorRow.h"

#include "Application/Dialogs/CurvePresetsViewControl.h"
#include "Application/Services/CurveDefinitionValue.h"
#include "Application/Editors/MapControlValueConversion.h"
#include "Application/Panels/ComponentSettings.h"
#include "Application/Panels/MapRows.h"
#include "Application/Panels/ScriptText.h"

#include "Controls/DispatchHold.h"
#include "Controls/Widgets/ColorControl.h"
#include "Controls/Widgets/ColorMapControl.h"
#include "Controls/Widgets/CurveControl.h"
#include "Controls/Widgets/GrayscaleMapControl.h"
#include "Controls/Widgets/ComboBox.h"
#include "Controls/Widgets/SuppressedEvent.h"
#include "Controls/Widgets/Label.h"
#include "Controls/Widgets/NumericEdit.h"
#include "Controls/Widgets/LocalizedEdit.h"
#include "Controls/Widgets/LocalizedPropertyEdit.h"
#include "Controls/Widgets/Panel.h"
#include "Controls/Widgets/PushButton.h"
#include "Controls/Widgets/ScintillaEdit.h"
#include "Controls/Widgets/SpinNumericEdit.h"
#include "Controls/Widgets/ValueControl.h"

#include "PVNLib/Core/ControlValues.h"

namespace PVN
{

namespace
{

using Zelk::Events::make_invoke_adapter;

// Masks for set_anchors. ALL_SIDES is 1, 2, 4 and 8 together, one bit more than the 7 of
// LEFT_TOP_RIGHT.
constexpr std::uint32_t LEFT_TOP = 1 | 2;
constexpr std::uint32_t LEFT_TOP_RIGHT = 1 | 2 | 4;
constexpr std::uint32_t ALL_SIDES = 15;
constexpr std::int32_t CAPTION_COLOR = 1000;
// The editor hint with which a string list asks for the curve presets view in place of a combo
// box.
constexpr std::uint32_t CURVE_PRESETS_LIST = 4;

// The list lines of the filter type list are shown first, third, second.
std::int32_t shown_list_line(const PVNLib::Property& property, std::int32_t index)
{
    // The exchange of 1 and 2 is its own inverse, so the same function turns a property's index
    // into a shown line and a shown line back into an index. Lists of another name or length, and
    // indexes other than 1 and 2, pass through unchanged.
    if (property.get_name() != L"FilterType" || property.get_list_item_count() != 3)
        return index;
    return index == 1 ? 2 : index == 2 ? 1 : index;
}

void bind_focus(ComponentSettings& panel, Controls::ControlEvent& event)
{
    // Focus goes straight to the panel's method, whereas the change events receive copies of the
    // panel's slots. The adapter is made with the panel's pointer, so the panel has to outlive the
    // row's editors.
    event.set_handler(make_invoke_adapter(&panel, &ComponentSettings::on_editor_focus));
}

} // namespace

void PropertyEditorRow::copy_slot(const Controls::ControlEvent& slot, Controls::ControlEvent& event)
{
    // With the same event on both sides there is nothing to copy, and the handler would be
    // replaced by a clone of itself.
    if (&slot == &event)
        return;
    // Each control gets a clone, because one slot of the panel serves many rows and every event
    // needs a handler of its own. A slot without a handler clears the event's handler.
    event.set_handler(slot.get_handler() != nullptr ? slot.get_handler()->clone() : nullptr);
    // The event ends up live even when it was muted before; a suppression of the slot is not
    // carried over.
    event.set_suppressed(false);
}

PropertyEditorRow::PropertyEditorRow(ComponentSettings& panel, const PVNLib::Property& property,
                                     Controls::Control* parent, std::uint32_t index, Zelk::Graphics::UserInt top)
    : m_property(property), m_resources(panel.resources())
{
    // The destructor does not run for an object whose constructor throws, so the controls made so
    // far must be given back here. That works because the builders store a new control in m_editor
    // or m_extra straight after creating it, before any further call that could throw.
    try
    {
        const double y = double(top);
        m_row_panel = new Controls::Panel(parent, Controls::PANEL_PLAIN);
        m_row_panel->set_background_color(0);
        // Bounds are given as left, top, right, bottom. The row panel is placed in the parent's
        // coordinates, while the caption and the editors placed in it count from the row's own
        // corner.
        m_row_panel->set_bounds({0, y, WIDTH, y + HEIGHT});
        m_row_panel->set_anchors(LEFT_TOP);
        m_row_panel->set_transparent(true);
        m_row_panel->set_visible(true);
        m_label = new Controls::Label(m_row_panel);
        m_label->set_alignment(Controls::LABEL_ALIGN_RIGHT);
        m_label->set_bounds({3, 4, 136, 19});
        m_label->set_text_color_id(CAPTION_COLOR);
        m_label->set_text(property.get_display_name().empty() ? L"Untitled" : property.get_display_name());
        m_label->set_visible(true);
        // This has to follow the caption: the builders for localized text and scripts hide
        // m_label, and the first of them also resizes the row panel.
        build_editor(panel, parent, index);
    }
    catch (...)
    {
        // A row half built gives its controls back from the last made.
        destroy(false);
        throw;
    }
}

PropertyEditorRow::~PropertyEditorRow()
{
    destroy(true);
}

void PropertyEditorRow::destroy(bool caption_first) noexcept
{
    // A control whose own event is being dispatched (a press whose handler rebuilds the panel) is hidden now and
    // deleted once that dispatch has returned.
    const auto drop = [](auto*& control) {
        // The control may stay alive until a running dispatch returns, so the pointer is cleared
        // right after this call and the row can't reach the control again.
        Controls::DispatchHold::release_and_delete(control);
        control = nullptr;
    };
    if (caption_first)
    {
        drop(m_label);
        drop(m_editor);
        drop(m_extra);
    }
    else
    {
        drop(m_extra);
        drop(m_editor);
        drop(m_label);
    }
    // The row panel goes last in either order, since it is the parent of the caption and of the
    // editors placed in the row.
    drop(m_row_panel);
}

bool PropertyEditorRow::owns(const Controls::Control* control) const
{
    if (control == nullptr)
        return false;
    if (control == m_editor || control == m_extra || control == m_label)
        return true;
    // For m_extra a direct child counts as well, but nothing deeper. This differs from the focus
    // walk in reload, which climbs through all parents in search of m_editor.
    return m_extra != nullptr && control->get_parent() == m_extra;
}

void PropertyEditorRow::enable_editor(Controls::ChildControl* control)
{
    control->set_enabled(m_property.is_enabled());
}

void PropertyEditorRow::show_editor(Controls::ChildControl* control)
{
    control->set_visible(true);
    // The builders have stored the same pointer already, right after creating the control; setting
    // it again here changes nothing for them.
    m_editor = control;
}

void PropertyEditorRow::finish_editor(Controls::ChildControl* control)
{
    // This is the last step of a builder, so the control becomes visible only when its value, its
    // handlers and its enabled state are in place. The list builder calls the two halves itself,
    // to bind the focus between them.
    enable_editor(control);
    show_editor(control);
}

void PropertyEditorRow::build_editor(ComponentSettings& panel, Controls::Control* parent, std::uint32_t index)
{
    // Adding the row's index makes the focus order follow the order of the rows: the row with
    // index 3 gets FOCUS_ORDER + 3. The script editor ignores this number and uses a fixed one.
    const std::uint32_t focus_order = FOCUS_ORDER + index;
    switch (m_property.get_type())
    {
    case PVNLib::PROPERTY_BOOL:
        build_check_box(panel, focus_order);
        break;
    case PVNLib::PROPERTY_UNSIGNED:
        build_unsigned_editor(panel, focus_order);
        break;
    case PVNLib::PROPERTY_REAL:
        build_real_editor(panel, focus_order);
        break;
    case PVNLib::PROPERTY_VALUE:
        build_value_editor(panel, focus_order);
        break;
    case PVNLib::PROPERTY_ANGLE:
        build_angle_editor(panel, focus_order);
        break;
    // Both colour types share one builder, which looks at the type again to choose the kind of
    // control.
    case PVNLib::PROPERTY_COLOR:
    case PVNLib::PROPERTY_HDR_COLOR:
        build_color_editor(panel, focus_order);
        break;
    case PVNLib::PROPERTY_COLOR_MAP:
        build_color_map_editor(panel, focus_order);
        break;
    case PVNLib::PROPERTY_GRAYSCALE_MAP:
        build_grayscale_map_editor(panel, focus_order);
        break;
    case PVNLib::PROPERTY_LOCALIZED_STRING:
        build_localized_string_editor(panel, focus_order);
        break;
    case PVNLib::PROPERTY_LOCALIZED_TEXT:
        build_localized_text_editor(panel, parent, focus_order);
        break;
    case PVNLib::PROPERTY_STRING_LIST:
        build_list_editor(panel, focus_order);
        break;
    case PVNLib::PROPERTY_BYTES:
        build_script_editor(panel, parent);
        break;
    case PVNLib::PROPERTY_CURVE:
        build_curve_editor(panel, focus_order);
        break;
    case PVNLib::PROPERTY_ADD_COMPONENT_ACTION:
        build_add_component_button(panel);
        break;
    // load_value recognises the status rows by the range from PROPERTY_ITEM_REFERENCE to
    // PROPERTY_FLAGGED_STRING, not by this list. A type added here must lie within that range, or
    // its reload takes the path for value editors.
    case PVNLib::PROPERTY_ITEM_REFERENCE:
    case PVNLib::PROPERTY_MARKER_15:
    case PVNLib::PROPERTY_MARKER_16:
    case PVNLib::PROPERTY_MARKER_17:
    case PVNLib::PROPERTY_COMMENT:
    case PVNLib::PROPERTY_FLAGGED_STRING:
        build_status_row(panel);
        break;
    default:
        // Texts and objects show their caption alone.
        break;
    }
}

void PropertyEditorRow::build_check_box(ComponentSettings& panel, std::uint32_t focus_order)
{
    auto* box = new Controls::CheckBox(m_row_panel);
    m_editor = box;
    box->set_bounds({142, 4, 159, 21});
    // The value goes in before the change handler is attached, so filling the control can't reach
    // the panel as an edit by the user. The builders below keep this order too.
    box->set_checked(m_property.get_bool());
    copy_slot(panel.m_check_box_change, box->click_event);
    box->set_focus_order(focus_order);
    bind_focus(panel, box->focus_event);
    finish_editor(box);
}

void PropertyEditorRow::build_unsigned_editor(ComponentSettings& panel, std::uint32_t focus_order)
{
    std::uint32_t minimum = 0;
    std::uint32_t maximum = 0;
    const std::uint32_t value = m_property.get_unsigned();
    m_property.get_unsigned_range(minimum, maximum);
    // The hint chooses the editor: 0 gives a value control and 1 a spin edit. Another hint creates
    // no editor, so the row shows its caption alone and load_value returns at once for it.
    if (m_property.get_editor_hint() == 0)
    {
        auto* control = new Controls::ValueControl(m_row_panel, Controls::VALUE_INTEGER);
        m_editor = control;
        control->set_bounds({138, 1, EDITOR_RIGHT, 22});
        control->set_anchors(LEFT_TOP_RIGHT);
        control->set_layout_metrics(141, 0);
        // The range comes before the value, so the value meets this property's limits and not
        // those the control started with.
        control->set_integer_range(minimum, maximum);
        control->set_value(value);
        control->set_focus_order(focus_order);
        copy_slot(panel.m_value_control_change, control->change_event);
        bind_focus(panel, control->focus_event);
        finish_editor(control);
    }
    else if (m_property.get_editor_hint() == 1)
    {
        auto* edit = new Controls::SpinNumericEdit(m_row_panel, Controls::NUMERIC_INTEGER);
        m_editor = edit;
        edit->set_bounds({EDITOR_LEFT, 1, EDITOR_RIGHT, 21});
        edit->set_anchors(LEFT_TOP_RIGHT);
        edit->set_layout_metrics(129, 6);
        edit->set_magnitude_steps(true);
        edit->set_step(1);
        edit->set_shift_acceleration(10);
        edit->set_focus_order(focus_order);
        bind_focus(panel, edit->focus_event);
        // The spin edit takes signed numbers, so the limits and the value of a property with this
        // hint have to fit into 32 signed bits.
        edit->set_integer_range(static_cast<std::int32_t>(minimum), static_cast<std::int32_t>(maximum));
        edit->set_integer_value(static_cast<std::int32_t>(value));
        copy_slot(panel.m_spin_edit_change, edit->change_event);
        finish_editor(edit);
    }
}

void PropertyEditorRow::build_real_editor(ComponentSettings& panel, std::uint32_t focus_order)
{
    double minimum = 0;
    double maximum = 0;
    const double value = m_property.get_real();
    // The limits belong to the property and may change along with its value, which is why
    // load_value reads and sets them again.
    m_property.get_real_range(minimum, maximum);
    auto* control = new Controls::ValueControl(m_row_panel, Controls::VALUE_REAL);
    m_editor = control;
    control->set_bounds({138, 1, EDITOR_RIGHT, 22});
    control->set_anchors(LEFT_TOP_RIGHT);
    control->set_layout_metrics(141, 0);
    control->set_real_range(minimum, maximum, 1, 100);
    control->set_real_value(value);
    control->set_focus_order(focus_order);
    copy_slot(panel.m_value_control_change, control->change_event);
    bind_focus(panel, control->focus_event);
    finish_editor(control);
}

void PropertyEditorRow::build_value_editor(ComponentSettings& panel, std::uint32_t focus_order)
{
    auto* edit = new Controls::SpinNumericEdit(m_row_panel, Controls::NUMERIC_REAL);
    m_editor = edit;
    edit->set_bounds({EDITOR_LEFT, 1, EDITOR_RIGHT, 21});
    edit->set_anchors(LEFT_TOP_RIGHT);
    edit->set_layout_metrics(129, 6);
    edit->set_magnitude_steps(true);
    // A fine step for real numbers, where the spin edit for unsigned values moves by 1.
    edit->set_step(0.01);
    edit->set_shift_acceleration(10);
    edit->set_focus_order(focus_order);
    bind_focus(panel, edit->focus_event);
    // No range is set for this type, unlike the unsigned and real rows, so the control's own
    // limits apply.
    edit->set_real_value(m_property.get_value());
    copy_slot(panel.m_spin_edit_change, edit->change_event);
    finish_editor(edit);
}

void PropertyEditorRow::build_angle_editor(ComponentSettings& panel, std::uint32_t focus_order)
{
    auto* control = new Controls::ValueControl(m_row_panel, Controls::VALUE_ANGLE);
    m_editor = control;
    control->set_bounds({138, 1, EDITOR_RIGHT, 22});
    control->set_anchors(LEFT_TOP_RIGHT);
    control->set_layout_metrics(141, 0);
    // The control's angle kind brings a range with it, so the angle is all that has to be set
    // here.
    control->set_angle_value(m_property.get_angle());
    control->set_focus_order(focus_order);
    copy_slot(panel.m_value_control_change, control->change_event);
    bind_focus(panel, control->focus_event);
    finish_editor(control);
}

void PropertyEditorRow::build_color_editor(ComponentSettings& panel, std::uint32_t focus_order)
{
    const bool hdr = m_property.get_type() == PVNLib::PROPERTY_HDR_COLOR;
    // Whether alpha can be edited and whether channels may leave 0 to 1 is settled when the
    // control is made; load_value changes the colour and nothing else.
    auto* control = new Controls::ColorControl(m_row_panel, panel.is_alpha_editable(), hdr);
    m_editor = control;
    // An unclamped colour shows the application's marks for channels outside 0 to 1.
    if (hdr)
        control->set_swatch_parameters(application_swatch_markers(panel.services()));
    control->set_bounds({EDITOR_LEFT, 2, 182, 21});
    const PVNLib::RGBAColor& color = m_property.get_color();
    control->set_color({color.r, color.g, color.b, color.a});
    control->set_highlight_level(0.5);
    control->set_focus_order(focus_order);
    copy_slot(panel.m_color_click, control->click_event);
    copy_slot(panel.m_color_change, control->change_event);
    copy_slot(panel.m_color_paste, control->paste_event);
    bind_focus(panel, control->focus_event);
    finish_editor(control);
}

void PropertyEditorRow::build_color_map_editor(ComponentSettings& panel, std::uint32_t focus_order)
{
    auto* control = new Controls::ColorMapControl(m_row_panel, application_swatch_markers(panel.services()));
    m_editor = control;
    control->set_bounds({EDITOR_LEFT, 2, WIDTH, 23});
    control->set_anchors(LEFT_TOP_RIGHT);
    set_map_button_images(*control, panel.services());
    // The preview and the colour swatch get the same 38 by 19 rectangle, so the one covers the
    // other exactly.
    control->set_preview_bounds({0, 0, 38, 19});
    control->get_color_control().set_bounds({0, 0, 38, 19});
    control->get_color_control().set_highlight_level(0.5);
    const PVNLib::ColorMapControlValue& value = m_property.get_color_map_value();
    control->set_value(to_control_value(value), true);
    control->clear_preview();
    // The caption is no part of the control's value. It is worked out from the input image's id
    // and has to be set whenever the value is.
    set_map_source_caption(*control, value.get_settings().get_input_image(), m_resources);
    control->set_focus_order(focus_order);
    // The panel attaches its map handlers first; the slots copied below then have the last word on
    // an event that both of them set.
    panel.assign_map_control_events(*control);
    copy_slot(panel.m_color_map_change, control->swatch_click);
    copy_slot(panel.m_color_map_color_change, control->color_change);
    copy_slot(panel.m_color_map_color_paste, control->color_paste);
    bind_focus(panel, control->focus_change);
    finish_editor(control);
}

void PropertyEditorRow::build_grayscale_map_editor(ComponentSettings& panel, std::uint32_t focus_order)
{
    auto* control = new Controls::GrayscaleMapControl(m_row_panel);
    m_editor = control;
    control->set_bounds({138, 1, WIDTH, 22});
    control->set_anchors(LEFT_TOP_RIGHT);
    set_map_button_images(*control, panel.services());
    // The control holds a numeric edit and a value control. They get the same steps and layout
    // metrics as the separate spin edit and value control rows, so a change to those numbers there
    // belongs here too.
    control->get_numeric_edit().set_magnitude_steps(true);
    control->get_numeric_edit().set_step(0.01);
    control->get_numeric_edit().set_shift_acceleration(10);
    control->get_numeric_edit().set_layout_metrics(129, 6);
    control->get_value_control().set_layout_metrics(141, 0);
    // The size is again 38 by 19. The offset of 1 inside a control that starts at 1 puts the
    // preview's top at 2 in the row, level with the colour map's.
    control->set_preview_bounds({6, 1, 44, 20});
    const PVNLib::GrayscaleMapControlValue& value = m_property.get_grayscale_map_value();
    control->set_value(to_control_value(value), true);
    control->clear_preview();
    set_map_source_caption(*control, value.get_settings().get_input_image(), m_resources);
    control->set_focus_order(focus_order);
    panel.assign_map_control_events(*control);
    copy_slot(panel.m_grayscale_map_change, control->value_change);
    bind_focus(panel, control->focus_change);
    finish_editor(control);
}

void PropertyEditorRow::build_localized_string_editor(ComponentSettings& panel, std::uint32_t focus_order)
{
    auto* edit = new Controls::LocalizedPropertyEdit(m_row_panel);
    m_editor = edit;
    edit->set_bounds({EDITOR_LEFT, 1, NARROW_RIGHT, 21});
    edit->set_anchors(LEFT_TOP_RIGHT);
    edit->set_focus_order(focus_order);
    bind_focus(panel, edit->focus_event);
    edit->set_localized_text(m_property.get_localized_string());
    copy_slot(panel.m_localized_text_change, edit->text_change_event);
    finish_editor(edit);
}

void PropertyEditorRow::build_localized_text_editor(ComponentSettings& panel, Controls::Control* parent,
                                                    std::uint32_t focus_order)
{
    // A multi-line editor filling the panel's content, which fills its own parent.
    auto* content = Zelk::checked_cast<Controls::ChildControl>(parent);
    Controls::Control* outer = content->get_parent();
    if (outer != nullptr)
        content->set_bounds(outer->get_client_rect());
    content->set_anchors(ALL_SIDES);
    // This is read after the content has taken its parent's size, so the row panel is laid out in
    // the enlarged area.
    Controls::ControlRect area = content->get_client_rect();
    // The margins of 7 are taken only where there is room for both: a height of 100 leaves 86 and
    // a height of 14 leaves 0, while a smaller area stays as it is and never gets a negative
    // height.
    if (area.height() >= 14)
    {
        area.top += 7;
        area.bottom -= 7;
    }
    // The row panel gives up its strip of HEIGHT and takes the whole content, so a row of this
    // type fills the panel by itself.
    m_row_panel->set_bounds(area);
    m_row_panel->set_anchors(ALL_SIDES);
    const Controls::ControlRect inside = m_row_panel->get_client_rect();
    Controls::EditOptions options;
    options.multi_line = true;
    auto* edit = new Controls::LocalizedEdit(m_row_panel, true, options);
    m_editor = edit;
    edit->set_bounds({inside.left, inside.top, inside.right - 10, inside.bottom - 10});
    edit->set_anchors(ALL_SIDES);
    edit->set_focus_order(focus_order);
    edit->set_max_length(5000);
    edit->set_trim_spaces(false);
    bind_focus(panel, edit->focus_event);
    edit->set_localized_text(m_property.get_localized_text());
    copy_slot(panel.m_localized_edit_change, edit->text_change_event);
    finish_editor(edit);
    // The editor covers the row, so the caption is hidden. It is kept all the same, because reload
    // still sets its text when the property is renamed.
    m_label->set_visible(false);
}

void PropertyEditorRow::build_list_editor(ComponentSettings& panel, std::uint32_t focus_order)
{
    const std::uint64_t count = m_property.get_list_item_count();
    // The presets view shows the items in the property's own order and gets no focus order and no
    // focus handler. It is therefore finished inside this branch, which returns before the combo
    // box code.
    if (m_property.get_editor_hint() == CURVE_PRESETS_LIST)
    {
        auto* view = new CurvePresetsViewControl(m_row_panel, panel.get_curve_presets_renderer());
        m_editor = view;
        view->set_bounds({EDITOR_LEFT, 1, EDITOR_RIGHT, 23});
        view->set_anchors(LEFT_TOP_RIGHT);
        view->set_enabled(m_property.is_enabled());
        for (std::uint64_t i = 0; i < count; ++i)
            view->add_preset(m_property.get_list_item(i).second, m_property.get_list_item(i).first);
        view->set_selected_index(static_cast<std::int32_t>(m_property.get_list_index()));
        copy_slot(panel.m_list_change, view->m_change_event);
        view->set_visible(true);
        return;
    }
    auto* box = new Controls::ComboBox(m_row_panel, 1, 0);
    m_editor = box;
    box->set_bounds({EDITOR_LEFT, 1, EDITOR_RIGHT, 23});
    box->set_anchors(LEFT_TOP_RIGHT);
    box->set_focus_order(focus_order);
    // order[i] is the line on which item i is shown. For a filter type list of three items it
    // holds 0, 2, 1.
    std::vector<std::uint64_t> order;
    for (std::uint64_t i = 0; i < count; ++i)
        order.push_back(static_cast<std::uint64_t>(shown_list_line(m_property, static_cast<std::int32_t>(i))));
    // The box numbers its lines in the order of adding, so the item for each line is looked up and
    // added in turn. With the order 0, 2, 1 the items go in as 0, 2, 1; since no line occurs twice
    // in the order, each item is added once.
    for (std::uint64_t line = 0; line < count; ++line)
        for (std::uint64_t i = 0; i < count; ++i)
            if (order[i] == line)
                box->add_item(m_property.get_list_item(i).second);
    box->set_selected_index(shown_list_line(m_property, static_cast<std::int32_t>(m_property.get_list_index())));
    copy_slot(panel.m_list_change, box->change_event);
    // Enabled from the property before its focus is bound.
    enable_editor(box);
    bind_focus(panel, box->focus_event);
    show_editor(box);
}

void PropertyEditorRow::build_script_editor(ComponentSettings& panel, Controls::Control* parent)
{
    // The script editor fills the content; its row panel stays empty.
    m_row_panel->set_bounds({0, 0, 0, 0});
    const Controls::ControlRect area = parent->get_client_rect();
    // The parent is the content and not the row panel, so this editor isn't among the row panel's
    // children, and m_editor is the row's only hold on it.
    auto* edit = new Controls::ScintillaEdit(parent);
    m_editor = edit;
    // This leaves 10 free at the left and right, 3 above and 77 below. An area of 400 by 300 gives
    // an editor from 10, 3 to 390, 223.
    edit->set_bounds({10, 3, area.width() - 10, area.height() - 77});
    edit->set_anchors(ALL_SIDES);
    edit->set_focus_order(SCRIPT_FOCUS_ORDER);
    // The script keeps its leading and trailing white space: a show and an edit change no character.
    edit->set_trim_text(false);
    bind_focus(panel, edit->focus_event);
    edit->set_text(script_bytes_to_text(m_property.get_bytes()));
    // Emptied after the text is set, so that undo can't take the script back to the blank editor
    // it was before loading.
    edit->empty_undo_buffer();
    edit->change_event.set_handler(make_invoke_adapter(&panel, &ComponentSettings::on_script_notification));
    finish_editor(edit);
    m_label->set_visible(false);
}

void PropertyEditorRow::build_curve_editor(ComponentSettings& panel, std::uint32_t focus_order)
{
    auto* control = new Controls::CurveControl(m_row_panel);
    m_editor = control;
    control->set_bounds({EDITOR_LEFT, 2, 163, 21});
    // A square as high as the control itself, which runs from 2 to 21.
    control->set_preview_bounds({0, 0, 19, 19});
    control->set_curve(CurveDefinitionValue(m_property.get_curve()));
    control->clear_preview();
    control->set_focus_order(focus_order);
    bind_focus(panel, control->focus_event);
    copy_slot(panel.m_curve_change, control->change_event);
    copy_slot(panel.m_curve_paste, control->paste_event);
    copy_slot(panel.m_curve_commit, control->click_event);
    finish_editor(control);
}

void PropertyEditorRow::build_add_component_button(ComponentSettings& panel)
{
    auto* button = new Controls::PushButton(m_row_panel, false);
    // The button goes into m_extra because it holds no value to load: with m_editor left null,
    // load_value returns at once for this row, while owns still finds the button.
    m_extra = button;
    button->set_bounds({EDITOR_LEFT, 1, EDITOR_RIGHT, 21});
    button->set_anchors(LEFT_TOP_RIGHT);
    button->set_text(m_property.get_string());
    button->set_enabled(m_property.is_enabled());
    copy_slot(panel.m_add_component_click, button->click_event);
    button->set_visible(true);
}

void PropertyEditorRow::reload(const PVNLib::Property& property, const Controls::Control* focused)
{
    // A connection row names its control by the control's name, which changes without the property.
    if (property.equals(m_property) && property.get_type() != PVNLib::PROPERTY_ITEM_REFERENCE)
        return;
    // The names have to be compared before the assignment, which overwrites the old one.
    const bool renamed = property.get_display_name() != m_property.get_display_name();
    m_property = property;
    const std::uint32_t type = m_property.get_type();
    // Comment and note rows keep their own captions.
    if (renamed && type != PVNLib::PROPERTY_COMMENT && type != PVNLib::PROPERTY_FLAGGED_STRING)
        m_label->set_text(m_property.get_display_name().empty() ? L"Untitled" : m_property.get_display_name());
    // The walk climbs from the focused control through its parents, so the focus also counts as
    // the editor's when it lies in a control nested inside it. The result keeps load_value from
    // replacing text while the user types.
    bool editing = false;
    for (const Controls::Control* control = focused; control != nullptr && m_editor != nullptr && !editing;
         control = control->has_parent() ? control->get_parent() : nullptr)
        editing = control == m_editor;
    load_value(editing);
}

void PropertyEditorRow::load_value(bool focused)
{
    if (m_editor == nullptr)
        return;
    // The status rows are dealt with before the switch, whose cases cast m_editor to a value
    // editor.
    if (m_property.get_type() >= PVNLib::PROPERTY_ITEM_REFERENCE &&
        m_property.get_type() <= PVNLib::PROPERTY_FLAGGED_STRING)
    {
        load_status(true);
        return;
    }
    // The controls' events are muted while the value loads, so the form hears nothing of it.
    const auto muted = [](Controls::ControlEvent& event, const auto& load) {
        // The guard lives as long as this lambda runs, so the muting covers load and nothing after
        // it.
        const Controls::SuppressedEvent quiet(event);
        load();
    };
    switch (m_property.get_type())
    {
    case PVNLib::PROPERTY_BOOL:
    {
        auto* box = Zelk::checked_cast<Controls::CheckBox>(m_editor);
        muted(box->click_event, [&] { box->set_checked(m_property.get_bool()); });
        break;
    }
    case PVNLib::PROPERTY_UNSIGNED:
    {
        std::uint32_t minimum = 0;
        std::uint32_t maximum = 0;
        m_property.get_unsigned_range(minimum, maximum);
        // The cast finds out which of the two editors the hint produced when the row was built.
        // The value control is loaded even with the focus in it; the spin edit is left alone then,
        // so a number being typed isn't replaced.
        if (auto* control = dynamic_cast<Controls::ValueControl*>(m_editor))
            muted(control->change_event, [&] {
                control->set_integer_range(minimum, maximum);
                control->set_value(m_property.get_unsigned());
            });
        else if (auto* edit = dynamic_cast<Controls::SpinNumericEdit*>(m_editor); edit != nullptr && !focused)
            muted(edit->change_event, [&] {
                edit->set_integer_range(static_cast<std::int32_t>(minimum), static_cast<std::int32_t>(maximum));
                edit->set_integer_value(static_cast<std::int32_t>(m_property.get_unsigned()));
            });
        break;
    }
    case PVNLib::PROPERTY_REAL:
    {
        auto* control = Zelk::checked_cast<Controls::ValueControl>(m_editor);
        double minimum = 0;
        double maximum = 0;
        m_property.get_real_range(minimum, maximum);
        muted(control->change_event, [&] {
            // As in the builder, the range goes first, so a new value is not held against the old
            // limits.
            control->set_real_range(minimum, maximum);
            control->set_real_value(m_property.get_real());
        });
        break;
    }
    case PVNLib::PROPERTY_VALUE:
    {
        auto* edit = Zelk::checked_cast<Controls::SpinNumericEdit>(m_editor);
        // A focused edit keeps what the user is typing; the localized text editors and the script
        // editor follow the same rule.
        if (!focused)
            muted(edit->change_event, [&] { edit->set_real_value(m_property.get_value()); });
        break;
    }
    case PVNLib::PROPERTY_ANGLE:
    {
        auto* control = Zelk::checked_cast<Controls::ValueControl>(m_editor);
        muted(control->change_event, [&] {
            // An angle row without a range of its own keeps the control's range for angles.
            if (m_property.has_real_range())
            {
                double minimum = 0;
                double maximum = 0;
                m_property.get_real_range(minimum, maximum);
                control->set_real_range(minimum, maximum);
            }
            control->set_angle_value(m_property.get_angle());
        });
        break;
    }
    case PVNLib::PROPERTY_COLOR:
    case PVNLib::PROPERTY_HDR_COLOR:
    {
        auto* control = Zelk::checked_cast<Controls::ColorControl>(m_editor);
        const PVNLib::RGBAColor& color = m_property.get_color();
        muted(control->change_event, [&] { control->set_color({color.r, color.g, color.b, color.a}); });
        break;
    }
    case PVNLib::PROPERTY_COLOR_MAP:
    {
        auto* control = Zelk::checked_cast<Controls::ColorMapControl>(m_editor);
        const PVNLib::ColorMapControlValue& value = m_property.get_color_map_value();
        muted(control->color_change, [&] { control->set_value(to_control_value(value), true); });
        // The new value may name another input image, so the caption is worked out again.
        set_map_source_caption(*control, value.get_settings().get_input_image(), m_resources);
        control->invalidate();
        break;
    }
    case PVNLib::PROPERTY_GRAYSCALE_MAP:
    {
        auto* control = Zelk::checked_cast<Controls::GrayscaleMapControl>(m_editor);
        const PVNLib::GrayscaleMapControlValue& value = m_property.get_grayscale_map_value();
        control->set_value(to_control_value(value), true);
        set_map_source_caption(*control, value.get_settings().get_input_image(), m_resources);
        control->invalidate();
        break;
    }
    case PVNLib::PROPERTY_CURVE:
    {
        auto* control = Zelk::checked_cast<Controls::CurveControl>(m_editor);
        muted(control->change_event, [&] { control->set_curve(CurveDefinitionValue(m_property.get_curve())); });
        control->invalidate();
        break;
    }
    case PVNLib::PROPERTY_LOCALIZED_STRING:
    {
        auto* edit = Zelk::checked_cast<Controls::LocalizedPropertyEdit>(m_editor);
        if (!focused)
            muted(edit->text_change_event, [&] { edit->set_localized_text(m_property.get_localized_string()); });
        break;
    }
    case PVNLib::PROPERTY_LOCALIZED_TEXT:
    {
        auto* edit = Zelk::checked_cast<Controls::LocalizedEdit>(m_editor);
        if (!focused)
            muted(edit->text_change_event, [&] { edit->set_localized_text(m_property.get_localized_text()); });
        break;
    }
    case PVNLib::PROPERTY_STRING_LIST:
    {
        // The presets view keeps the property's order and takes the index as it is; the combo box
        // below needs the index translated to its shown line.
        if (auto* view = dynamic_cast<CurvePresetsViewControl*>(m_editor))
        {
            muted(view->m_change_event,
                  [&] { view->set_selected_index(static_cast<std::int32_t>(m_property.get_list_index())); });
            break;
        }
        auto* box = Zelk::checked_cast<Controls::ComboBox>(m_editor);
        muted(box->change_event, [&] {
            box->set_selected_index(
                shown_list_line(m_property, static_cast<std::int32_t>(m_property.get_list_index())));
        });
        break;
    }
    case PVNLib::PROPERTY_BYTES:
    {
        auto* edit = Zelk::checked_cast<Controls::ScintillaEdit>(m_editor);
        const std::wstring text = script_bytes_to_text(m_property.get_bytes());
        // The text is replaced only when it differs, so a reload that changes just the name or the
        // enabled state leaves the script in the editor untouched.
        if (!focused && edit->get_text() != text)
            muted(edit->change_event, [&] { edit->set_text(text); });
        break;
    }
    default:
        break;
    }
    // This runs after the switch for every value editor, including a focused one whose text was
    // left alone, so the enabled state follows the property in either case.
    m_editor->set_enabled(m_property.is_enabled());
}

} // namespace PVN
