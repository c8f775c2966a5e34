// Painting of the workspace: background and grid, item boxes with their shadows, group frames, wires
// and master-slave links, selection frames, connector marks, the line of a connecting drag, the rubber
// band, the group bar and the edge lines, composed offscreen and copied to the view at once.
#include "Controls/Workspace/FilterEditor.h"

#include "Controls/BitmapDrawing.h"
#include "Controls/BitmapWrapper.h"
#include "Controls/MaskedBitmap.h"
#include "Controls/Region.h"
#include "Controls/TextDrawing.h"
#include "Controls/Workspace/ComponentInfo.h"
#include "Controls/Workspace/ConnectionPointInfo.h"
#include "Controls/Workspace/EditorMarks.h"
#include "Controls/Workspace/GroupBar.h"
#include "Controls/Workspace/InfoArea.h"
#include "Controls/Workspace/NoteComponentInfo.h"
#include "Controls/Workspace/ShadowBitmapCache.h"
#include "Controls/Workspace/WorkspaceDrawing.h"

#include "PVNLib/Core/Property.h"
#include "PVNLib/Graph/ClassInfo.h"
#include "PVNLib/Graph/ConnectionPoint.h"
#include "PVNLib/Graph/Controls/ControlComponent.h"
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

const D::Color background{124, 124, 124};
const D::Color connection_colors[3] = {{85, 215, 70}, {120, 170, 255}, {184, 180, 176}};
const D::Color link_color{128, 218, 117};
const D::Color selection_color{255, 255, 180};

// m(v, k): v divided by the zoom divisor, at least k.
double m(double v, int32_t c, double k)
{
    return std::max(double(divide(v, c)), k);
}

// An aliased line between canvas points; doubled one device pixel aside on a double-density canvas.
void canvas_line(BitmapWrapper& bitmap, double x0, double y0, double x1, double y1, D::Color color, uint8_t alpha = 255)
{
    D::line(bitmap, x0, y0, x1, y1, color, alpha);
    const int32_t s = bitmap.get_bitmap().get_display_scale();
    if (s < 2)
        return;
    const double p = 1.0 / s;
    if (std::fabs(y1 - y0) > std::fabs(x1 - x0))
        D::line(bitmap, x0 + p, y0, x1 + p, y1, color, alpha);
    else
        D::line(bitmap, x0, y0 + p, x1, y1 + p, color, alpha);
}

int32_t output_kind(const PVNLib::FilterComponent& component, const wchar_t* message)
{
    const uint32_t kind = component.get_class_info().get_class_type();
    if (kind > 2)
        throw Zelk::LogicError(message);
    return static_cast<int32_t>(kind);
}

double image_width(const MaskedBitmap& image)
{
    return double(image.get_width()) / std::max(image.get_display_scale(), 1);
}

double image_height(const MaskedBitmap& image)
{
    return double(image.get_height()) / std::max(image.get_display_scale(), 1);
}

} // namespace

bool FilterEditor::on_render(Zelk::GraphicsContext& context, const Region& update_region)
{
    const Rect update = update_region.get_bounds();
    BitmapWrapper& bitmap = paint_offscreen(&update);
    bitmap.draw(context, {0, 0, m_client_width, m_client_height}, {0, 0});
    return false;
}

FilterEditor::Rect FilterEditor::get_notice_rect() const
{
    double cx = m_client_width / 2;
    double cy = m_client_height / 2;
    if (!m_z_order.empty())
    {
        const Rect bounds = get_items_screen_bounds(make_view_transform());
        cx = (double(bounds.left) + double(bounds.right)) / 2;
        cy = (double(bounds.top) + double(bounds.bottom)) / 2;
    }
    double left = std::clamp(cx - 87, 0.0, std::max(0.0, m_client_width - 174));
    double top = std::clamp(cy - 42, 0.0, std::max(0.0, m_client_height - 84));
    left = std::floor(left);
    top = std::floor(top);
    return {left + 20, top + 20, left + 20 + 134, top + 20 + 44};
}

