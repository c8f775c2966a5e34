/*
 * Keeps the on-screen state of one input row of a component box: its caption, its warning areas,
 * the small value field shown while the input is controlled, and the geometry of its connector and
 * line. The row does not paint itself into the box; a change of potential connection or highlight
 * is stored first and then reported to the box through update_connection_point_info. Positions are
 * worked out in workspace points from the box bounds plus the row's own offset, and converted to
 * screen at the end. Warning areas are held in a list whose indices start at 1, so 0 means absent.
 */
#include "Controls/Workspace/ConnectionPointInfo.h"

#include "Controls/BitmapDrawing.h"
#include "Controls/MaskedBitmap.h"
#include "Controls/TextDrawing.h"
#include "Controls/Widgets/ColorSwatches.h"
#include "Controls/Workspace/EditorMarks.h"
#include "Controls/Workspace/FilterEditor.h"
#include "Controls/Workspace/GeneralComponentInfo.h"
#include "Controls/Workspace/InfoArea.h"
#include "Controls/Workspace/WorkspaceDrawing.h"

#include "PVNLib/Core/Property.h"
#include "PVNLib/Graph/ConnectionPoint.h"
#include "PVNLib/Graph/Controls/ControlComponent.h"
#include "PVNLib/Graph/ClassInfo.h"
#include "PVNLib/Graph/FilterComponent.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"

#include <cmath>

