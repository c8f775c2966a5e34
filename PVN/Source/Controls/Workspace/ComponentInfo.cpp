/*
 * Lays out and draws one component's box in the filter editor: a header, input rows and, for some
 * kinds, a thumbnail. The constructor sorts the visible connection points into rows and sizes the
 * box; render paints it into a scratch bitmap that becomes the cached rendering. Thumbnail pixels
 * pass through two blocks: a render fills the shared target, update_thumbnail copies it into the
 * box's own block, and draw_thumbnail composes that into the cached bitmap. Changed rows wait in a
 * dirty set until repaint_changed_parts or a full render paints them. Lock and HDR marks stay out
 * of the cached bitmap and are drawn over the box.
 */
#include "Controls/Workspace/ComponentInfo.h"

#include "Controls/BitmapDrawing.h"
#include "Controls/MaskedBitmap.h"
#include "Controls/SystemColors.h"
#include "Controls/TextDrawing.h"
#include "Controls/ThumbnailBlend.h"
#include "Controls/Widgets/ColorSwatches.h"
#include "Controls/Workspace/ConnectionPointInfo.h"
#include "Controls/Workspace/EditorMarks.h"
#include "Controls/Workspace/FilterEditor.h"
#include "Controls/Workspace/InfoArea.h"
#include "Controls/Workspace/WorkspaceDrawing.h"

#include "PVNLib/Core/Property.h"
#include "PVNLib/Graph/ClassInfo.h"
#include "PVNLib/Graph/ComponentInterface.h"
#include "PVNLib/Graph/ComponentManager.h"
#include "PVNLib/Graph/ConnectionPoint.h"
#include "PVNLib/Graph/Controls/ControlComponent.h"
#include "PVNLib/Graph/FilterComponent.h"
#include "PVNLib/Graph/GroupRootComponents.h"
#include "PVNLib/Graph/Map.h"
#include "PVNLib/Graph/RootComponent.h"
#include "PVNLib/Graph/SamplableComponent.h"
#include "PVNLib/Graph/ScriptSettings.h"
#include "PVNLib/Imaging/RenderingBlock.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