bool FilterEditor::compute_nothing_visible(const ViewTransform& view) const
{
    const Rect canvas{0, 0, m_client_width, m_client_height};
    for (const GeneralComponentInfo* info : m_z_order)
        if (rects_intersect(info->get_bounding_rect(view), canvas))
            return false;
    for (const auto& [name, info] : m_group_item_infos)
    {
        const auto* box = dynamic_cast<const ComponentInfo*>(info);
        auto* renderable = dynamic_cast<PVNLib::RenderableComponent*>(&info->get_component());
        if (box == nullptr || renderable == nullptr || !box->has_connector())
            continue;
        const Point from = box->get_connector_origin_in_view(view);
        for (PVNLib::ConnectionPoint* point : renderable->get_outgoing_connections())
        {
            const PVNLib::FilterComponent* owner = point->get_component();
            if (owner == nullptr || !has_item_info(owner->get_name()))
                continue;
            const ConnectionPointInfo* row = nullptr;
            if (auto* target = dynamic_cast<ComponentInfo*>(&find_item_info(owner->get_name())))
                for (const auto& entry : target->get_connection_point_infos())
                    if (&entry->get_connection_point() == point)
                        row = entry.get();
            if (row == nullptr)
                continue;
            // The wire of a control that may remap its value ends at the remapper box beside the input.
            Point to = row->get_connector_origin_in_view(view);
            to.x = double(to.x) + 11;
            if (const auto* control = dynamic_cast<const PVNLib::ControlComponent*>(renderable);
                control != nullptr && control->supports_remapping())
            {
                const Rect rect = row->get_view_rect(view);
                to = {rect.right, (double(rect.top) + double(rect.bottom)) / 2};
            }
            Zelk::Graphics::IntPoint a{truncate(double(from.x)), truncate(double(from.y))};
            Zelk::Graphics::IntPoint b{truncate(double(to.x)), truncate(double(to.y))};
            if (Utils::clip_line({0, 0, truncate(m_client_width) - 1, truncate(m_client_height) - 1}, a, b))
                return false;
        }
    }
    return true;
}

void FilterEditor::draw_wire(BitmapWrapper& bitmap, const ViewTransform& view, const Point& source, const Point& target,
                             uint32_t color_index)
{
    const D::Color color = connection_colors[std::min<uint32_t>(color_index, 2)];
    const int32_t s = bitmap.get_bitmap().get_display_scale();
    const int32_t c = view.divisor();
    const double dir = view.left_to_right ? -1 : 1;
    const double a = double(truncate(2.0 * s) / c) / s;
    const double b = double(truncate(4.0 * s) / c) / s;
    const double sx = double(source.x);
    const double sy = double(source.y);
    const double tx = double(target.x);
    const double ty = double(target.y);
    canvas_line(bitmap, sx, sy, sx - a * dir, sy, color);
    canvas_line(bitmap, sx - a * dir, sy, tx + b * dir, ty, color);
    canvas_line(bitmap, tx + b * dir, ty, tx, ty, color);
}

void FilterEditor::paint_connections(BitmapWrapper& bitmap, const ViewTransform& view)
{
    for (const auto& [name, info] : m_group_item_infos)
    {
        if (auto* box = dynamic_cast<ComponentInfo*>(info); box != nullptr && box->has_connector())
        {
            auto* renderable = Zelk::checked_cast<PVNLib::RenderableComponent>(&info->get_component());
            const int32_t kind = output_kind(
                *renderable,
                L"Non-renderable component cannot draw a connector because it cannot have any in/out connections.");
            const Point from = box->get_connector_origin_in_view(view);
            for (PVNLib::ConnectionPoint* point : renderable->get_outgoing_connections())
            {
                const PVNLib::FilterComponent* owner = point->get_component();
                if (owner == nullptr || !has_item_info(owner->get_name()))
                    continue;
                ConnectionPointInfo& row = find_connection_point_info(owner->get_name(), point->get_name());
                if (!point->is_connected() || row.is_highlight_on())
                    continue;
                if (!row.has_connector())
                    throw Zelk::StateError(
                        Zelk::Strings::format(L"Filter item info for connection point '%ls'(%ls) has no connector.",
                                              point->get_name().c_str(), Zelk::describe_object(point).c_str()));
                const Point to = row.get_connector_origin_in_view(view);
                draw_wire(bitmap, view, from, to, uint32_t(kind));
                if (row.shows_remapper() || row.get_info_area_count() > 0)
                {
                    const D::Color color = connection_colors[kind];
                    Point anchor = to;
                    std::vector<Rect> rects;
                    if (row.shows_remapper())
                        rects.push_back(row.get_view_rect(view));
                    for (const auto& area : row.get_info_areas())
                        rects.push_back(area->get_view_rect(view));
                    for (const Rect& rect : rects)
                    {
                        const double middle = (double(rect.top) + double(rect.bottom)) / 2;
                        const double near_side = view.left_to_right ? double(rect.right) : double(rect.left);
                        canvas_line(bitmap, double(anchor.x), double(anchor.y), near_side, middle, color);
                        anchor = {view.left_to_right ? rect.left : rect.right, middle};
                    }
                }
            }
        }
        if (info->get_component().get_slaves_count() > 0)
            paint_master_slave_links(bitmap, view, *info);
    }
}

