// The rows of the component settings panel that show a state instead of a value: what an input is connected
// to, that it must be or only works when connected, the filter's comment and warning notes.
#include "Application/Panels/PropertyEditorRow.h"

#include "Application/Panels/ComponentSettings.h"
#include "Application/Panels/ConnectionRowText.h"

#include "Controls/OwnerDrawControl.h"
#include "Controls/SystemColors.h"
#include "Controls/Widgets/Label.h"
#include "Controls/Widgets/Panel.h"
#include "Controls/Widgets/PushButton.h"

#include "PVNLib/Graph/ClassInfo.h"
#include "PVNLib/Graph/FilterItem.h"

#include "Zelk_Core/Exception.h"

namespace PVN
{

namespace
{

constexpr std::uint32_t ALL_SIDES = 15;
constexpr std::uint32_t LEFT_TOP_RIGHT = 7;
constexpr std::uint32_t TOP_RIGHT_BOTTOM = 14;
constexpr std::uint32_t FACE = 1;
constexpr std::uint32_t WINDOW = 0;
constexpr std::uint32_t TEXT = 1000;
constexpr Controls::RGBColor RED{255, 0, 0};

void copy_slot(const Controls::ControlEvent& slot, Controls::ControlEvent& event)
{
    event.set_handler(slot.get_handler() != nullptr ? slot.get_handler()->clone() : nullptr);
    event.set_suppressed(false);
}

Controls::RGBColor status_background()
{
    return Controls::Utils::blend_system_colors(FACE, WINDOW, 40);
}

Controls::RGBColor warning_text()
{
    return Controls::Utils::blend_colors(Controls::Utils::get_system_color(TEXT), RED, 75);
}

Controls::RGBColor note_text()
{
    return Controls::Utils::blend_system_colors(FACE, TEXT, 50);
}

// The drawing of a status: the form's painter, else the panel's own.
void bind_status_paint(ComponentSettings& panel, Controls::OwnerDrawControl& control)
{
    if (panel.m_marker_paint.get_handler() != nullptr)
        copy_slot(panel.m_marker_paint, control.paint_event);
    else
        control.paint_event.set_handler(
            Zelk::Events::make_invoke_adapter(&panel, &ComponentSettings::paint_status_frame));
}

} // namespace

void PropertyEditorRow::add_input_cache_settings_button(ComponentSettings& panel, Controls::OwnerDrawControl& control)
{
    if (m_property.get_linked_name() != m_property.get_name() + L"InputCacheSettings")
        return;
    auto* button = new Controls::PushButton(control.get_parent(), false);
    const Controls::ControlRect frame = control.get_bounds();
    button->set_bounds({frame.right + 4, -1, frame.right + 4 + 21, 20});
    button->set_anchors(TOP_RIGHT_BOTTOM);
    button->set_text(L"...");
    copy_slot(panel.m_input_cache_settings_click, button->mouse_down_event);
    button->set_visible(true);
}

void PropertyEditorRow::build_status_row(ComponentSettings& panel)
{
    const std::uint32_t type = m_property.get_type();
    Controls::OwnerDrawControl* drawing = nullptr;
    if (type == PVNLib::PROPERTY_ITEM_REFERENCE || type == PVNLib::PROPERTY_MARKER_15)
    {
        auto* frame = new Controls::Panel(m_row_panel, Controls::PANEL_PLAIN);
        m_extra = frame;
        frame->set_background_color(0);
        frame->set_bounds({EDITOR_LEFT, 1, WIDTH, 21});
        frame->set_visible(true);
        drawing = new Controls::OwnerDrawControl(frame);
        drawing->set_bounds({0, 0, 183, 20});
        drawing->set_anchors(LEFT_TOP_RIGHT);
        bind_status_paint(panel, *drawing);
        drawing->set_visible(true);
        add_input_cache_settings_button(panel, *drawing);
    }
    switch (type)
    {
    case PVNLib::PROPERTY_ITEM_REFERENCE:
    {
        auto* link = new Controls::LinkLabel(drawing, Controls::LINK_UNDERLINE_ON_HOVER);
        link->set_alignment(Controls::LABEL_ALIGN_CENTER);
        link->set_bounds({1, 2, 180, 17});
        link->set_anchors(ALL_SIDES);
        link->set_text(connected_component_text(m_property));
        link->set_background_color(status_background());
        copy_slot(panel.m_link_label_refresh, link->refresh_event);
        copy_slot(panel.m_connection_link_click, link->mouse_down_event);
        link->set_visible(true);
        m_editor = link;
        break;
    }
    case PVNLib::PROPERTY_MARKER_15:
    {
        auto* label = new Controls::Label(drawing);
        label->set_bounds({1, 3, 182, 18});
        label->set_anchors(ALL_SIDES);
        label->set_alignment(Controls::LABEL_ALIGN_CENTER);
        label->set_text(L"Must Be Connected!");
        label->set_text_color(warning_text());
        label->set_background_color(status_background());
        copy_slot(panel.m_warning_label_refresh, label->refresh_event);
        label->set_auto_size(true);
        label->set_visible(true);
        m_editor = label;
        m_label->set_text_color(RED);
        break;
    }
    case PVNLib::PROPERTY_MARKER_16:
    case PVNLib::PROPERTY_MARKER_17:
    {
        drawing = new Controls::OwnerDrawControl(m_row_panel);
        m_extra = drawing;
        drawing->set_bounds({EDITOR_LEFT, 1, EDITOR_RIGHT, 21});
        drawing->set_anchors(LEFT_TOP_RIGHT);
        bind_status_paint(panel, *drawing);
        drawing->set_visible(true);
        auto* label = new Controls::Label(drawing);
        label->set_bounds({1, 3, 182, 18});
        label->set_anchors(ALL_SIDES);
        label->set_alignment(Controls::LABEL_ALIGN_CENTER);
        label->set_text(L"Works When Connected");
        label->set_text_color(Controls::Utils::blend_system_colors(FACE, TEXT, 65));
        label->set_background_color(status_background());
        copy_slot(panel.m_warning_label_refresh, label->refresh_event);
        label->set_auto_size(true);
        label->set_visible(true);
        m_editor = label;
        break;
    }
    case PVNLib::PROPERTY_COMMENT:
    case PVNLib::PROPERTY_FLAGGED_STRING:
    {
        const bool note = type == PVNLib::PROPERTY_FLAGGED_STRING;
        if (note)
        {
            m_label->set_text(L"Note:");
            copy_slot(panel.m_note_caption_refresh, m_label->refresh_event);
            m_label->set_text_color(note_text());
        }
        else
            m_label->set_text(L"");
        auto* label = new Controls::Label(m_row_panel);
        label->set_bounds({EDITOR_LEFT, 6, note ? EDITOR_RIGHT : WIDTH, 21});
        label->set_anchors(LEFT_TOP_RIGHT);
        label->set_text_color(note_text());
        copy_slot(note ? panel.m_note_label_refresh : panel.m_text_label_refresh, label->refresh_event);
        label->set_word_wrap(true);
        m_editor = label;
        load_status(false);
        break;
    }
    default:
        break;
    }
}

void PropertyEditorRow::grow_to_text()
{
    auto* label = Zelk::checked_cast<Controls::Label>(m_editor);
    label->set_auto_size(true);
    m_height = label->get_bounds().height() + 8;
    const Controls::ControlRect row = m_row_panel->get_bounds();
    m_row_panel->set_bounds({row.left, row.top, row.right, row.top + double(m_height)});
}

void PropertyEditorRow::load_status(bool reloading)
{
    switch (m_property.get_type())
    {
    case PVNLib::PROPERTY_ITEM_REFERENCE:
    {
        // The input may be connected elsewhere since the row was built. A component that does not render has no
        // connections, so a connection to one met here means the graph is inconsistent.
        auto* link = Zelk::checked_cast<Controls::LinkLabel>(m_editor);
        const PVNLib::FilterItem* item = m_property.get_item_reference();
        if (reloading && item != nullptr &&
            item->get_class_info().get_class_type() == PVNLib::CLASS_TYPE_NON_RENDERABLE)
            throw Zelk::LogicError(L"Non-renderable component cannot be updated after some connection because it "
                                   L"cannot have any in/out connections.");
        link->set_text(connected_component_text(m_property));
        break;
    }
    case PVNLib::PROPERTY_COMMENT:
    case PVNLib::PROPERTY_FLAGGED_STRING:
    {
        auto* label = Zelk::checked_cast<Controls::Label>(m_editor);
        label->set_text(m_property.get_string());
        grow_to_text();
        const bool shown = m_property.get_type() == PVNLib::PROPERTY_COMMENT || m_property.get_string_flag();
        label->set_visible(shown);
        if (m_property.get_type() == PVNLib::PROPERTY_FLAGGED_STRING)
            m_label->set_visible(shown);
        break;
    }
    default:
        break;
    }
}

} // namespace PVN
