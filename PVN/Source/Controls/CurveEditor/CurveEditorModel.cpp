/*
 * Holds the points being edited, the selection and the inspection point, and turns pointer
 * positions into changes of them. The point set is the source for edits: it is changed first, then
 * refresh_curves copies it into the linear and quadratic curves. A drag is a session:
 * begin_point_change saves the points and offset, drag_to computes from that saved state,
 * end_point_change builds the record of the change, and finish_point_change or cancel_point_change
 * closes it. The make functions build records without changing the model, and the apply, set and
 * restore functions carry such records out or take them back.
 */
#include "Controls/CurveEditor/CurveEditorModel.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Controls
{

using PVNLib::ControlPoint;
using PVNLib::CurveVector;

namespace
{

// Exact comparison without a tolerance, so even the smallest move counts as a change.
bool same_vector(const CurveVector& a, const CurveVector& b)
{
    return a.x == b.x && a.y == b.y;
}

const wchar_t* const NO_SESSION_FOR_END = L"Cannot end selected point change: the change session was not started";

} // namespace

// Snaps a vector to the nearest multiple of 45 degrees. (0.5, 0.1) lies at about 11 degrees and
// becomes (0.5, 0); (0.5, 0.4) lies at about 39 degrees, rounds to octant 1 and becomes (0.4,
// 0.4).
PVNLib::CurveVector constrain_vector(const PVNLib::CurveVector& v)
{
    double angle = std::atan2(v.y, v.x);
    // atan2 returns angles from minus pi to pi. Shifting the negative ones gives octants 0 to 8,
    // where 0 and 8 both point right and both pass the test for a multiple of 4.
    if (angle < 0)
        angle += 2 * std::numbers::pi;
    const long octant = std::lround(angle / (std::numbers::pi / 4));
    if (octant % 4 == 0)
        return {v.x, 0.0};
    if (octant % 2 == 0)
        return {0.0, v.y};
    // A diagonal needs equal lengths on both axes. Taking the smaller keeps the result within the
    // original vector, and copysign keeps its quadrant.
    const double magnitude = std::min(std::abs(v.x), std::abs(v.y));
    return {std::copysign(magnitude, v.x), std::copysign(magnitude, v.y)};
}

CurveEditorModel::CurveEditorModel() = default;

// Lets the quadratic curve go before the model ends. The count is tested here and in the
// destructor, so a curve already released is not released again.
void CurveEditorModel::release_quadratic()
{
    if (m_quadratic.get_release_count() == 0)
        m_quadratic.release();
}

CurveEditorModel::~CurveEditorModel()
{
    // An exception leaving a destructor would end the program, so it is swallowed here.
    try
    {
        if (m_linear.get_release_count() == 0)
            m_linear.release();
        if (m_quadratic.get_release_count() == 0)
            m_quadratic.release();
    }
    catch (...)
    {
    }
}

// Takes a new curve and returns whether anything was replaced. When the points equal the current
// ones, the selection is kept.
bool CurveEditorModel::set_curve(const PVNLib::CurveDefinition& definition)
{
    if (m_points && PVNLib::PointCurveBase::points_equal(definition, m_quadratic.get_definition()))
        return false;
    // Built before any member changes, so a failure in making the set leaves the old curve in
    // place.
    auto set = std::make_unique<PVNLib::ControlPointSet>(definition.get_control_points(), definition.is_periodic());
    m_linear.set_definition(definition);
    m_quadratic.set_definition(definition);
    m_points = std::move(set);
    // The selected indices refer to the old list and mean nothing in the new one.
    m_selection = CurveSelection();
    return true;
}

const PVNLib::ControlPointSet& CurveEditorModel::get_point_set() const
{
    if (!m_points)
        throw Zelk::StateError(L"The curve editor has no curve");
    return *m_points;
}

// Access for changing the points. The two curves do not follow by themselves, so a change made
// through it has to end with refresh_curves.
PVNLib::ControlPointSet& CurveEditorModel::points()
{
    if (!m_points)
        throw Zelk::StateError(L"The curve editor has no curve");
    return *m_points;
}

const PVNLib::ControlPoint& CurveEditorModel::get_point(uint64_t index) const
{
    const auto& list = get_point_set().get_points();
    if (index >= list.size())
        throw Zelk::ArgumentError(
            Zelk::Strings::format(L"Invalid control point index %llu", static_cast<unsigned long long>(index)));
    return list[index];
}

// Starts from the quadratic curve's definition and replaces just the points and the periodic flag,
// so the continuation types set earlier survive.
void CurveEditorModel::refresh_curves()
{
    PVNLib::CurveDefinition definition = m_quadratic.get_definition();
    definition.set_control_points(get_point_set().get_points());
    definition.set_periodic(get_point_set().is_periodic());
    m_linear.set_definition(definition);
    m_quadratic.set_definition(definition);
}

void CurveEditorModel::set_continuation_types(int32_t left, int32_t right)
{
    PVNLib::CurveDefinition definition = m_quadratic.get_definition();
    definition.set_left_continuation_type(left);
    definition.set_right_continuation_type(right);
    m_linear.set_definition(definition);
    m_quadratic.set_definition(definition);
}

void CurveEditorModel::set_periodic(bool periodic)
{
    points().set_periodic(periodic);
    refresh_curves();
}

// Besides the snapshot, forgets the last band's hits. Otherwise the first add step of the new
// gesture would take points of the old band out of the selection.
void CurveEditorModel::remember_selection_at_press()
{
    m_selection_at_press = m_selection;
    m_band_hits = CurveSelection();
}

// Applies a hit to the selection. The result does not say whether the selection changed, but
// whether the inspection point was removed by it.
bool CurveEditorModel::change_selection(int32_t kind, const CurveSelection& g)
{
    if (kind == CURVE_SELECT_REPLACE)
    {
        // Taken as it is, so a handle can be selected this way; the other kinds rebuild the result
        // as a selection of points.
        m_selection = g;
    }
    else
    {
        std::vector<uint64_t> indices;
        if (kind == CURVE_SELECT_ADD)
        {
            // Adds to the current selection without duplicates. With point 1 selected, a band over
            // 2 and 3 gives 1, 2, 3; when it shrinks to 2, point 3 is dropped and 1, 2 remain.
            indices = m_selection.get_indices();
            for (uint64_t index : g.get_indices())
                if (std::find(indices.begin(), indices.end(), index) == indices.end())
                    indices.push_back(index);
            // What the band covered before and no longer covers leaves the selection.
            for (uint64_t index : m_band_hits.get_indices())
                if (!g.contains(index))
                    indices.erase(std::remove(indices.begin(), indices.end(), index), indices.end());
        }
        else
        {
            // Toggling starts from the selection at the press, so repeated steps over the same
            // points do not flip them back and forth. With 1, 2 selected at the press, a band over
            // 2, 3 gives 1, 3.
            indices = m_selection_at_press.get_indices();
            for (uint64_t index : g.get_indices())
            {
                const auto found = std::find(indices.begin(), indices.end(), index);
                if (found != indices.end())
                    indices.erase(found);
                else
                    indices.push_back(index);
            }
        }
        // Remembered for the next add step, which compares the new band with this one.
        m_band_hits = CurveSelection::of_points(g.get_indices());
        m_selection = CurveSelection::of_points(std::move(indices));
    }
    // A selection and an inspection point exclude each other here, and the selection wins.
    if (!m_selection.is_empty() && m_inspection)
    {
        m_inspection.reset();
        return true;
    }
    return false;
}

// Opens a change session. The whole list is saved, not just the selected points, so
// end_point_change can report each point that came out different.
void CurveEditorModel::begin_point_change()
{
    if (m_point_change_open)
        throw Zelk::StateError(L"Previous session of the update of selected point is not completed yet");
    m_point_change_open = true;
    if (!m_points_before_drag.empty())
        throw Zelk::StateError(L"'Points before drag' container must be empty");
    // The offset continues from earlier moves of the same selection, so its value at the start is
    // needed to tell this session's share.
    m_offset_at_start = m_offset;
    m_points_before_drag = get_point_set().get_points();
}

// Builds the record but leaves the session open, so finish_point_change has to follow.
ModifyPointInfo CurveEditorModel::end_point_change() const
{
    if (!m_point_change_open)
        throw Zelk::StateError(NO_SESSION_FOR_END);
    const auto& now = get_point_set().get_points();
    if (now.size() != m_points_before_drag.size())
        throw Zelk::ArgumentError(L"Initial values-final values count mismatch");
    ModifyPointInfo info;
    // The entries hold the values from before the change, which restore_points writes back. The
    // way forward is described by the offsets, which apply_offset uses.
    for (uint64_t i = 0; i < now.size(); ++i)
        if (!(now[i] == m_points_before_drag[i]))
            info.points.push_back({i, m_points_before_drag[i]});
    info.start_offset = m_offset_at_start;
    info.end_offset = m_offset;
    info.hit = m_hit_at_press.get_code();
    return info;
}

void CurveEditorModel::finish_point_change()
{
    if (!m_point_change_open)
        throw Zelk::StateError(NO_SESSION_FOR_END);
    m_point_change_open = false;
    m_points_before_drag.clear();
}

// Puts the points and the offset back as they were at the start. Unlike finish_point_change, it
// quietly does nothing when no session is open.
void CurveEditorModel::cancel_point_change()
{
    if (!m_point_change_open)
        return;
    m_point_change_open = false;
    const std::vector<ControlPoint> before = std::move(m_points_before_drag);
    // A vector that was moved from has no guaranteed content, and begin_point_change insists on an
    // empty one.
    m_points_before_drag.clear();
    m_offset = m_offset_at_start;
    // The list back to its length, then every point as it was (a new list alone would make the end points over).
    if (before.size() != get_point_set().get_points().size())
        points().set_points(before);
    std::vector<CurvePointEntry> entries;
    for (uint64_t i = 0; i < before.size(); ++i)
        entries.push_back({i, before[i]});
    take_points(entries);
    const std::vector<uint64_t>& indices = m_selection.get_indices();
    // The selection may name points that the restored list does not have. One such index is enough
    // to drop the whole selection.
    if (std::any_of(indices.begin(), indices.end(), [&](uint64_t index) { return index >= before.size(); }))
        m_selection = CurveSelection();
    refresh_curves();
}

// Moves the selected points to a total offset, not by a step. With 0.1 at the start and 0.3 given,
// a point saved at x = 0.5 is set to 0.7, however many steps came before.
bool CurveEditorModel::move_selected_points(const CurveOffset& offset)
{
    if (!m_point_change_open)
        throw Zelk::StateError(L"Cannot set position for the selected point: the change session was not started");
    if (!m_selection.is_points())
        throw Zelk::StateError(Zelk::Strings::format(L"Invalid hit test code %d to move selected control points",
                                                     static_cast<int>(m_selection.get_code())));
    // Written as a negated range test so that NaN, which fails each comparison, is rejected too.
    if (!(offset.x >= -1 && offset.x <= 1 && offset.y >= -1 && offset.y <= 1))
        throw Zelk::ArgumentError(
            Zelk::Strings::format(L"Invalid value of control points offset %g %g", offset.x, offset.y));
    if (offset.x == m_offset.x && offset.y == m_offset.y)
        return false;
    m_offset = offset;
    // Each step starts from the saved points, so effects of earlier steps do not build up.
    std::vector<ControlPoint> moved = m_points_before_drag;
    const double dx = offset.x - m_offset_at_start.x;
    const double dy = offset.y - m_offset_at_start.y;
    for (uint64_t index : m_selection.get_indices())
    {
        const CurveVector& before = m_points_before_drag.at(index).get_position();
        moved[index].set_position(before.x + dx, before.y + dy);
    }
    points().set_points(moved, m_selection.get_indices().front());
    refresh_curves();
    return true;
}

// Sets one point to an absolute position, while the offset is kept in line so that the change can
// be recorded like a drag.
bool CurveEditorModel::set_selected_point_position(const PVNLib::CurveVector& position)
{
    if (!m_point_change_open)
        throw Zelk::StateError(L"Cannot set position for the selected point: the change session was not started");
    if (m_selection.get_code() != CURVE_HIT_POINT)
        throw Zelk::StateError(Zelk::Strings::format(L"Invalid hit test code %d for setting of a point position",
                                                     static_cast<int>(m_selection.get_code())));
    const uint64_t index = m_selection.get_indices().front();
    if (same_vector(get_point(index).get_position(), position))
        return false;
    ControlPoint point = m_points_before_drag.at(index);
    const CurveVector before = point.get_position();
    point.set_position(position.x, position.y);
    // Read back from the point, so the offset reflects the position it really holds after the
    // call.
    const CurveVector& after = point.get_position();
    m_offset = {m_offset_at_start.x + after.x - before.x, m_offset_at_start.y + after.y - before.y};
    std::vector<ControlPoint> list = m_points_before_drag;
    list[index] = point;
    points().set_points(list, index);
    refresh_curves();
    return true;
}

// Writes one handle through the setter that fits the point's type. A cusp point takes both handles
// at once, so the other one is passed unchanged; a symmetrical point takes one vector and a flag
// for which handle it is. Other types, such as Corner, throw.
void CurveEditorModel::set_handle_by_type(ControlPoint& point, bool first, const CurveVector& v)
{
    switch (point.get_type())
    {
    case PVNLib::Smooth:
        if (first)
            point.set_smooth_handle1(v);
        else
            point.set_smooth_handle2(v);
        break;
    case PVNLib::Cusp:
        if (first)
            point.set_cusp_handles(v, point.get_handle2());
        else
            point.set_cusp_handles(point.get_handle1(), v);
        break;
    case PVNLib::Symmetrical:
        point.set_symmetrical_handle(v, first);
        break;
    default:
        throw Zelk::StateError(Zelk::Strings::format(L"Invalid control point type %d for handles setting",
                                                     static_cast<int>(point.get_type())));
    }
}

// The vector is absolute, measured from the point, so working on the current point builds up no
// error. The offset is still computed against the handle saved at the start.
bool CurveEditorModel::set_selected_handle(const PVNLib::CurveVector& handle)
{
    if (!m_point_change_open)
        throw Zelk::StateError(L"Cannot set position for the selected handle: the change session was not started");
    if (!m_selection.is_handle())
        throw Zelk::StateError(Zelk::Strings::format(L"Invalid hit test code %d for setting of a handle position",
                                                     static_cast<int>(m_selection.get_code())));
    const bool first = m_selection.get_code() == CURVE_HIT_FIRST_HANDLE;
    const uint64_t index = m_selection.get_indices().front();
    ControlPoint point = get_point(index);
    if (same_vector(first ? point.get_handle1() : point.get_handle2(), handle))
        return false;
    const ControlPoint& before = m_points_before_drag.at(index);
    const CurveVector old_handle = first ? before.get_handle1() : before.get_handle2();
    m_offset = {m_offset_at_start.x + handle.x - old_handle.x, m_offset_at_start.y + handle.y - old_handle.y};
    set_handle_by_type(point, first, handle);
    points().set_point(index, point);
    refresh_curves();
    return true;
}

// Turns pointer positions in curve coordinates into a change of the selection. A handle is set to
// the vector from its point to the pointer, so the press position matters just for moving points.
bool CurveEditorModel::drag_to(const PVNLib::CurveVector& c, const PVNLib::CurveVector& press, bool constrain)
{
    if (m_selection.is_empty())
        throw Zelk::StateError(L"Invalid hit test code ('Empty') while dragging in the curve editor");
    if (m_selection.is_handle())
    {
        const CurveVector& position = get_point(m_selection.get_indices().front()).get_position();
        CurveVector v{c.x - position.x, c.y - position.y};
        if (constrain)
            v = constrain_vector(v);
        return set_selected_handle(v);
    }
    CurveVector delta{c.x - press.x, c.y - press.y};
    if (constrain)
        delta = constrain_vector(delta);
    // Limits the total offset, not the step, to the range move_selected_points accepts: 0.6 at the
    // start plus a delta of 0.7 gives 1. A NaN passes through clamp unchanged and is caught by the
    // test below.
    const CurveOffset offset{std::clamp(m_offset_at_start.x + delta.x, -1.0, 1.0),
                             std::clamp(m_offset_at_start.y + delta.y, -1.0, 1.0)};
    // A position that is not a number moves nothing.
    if (std::isnan(offset.x) || std::isnan(offset.y))
        return false;
    return move_selected_points(offset);
}

const PVNLib::CurveVector& CurveEditorModel::get_inspection_point() const
{
    if (!m_inspection)
        throw Zelk::StateError(L"The curve editor doesn't have the point of inspection");
    return *m_inspection;
}

// For a multiple selection this is the first index in its list; for a handle it is the point the
// handle belongs to.
const PVNLib::ControlPoint& CurveEditorModel::get_selected_point() const
{
    if (m_selection.is_empty())
        throw Zelk::StateError(L"The curve editor has no selected point");
    return get_point(m_selection.get_indices().front());
}

// A periodic curve is treated as having no boundary, and a multiple selection also gives false,
// even if it contains an end point.
bool CurveEditorModel::is_selected_point_at_boundary() const
{
    if (m_selection.is_empty())
        throw Zelk::StateError(L"Cannot check the boundary condition as the current selection is empty");
    if (m_selection.get_code() == CURVE_HIT_MULTIPLE || get_point_set().is_periodic())
        return false;
    const uint64_t index = m_selection.get_indices().front();
    return index == get_point_set().get_leftmost_index() || index == get_point_set().get_rightmost_index();
}

// Describes a new corner point without adding it. The negated range test also rejects NaN.
AddPointInfo CurveEditorModel::make_add_point(double x, double y) const
{
    if (!(x >= 0 && x <= 1 && y >= 0 && y <= 1))
        throw Zelk::ArgumentError(Zelk::Strings::format(L"Unable to add a control point at (%g, %g)", x, y));
    const PVNLib::ControlPointSet& set = get_point_set();
    AddPointInfo info;
    info.point = ControlPoint(PVNLib::Corner, x, y);
    // The new point goes to the end of the list, so existing indices stay valid: with four points
    // it gets index 4.
    info.index = set.get_points().size();
    // Both end points are saved as they are before the insertion, and remove_added_point writes
    // them back.
    info.before[0] = {set.get_leftmost_index(), set.get_points()[set.get_leftmost_index()]};
    info.before[1] = {set.get_rightmost_index(), set.get_points()[set.get_rightmost_index()]};
    return info;
}

// Deleting is refused during a change session, where end_point_change needs the number of points
// to match the saved list. The order of the tests also keeps a missing curve from being used.
bool CurveEditorModel::can_delete_selected() const
{
    return m_points && m_selection.is_points() && m_points->can_delete(m_selection.get_indices().size()) &&
           !m_point_change_open;
}

DeletePointInfo CurveEditorModel::make_delete_points() const
{
    if (!can_delete_selected())
        throw Zelk::StateError(L"Unable to delete selected points");
    DeletePointInfo info;
    // The complete list is kept because restore_all_points brings the points back by replacing the
    // whole list.
    info.all_points = m_points->get_points();
    info.indexes = m_selection.get_indices();
    for (uint64_t index : info.indexes)
        info.points.push_back({index, info.all_points[index]});
    return info;
}

// Saves the selected points with their current type next to the type asked for. An empty selection
// gives a record without points.
PointTypeChangeInfo CurveEditorModel::make_type_change(int32_t type) const
{
    PointTypeChangeInfo info;
    info.type = type;
    for (uint64_t index : m_selection.get_indices())
        info.points.push_back({index, get_point(index)});
    return info;
}

SeamlessState CurveEditorModel::get_seamless_state() const
{
    const PVNLib::ControlPointSet& set = get_point_set();
    SeamlessState info;
    // Holds the state to change to, the opposite of the current one; restore_seamless_state
    // negates it to get back.
    info.periodic = !set.is_periodic();
    info.points[0] = {set.get_leftmost_index(), set.get_points()[set.get_leftmost_index()]};
    info.points[1] = {set.get_rightmost_index(), set.get_points()[set.get_rightmost_index()]};
    return info;
}

// Overwrites the listed points by index and leaves the curves alone, so callers refresh them once
// after all their changes.
void CurveEditorModel::take_points(const std::vector<CurvePointEntry>& items)
{
    std::vector<std::pair<uint64_t, ControlPoint>> entries;
    for (const CurvePointEntry& item : items)
        entries.emplace_back(item.index, item.point);
    points().set_point_list(entries);
}

bool CurveEditorModel::apply_offset(const ModifyPointInfo& info)
{
    if (info.end_offset.x == m_offset.x && info.end_offset.y == m_offset.y)
        return false;
    const CurveVector d{info.end_offset.x - m_offset.x, info.end_offset.y - m_offset.y};
    m_offset = info.end_offset;
    std::vector<CurvePointEntry> changed;
    for (uint64_t index : m_selection.get_indices())
    {
        ControlPoint point = get_point(index);
        // The code from the press tells whether the offset belongs to positions or to one of the
        // handles.
        switch (info.hit)
        {
        case CURVE_HIT_POINT:
        case CURVE_HIT_MULTIPLE:
            point.set_position(point.get_position().x + d.x, point.get_position().y + d.y);
            break;
        case CURVE_HIT_FIRST_HANDLE:
            set_handle_by_type(point, true, {point.get_handle1().x + d.x, point.get_handle1().y + d.y});
            break;
        case CURVE_HIT_SECOND_HANDLE:
            set_handle_by_type(point, false, {point.get_handle2().x + d.x, point.get_handle2().y + d.y});
            break;
        default:
            throw Zelk::StateError(Zelk::Strings::format(L"Unexpected hittest code %d.", static_cast<int>(info.hit)));
        }
        // Collected first and written together, so an unexpected hit code throws before a point is
        // changed.
        changed.push_back({index, point});
    }
    take_points(changed);
    refresh_curves();
    return true;
}

// Goes by the saved points and their indices, not by the selection, so it works whatever is
// selected.
void CurveEditorModel::restore_points(const ModifyPointInfo& info)
{
    m_offset = info.start_offset;
    take_points(info.points);
    refresh_curves();
}

// Uses just the indices and the new type. The saved points in the record are what set_points can
// write back to undo the conversion.
void CurveEditorModel::set_points_type(const PointTypeChangeInfo& info)
{
    std::vector<uint64_t> indices;
    for (const CurvePointEntry& item : info.points)
        indices.push_back(item.index);
    points().convert_points(indices, static_cast<uint32_t>(info.type));
    refresh_curves();
}

void CurveEditorModel::set_points(const std::vector<CurvePointEntry>& items)
{
    take_points(items);
    refresh_curves();
}

void CurveEditorModel::insert_point(const AddPointInfo& info)
{
    points().insert_point(info.point, info.index);
    refresh_curves();
}

void CurveEditorModel::remove_added_point(const AddPointInfo& info)
{
    // The added point goes first. It was the last in the list, so removing it shifts no other
    // index and the saved end points still fit their places.
    points().delete_points({info.index});
    take_points({info.before[0], info.before[1]});
    refresh_curves();
}

void CurveEditorModel::delete_points(const DeletePointInfo& info)
{
    points().delete_points(info.indexes);
    refresh_curves();
}

void CurveEditorModel::restore_all_points(const DeletePointInfo& info)
{
    points().set_points(info.all_points);
    refresh_curves();
}

// Applies the new side of a recorded change. If the selection is already in place, the offset and
// the inspection point are left as they are.
bool CurveEditorModel::set_selection(const CurveSelectionChangeInfo& info)
{
    const CurveSelection selection(info.new_kind, info.new_points);
    if (selection == m_selection)
        return false;
    m_selection = selection;
    m_offset = {};
    m_inspection.reset();
    return true;
}

void CurveEditorModel::restore_selection(const CurveSelectionChangeInfo& info)
{
    m_selection = CurveSelection(info.old_kind, info.old_points);
    // The offset has to return with its selection, because apply_offset measures its distance from
    // the current value.
    m_offset = info.old_offset;
    m_inspection.reset();
}

void CurveEditorModel::restore_seamless_state(const SeamlessState& info)
{
    // The record holds the state that was switched to, so its opposite is the earlier one. The end
    // points are written back just when the curve had been made periodic, and after the flag is
    // off again.
    points().set_periodic(!info.periodic);
    if (info.periodic)
        take_points({info.points[0], info.points[1]});
    refresh_curves();
}

} // namespace Controls