void FilterEditor::paint_master_slave_links(BitmapWrapper& bitmap, const ViewTransform& view,
                                            GeneralComponentInfo& master)
{
    auto* renderable = dynamic_cast<PVNLib::RenderableComponent*>(&master.get_component());
    if (renderable == nullptr)
        return;
    const int32_t c = view.divisor();
    const double g = std::floor(16.0 / c);
    const bool ltr = view.left_to_right;
    const Rect master_rect = master.get_view_rect(view);
    const double xm = ltr ? double(master_rect.right) + 2 * g : double(master_rect.left) - 2 * g;
    double highest = double(master_rect.top);
    struct Riser
    {
        double x;
        double top;
    };
    std::vector<Riser> risers;
    for (PVNLib::RenderableComponent* slave : renderable->get_slaves())
    {
        if (!has_item_info(slave->get_name()) || m_group_item_infos.count(slave->get_name()) == 0)
            continue;
        const Rect rect = find_item_info(slave->get_name()).get_view_rect(view);
        risers.push_back({ltr ? double(rect.left) - 2 * g : double(rect.right) + 2 * g, double(rect.top)});
        highest = std::min(highest, double(rect.top));
    }
    if (risers.empty())
        return;
    const double yb = highest - 3 * g;
    auto arc = [&](double cx, double cy, double r, double from, double to) {
        if (r < 1)
            return;
        const double step = 2 * M_PI / 28;
        double previous_x = cx + std::floor(r * std::cos(from));
        double previous_y = cy + std::floor(r * std::sin(from));
        for (double t = from + step; t <= to + 1e-9; t += step)
        {
            const double x = cx + std::floor(r * std::cos(t));
            const double y = cy + std::floor(r * std::sin(t));
            canvas_line(bitmap, previous_x, previous_y, x, y, link_color);
            previous_x = x;
            previous_y = y;
        }
    };
    auto half = [](double distance) { return double(truncate(std::fabs(distance)) / 2); };
    double r_min = g;
    double leftmost = xm;
    double rightmost = xm;
    for (const Riser& riser : risers)
    {
        const double r = std::min(g, half(riser.x - xm));
        canvas_line(bitmap, riser.x, riser.top, riser.x, yb + r, link_color);
        if (riser.x > xm)
            arc(riser.x - r, yb + r, r, r < g ? M_PI : 3 * M_PI / 2, 2 * M_PI);
        else
            arc(riser.x + r, yb + r, r, M_PI, r < g ? 2 * M_PI : 3 * M_PI / 2);
        if (r < g)
            r_min = std::min(r_min, r);
        leftmost = std::min(leftmost, riser.x);
        rightmost = std::max(rightmost, riser.x);
    }
    canvas_line(bitmap, xm, double(master_rect.top), xm, yb + r_min, link_color);
    if (rightmost > xm)
    {
        const double r = std::min({g, r_min, half(rightmost - xm)});
        arc(xm + r, yb + r, r, M_PI, 3 * M_PI / 2);
    }
    if (leftmost < xm)
    {
        const double r = std::min({g, r_min, half(xm - leftmost)});
        arc(xm - r, yb + r, r, 3 * M_PI / 2, 2 * M_PI);
    }
    if (leftmost <= xm - 2 * g)
        canvas_line(bitmap, leftmost + g, yb, xm - g, yb, link_color);
    if (rightmost >= xm + 2 * g)
        canvas_line(bitmap, xm + g, yb, rightmost - g, yb, link_color);
}