namespace Controls
{

namespace D = WorkspaceDrawing;
using WorkspaceMath::divide;
using WorkspaceMath::truncate;

namespace
{

// One property-driven warning: key is looked up in the point's properties, while name identifies
// the info area, so two entries must not share a name.
struct Warning
{
    const wchar_t* key;
    const wchar_t* name;
    int32_t type;
};
const Warning warnings[] = {
    {L"ParticleAdapterWarning", L"Particle Adapter Warning", INFO_PARTICLE_ADAPTER_WARNING},
    {L"CroppedBomberParticleWarning", L"Cropped Bomber Particle Warning", INFO_CROPPED_PARTICLE_WARNING},
    {L"ClampWarning", L"Clamp Warning", INFO_RANGE_WARNING},
    {L"DirectSlaveConnectWarning", L"Direct Slave Connection", INFO_DIRECT_SLAVE_WARNING},
    {L"MissingRequiredSlaveWarning", L"Missing Required Slave", INFO_MISSING_REQUIRED_SLAVE_WARNING},
    {L"MetadataSuppressorsWarning", L"Metadata Suppressed", INFO_METADATA_SUPPRESSORS_WARNING},
    {L"SlaveInAccumulatedWarning", L"Slave In Accumulated Warning", INFO_SLAVE_IN_ACCUMULATED_WARNING}};
// Kept out of the table because it follows from the state of the connection, not from a property
// of the point.
const wchar_t* const sense_warning = L"Ridicolous Warning";

// Text for exception messages; it copes with a point that has no component by printing an empty
// name.
std::wstring describe_point(const PVNLib::ConnectionPoint& point)
{
    const PVNLib::FilterComponent* component = point.get_component();
    return Zelk::Strings::format(L"'%ls', component '%ls'(%ls)", point.get_name().c_str(),
                                 component != nullptr ? component->get_name().c_str() : L"",
                                 Zelk::describe_object(component).c_str());
}

} // namespace

// Starts the value field at 54 by 15 points and builds the warning areas at once, so a new row
// already shows the warnings its point carries.
ConnectionPointInfo::ConnectionPointInfo(GeneralComponentInfo& component_info, PVNLib::ConnectionPoint& point)
    : FilterItemInfo(component_info.get_owner()), m_component_info(component_info), m_point(point)
{
    set_width(54);
    set_height(15);
    update_warnings();
}

const PVNLib::FilterItem* ConnectionPointInfo::get_filter_item() const
{
    return &m_point;
}

PVNLib::FilterItem* ConnectionPointInfo::get_filter_item()
{
    return &m_point;
}

bool ConnectionPointInfo::is_connected() const
{
    return m_point.is_connected();
}

// The connection test comes first, so the point is asked about control only when something is
// connected to it.
bool ConnectionPointInfo::is_controlled() const
{
    return is_connected() && m_point.is_controlled();
}

bool ConnectionPointInfo::shows_remapper() const
{
    return is_controlled() && m_point.is_remapping_used();
}

// While a potential state is set this is false even for a connected point; clearing that state
// brings the connector back.
bool ConnectionPointInfo::has_connector_now() const
{
    return is_connected() && !m_potential_set;
}

std::wstring ConnectionPointInfo::get_caption() const
{
    const std::wstring caption = m_point.get_display_name();
    return caption.empty() ? FilterEditor::get_caption_text(0) : caption;
}

// Zero marks a width not measured yet. The font index 0 has to match the one paint_name draws
// with, or the measured width would not fit the drawn text.
double ConnectionPointInfo::get_caption_width()
{
    if (m_caption_width == 0.0)
        m_caption_width = get_editor_marks().measure_text_width(get_caption(), 0);
    return m_caption_width;
}

// Valid only between set_potential_state and clear_potential_state; outside that span it throws
// rather than return a meaningless false.
bool ConnectionPointInfo::get_potential_state() const
{
    if (!m_potential_set)
        throw Zelk::StateError(Zelk::Strings::format(
            L"Cannot get potential connection state for connection point info %p, connection point %ls.",
            static_cast<const void*>(this), describe_point(m_point).c_str()));
    return m_potential;
}

void ConnectionPointInfo::set_potential_state(bool state)
{
    // Setting the same state again must not trigger another update of the box. A first call with
    // false still goes through, because m_potential_set is then off.
    if (m_potential_set && m_potential == state)
        return;
    m_potential = state;
    m_potential_set = true;
    m_component_info.update_connection_point_info(*this);
}

void ConnectionPointInfo::clear_potential_state()
{
    if (!m_potential_set)
        return;
    m_potential_set = false;
    m_potential = false;
    m_component_info.update_connection_point_info(*this);
}

bool ConnectionPointInfo::is_highlight_accepting() const
{
    if (!m_highlight_on)
        throw Zelk::StateError(Zelk::Strings::format(L"The target highlight of connection point info %p is off.",
                                                     static_cast<const void*>(this)));
    return m_highlight_accepting;
}

void ConnectionPointInfo::set_highlight(bool on, bool accepting)
{
    // Accepting counts only while the highlight is on, so (false, true) is treated as (false,
    // false) and changes nothing on a row that is already off.
    if (m_highlight_on == on && m_highlight_accepting == (on && accepting))
        return;
    m_highlight_on = on;
    m_highlight_accepting = on && accepting;
    m_component_info.update_connection_point_info(*this);
}

// Brings the warning areas in line with the current state of the point. Areas are added only when
// absent and removed only when present, so repeated calls create no duplicates.
void ConnectionPointInfo::update_warnings()
{
    const bool insensible = is_controlled() && !m_point.is_connection_sensible();
    if (insensible)
    {
        if (find_info_area(sense_warning) == 0)
            add_info_area({sense_warning, 1, INFO_CONTROL_CLASS_WARNING}, false);
    }
    else if (const uint32_t index = find_info_area(sense_warning); index != 0)
        remove_info_area(index);
    else if (const uint32_t clamp = find_info_area(L"Clamp Warning"); clamp != 0)
        remove_info_area(clamp);
    PVNLib::PropertiesList properties;
    m_point.get_properties(properties, PVNLib::PROPERTY_INTERFACE_ORDINARY);
    for (const Warning& warning : warnings)
    {
        const bool present = PVNLib::has_property(properties, warning.key);
        // Looked up afresh for each warning, because an earlier pass may have added or removed an
        // area and so moved the indices.
        const uint32_t index = find_info_area(warning.name);
        if (present && index == 0)
            add_info_area({warning.name, 1, warning.type}, false);
        else if (!present && index != 0)
            remove_info_area(index);
    }
    mark_dirty();
}

// Asks the point itself instead of counting info areas, so the answer holds even before
// update_warnings has run. A new kind of warning has to be added to both methods.
bool ConnectionPointInfo::has_warnings() const
{
    if (is_controlled() && !m_point.is_connection_sensible())
        return true;
    PVNLib::PropertiesList properties;
    m_point.get_properties(properties, PVNLib::PROPERTY_INTERFACE_ORDINARY);
    for (const Warning& warning : warnings)
        if (PVNLib::has_property(properties, warning.key))
            return true;
    return false;
}

// Lays the areas out in one line after the value field, 7 points apart. With the row at x 200 and
// a value field 54 wide, the first area starts at 261; if that is 30 wide, the second starts at
// 298. Without a value field the first starts at 200. An area that is not in this row's list
// throws.
FilterEditorItemData::Point ConnectionPointInfo::get_info_area_position(const InfoArea& area) const
{
    Point position = get_position();
    double x = double(position.x);
    if (shows_remapper())
        x += get_width() + 7;
    for (const auto& entry : get_info_areas())
    {
        if (entry.get() == &area)
            return {x, position.y};
        x += entry->get_width() + 7;
    }
    const PVNLib::FilterComponent* component = m_point.get_component();
    throw Zelk::ArgumentError(Zelk::Strings::format(
        L"Info area '%ls' could not be found in connection point info '%ls'(component '%ls'(%ls)).",
        area.get_name().c_str(), m_point.get_name().c_str(), component != nullptr ? component->get_name().c_str() : L"",
        Zelk::describe_object(component).c_str()));
}

// The origin sits on the right edge of the box, 7 points below the top of the row. A box with top
// 50 and a row offset of 50 give y 107.
FilterEditorItemData::Point ConnectionPointInfo::get_connector_origin() const
{
    const Rect box = m_component_info.get_bounds();
    return {box.right, double(box.top) + double(m_row.top) + 7};
}

FilterEditorItemData::Rect ConnectionPointInfo::get_connector_rect(const WorkspaceView& view) const
{
    const Point origin = get_connector_origin();
    const double ox = double(origin.x);
    const double oy = double(origin.y);
    // An area 11 wide and 9 high: origin (300, 107) gives x 300 to 311 and y 103 to 112.
    return workspace_rect_to_screen({ox, oy - 4, ox + 11, oy - 4 + 9}, view);
}

// The line meets the last item to the right of the box: the connector tip if there is neither
// value field nor warning, else the last info area, else the value field. Whatever is appended to
// the row therefore moves the line's end outwards.
FilterEditorItemData::Point ConnectionPointInfo::get_line_anchor_in_view(const WorkspaceView& view) const
{
    Point point;
    if (!shows_remapper() && get_info_area_count() == 0)
    {
        const Point origin = get_connector_origin();
        point = {double(origin.x) + 11, origin.y};
    }
    else
    {
        // Indices start at 1, so the count itself is the index of the last area.
        const Rect bounds =
            get_info_area_count() > 0 ? get_info_area(get_info_area_count()).get_bounds() : get_bounds();
        point = {bounds.right, static_cast<double>(truncate(double(bounds.top) + double(bounds.bottom)) / 2)};
    }
    return workspace_to_screen(point, view);
}

FilterEditorItemData::Rect ConnectionPointInfo::get_row_rect_in_view(const WorkspaceView& view) const
{
    const Rect box = m_component_info.get_bounds();
    const double px = double(box.left);
    const double py = double(box.top);
    const double width = double(box.right - box.left);
    double x0;
    double x1;
    // The name lies beside the thumbnail frame, so the frame's width is left out at one end. In
    // left-to-right layout, box left 100, width 200, row left 5 and frame 60 give 167 to 300.
    // Otherwise the row starts at 105 and ends the inset short of the full width, at 235 for an
    // inset of 70.
    if (!view.left_to_right)
    {
        const bool control = dynamic_cast<const PVNLib::ControlComponent*>(&m_component_info.get_component());
        const EditorMarks& marks = get_editor_marks();
        const double inset = control ? marks.get_control_row_inset(false) : marks.get_row_inset(false);
        x0 = px + double(m_row.left);
        x1 = x0 + width - inset;
    }
    else
    {
        x0 = px + double(m_row.left) + double(get_editor_marks().get_thumbnail_frame_size().x) + 2;
        x1 = px + width;
    }
    return workspace_rect_to_screen({x0, py + double(m_row.top), x1, py + double(m_row.bottom)}, view);
}

void ConnectionPointInfo::paint_name(BitmapWrapper& target, const Rect& rect)
{
    D::Color color{0, 0, 0};
    // A potential state, when set, overrides the real one: a connected point whose potential state
    // is false loses its black name.
    const bool black = m_potential_set ? m_potential : is_connected();
    if (!black)
    {
        // Red needs flag 0x8 set and flag 0x2 clear; other unconnected names are grey.
        const bool required = (m_point.get_flags() & 0x8) != 0 && (m_point.get_flags() & 0x2) == 0;
        color = required ? D::Color{255, 0, 0} : D::Color{179, 179, 179};
    }
    const uint32_t flags = is_left_to_right() ? (0x56 | TF_SINGLE_LINE) : (0x54 | TF_SINGLE_LINE);
    D::text(target, get_caption(), rect, get_editor_marks().get_font(0), color, flags);
    if (m_separator_below)
    {
        // One device pixel in points, so the separator stays a hairline at any scale: with scale 2
        // and bottom 15 it is drawn at y 14.5.
        const double p = 1.0 / target.get_bitmap().get_display_scale();
        D::line(target, double(rect.left) - p, double(rect.bottom) - p, double(rect.right), double(rect.bottom) - p,
                {214, 214, 214});
    }
}

// Draws the value field of a controlled input into a scratch bitmap and keeps the result. Callers
// must check is_controlled first, since any other point throws.
void ConnectionPointInfo::render()
{
    if (!is_controlled())
        throw Zelk::StateError(
            Zelk::Strings::format(L"Cannot paint remapper for uncontrolled connection point '%ls'(%ls).",
                                  m_point.get_name().c_str(), describe_point(m_point).c_str()));
    const int32_t scale = get_scale();
    const double p = 1.0 / scale;
    const double w = get_width();
    const double h = get_height();
    const bool ltr = is_left_to_right();
    auto scratch = D::make_scratch(w, h, scale, {255, 255, 255});
    // The switch below can throw, so the guard is set up as soon as the bitmap exists; its release
    // is called only after keep_rendering has been given the finished bitmap.
    Zelk::ReleaseGuard guard(*scratch);
    const D::Color grey{229, 229, 229};
    const D::Color white{255, 255, 255};
    if (ltr)
        D::gradient_band(*scratch, {w - (38 - p), p, w - p, h}, white, grey);
    else
        D::gradient_band(*scratch, {p, p, 38, h}, grey, white);
    // The right and bottom edges, black at alpha 26, anti-aliased.
    const std::uint32_t edge = Utils::make_pixel(0, 0, 0, 26);
    Utils::draw_scaled_line(scratch->get_bitmap(), {w - p, 0}, {w - p, h - p}, edge, false);
    Utils::draw_scaled_line(scratch->get_bitmap(), {0, h - p}, {w - p, h - p}, edge, false);
    const PVNLib::Property value = m_point.get_property(L"CurrentValue", PVNLib::PROPERTY_INTERFACE_ORDINARY);
    std::wstring text;
    bool swatch = false;
    switch (value.get_type())
    {
    case PVNLib::PROPERTY_BOOL:
        text = value.get_bool() ? L"On" : L"Off";
        break;
    case PVNLib::PROPERTY_UNSIGNED:
        text = Zelk::Strings::format(L"%u", value.get_unsigned());
        break;
    case PVNLib::PROPERTY_REAL:
        // Shown as a percentage without a sign: 0.25 is printed from 25.
        text = Utils::format_real_short(value.get_real() * 100);
        break;
    case PVNLib::PROPERTY_VALUE:
        text = Utils::format_real_short(value.get_value());
        break;
    case PVNLib::PROPERTY_ANGLE:
        text = Utils::format_real_short(value.get_angle()) + L"\u00B0";
        break;
    case PVNLib::PROPERTY_COLOR:
    case PVNLib::PROPERTY_HDR_COLOR:
        swatch = true;
        break;
    case PVNLib::PROPERTY_STRING_LIST:
        // An index past the end of the list leaves the text empty, and the field is then drawn
        // blank.
        if (value.get_list_index() < value.get_list_item_count())
            text = value.get_list_item(value.get_list_index()).second;
        break;
    case PVNLib::PROPERTY_ITEM_REFERENCE:
    case PVNLib::PROPERTY_MARKER_15:
    case PVNLib::PROPERTY_MARKER_16:
    case PVNLib::PROPERTY_MARKER_17:
        throw Zelk::StateError(Zelk::Strings::format(L"Required connection point '%ls'(%ls) cannot be controlled.",
                                                     m_point.get_name().c_str(), describe_point(m_point).c_str()));
    case PVNLib::PROPERTY_COMMENT:
    case PVNLib::PROPERTY_FLAGGED_STRING:
        throw Zelk::StateError(
            Zelk::Strings::format(L"Property of type %i cannot be the proper value for connection point '%ls'(%ls).",
                                  int(value.get_type()), m_point.get_name().c_str(), describe_point(m_point).c_str()));
    default:
        break;
    }
    if (!text.empty())
    {
        const Rect rect = ltr ? Rect{10, 0, w - 5, h - 1} : Rect{5, 0, w - 10, h - 1};
        D::text(*scratch, text, rect, get_editor_marks().get_font(4), {0, 0, 0},
                ltr ? (0x156 | TF_SINGLE_LINE) : (0x154 | TF_SINGLE_LINE));
    }
    if (swatch)
    {
        // 15 x 9 points; a colour outside 0..1 as the high-precision swatch with the application's labels.
        const PVNLib::RGBAColor& color = value.get_color();
        // Keeps 4 points free at the outer edge: with width 54 the swatch runs from 35 to 50, or
        // from 4 to 19 when mirrored.
        const double x = ltr ? w - 4 - 15 : 4;
        const RealColor real{color.r, color.g, color.b, color.a};
        const Zelk::Graphics::Rect rect{x, 3, x + 15, 12};
        const RGBColor background = Utils::get_system_color(1);
        const RGBColor border = Utils::get_system_color(1000);
        bool in_range = true;
        // Alpha plays no part in the choice. One component outside the range is enough: (1.2, 0.5,
        // 0) takes the high-precision swatch, while (1, 0.5, 0) takes the plain one.
        for (double c : {color.r, color.g, color.b})
            in_range = in_range && c >= 0 && c <= 1;
        if (in_range)
            Utils::draw_color_swatch(*scratch, real, rect, background, border, 0.6, 4);
        else
            Utils::draw_hdr_color_swatch(*scratch, real, rect, background, border, get_owner()->get_swatch_markers(),
                                         0.6, 4);
    }
    keep_rendering(*scratch);
    guard.release();
    FilterEditorItemData::render();
}

} // namespace Controls