namespace Controls
{

namespace D = WorkspaceDrawing;
using WorkspaceMath::divide;
using WorkspaceMath::truncate;

namespace
{

// Box measurements in points, before the display scale. The painting code also holds literals that
// match them, such as the 19 of the header's text rectangle and the 53 of the control name's, so a
// change here has to reach those too.
constexpr double header_height = 19;
constexpr double row_height = 16;
constexpr double control_body_bottom = 54;
constexpr double control_label_width = 79;

// The groups of a box's input rows, in their order on the box: map inputs, value inputs, curve inputs.
enum RowGroup : int32_t
{
    // row_group does not return this value; layout uses it as the group before the first row.
    NO_ROW_GROUP = 0,
    MAP_ROWS = 1,
    VALUE_ROWS = 2,
    CURVE_ROWS = 3,
};

// The samplable flag wins over the source kind, so a flagged point lands among the map rows even
// when its source kind is a curve. Whatever is neither map nor curve counts as a value.
RowGroup row_group(const PVNLib::ConnectionPoint& point)
{
    const PVNLib::SourceKind kind = PVNLib::get_source_kind(point);
    if (kind == PVNLib::SOURCE_KIND_MAP || (point.get_flags() & PVNLib::CONNECTION_POINT_SAMPLABLE) != 0)
        return MAP_ROWS;
    if (kind == PVNLib::SOURCE_KIND_CURVE)
        return CURVE_ROWS;
    return VALUE_ROWS;
}

D::Color socket_color(RowGroup group)
{
    switch (group)
    {
    case MAP_ROWS:
        return {0, 229, 0};
    case CURVE_ROWS:
        return {158, 190, 255};
    default:
        return {205, 200, 195};
    }
}

std::wstring describe(const PVNLib::FilterComponent& component)
{
    return Zelk::describe_object(&component);
}

// Every pixel of one block into another of the same size, in the precision of each.
void copy_block_pixels(const PVNLib::RenderingBlock& from, PVNLib::RenderingBlock& to)
{
    // The smaller size bounds the loops, so blocks of different sizes copy their common top-left
    // part instead of running past a row.
    const int32_t width = std::min(from.get_width(), to.get_width());
    const int32_t height = std::min(from.get_height(), to.get_height());
    // Generic over both pixel types. The cast converts the channel type only and neither scales
    // nor clamps the value; decay_t strips the reference that decltype yields for an array
    // element.
    const auto copy = [&](const auto& source, auto& target) {
        for (int32_t y = 0; y < height; ++y)
        {
            const auto* in = source.get_row(y);
            auto* out = target.get_row(y);
            for (int32_t x = 0; x < width; ++x)
                for (int c = 0; c < 4; ++c)
                    out[x].channels[c] = static_cast<std::decay_t<decltype(out[x].channels[c])>>(in[x].channels[c]);
        }
    };
    if (from.is_high_precision())
    {
        if (to.is_high_precision())
            copy(from.get_high_precision_bitmap(), to.get_high_precision_bitmap());
        else
            copy(from.get_high_precision_bitmap(), to.get_low_precision_bitmap());
    }
    else if (to.is_high_precision())
        copy(from.get_low_precision_bitmap(), to.get_high_precision_bitmap());
    else
        copy(from.get_low_precision_bitmap(), to.get_low_precision_bitmap());
}

} // namespace

ComponentInfo::ComponentInfo(FilterEditor* owner, PVNLib::FilterComponent& component)
    : GeneralComponentInfo(owner, component)
{
    // The class type is kept as a plain number and compared with the Kind constants throughout, so
    // the two sets of values have to agree.
    m_kind = static_cast<int32_t>(component.get_class_info().get_class_type());
    m_is_control = dynamic_cast<PVNLib::ControlComponent*>(&component) != nullptr;
    // Has to follow the control flag, which decides where the rows start and how wide the box is.
    layout();
}

ComponentInfo::~ComponentInfo()
{
    // The rows were built with a reference to this box, so they go while its other members and its
    // base are still whole.
    m_rows.clear();
}

// Works in two passes: the first creates and places the rows and finds the widest caption, the
// second gives all rows a common width once the box's own width is known. Rows are appended
// without clearing m_rows, so the method expects a box that has none yet.
void ComponentInfo::layout()
{
    const EditorMarks& marks = get_editor_marks();
    const double thumbnail_width = double(marks.get_thumbnail_size().x);
    const double thumbnail_height = double(marks.get_thumbnail_size().y);
    double widest = 20;
    // Rows begin three points below the fixed part of the box: at 57 for a control, at 22 for any
    // other box.
    double y = m_is_control ? control_body_bottom + 3 : header_height + 3;
    std::vector<PVNLib::ConnectionPoint*> points;
    // A component that is not renderable has no interface to list here and ends up without rows.
    if (auto* renderable = dynamic_cast<PVNLib::RenderableComponent*>(&get_component()))
        for (PVNLib::ConnectionPoint* point : renderable->get_interface())
            if (PVNLib::ComponentInterface::is_visible_point(point))
                points.push_back(point);
    // Points of one group become neighbours, which the separator test below relies on. The sort is
    // stable, so inside a group they keep the order of the interface.
    std::stable_sort(points.begin(), points.end(),
                     [](const PVNLib::ConnectionPoint* a, const PVNLib::ConnectionPoint* b) {
                         return row_group(*a) < row_group(*b);
                     });
    const bool ltr = is_left_to_right();
    // Right to left, the rows sit on the other side of the thumbnail or value area. For a control
    // this comes to the box width minus 90 (12 + 79 - 1), so a label of 79 points ends 11 points
    // before the right edge.
    const double x0 = ltr            ? 8
                      : m_is_control ? EditorMarks::control_box_width - (12 + control_label_width) + 1
                                     : thumbnail_width + 15;
    RowGroup previous_group = NO_ROW_GROUP;
    for (PVNLib::ConnectionPoint* point : points)
    {
        auto row = std::make_unique<ConnectionPointInfo>(*this, *point);
        widest = std::max(widest, row->get_caption_width());
        const RowGroup group = row_group(*point);
        // The mark goes to the row added before this one, so the line falls under the last row of
        // the finished group. Rows of the groups map, map, curve give one separator, under the
        // second row, and none under the third.
        if (!m_rows.empty() && previous_group != group)
            m_rows.back()->set_separator_below(true);
        previous_group = group;
        row->set_row_rect({x0, y, x0 + row->get_caption_width(), y + row_height});
        y += row_height;
        m_rows.push_back(std::move(row));
    }
    if (m_is_control)
    {
        set_width(EditorMarks::control_box_width);
        // Without rows a control ends at 54. With two rows y runs through 57, 73 and 89, and the
        // height becomes 92.
        set_height(m_rows.empty() ? control_body_bottom : y + 3);
        for (auto& row : m_rows)
        {
            // Controls have a fixed width, so a long caption does not widen the box as it does
            // below; each label gets the same 79 points.
            Rect rect = row->get_row_rect();
            rect.right = double(rect.left) + control_label_width;
            row->set_row_rect(rect);
        }
    }
    else
    {
        // The width is rounded up to a multiple of 16. With the widest caption at 20 and a
        // thumbnail 64 wide, w is 107, the remainder 11 and the padding 5, giving 112. The outer
        // remainder turns a padding of 16 into 0 when w already fits.
        const int32_t w = truncate(std::floor(widest + 14 + thumbnail_width + 9));
        const int32_t pad = (16 - w % 16) % 16;
        set_width(w + pad);
        // The taller of thumbnail area and rows decides. A thumbnail 64 high needs 94 points: four
        // rows need only 89 and leave it at that, while five rows raise the height to 105.
        set_height(std::max(header_height + thumbnail_height + 10 + 1, y + 3));
        for (auto& row : m_rows)
        {
            Rect rect = row->get_row_rect();
            // The padding added to the box goes to the rows, so the gap between captions and
            // thumbnail does not vary with the rounding.
            rect.right = double(rect.left) + widest + pad;
            row->set_row_rect(rect);
        }
    }
    // The blocks start at factor 1; invalidate sizes them again when the scale changes.
    if (can_have_thumbnail())
        make_thumbnail_blocks(1.0);
}

void ComponentInfo::make_thumbnail_blocks(double factor)
{
    const FilterEditorItemData::Point size = get_editor_marks().get_thumbnail_size(factor);
    const PVNLib::RenderingBlock::Rectangle rectangle{0, 0, truncate(double(size.x)), truncate(double(size.y))};
    // A block of the right size is kept: the box's own block holds the thumbnail it shows. A target of another
    // size is replaced; a render still writing the old one holds it until that render ends.
    const auto fits = [&](const PVNLib::RenderingBlock* block) {
        // The rectangle starts at 0, so its x1 and y1 can be compared directly with a width and a
        // height.
        return block != nullptr && block->get_width() == rectangle.x1 && block->get_height() == rectangle.y1;
    };
    if (!fits(m_block.get()))
        m_block = std::make_unique<PVNLib::RenderingBlock>(rectangle, false, false);
    if (!fits(m_target_block.get()))
        m_target_block = std::make_shared<PVNLib::RenderingBlock>(rectangle, false, false);
}

// Row positions are derived from the box's position, so a move has to go through here or the rows
// stay behind. A box at x 100 with a width of 112 puts its rows at 230, each at its own top inside
// the box.
void ComponentInfo::set_position(const Point& point)
{
    FilterItemInfo::set_position(point);
    for (auto& row : m_rows)
        row->set_position({double(point.x) + get_width() + 18, double(point.y) + double(row->get_row_rect().top)});
}

void ComponentInfo::invalidate(double previous_scale, double new_scale)
{
    FilterItemInfo::invalidate(previous_scale, new_scale);
    if (can_have_thumbnail())
        make_thumbnail_blocks(new_scale);
    // A previous scale of 0 leaves the row rectangles as they are instead of dividing by it. Going
    // from 1 to 0.5, a row from 22 to 38 becomes one from 11 to 19.
    const double ratio = previous_scale != 0.0 ? new_scale / previous_scale : 1.0;
    for (auto& row : m_rows)
    {
        const Rect rect = row->get_row_rect();
        row->set_row_rect({double(rect.left) * ratio, double(rect.top) * ratio, double(rect.right) * ratio,
                           double(rect.bottom) * ratio});
        row->invalidate(previous_scale, new_scale);
    }
}

// The three root kinds and non-renderable components have no output connector. The connector
// geometry methods throw for them, so a caller asks here first, as paint_overlay does.
bool ComponentInfo::has_connector() const
{
    const PVNLib::FilterComponent& component = get_component();
    if (dynamic_cast<const PVNLib::RootComponent*>(&component) != nullptr ||
        dynamic_cast<const PVNLib::MapGroupRootComponent*>(&component) != nullptr ||
        dynamic_cast<const PVNLib::CurveGroupRootComponent*>(&component) != nullptr ||
        dynamic_cast<const PVNLib::NonRenderableComponent*>(&component) != nullptr)
        return false;
    return true;
}

bool ComponentInfo::has_warnings() const
{
    for (const auto& row : m_rows)
        if (row->has_warnings())
            return true;
    return false;
}

FilterEditorItemData::Point ComponentInfo::get_connector_origin() const
{
    if (!has_connector())
        throw Zelk::StateError(L"Unable to return connector origin for component which has no connector.");
    const Point position = get_position();
    // A control's connector is centred 18 + floor(35 / 2) = 35 points below the top of the box.
    // Other boxes take 24 plus half the thumbnail height, rounded down.
    const double a = m_is_control ? 18 : 24;
    const double h = m_is_control ? 35 : double(get_editor_marks().get_thumbnail_size().y);
    return {double(position.x) - 14, double(position.y) + a + std::floor(h / 2)};
}

FilterEditorItemData::Rect ComponentInfo::get_connector_rect(const WorkspaceView& view) const
{
    if (!has_connector())
        throw Zelk::StateError(L"Unable to return connector rectangle for component which has no connector.");
    const Point origin = get_connector_origin();
    const double ox = double(origin.x);
    const double oy = double(origin.y);
    // The rectangle spans the 14 points between the origin and the box's left edge, and reaches 7
    // above and 8 below the origin: an origin at y 100 gives 93 to 108.
    return workspace_rect_to_screen({ox, oy - 7, ox + 14, oy - 7 + 15}, view);
}

// Throws for a component without a connector, because it passes straight on to
// get_connector_origin.
FilterEditorItemData::Point ComponentInfo::get_highlight_anchor() const
{
    return get_connector_origin();
}

// Returns the first such row in display order, or null when no row has warnings. The box keeps
// ownership, so the pointer is good only as long as the row is.
ConnectionPointInfo* ComponentInfo::find_connection_point_info_with_warnings()
{
    for (auto& row : m_rows)
        if (row->has_warnings())
            return row.get();
    return nullptr;
}

// Refreshes the warnings of one row and queues it for repaint_changed_parts; nothing is painted
// here.
void ComponentInfo::update_connection_point_info(ConnectionPointInfo& info)
{
    bool found = false;
    for (auto& row : m_rows)
        found = found || row.get() == &info;
    // The dirty set keeps raw pointers and its rows are later painted into this box's bitmap, so a
    // row of another box is refused before anything changes.
    if (!found)
        throw Zelk::StateError(Zelk::Strings::format(
            L"Connection point '%ls'(%ls) not found in component '%ls'(%ls).",
            info.get_connection_point().get_name().c_str(), Zelk::describe_object(&info.get_connection_point()).c_str(),
            get_component().get_name().c_str(), describe(get_component()).c_str()));
    info.update_warnings();
    m_dirty_rows.insert(&info);
}

// Brings two info areas in line with the state of a group. Each one is added only when absent and
// removed only when present, so repeated calls do not pile up marks. Components that are not
// groups are left alone.
void ComponentInfo::update_group_marks()
{
    PVNLib::FilterComponent& component = get_component();
    if (!component.is_a_group())
        return;
    const PVNLib::ComponentManager* manager = get_owner()->get_component_manager();
    // Without a manager the count is 0, which removes an existing instance mark.
    const uint64_t instances =
        manager != nullptr ? manager->count_components_of_class(component.get_class_info().get_class_name()) : 0;
    // A result of 0 is read as "no such area"; any other value is the identifier passed on for
    // removal.
    const uint32_t instance = find_info_area(L"Instance");
    // The mark needs at least two components of the same class: a count of 1 adds nothing, 2 adds
    // the mark, and falling back to 1 takes it away again.
    if (instances >= 2 && instance == 0)
        add_info_area({L"Instance", 0, INFO_INSTANCED_GROUP}, true);
    else if (instances < 2 && instance != 0)
        remove_info_area(instance);
    const bool warnings = get_owner()->group_has_warning(component.get_name());
    const uint32_t inside = find_info_area(L"Warnings Inside!");
    if (warnings && inside == 0)
        add_info_area({L"Warnings Inside!", 1, INFO_WARNINGS_INSIDE}, false);
    else if (!warnings && inside != 0)
        remove_info_area(inside);
}

PVNLib::RenderingBlock& ComponentInfo::get_rendering_block()
{
    return existing_block(m_block);
}

PVNLib::RenderingBlock& ComponentInfo::get_target_rendering_block()
{
    return existing_block(m_target_block);
}

std::shared_ptr<PVNLib::RenderingBlock> ComponentInfo::share_target_rendering_block()
{
    // Called for its exception alone: a box without a target throws here instead of handing out an
    // empty pointer.
    existing_block(m_target_block);
    return m_target_block;
}

// A template because the box's own block sits in a unique_ptr and the target in a shared_ptr,
// while both need the same null test and error text.
template <class Pointer>
PVNLib::RenderingBlock& ComponentInfo::existing_block(const Pointer& block) const
{
    if (!block)
        throw Zelk::StateError(
            Zelk::Strings::format(L"Cannot get rendering block for component info filter item '%ls'(%ls)",
                                  get_component().get_name().c_str(), describe(get_component()).c_str()));
    return *block;
}

// Tells whether there is a picture to show at the moment. An ordinary box answers by its kind
// alone, but the answer of a colour or grayscale map control can change with its source or loaded
// image, so it should be asked again rather than remembered.
bool ComponentInfo::has_thumbnail() const
{
    if (!m_is_control)
        return m_kind == KindMap || m_kind == KindCurve;
    const auto& control = *Zelk::checked_cast<const PVNLib::ControlComponent>(&get_component());
    switch (control.get_control_type())
    {
    case PVNLib::CONTROL_CURVE:
        return true;
    case PVNLib::CONTROL_COLOR_MAP:
    case PVNLib::CONTROL_GRAYSCALE_MAP:
        // With a proxy point the answer depends on that point's source alone, and the ImageLoaded
        // property is not consulted.
        if (const PVNLib::ConnectionPoint* proxy = control.get_proxy_connection_point())
            return proxy->has_samplable_source();
        // A control on which the property lookup throws counts as having no image, so painting can
        // go on.
        try
        {
            return control.get_property(L"ImageLoaded", PVNLib::PROPERTY_INTERFACE_ORDINARY).get_bool();
        }
        catch (const Zelk::Exception&)
        {
            return false;
        }
    default:
        return false;
    }
}

// Compares the source's change counter with the one seen at the previous call and stores the new
// one whatever the answer. The call uses up the change: with 5 stored and a counter of 6 it
// returns false, and the next call returns true if a valid thumbnail exists and force is not set.
// A caller therefore has to act on the first false.
bool ComponentInfo::is_thumbnail_up_to_date(bool force)
{
    // Has to come before the next test, which throws for components without a thumbnail; a
    // non-renderable one simply has nothing to refresh.
    if (dynamic_cast<PVNLib::NonRenderableComponent*>(&get_component()) != nullptr)
        return true;
    if (!has_thumbnail())
        throw Zelk::LogicError(Zelk::Strings::format(L"Component '%ls'(%ls) has no thumbnail.",
                                                     get_component().get_name().c_str(),
                                                     describe(get_component()).c_str()));
    auto* renderable = Zelk::checked_cast<PVNLib::RenderableComponent>(&get_component());
    // Stays 0 when there is no samplable source. Once 0 is stored, only force or the lack of a
    // valid thumbnail makes the answer false.
    uint32_t revision = 0;
    if (auto* source = dynamic_cast<PVNLib::SamplableComponent*>(renderable->get_samplable_source()))
        revision = source->get_change_counter();
    const bool result = m_thumbnail_valid && !force && revision == m_thumbnail_revision;
    m_thumbnail_revision = revision;
    return result;
}

bool ComponentInfo::is_thumbnail_visible() const
{
    if (!has_thumbnail())
        return false;
    const WorkspaceView view = get_owner()->make_view_transform();
    // The whole box is tested against the client area, so the answer can be true while the
    // thumbnail zone itself lies outside it.
    return rects_intersect(get_view_rect(view), {0, 0, view.client_width, view.client_height});
}

// Setting the current state again returns before any check. A refused state throws before the
// assignment, so the old state stays in force.
void ComponentInfo::set_lock_state(int32_t state)
{
    if (state == m_lock_state)
        return;
    const PVNLib::FilterComponent& component = get_component();
    // LockedInsideGroup is accepted for groups only, and Locked is refused for non-renderable and
    // numeric components. Other states pass for any kind.
    if (state == LockedInsideGroup && !component.is_a_group())
        throw Zelk::RuntimeError(Zelk::Strings::format(
            L"Unable to set 'locked inside group' state for component '%ls' because it is not a group.",
            component.get_name().c_str()));
    if (state == Locked && m_kind == KindNonRenderable)
        throw Zelk::RuntimeError(Zelk::Strings::format(
            L"Unable to set locked state for non-renderable component '%ls'.", component.get_name().c_str()));
    if (state == Locked && m_kind == KindNumeric)
        throw Zelk::RuntimeError(Zelk::Strings::format(L"Unable to set locked state for numeric component '%ls'.",
                                                       component.get_name().c_str()));
    // The box is not marked for rendering: the lock is drawn by paint_overlay, not into the cached
    // bitmap.
    m_lock_state = state;
}

FilterEditorItemData::Rect ComponentInfo::get_bounding_rect(const WorkspaceView& view) const
{
    Rect bounds = get_view_rect(view);
    for (const auto& row : m_rows)
    {
        if (row->is_visible(view))
            bounds = unite_rects(bounds, row->get_view_rect(view));
        // The info areas of a row count even when the row itself is not visible in this view.
        for (const auto& area : row->get_info_areas())
            bounds = unite_rects(bounds, area->get_view_rect(view));
    }
    for (const auto& area : get_info_areas())
        bounds = unite_rects(bounds, area->get_view_rect(view));
    return bounds;
}

// ----------------------------------------------------------------------------------------------
// Rendering

void ComponentInfo::update_header(BitmapWrapper& bitmap)
{
    D::Color first;
    D::Color second;
    D::Color text;
    // Strength of the white lines along the top and left edges; curve headers lower it to 64.
    uint8_t highlight_alpha = 84;
    switch (m_kind)
    {
    case KindMap:
        first = {138, 228, 127};
        second = {128, 218, 117};
        text = {0, 70, 0};
        break;
    case KindCurve:
        first = {171, 196, 248};
        second = {161, 186, 238};
        text = {40, 40, 80};
        highlight_alpha = 64;
        break;
    case KindNumeric:
        first = {205, 200, 195};
        second = {195, 190, 185};
        text = {52, 50, 48};
        break;
    default:
        // render calls this method before it paints the body, so a component of any other kind
        // stops the rendering here.
        throw Zelk::LogicError(L"Non-renderable component cannot update its header using update_header method.");
    }
    const double width = get_width();
    // Only the left half blends from the first colour to the second; the right half is filled with
    // the second. A box 112 wide blends from 0 to 56.
    const double half = std::floor(width / 2);
    D::gradient_band(bitmap, {0, 0, half, header_height}, first, second);
    D::fill(bitmap, {half, 0, width, header_height}, second);
    // The size of one device pixel in points: 1 at display scale 1, 0.5 at scale 2. Subtracting it
    // from an edge gives the last pixel inside that edge.
    const double u = 1.0 / bitmap.get_bitmap().get_display_scale();
    // Lines to the last pixel column and row of the header, blended with their alpha.
    auto& pixels = bitmap.get_bitmap();
    const std::uint32_t highlight = Utils::make_pixel(255, 255, 255, highlight_alpha);
    Utils::draw_scaled_line(pixels, {0, 0}, {width - u, 0}, highlight, false);
    Utils::draw_scaled_line(pixels, {0, 0}, {0, header_height - u}, highlight, false);
    Utils::draw_scaled_line(pixels, {0, header_height - u}, {width - u, header_height - u},
                            Utils::make_pixel(0, 0, 0, 38), false);
    Utils::draw_scaled_line(pixels, {width - u, 0}, {width - u, header_height - u}, Utils::make_pixel(0, 0, 0, 5),
                            false);
    Zelk::NativeFont& font = get_editor_marks().get_font(1);
    // The text is centred by hand, so its height is needed before it is drawn. A text 14 points
    // high in the 19-point header starts at ceil(2.5) = 3.
    const Rect measured = Utils::measure_text(nullptr, get_component().get_class_info().get_display_name(),
                                              {6, 0, width - 20, 19}, font, TF_SINGLE_LINE);
    const double top = std::ceil((header_height - double(measured.bottom - measured.top)) / 2);
    D::text(bitmap, get_component().get_class_info().get_display_name(), {6, top, width - 20, header_height}, font,
            text, TF_END_ELLIPSIS | TF_NO_PREFIX | TF_SINGLE_LINE);
}

// Paints each caption, its socket at the box edge and the separator lines. The separators leave
// out a strip of zone_width points, which holds the thumbnail or the control's value: at the right
// in an ordinary left-to-right box, at the left in the other cases.
void ComponentInfo::paint_rows(BitmapWrapper& bitmap, double zone_width)
{
    const bool ltr = is_left_to_right();
    const double width = get_width();
    const double u = 1.0 / bitmap.get_bitmap().get_display_scale();
    const EditorMarks& marks = get_editor_marks();
    for (auto& row : m_rows)
    {
        const Rect rect = row->get_row_rect();
        row->paint_name(bitmap, rect);
        if (row->get_separator_below())
        {
            const double y = double(rect.bottom) - u;
            if (!ltr || m_is_control)
                D::line(bitmap, zone_width + 1, y, width - 1 - u, y, {214, 214, 214});
            else
                D::line(bitmap, 0, y, width - zone_width - 1 - u, y, {214, 214, 214});
        }
        const D::Color color = socket_color(row_group(row->get_connection_point()));
        // Both tones derive from the socket colour: the shade keeps 80 percent of each channel,
        // the light tone goes 70 percent of the way to white. The green 229 of a map socket gives
        // 183 and 247.
        const D::Color shade{D::round_byte(color.red * 0.8), D::round_byte(color.green * 0.8),
                             D::round_byte(color.blue * 0.8)};
        const D::Color light{D::round_byte(color.red + (255 - color.red) * 0.7),
                             D::round_byte(color.green + (255 - color.green) * 0.7),
                             D::round_byte(color.blue + (255 - color.blue) * 0.7)};
        // Painted before the socket, so that the socket stays on top where the two overlap. Until
        // the marks are loaded the row appears without it.
        if (row->get_connection_point().is_high_precision() && marks.are_marks_loaded())
        {
            const MaskedBitmap& image = marks.get_hdr_input_highlight_mark(ltr);
            const double image_width = double(image.get_width()) / image.get_display_scale();
            const double image_height = double(image.get_height()) / image.get_display_scale();
            const double top = std::floor((double(rect.top) + double(rect.bottom)) / 2 - image_height / 2);
            Utils::draw_masked_bitmap(bitmap, {ltr ? 0.0 : width - image_width, top}, image, 0);
        }
        // The socket is 4 wide and 7 high, centred on the row and rounded down: a row from 22 to
        // 38 gives 26.5 and thus a top of 26.
        const double top = std::floor((double(rect.top) + double(rect.bottom) - 7) / 2);
        const double left = ltr ? 0 : width - 4;
        D::fill(bitmap, {left, top, left + 4, top + 7}, color);
        // The column facing the captions: x 3 in a left-to-right box, the leftmost socket column
        // otherwise. The side on the box edge gets no shade.
        const double inner = ltr ? left + 4 - 1 : left;
        D::fill(bitmap, {left, top, left + 4, top + 1}, shade);
        D::fill(bitmap, {left, top + 6, left + 4, top + 7}, shade);
        D::fill(bitmap, {inner, top, inner + 1, top + 7}, shade);
        // These come last because they replace the two ends of the shaded inner column, one device
        // pixel each.
        D::fill(bitmap, {inner, top, inner + 1, top + u}, light);
        D::fill(bitmap, {inner, top + 7 - u, inner + 1, top + 7}, light);
    }
}

void ComponentInfo::paint_body(BitmapWrapper& bitmap)
{
    const bool ltr = is_left_to_right();
    const double width = get_width();
    const double height = get_height();
    const EditorMarks& marks = get_editor_marks();
    const double zone_width = double(marks.get_thumbnail_frame_size().x);
    const double zone_left = ltr ? width - zone_width - 1 : 1;
    const D::Color grey{229, 229, 229};
    const D::Color white{255, 255, 255};
    // The grey end lies at the outer edge of the box in both directions, hence the exchanged
    // colours.
    if (ltr)
        D::gradient_band(bitmap, {zone_left - 0.5, header_height, zone_left + zone_width + 0.5, height}, white, grey);
    else
        D::gradient_band(bitmap, {zone_left - 0.5, header_height, zone_left + zone_width + 0.5, height}, grey, white);
    const double u = 1.0 / bitmap.get_bitmap().get_display_scale();
    // The dividing line takes the pixel just outside the zone, on the side facing the rows.
    const double edge = ltr ? zone_left - u : zone_left + zone_width;
    D::line(bitmap, edge, header_height, edge, height - u, {214, 214, 214});
    paint_rows(bitmap, zone_width);
    // Only an empty frame is painted here. The picture comes from draw_thumbnail, which asks for
    // the same rectangle through thumbnail_destination.
    const Rect frame = marks.get_thumbnail_rect(ltr, width, height);
    D::fill(bitmap, {frame.left, frame.top, double(frame.right) - u, double(frame.bottom) - u}, {214, 214, 214});
    Utils::draw_rect_outline(bitmap.get_bitmap(),
                             {frame.left, frame.top, double(frame.right) - 2 * u, double(frame.bottom) - 2 * u},
                             Utils::make_pixel(196, 196, 196, 255));
}

void ComponentInfo::paint_control_body(BitmapWrapper& bitmap)
{
    const bool ltr = is_left_to_right();
    const double width = get_width();
    const double u = 1.0 / bitmap.get_bitmap().get_display_scale();
    const EditorMarks& marks = get_editor_marks();
    const Rect area =
        ltr ? Rect{69, header_height, 159, control_body_bottom} : Rect{1, header_height, 90, control_body_bottom};
    const D::Color grey{229, 229, 229};
    const D::Color white{255, 255, 255};
    if (ltr)
        D::gradient_band(bitmap, area, white, grey);
    else
        D::gradient_band(bitmap, area, grey, white);
    // The line divides the value area from the input rows; without rows the box ends at that
    // height and needs none.
    if (!m_rows.empty())
        D::line(bitmap, 0, control_body_bottom - u, width - u, control_body_bottom - u, {179, 179, 179});
    const auto& control = *Zelk::checked_cast<const PVNLib::ControlComponent>(&get_component());
    // Where the control's name starts. The 62 clears the value box, which ends at 55; narrower
    // contents such as the checkbox or the curve frame move the name to the left.
    double name_left = 62;
    std::wstring value_text;
    auto framed = [&](const Rect& rect) {
        D::fill(bitmap, rect, {214, 214, 214});
        Utils::draw_rect_outline(bitmap.get_bitmap(),
                                 {rect.left, rect.top, double(rect.right) - u, double(rect.bottom) - u},
                                 Utils::make_pixel(196, 196, 196, 255));
    };
    // The colour over a checkerboard of 4-point cells; a colour outside 0..1 as its high-precision
    // swatch with the application's labels.
    auto swatch = [&](const PVNLib::RGBAColor& color) {
        const RealColor real{color.r, color.g, color.b, color.a};
        const Rect rect{8, 26, 45 + u, 45 + u};
        const RGBColor background{255, 255, 255};
        const RGBColor border = Utils::get_system_color(1000);
        // Only red, green and blue decide; alpha is not looked at. A red of 1.2 leads to the
        // high-precision swatch, and so does a channel that is not a number, since it fails the
        // comparison.
        bool in_range = true;
        for (double c : {color.r, color.g, color.b})
            in_range = in_range && c >= 0 && c <= 1;
        if (in_range)
            Utils::draw_color_swatch(bitmap, real, rect, background, border, 0.6, 4);
        else
            Utils::draw_hdr_color_swatch(bitmap, real, rect, background, border, get_owner()->get_swatch_markers(), 0.6,
                                         4);
    };
    switch (control.get_control_type())
    {
    case PVNLib::CONTROL_COLOR_MAP:
    case PVNLib::CONTROL_GRAYSCALE_MAP:
        if (has_thumbnail())
        {
            // The frame stays empty until draw_thumbnail fills it; thumbnail_destination returns
            // the same rectangle for a map control, so the two have to change together.
            framed({8, 26, 46, 46});
            name_left = 52;
        }
        else if (control.get_control_type() == PVNLib::CONTROL_COLOR_MAP)
        {
            swatch(control.get_color());
            name_left = 52;
        }
        else
            value_text = Utils::format_real_short(control.get_real());
        break;
    case PVNLib::CONTROL_COLOR:
        swatch(control.get_color());
        name_left = 52;
        break;
    case PVNLib::CONTROL_SLIDER:
        // The slider's value is shown in hundredths and without a sign: 0.25 appears as 25.
        value_text = Utils::format_real_short(control.get_real() * 100);
        break;
    // An angle control keeps its degrees as a real value.
    case PVNLib::CONTROL_ANGLE:
        value_text = Utils::format_real_short(control.get_real()) + L"\u00B0";
        break;
    case PVNLib::CONTROL_INT_SLIDER:
        value_text = Zelk::Strings::format(L"%u", control.get_unsigned());
        break;
    case PVNLib::CONTROL_VALUE:
        value_text = Utils::format_real_short(control.get_value());
        break;
    case PVNLib::CONTROL_CHECKBOX:
    {
        Utils::draw_filled_frame(bitmap.get_bitmap(), {11, 29, 23, 41}, Utils::make_pixel(102, 102, 102, 255),
                                 Utils::make_pixel(255, 255, 255, 255));
        if (control.get_bool())
            for (int pass = 0; pass < 3; ++pass)
            {
                // The tick is drawn three times, each pass one device pixel lower, to thicken its
                // strokes. At scale 2 the offsets are 0, 0.5 and 1.
                const double dy = pass * u;
                D::line(bitmap, 14, 34 + dy, 16, 36 + dy, {178, 178, 178});
                D::line(bitmap, 16, 36 + dy, 20, 32 + dy, {178, 178, 178});
            }
        name_left = 30;
        break;
    }
    case PVNLib::CONTROL_CURVE:
        framed({8, 26, 28, 46});
        name_left = 34;
        break;
    default:
        break;
    }
    // The swatch, picture and checkbox cases leave the text empty and so get no value box.
    if (!value_text.empty())
    {
        Utils::draw_filled_frame(bitmap.get_bitmap(), {8, 26, 55, 45}, Utils::make_pixel(179, 179, 179, 255),
                                 Utils::make_pixel(255, 255, 255, 255));
        // Depends on the display scale: at scale 1, u is 1 and the shift 3; at scale 2, u is 0.5,
        // its floor 0 and the shift 1.
        const double top_shift = 1 + 2 * std::floor(u);
        D::text(bitmap, value_text, {8 + 5 + u, 26 + top_shift, 54, 44}, marks.get_font(2), {0, 0, 0},
                TF_END_ELLIPSIS | TF_SINGLE_LINE | TF_VCENTER);
    }
    paint_rows(bitmap, 90);
    std::wstring name;
    // A name whose lookup throws is treated like an empty one: the placeholder caption appears in
    // red instead of the rendering failing.
    try
    {
        name = control.get_property(L"Name", PVNLib::PROPERTY_INTERFACE_ORDINARY).get_localized_string().get_value();
    }
    catch (const Zelk::Exception&)
    {
        name.clear();
    }
    const bool untitled = name.empty();
    D::text(bitmap, untitled ? FilterEditor::get_caption_text(0) : name, {name_left, header_height, width - 6, 53},
            marks.get_font(3), untitled ? D::Color{255, 0, 0} : D::Color{0, 0, 0},
            TF_END_ELLIPSIS | TF_NO_PREFIX | TF_SINGLE_LINE | TF_VCENTER);
}

// Paints the complete box afresh: header first, then the body for its type, then the outer
// borders, which have to come last so that the body's fills do not cover them.
void ComponentInfo::render()
{
    const int32_t scale = get_scale();
    const double width = get_width();
    const double height = get_height();
    auto scratch = D::make_scratch(width, height, scale, {255, 255, 255});
    Zelk::ReleaseGuard guard(*scratch);
    update_header(*scratch);
    if (m_is_control)
        paint_control_body(*scratch);
    else
        paint_body(*scratch);
    const double u = 1.0 / scale;
    // The bottom and right borders, black at alpha 26, reaching the last pixel column and row.
    const std::uint32_t border = Utils::make_pixel(0, 0, 0, 26);
    Utils::draw_scaled_line(scratch->get_bitmap(), {0, height - u}, {width - u, height - u}, border, false);
    // Stops at the header, whose own right edge update_header has already drawn.
    Utils::draw_scaled_line(scratch->get_bitmap(), {width - u, height - u}, {width - u, header_height}, border, false);
    keep_rendering(*scratch);
    guard.release();
    // The full painting has included the rows, so row repaints still waiting are no longer needed.
    m_dirty_rows.clear();
    FilterEditorItemData::render();
    // The fresh box shows the thumbnail it was handed last: with its source unchanged no new one is asked for,
    // and the zone would stay an empty frame. A render in flight is not looked at.
    if (m_thumbnail_valid && m_block)
        draw_thumbnail();
}

// Replaces only the captions of queued rows in the cached bitmap, which spares a full render when
// nothing but their warnings changed.
void ComponentInfo::repaint_changed_parts()
{
    // A dirty box or one without a bitmap keeps its queue, because its next render paints the rows
    // and empties the set.
    if (m_dirty_rows.empty() || is_dirty() || !has_cached_bitmap())
        return;
    const int32_t scale = get_scale();
    MaskedBitmap& cached = get_cached_bitmap();
    for (ConnectionPointInfo* row : m_dirty_rows)
    {
        const Rect rect = row->get_row_rect();
        const double width = double(rect.right - rect.left);
        const double height = double(rect.bottom - rect.top);
        // A row without extent has nothing to paint; it still leaves the queue when the set is
        // cleared below.
        if (width <= 0 || height <= 0)
            continue;
        auto scratch = D::make_scratch(width, height, scale, {255, 255, 255});
        Zelk::ReleaseGuard guard(*scratch);
        // The caption is painted at the origin of a scratch as large as the row, then copied to
        // the row's place in device pixels. A row at 8, 22 lands at pixel 16, 44 when the scale is
        // 2.
        row->paint_name(*scratch, {0, 0, width, height});
        D::copy_into(*scratch, cached, truncate(double(rect.left) * scale), truncate(double(rect.top) * scale));
        guard.release();
    }
    cached.update_masks();
    m_dirty_rows.clear();
}

// Draws the marks that are not part of the cached bitmap, so a changed lock state or HDR mode
// needs no new rendering of the box. Numeric and non-renderable components show neither mark.
void ComponentInfo::paint_overlay(BitmapWrapper& target, const Rect& region, const WorkspaceView& view)
{
    if (m_kind == KindNumeric || m_kind == KindNonRenderable)
        return;
    const EditorMarks& marks = get_editor_marks();
    if (!marks.are_marks_loaded())
        return;
    const Rect rect = get_view_rect(view);
    const int32_t c = view.divisor();
    if (m_lock_state == Locked || m_lock_state == LockedInsideGroup)
    {
        const MaskedBitmap& lock =
            m_lock_state == Locked ? marks.get_lock_preview_mark() : marks.get_lock_preview_transparent_mark();
        // The division is between integers, and the maximum keeps a distance of at least 1: with a
        // divisor of 4, 20 becomes 5, while 3 becomes 0 and is raised to 1.
        const double dx = std::max(20 / c, 1);
        const double dy = std::max(3 / c, 1);
        draw_masked_at(target, lock, region, view, double(rect.right) - dx, double(rect.top) + dy);
    }
    // A map whose colours may leave 0..1, and a control that hands out such colours, show it at their output. A
    // script map answers from the settings a render worker copies when it prepares the script; the box reads the
    // component's own settings, which change only on this thread, and whose HDR flag that copy takes.
    const auto* map = dynamic_cast<const PVNLib::Map*>(&get_component());
    const auto* control = dynamic_cast<const PVNLib::ControlComponent*>(&get_component());
    const bool hdr_map =
        map != nullptr && (map->is_scriptable_component() ? map->get_script_settings().is_hdr() : map->clamps_output());
    const bool hdr_output = hdr_map || (control != nullptr && control->is_hdr_mode());
    // The connector test has to come first, because get_connector_rect throws for a component that
    // has none.
    if (hdr_output && has_connector())
    {
        const MaskedBitmap& image = marks.get_hdr_output_highlight_mark(view.left_to_right);
        const Rect connector = get_connector_rect(view);
        const double image_width = double(image.get_width()) / image.get_display_scale();
        const double image_height = double(image.get_height()) / image.get_display_scale();
        const double centre = (double(connector.top) + double(connector.bottom)) / 2;
        // The mark shrinks with the view, so half its height is divided by the divisor. For a
        // centre at 100, a mark 15 high and a divisor of 2, the top is ceil(96.25) = 97.
        const double top = std::ceil(centre - image_height / 2 / c);
        // The mark lies beyond the connector, on the side away from the box. Right to left it
        // starts at least 2 pixels from the connector's left edge, even when the view has shrunk
        // the connector to less.
        const double left = view.left_to_right
                                ? double(connector.left) - std::ceil(image_width / c)
                                : double(connector.left) + std::max(double(connector.right - connector.left), 2.0);
        draw_masked_at(target, image, region, view, left, top);
    }
}

// ----------------------------------------------------------------------------------------------
// Thumbnails

FilterEditorItemData::Rect ComponentInfo::thumbnail_destination() const
{
    if (!m_is_control)
        return get_editor_marks().get_thumbnail_rect(is_left_to_right(), get_width(), get_height());
    // Both rectangles repeat the frames that paint_control_body draws for map and curve controls.
    if (m_kind == KindMap)
        return {8, 26, 46, 46};
    if (m_kind == KindCurve)
        return {8, 26, 28, 46};
    if (m_kind == KindNumeric)
        throw Zelk::LogicError(L"Numeric component cannot have a thumbnail.");
    throw Zelk::LogicError(L"Non-renderable component cannot have a thumbnail.");
}

void ComponentInfo::update_thumbnail()
{
    // The render into the target has ended (its completion is reported on this thread, and the renderer takes
    // the next item only afterwards): its pixels become the box's thumbnail.
    if (m_block && m_target_block)
        copy_block_pixels(*m_target_block, *m_block);
    // A dirty box has to be rendered before there is a current bitmap to draw into. If a thumbnail
    // was already valid, render draws the new pixels itself and the work is done; for the first
    // thumbnail the flag is still false, so the call at the end draws it.
    if (is_dirty())
    {
        render();
        if (m_thumbnail_valid && m_block)
            return;
    }
    draw_thumbnail();
}

// Works in two steps: the block's pixels are composed in a scratch of the block's own size, then
// stretched to the destination and copied into the cached bitmap. It needs the box's own block and
// a cached bitmap to exist.
void ComponentInfo::draw_thumbnail()
{
    const Rect destination = thumbnail_destination();
    // Still needed after thumbnail_destination, which returns for an ordinary box without looking
    // at its kind.
    if (m_kind == KindNumeric)
        throw Zelk::LogicError(L"Cannot recieve component thumbnail for numeric component.");
    if (m_kind == KindNonRenderable)
        throw Zelk::LogicError(L"Cannot recieve component thumbnail for non-renderable component.");
    const PVNLib::RenderingBlock& block = get_rendering_block();
    const int32_t size_x = block.get_width();
    const int32_t size_y = block.get_height();
    auto thumbnail = D::make_scratch(size_x, size_y, 1, {255, 255, 255});
    Zelk::ReleaseGuard thumbnail_guard(*thumbnail);
    auto& pixels = thumbnail->get_bitmap();
    // The block's colour channel at (x, y), in either precision.
    const auto sample = [&](int32_t x, int32_t y, int32_t c) {
        if (block.is_high_precision())
            return block.get_high_precision_bitmap().get_row(y)[x].channels[c];
        return double(block.get_low_precision_bitmap().get_row(y)[x].channels[c]);
    };
    if (m_kind == KindMap)
    {
        double cell_x = 7;
        double cell_y = 7;
        if (m_is_control)
        {
            // Six preview points in block pixels: the preview is 38 × 20 points.
            cell_x = size_x / 38.0 * 6;
            cell_y = size_y / 20.0 * 6;
        }
        // The shared thumbnail blend with the workspace's own noise: the checkerboard and the dither bound to
        // the block's pixels, the fourth byte 0.
        const BlendRect all{0, 0, size_x, size_y};
        constexpr auto unit = ThumbnailBlend::NoiseUnit::WORKSPACE;
        if (block.is_high_precision())
            blend_block_over_checkerboard(pixels, block.get_high_precision_bitmap(), all, 0, 0, 0, 0, cell_x, cell_y,
                                          true);
        else
            blend_rendering_block(pixels, block.get_low_precision_bitmap(), all, 0, 0, 0, 0, cell_x, cell_y, true, 0,
                                  unit);
    }
    else if (m_kind == KindCurve)
    {
        // Curve pixels replace the white scratch without a checkerboard. Only the three colour
        // bytes are written; the fourth keeps what the scratch had.
        for (int32_t y = 0; y < size_y; ++y)
            for (int32_t x = 0; x < size_x; ++x)
                for (int32_t c = 0; c < 3; ++c)
                    pixels.get_row_data(y)[4 * x + c] = D::round_byte(sample(x, y, c) * 255.0);
        if (!m_is_control)
            for (int pass = 0; pass < 2; ++pass)
                for (int32_t m = 1; m <= 7; ++m)
                {
                    // Grid lines at odd eighths darken the picture by 5 percent, those at even
                    // eighths by 10: a byte of 200 becomes 190 or 180. Where two lines cross, both
                    // passes apply.
                    const double f = m % 2 == 1 ? 0.05 : 0.1;
                    const int32_t at = truncate(std::floor(size_x * m / 8.0));
                    for (int32_t t = 1; t < (pass == 0 ? size_x : size_y) - 1; ++t)
                    {
                        uint8_t* p = pass == 0 ? pixels.get_row_data(at) + 4 * t : pixels.get_row_data(t) + 4 * at;
                        for (int32_t c = 0; c < 3; ++c)
                            p[c] = D::round_byte(p[c] * (1.0 - f));
                    }
                }
        const RGBColor frame = Utils::get_system_color(1000);
        Utils::blend_rect_outline(pixels, {0, 0, size_x - 1, size_y - 1},
                                  RealColor{frame.red / 255.0, frame.green / 255.0, frame.blue / 255.0, 1.0}, 0.3);
    }
    // From here on render puts this picture back after repainting the box, and
    // is_thumbnail_up_to_date may answer true.
    m_thumbnail_valid = true;
    const int32_t scale = get_scale();
    const double dw = double(destination.right - destination.left);
    const double dh = double(destination.bottom - destination.top);
    auto stretched = D::make_scratch(dw, dh, scale, {255, 255, 255});
    Zelk::ReleaseGuard stretched_guard(*stretched);
    thumbnail->stretch_draw(stretched->get_context(), {0, 0, dw, dh}, {0, 0, double(size_x), double(size_y)});
    MaskedBitmap& cached = get_cached_bitmap();
    const int32_t px = truncate(double(destination.left) * scale);
    const int32_t py = truncate(double(destination.top) * scale);
    D::copy_into(*stretched, cached, px, py);
    const RGBColor frame = Utils::get_system_color(1000);
    // The outline is clipped to the cached bitmap, and the test below skips it when no extent is
    // left. With px at 16 and a stretched picture 76 pixels wide, the last column is 91.
    const int32_t right = std::min(px + stretched->get_bitmap().get_width(), cached.get_width()) - 1;
    const int32_t bottom = std::min(py + stretched->get_bitmap().get_height(), cached.get_height()) - 1;
    if (right > px && bottom > py)
        Utils::blend_rect_outline_bgra(cached, {px, py, right, bottom},
                                       RealColor{frame.red / 255.0, frame.green / 255.0, frame.blue / 255.0, 1.0}, 0.3);
    cached.update_masks();
    stretched_guard.release();
    thumbnail_guard.release();
}

} // namespace Controls