void FilterEditor::paint_selection_frame(BitmapWrapper& bitmap, const ViewTransform& view, FilterEditorItemData& info)
{
    const int32_t c = view.divisor();
    const Rect rect = info.get_view_rect(view);
    const double h = m(5, c, 2);
    const double v = m(5, c, 2);
    const double corner = m(6, c, 1);
    const double band = m(3, c, 1);
    const Rect outer{double(rect.left) - h, double(rect.top) - v, double(rect.right) + h, double(rect.bottom) + v};
    const Rect whole{0, 0, m_client_width, m_client_height};
    if (!rects_intersect(outer, whole))
        return;
    const double ol = double(outer.left);
    const double ot = double(outer.top);
    const double orr = double(outer.right);
    const double ob = double(outer.bottom);
    D::fill(bitmap, {ol + corner, ot, orr - corner, ot + band}, selection_color);
    D::fill(bitmap, {ol + corner, ob - band, orr - corner, ob}, selection_color);
    // The side bands, with gaps where inputs and the output meet the frame at actual size.
    auto side = [&](double x0, double x1, std::vector<std::pair<double, double>> gaps) {
        double y = ot + corner;
        std::sort(gaps.begin(), gaps.end());
        for (const auto& [gap_top, gap_bottom] : gaps)
        {
            if (gap_top > y)
                D::fill(bitmap, {x0, y, x1, std::min(gap_top, ob - corner)}, selection_color);
            y = std::max(y, gap_bottom);
        }
        if (y < ob - corner)
            D::fill(bitmap, {x0, y, x1, ob - corner}, selection_color);
    };
    std::vector<std::pair<double, double>> input_gaps;
    std::vector<std::pair<double, double>> output_gaps;
    const EditorMarks& marks = *m_marks;
    auto* box = dynamic_cast<ComponentInfo*>(&info);
    if (view.zoom_level == 0 && box != nullptr && box->has_connector() && marks.are_marks_loaded())
    {
        const bool mirrored = view.left_to_right;
        for (const auto& row : box->get_connection_point_infos())
        {
            const bool open = row->is_highlight_on() ? row->is_highlight_accepting() : row->is_connected();
            if (!open)
                continue;
            const Rect target = row->get_connector_rect(view);
            const double top = double(target.top) + 3 - 3;
            input_gaps.push_back({top, top + 9});
            const MaskedBitmap& bar = marks.get_connector_bar_mark(2, mirrored);
            draw_masked_at(bitmap, bar, whole, {0, 0, 0, 0, 0, false}, mirrored ? ol : orr - band, top);
        }
        const Rect nose = box->get_connector_rect(view);
        const double top = double(nose.top) - 1;
        output_gaps.push_back({top, top + 17});
        draw_masked_at(bitmap, marks.get_connector_bar_mark(0, mirrored), whole, {0, 0, 0, 0, 0, false},
                       mirrored ? orr - band : ol, top);
    }
    const bool ltr = view.left_to_right;
    side(ol, ol + band, ltr ? input_gaps : output_gaps);
    side(orr - band, orr, ltr ? output_gaps : input_gaps);
    draw_masked_at(bitmap, marks.get_small_arc_mark(0), whole, view, ol, ot);
    draw_masked_at(bitmap, marks.get_small_arc_mark(1), whole, view, orr - corner, ot);
    draw_masked_at(bitmap, marks.get_small_arc_mark(2), whole, view, ol, ob - corner);
    draw_masked_at(bitmap, marks.get_small_arc_mark(3), whole, view, orr - corner, ob - corner);
}

void FilterEditor::paint_group_frame(BitmapWrapper& bitmap, const ViewTransform& view, GeneralComponentInfo& info)
{
    const int32_t c = view.divisor();
    Rect rect = info.get_view_rect(view);
    if (info.get_info_area_count() > 0)
        rect.bottom = info.get_info_area(info.get_info_area_count()).get_view_rect(view).bottom;
    const double pad = m(16, c, 2);
    const double corner = m(18, c, 1);
    const double band = m(14, c, 1);
    const double ol = double(rect.left) - pad;
    const double ot = double(rect.top) - pad;
    const double orr = double(rect.right) + pad;
    const double ob = double(rect.bottom) + pad;
    const D::Color white{255, 255, 255};
    D::blend(bitmap, {ol + corner, ot, orr - corner, ot + band}, white, 51);
    D::blend(bitmap, {ol + corner, ob - band, orr - corner, ob}, white, 51);
    D::blend(bitmap, {ol, ot + corner, ol + band, ob - corner}, white, 51);
    D::blend(bitmap, {orr - band, ot + corner, orr, ob - corner}, white, 51);
    const Rect whole{0, 0, m_client_width, m_client_height};
    draw_masked_at(bitmap, m_marks->get_large_arc_mark(0), whole, view, ol, ot);
    draw_masked_at(bitmap, m_marks->get_large_arc_mark(1), whole, view, orr - corner, ot);
    draw_masked_at(bitmap, m_marks->get_large_arc_mark(2), whole, view, ol, ob - corner);
    draw_masked_at(bitmap, m_marks->get_large_arc_mark(3), whole, view, orr - corner, ob - corner);
    for (const auto& area : info.get_info_areas())
    {
        const Rect a = area->get_view_rect(view);
        const double thickness = std::max(std::floor(m(3, c, 1)), 1.0);
        const double top = double(a.top) - m(5, c, 2);
        D::blend(bitmap, {double(a.left) + thickness, top, double(a.right) - thickness, top + thickness}, white, 51);
        draw_masked_at(bitmap, m_marks->get_pointer_mark(0), whole, view, double(a.left) - m(2, c, 1),
                       double(a.top) - m(9, c, 1));
        draw_masked_at(bitmap, m_marks->get_pointer_mark(1), whole, view, double(a.right) - m(3, c, 1),
                       double(a.top) - m(9, c, 1));
    }
}

void FilterEditor::paint_marks(BitmapWrapper& bitmap, const ViewTransform& view, const Rect& canvas, const Rect& update)
{
    const bool mirrored = view.left_to_right;
    for (auto entry = m_z_order.rbegin(); entry != m_z_order.rend(); ++entry)
    {
        GeneralComponentInfo* info = *entry;
        auto frame = [&](FilterEditorItemData& data) {
            if (data.is_visible(view) && data.is_selectable() && data.is_selected() &&
                rects_intersect(data.get_view_rect(view), update))
                paint_selection_frame(bitmap, view, data);
        };
        if (auto* box = dynamic_cast<ComponentInfo*>(info))
        {
            frame(*box);
            for (const auto& area : box->get_info_areas())
                frame(*area);
            for (const auto& row : box->get_connection_point_infos())
            {
                frame(*row);
                for (const auto& area : row->get_info_areas())
                    frame(*area);
            }
            const bool marks = m_marks->are_marks_loaded();
            // The box's output nose, each input's arrow.
            if (marks && box->has_connector())
            {
                const int32_t kind = output_kind(
                    box->get_component(),
                    L"Non-renderable component cannot have a connector because it cannot have any in/out connections.");
                const Rect nose = box->get_connector_rect(view);
                draw_masked_at(bitmap, m_marks->get_connector_nose_mark(uint32_t(kind), mirrored), canvas, view,
                               double(nose.left), double(nose.top));
                if (box->get_connector_highlight())
                {
                    const MaskedBitmap& grip = m_marks->get_nose_drag_mark(uint32_t(kind), mirrored);
                    const Point anchor = box->get_highlight_anchor();
                    const double x =
                        mirrored ? double(anchor.x) + 3 : double(anchor.x) - (std::ceil(image_width(grip)) - 3);
                    const Point at = workspace_to_screen({x, double(anchor.y)}, view);
                    const double top = double(at.y) - image_height(grip) / 2 / view.divisor();
                    draw_masked_at(bitmap, grip, canvas, view, double(at.x), top);
                }
            }
            for (const auto& row : box->get_connection_point_infos())
            {
                if (marks && row->has_connector())
                    if (const PVNLib::RenderableComponent* source =
                            row->get_connection_point().get_connected_component())
                    {
                        const int32_t kind =
                            output_kind(*source, L"Non-renderable component cannot have a connector because it "
                                                 L"cannot have any in/out connections.");
                        const Rect arrow = row->get_connector_rect(view);
                        draw_masked_at(bitmap, m_marks->get_connector_arrow_mark(uint32_t(kind), mirrored), canvas,
                                       view, double(arrow.left), double(arrow.top));
                    }
            }
        }
        else if (auto* note = dynamic_cast<NoteComponentInfo*>(info))
        {
            frame(*note);
        }
        else
            throw Zelk::LogicError(L"Unknown type of implementation for GeneralComponentInfo.");
    }
}

void FilterEditor::paint_connecting_line(BitmapWrapper& bitmap, const ViewTransform& view, const Rect& region)
{
    if (m_state.m_mode == MODE_CONNECTING)
    {
        const PVNLib::FilterComponent* source = nullptr;
        Point from;
        if (auto* box = dynamic_cast<ComponentInfo*>(m_state.m_item))
        {
            source = &box->get_component();
            from = box->get_connector_origin_in_view(view);
        }
        else if (auto* row = dynamic_cast<ConnectionPointInfo*>(m_state.m_item))
        {
            source = row->get_connection_point().get_connected_component();
            if (source == nullptr || !has_item_info(source->get_name()))
                return;
            from = find_item_info(source->get_name()).get_connector_origin_in_view(view);
        }
        else
            throw Zelk::StateError(Zelk::Strings::format(L"Unexpected filter item type %ls.",
                                                         Zelk::describe_object(m_state.m_item).c_str()));
        const int32_t kind = output_kind(
            *source,
            L"Non-renderable component cannot paint current connection because it cannot have any in/out connections.");
        Point end = m_state.m_pointer;
        const HitTestResult hit = hit_test(end, 1);
        if (hit.kind == HITTEST_CONNECTION_TARGET)
            if (auto* target = dynamic_cast<ConnectionPointInfo*>(hit.object);
                target != nullptr && target->is_highlight_on())
                end = target->get_connector_origin_in_view(view);
        const int32_t c = view.divisor();
        double arrow_width = 11;
        double arrow_height = 9;
        const MaskedBitmap* arrow = nullptr;
        if (m_marks->are_marks_loaded())
        {
            arrow = &m_marks->get_connector_arrow_mark(uint32_t(kind), view.left_to_right);
            arrow_width = image_width(*arrow);
            arrow_height = image_height(*arrow);
        }
        const double shift = arrow_width / c;
        const Point wire_end{view.left_to_right ? double(end.x) - shift : double(end.x) + shift, end.y};
        draw_wire(bitmap, view, from, wire_end, uint32_t(kind));
        if (arrow != nullptr)
            draw_masked_at(bitmap, *arrow, region, view, view.left_to_right ? double(end.x) - shift : double(end.x),
                           double(end.y) - arrow_height / 2 / c);
    }
    else if (m_state.m_mode == MODE_DRAG_OVER && m_marks->are_marks_loaded())
    {
        // The arrow the dragged class would plug into the input under the pointer, in the colour of its kind.
        const HitTestResult hit = hit_test(m_state.m_pointer, 3);
        auto* target = hit.kind == HITTEST_CONNECTION_TARGET ? dynamic_cast<ConnectionPointInfo*>(hit.object) : nullptr;
        if (target == nullptr || takes_dragged_class(*target) != 1)
            return;
        const int32_t kind = dragged_class_kind();
        if (kind > 2)
            throw Zelk::LogicError(L"Non-renderable component cannot be connected using drag-over because it cannot "
                                   L"have any in/out connections.");
        const MaskedBitmap& arrow = m_marks->get_connector_arrow_mark(uint32_t(kind), view.left_to_right);
        const Point anchor = target->get_connector_origin_in_view(view);
        const int32_t c = view.divisor();
        draw_masked_at(bitmap, arrow, region, view,
                       view.left_to_right ? double(anchor.x) - image_width(arrow) / c : double(anchor.x),
                       double(anchor.y) - image_height(arrow) / 2 / c);
    }
}

void FilterEditor::paint_notice(BitmapWrapper& bitmap)
{
    const int32_t s = bitmap.get_bitmap().get_display_scale();
    if (!m_dont_panic_bitmap || m_dont_panic_scale != s)
    {
        const double width = 134 + 64;
        const double height = 44 + 64;
        auto notice = std::make_unique<MaskedBitmap>(truncate(width * s), truncate(height * s), s, 4);
        ShadowBitmapCache::draw_shadow(*notice, 35 * s, 35 * s, 134 * s, 44 * s, 27 * s, 24);
        auto box = D::make_scratch(134, 44, s, {255, 128, 0});
        Zelk::ReleaseGuard guard(*box);
        D::text(*box, L"Don't panic!", {0, 0, 134, 44}, m_marks->get_font(5), {255, 255, 255},
                TF_CENTER | TF_VCENTER | TF_SINGLE_LINE);
        auto rounded = std::make_unique<MaskedBitmap>(134 * s, 44 * s, s, 0);
        D::copy_into(*box, *rounded, 0, 0);
        D::round_corners(*rounded);
        for (int y = 0; y < rounded->get_height(); ++y)
            for (int x = 0; x < rounded->get_width(); ++x)
            {
                const uint8_t* from = rounded->get_row_data(y) + 4 * x;
                uint8_t* to = notice->get_row_data(y + 32 * s) + 4 * (x + 32 * s);
                const double a = from[3] / 255.0;
                for (int channel = 0; channel < 3; ++channel)
                    to[channel] = D::round_byte(from[channel] * a + to[channel] * (1 - a));
                to[3] = D::round_byte(255 * a + to[3] * (1 - a));
            }
        notice->update_masks();
        guard.release();
        m_dont_panic_bitmap = std::move(notice);
        m_dont_panic_scale = s;
    }
    const Rect rect = get_notice_rect();
    m_dont_panic_bitmap->draw_at(bitmap.get_bitmap(),
                                 {truncate((double(rect.left) - 32) * s), truncate((double(rect.top) - 32) * s)}, 0);
}

BitmapWrapper& FilterEditor::paint_offscreen(const Rect* update_rect)
{
    if (!m_stale_connection_infos.empty())
        throw Zelk::StateError(L"Data structure still contains invalidated connection points.");
    const int32_t s = get_backing_scale();
    // From the first picture on, a new width keeps the canvas's left edge where it is.
    m_stored_origin_pending = false;
    if (!m_offscreen)
        m_offscreen = std::make_unique<BitmapWrapper>();
    const double width = std::max(m_client_width, 1.0);
    const double height = std::max(m_client_height, 1.0);
    if (!m_offscreen->is_initialized() || m_offscreen->get_bitmap().get_width() != truncate(width * s) ||
        m_offscreen->get_bitmap().get_height() != truncate(height * s) ||
        m_offscreen->get_bitmap().get_display_scale() != s)
        m_offscreen->create({width, height}, static_cast<unsigned>(s));
    BitmapWrapper& bitmap = *m_offscreen;
    auto& pixels = bitmap.get_bitmap();
    Utils::fill_bitmap_rect(pixels, {0, 0, pixels.get_width(), pixels.get_height()},
                            Utils::make_pixel(background.red, background.green, background.blue, 255));
    const ViewTransform view = make_view_transform();
    const int32_t c = view.divisor();
    const Rect region{0, 0, width, height};
    const Rect update = update_rect != nullptr ? *update_rect : region;
    if (16 > 2 * c)
    {
        const D::Color grid{D::round_byte(background.red + (255 - background.red) * m_workspace_opacity),
                            D::round_byte(background.green + (255 - background.green) * m_workspace_opacity),
                            D::round_byte(background.blue + (255 - background.blue) * m_workspace_opacity)};
        // A one-pixel line, doubled by its neighbour on a double-density canvas.
        const double line = double(std::min(s, 2)) / s;
        const double span = (width + 2) * c;
        const double first_x = m_left_to_right ? m_origin_x + double(truncate(width)) * c - span : m_origin_x;
        for (int64_t k = int64_t(std::floor(first_x / 16)) - 1; k * 16 <= first_x + span + 16; ++k)
        {
            const double x = double(workspace_to_screen({double(k * 16), 0}, view).x);
            if (x >= 0 && x < width)
                D::fill(bitmap, {x, 0, x + line, height}, grid);
        }
        for (int64_t k = int64_t(std::floor(m_origin_y / 16)) - 1; k * 16 <= m_origin_y + (height + 2) * c + 16; ++k)
        {
            const double y = double(workspace_to_screen({0, double(k * 16)}, view).y);
            if (y >= 0 && y < height)
                D::fill(bitmap, {0, y, width, y + line}, grid);
        }
    }
    if (m_state.m_mode != MODE_CONNECTING)
        m_nothing_visible = compute_nothing_visible(view);
    if (m_nothing_visible)
        paint_notice(bitmap);
    else
    {
        for (auto entry = m_z_order.rbegin(); entry != m_z_order.rend(); ++entry)
        {
            GeneralComponentInfo* info = *entry;
            auto draw = [&](FilterEditorItemData& data) {
                if (!data.is_visible(view) || !rects_intersect(data.get_view_rect(view), update))
                    return;
                if (data.has_shadow())
                    data.paint_shadow(bitmap, update, view);
                data.paint(bitmap, update, view);
            };
            draw(*info);
            for (const auto& area : info->get_info_areas())
                draw(*area);
            if (auto* box = dynamic_cast<ComponentInfo*>(info))
                for (const auto& row : box->get_connection_point_infos())
                {
                    draw(*row);
                    for (const auto& area : row->get_info_areas())
                        draw(*area);
                }
        }
        for (auto entry = m_z_order.rbegin(); entry != m_z_order.rend(); ++entry)
            if ((*entry)->get_component().is_a_group())
                paint_group_frame(bitmap, view, **entry);
        paint_connections(bitmap, view);
        paint_marks(bitmap, view, region, update);
        paint_connecting_line(bitmap, view, region);
    }
    if (m_state.m_mode == MODE_BAND_SELECT || m_state.m_mode == MODE_BAND_SELECT_ADD)
    {
        const double x0 = std::min(double(m_state.m_press_point.x), double(m_state.m_pointer.x));
        const double x1 = std::max(double(m_state.m_press_point.x), double(m_state.m_pointer.x));
        const double y0 = std::min(double(m_state.m_press_point.y), double(m_state.m_pointer.y));
        const double y1 = std::max(double(m_state.m_press_point.y), double(m_state.m_pointer.y));
        const uint8_t alpha = D::round_byte(0.7 * 255);
        for (int ring = 0; ring < (s >= 2 ? 2 : 1); ++ring)
        {
            const double p = double(ring) / s;
            D::line(bitmap, x0 + p, y0 + p, x1 - p, y0 + p, {255, 255, 255}, alpha);
            D::line(bitmap, x0 + p, y1 - p, x1 - p, y1 - p, {255, 255, 255}, alpha);
            D::line(bitmap, x0 + p, y0 + p, x0 + p, y1 - p, {255, 255, 255}, alpha);
            D::line(bitmap, x1 - p, y0 + p, x1 - p, y1 - p, {255, 255, 255}, alpha);
        }
    }
    if (!m_current_group.empty())
    {
        m_group_bar->layout_items();
        m_group_bar->paint(bitmap, width);
    }
    // Edge lines one point wide: along the right edge, and along the top and bottom.
    double right = width;
    if (m_side_panel_shown)
        right -= double(truncate(m_side_panel_width * s)) / s;
    D::blend(bitmap, {right - 1, 0, right, height}, {0, 0, 0}, 51);
    if (2 < right)
    {
        D::blend(bitmap, {1, 0, right - 1, 1}, {0, 0, 0}, 51);
        D::blend(bitmap, {1, height - 1, right - 1, height}, {0, 0, 0}, 51);
    }
    return bitmap;
}

} // namespace Controls
