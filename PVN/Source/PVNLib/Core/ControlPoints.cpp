/*
 * Implements the geometry of single curve points and the ordering of a whole set of them. A point
 * changes type by stepping through corner, cusp, smooth and symmetrical, with its handles adjusted
 * at each step. The set keeps the points in the caller's order and beside them a sorted list of
 * pointers into that same vector. Changes to the set therefore end in rebuild, which sorts the
 * pointers again, brings the two end points into line with the periodic or open mode and records
 * their indices. Lookups of neighbours depend on that list being current.
 */
#include "PVNLib/Core/ControlPoints.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"

#include <algorithm>
#include <cmath>

namespace PVNLib
{

namespace
{

// Handles made for a former corner reach a third of the way to the neighbouring point.
constexpr double ONE_THIRD = 0.3333333333333333;

CurveVector add(const CurveVector& a, const CurveVector& b)
{
    return {a.x + b.x, a.y + b.y};
}
CurveVector subtract(const CurveVector& a, const CurveVector& b)
{
    return {a.x - b.x, a.y - b.y};
}
CurveVector scale(const CurveVector& a, double factor)
{
    return {a.x * factor, a.y * factor};
}
CurveVector negate(const CurveVector& a)
{
    return {-a.x, -a.y};
}
double squared_length(const CurveVector& a)
{
    return a.x * a.x + a.y * a.y;
}
// Exact comparison without tolerance, so a handle holding NaN never counts as the same.
bool same(const CurveVector& a, const CurveVector& b)
{
    return a.x == b.x && a.y == b.y;
}

// Each coordinate is limited on its own, so clamping can also turn a handle: (20, 5) becomes (10,
// 5). NaN fails both tests and is returned as it is.
double clamp_handle(double value)
{
    if (value < -10.0)
        return -10.0;
    if (value > 10.0)
        return 10.0;
    return value;
}

// Three-way comparison in which NaN sorts after every number and equals NaN, so that the point order
// stays a strict weak order whatever a curve file holds.
int compare(double a, double b)
{
    const bool a_nan = std::isnan(a);
    const bool b_nan = std::isnan(b);
    // With NaN as 1 and a number as 0, the difference gives 1 for (NaN, 0.5), -1 for (0.5, NaN)
    // and 0 for two NaNs.
    if (a_nan || b_nan)
        return static_cast<int>(a_nan) - static_cast<int>(b_nan);
    return a < b ? -1 : (b < a ? 1 : 0);
}

} // namespace

bool ControlPoint::less(const ControlPoint& a, const ControlPoint& b)
{
    if (int c = compare(a.m_position.x, b.m_position.x))
        return c < 0;
    if (int c = compare(a.m_position.y, b.m_position.y))
        return c < 0;
    if (a.m_type != b.m_type)
        return a.m_type < b.m_type;
    // The types are equal by now, so testing one point covers both. Corners stop here because
    // their handles play no part in the order.
    if (!a.has_handles())
        return false;
    const double left[4] = {a.m_handle1.x, a.m_handle1.y, a.m_handle2.x, a.m_handle2.y};
    const double right[4] = {b.m_handle1.x, b.m_handle1.y, b.m_handle2.x, b.m_handle2.y};
    for (int i = 0; i < 4; ++i)
        if (int c = compare(left[i], right[i]))
            return c < 0;
    return false;
}

// Smooth and symmetrical points may store their handles in either order, so the side is found by
// comparing x. The strict comparison must match the one in get_right_handle: on a tie this returns
// the first handle and the other returns the second, never the same one twice.
CurveVector ControlPoint::get_left_handle() const
{
    switch (m_type)
    {
    case Smooth:
    case Symmetrical:
        return m_handle2.x < m_handle1.x ? m_handle2 : m_handle1;
    case Cusp:
        return m_handle1;
    default:
        throw Zelk::StateError(
            Zelk::Strings::format(L"Invalid control point type %i for handles getting", static_cast<int>(m_type)));
    }
}

CurveVector ControlPoint::get_right_handle() const
{
    switch (m_type)
    {
    case Smooth:
    case Symmetrical:
        return m_handle2.x < m_handle1.x ? m_handle1 : m_handle2;
    case Cusp:
        return m_handle2;
    default:
        throw Zelk::StateError(
            Zelk::Strings::format(L"Invalid control point type %i for handles getting", static_cast<int>(m_type)));
    }
}

CurveVector ControlPoint::get_left_control() const
{
    return add(m_position, get_left_handle());
}

CurveVector ControlPoint::get_right_control() const
{
    return add(m_position, get_right_handle());
}

// Goes by storage order, not by side: for a smooth point whose second handle lies further left,
// this is the right control position.
CurveVector ControlPoint::get_handle1_position() const
{
    if (!has_handles())
        throw Zelk::StateError(
            Zelk::Strings::format(L"Invalid control point type %i for handles getting", static_cast<int>(m_type)));
    return add(m_position, m_handle1);
}

CurveVector ControlPoint::get_handle2_position() const
{
    if (!has_handles())
        throw Zelk::StateError(
            Zelk::Strings::format(L"Invalid control point type %i for handles getting", static_cast<int>(m_type)));
    return add(m_position, m_handle2);
}

// Uses the same test as the handle getters, so it tells which stored handle get_left_handle
// returns. Cusps give false because their order is fixed, and corners give false instead of
// throwing.
bool ControlPoint::is_left_handle_second() const
{
    return (m_type == Smooth || m_type == Symmetrical) && m_handle2.x < m_handle1.x;
}

void ControlPoint::check_type(uint32_t expected) const
{
    if (m_type != expected)
        throw Zelk::StateError(Zelk::Strings::format(L"Invalid control point type %i (must be %i)",
                                                     static_cast<int>(m_type), static_cast<int>(expected)));
}

// The other handle is the negated new one scaled by the ratio of the lengths. With handle (-0.2,
// 0) and a second handle of length 0.1, the factor is sqrt(0.01 / 0.04) = 0.5 and the second
// handle becomes (0.1, 0).
void ControlPoint::set_smooth_handle1(const CurveVector& handle)
{
    check_type(Smooth);
    const double length2 = squared_length(handle);
    // The limit applies to the squared length, so handles up to about 0.0003 long count as zero.
    // They give no usable direction, and dividing by their length would blow up the factor.
    if (length2 > 1e-7)
        store_handles(handle, scale(negate(handle), std::sqrt(squared_length(m_handle2) / length2)));
    else
        store_handles(CurveVector{}, m_handle2);
}

void ControlPoint::set_smooth_handle2(const CurveVector& handle)
{
    check_type(Smooth);
    const double length2 = squared_length(handle);
    if (length2 > 1e-7)
        store_handles(scale(negate(handle), std::sqrt(squared_length(m_handle1) / length2)), handle);
    else
        store_handles(m_handle1, CurveVector{});
}

void ControlPoint::set_symmetrical_handle(const CurveVector& handle, bool first)
{
    check_type(Symmetrical);
    if (first)
        store_handles(handle, negate(handle));
    else
        store_handles(negate(handle), handle);
}

void ControlPoint::set_cusp_handles(const CurveVector& first, const CurveVector& second)
{
    check_type(Cusp);
    CurveVector left = first;
    CurveVector right = second;
    // Only x is limited, so a handle on the wrong side becomes vertical: a first handle (0.2, 0.3)
    // is stored as (0, 0.3).
    if (left.x > 0.0)
        left.x = 0.0;
    if (right.x < 0.0)
        right.x = 0.0;
    store_handles(left, right);
}

void ControlPoint::store_handles(const CurveVector& first, const CurveVector& second)
{
    m_handle1 = {clamp_handle(first.x), clamp_handle(first.y)};
    m_handle2 = {clamp_handle(second.x), clamp_handle(second.y)};
}

void ControlPoint::convert(uint32_t new_type, const ControlPoint* left, const ControlPoint* right)
{
    if (new_type > Symmetrical)
        throw Zelk::ArgumentError(Zelk::Strings::format(L"Invalid control point type %d", static_cast<int>(new_type)));
    if (left == nullptr && right == nullptr)
        throw Zelk::ArgumentError(L"The control point must have at least one adjacent point");
    // Neighbours at the same x are accepted, since only a strictly wrong side is refused.
    if (left != nullptr && left->m_position.x > m_position.x)
        throw Zelk::ArgumentError(L"The left adjacent point must be to the left of the point");
    if (right != nullptr && right->m_position.x < m_position.x)
        throw Zelk::ArgumentError(L"The right adjacent point must be to the right of the point");
    // Comes after the checks, so asking for the current type still throws when the neighbours are
    // invalid.
    if (new_type == m_type)
        return;

    if (new_type == Corner)
    {
        to_corner();
        return;
    }
    // Corner targets and unchanged types have already returned, so each branch has to deal only
    // with the remaining types. The helpers check the type they start from, so their order
    // matters: a corner becomes symmetrical through cusp and smooth.
    switch (m_type)
    {
    case Corner:
        init_handles(left, right);
        if (new_type == Smooth || new_type == Symmetrical)
            make_smooth();
        if (new_type == Symmetrical)
            make_symmetrical();
        break;
    case Smooth:
        if (new_type == Cusp)
            make_cusp();
        else
            make_symmetrical();
        break;
    case Cusp:
        make_smooth();
        if (new_type == Symmetrical)
            make_symmetrical();
        break;
    // Opposite handles of equal length already meet the rule for smooth points, so only the type
    // changes in that case.
    default: // Symmetrical
        if (new_type == Smooth)
            m_type = Smooth;
        else
            make_cusp();
        break;
    }
}

void ControlPoint::to_corner()
{
    m_type = Corner;
    m_handle1 = CurveVector{};
    m_handle2 = CurveVector{};
}

void ControlPoint::init_handles(const ControlPoint* left, const ControlPoint* right)
{
    check_type(Corner);
    // The point becomes a cusp first; convert goes on from there if another type was asked for.
    m_type = Cusp;
    CurveVector first;
    CurveVector second;
    if (left != nullptr)
        first = scale(subtract(left->m_position, m_position), ONE_THIRD);
    if (right != nullptr)
        second = scale(subtract(right->m_position, m_position), ONE_THIRD);
    // A missing side mirrors the other. For a point at (0.4, 0.5) with only a left neighbour at
    // (0.1, 0.2), the first handle is (-0.1, -0.1) and the second (0.1, 0.1). This needs at least
    // one neighbour, which convert has checked.
    if (left == nullptr)
        first = negate(second);
    if (right == nullptr)
        second = negate(first);
    store_handles(first, second);
}

// Turns both handles onto one common line while keeping their lengths, up to the clamping in
// store_handles.
void ControlPoint::make_smooth()
{
    check_type(Cusp);
    m_type = Smooth;
    const double length1 = std::sqrt(squared_length(m_handle1));
    const double length2 = std::sqrt(squared_length(m_handle2));
    // A handle without length has no direction to align, so the handles stay as they are and only
    // the type changes.
    if (length1 <= 1e-7 || length2 <= 1e-7)
        return;
    const CurveVector g = scale(m_handle1, 1.0 / length1);
    const CurveVector h = scale(m_handle2, 1.0 / length2);
    // Takes the line between the two unit directions. Handles (-0.3, 0) and (0, 0.4) give g = (-1,
    // 0) and h = (0, 1); their dot product is 0, so m is (-1, -1), normalized to about (-0.707,
    // -0.707). The handles become about (-0.212, -0.212) and (0.283, 0.283).
    CurveVector m = g.x * h.x + g.y * h.y > 0.0 ? add(g, h) : subtract(g, h);
    const double m_length2 = squared_length(m);
    if (m_length2 != 0.0)
        m = scale(m, 1.0 / std::sqrt(m_length2));
    store_handles(scale(m, length1), scale(m, -length2));
}

void ControlPoint::make_symmetrical()
{
    check_type(Smooth);
    m_type = Symmetrical;
    // For opposite handles this averages the lengths: (-0.3, 0) and (0.1, 0) become (-0.2, 0) and
    // (0.2, 0).
    const CurveVector a = scale(subtract(m_handle1, m_handle2), 0.5);
    store_handles(a, negate(a));
}

void ControlPoint::make_cusp()
{
    // The sides must be read before the type changes, because for a cusp the getters go by storage
    // order and a left handle stored second would be taken for the right one.
    const CurveVector left = get_left_handle();
    const CurveVector right = get_right_handle();
    m_type = Cusp;
    set_cusp_handles(left, right);
}

// The mode is set in the initializer list because set_points runs rebuild, which reads it.
ControlPointSet::ControlPointSet(const std::vector<ControlPoint>& points, bool periodic) : m_periodic(periodic)
{
    set_points(points);
}

void ControlPointSet::set_points(const std::vector<ControlPoint>& points)
{
    // Checked before the assignment, so a refused call leaves the set as it was. Two points are
    // also the least that rebuild can work with.
    if (points.size() < 2)
        throw Zelk::ArgumentError(L"Control point set must contain at least 2 points");
    m_points = points;
    rebuild();
}

void ControlPointSet::set_points(const std::vector<ControlPoint>& points, uint64_t edited)
{
    if (points.size() < 2)
        throw Zelk::ArgumentError(L"Control point set must contain at least 2 points");
    if (edited >= points.size())
        throw Zelk::ArgumentError(Zelk::Strings::format(L"Invalid control point index %d", static_cast<int>(edited)));
    m_points = points;
    // Passing the index matters for periodic sets: if that point is an end, its values win over
    // those of the opposite end.
    rebuild(edited);
}

void ControlPointSet::set_periodic(bool periodic)
{
    if (periodic == m_periodic)
        return;
    m_periodic = periodic;
    rebuild();
}

void ControlPointSet::insert_point(const ControlPoint& point, uint64_t index)
{
    // An index equal to the size is allowed and appends the point.
    if (index > m_points.size())
        throw Zelk::ArgumentError(
            Zelk::Strings::format(L"Insertion place index %d is greater than the number of the control points %d",
                                  static_cast<int>(index), static_cast<int>(m_points.size())));
    // Inserting can move the points in memory, so the pointers in the sorted list must not be used
    // until rebuild has run.
    m_points.insert(m_points.begin() + static_cast<std::ptrdiff_t>(index), point);
    rebuild();
}

void ControlPointSet::delete_points(const std::vector<uint64_t>& indices)
{
    if (!can_delete(indices.size()))
        throw Zelk::StateError(Zelk::Strings::format(L"Unable to delete %d control points from the point set",
                                                     static_cast<int>(indices.size())));
    std::vector<ControlPoint> kept;
    kept.reserve(m_points.size());
    // The remaining points keep their order but move down to lower indices, so indices held by a
    // caller no longer fit afterwards.
    for (uint64_t i = 0; i < m_points.size(); ++i)
        if (std::find(indices.begin(), indices.end(), i) == indices.end())
            kept.push_back(m_points[i]);
    m_points = std::move(kept);
    rebuild();
}

void ControlPointSet::set_point(uint64_t index, const ControlPoint& point)
{
    check_index(index);
    if (m_points[index] == point)
        return;
    m_points[index] = point;
    rebuild(index);
}

void ControlPointSet::set_point_list(const std::vector<std::pair<uint64_t, ControlPoint>>& entries)
{
    // All indices are checked before the first write, so one bad index leaves every point
    // unchanged. If an index occurs twice, the later entry wins.
    for (const auto& entry : entries)
        check_index(entry.first);
    bool changed = false;
    for (const auto& entry : entries)
    {
        if (m_points[entry.first] == entry.second)
            continue;
        m_points[entry.first] = entry.second;
        changed = true;
    }
    // Only a single entry names an edited point. With several, a periodic set reconciles its ends
    // without preferring either.
    if (changed)
        rebuild(entries.size() == 1 ? std::optional<uint64_t>(entries.front().first) : std::nullopt);
}

void ControlPointSet::convert_points(const std::vector<uint64_t>& indices, uint32_t type)
{
    for (uint64_t index : indices)
        check_index(index);
    for (uint64_t index : indices)
    {
        if (m_points[index].get_type() == type)
            continue;
        // Conversion works in place and keeps positions, so the sorted pointers and the order by x
        // remain valid throughout the loop. An end point passes null for its missing neighbour;
        // with at least two points the other one exists.
        const uint64_t position = get_sorted_index(index);
        const ControlPoint* left = position > 0 ? m_sorted[position - 1] : nullptr;
        const ControlPoint* right = position + 1 < m_sorted.size() ? m_sorted[position + 1] : nullptr;
        m_points[index].convert(type, left, right);
    }
    rebuild(indices.size() == 1 ? std::optional<uint64_t>(indices.front()) : std::nullopt);
}

uint64_t ControlPointSet::get_sorted_index(uint64_t original_index) const
{
    check_index(original_index);
    const ControlPoint* point = &m_points[original_index];
    // Compares addresses, not values, so equal points are still told apart.
    for (uint64_t i = 0; i < m_sorted.size(); ++i)
        if (m_sorted[i] == point)
            return i;
    throw Zelk::LogicError(L"The sorted index cannot be found");
}

uint64_t ControlPointSet::get_original_index(uint64_t sorted_index) const
{
    check_index(sorted_index);
    const uint64_t index = index_of(m_sorted[sorted_index]);
    if (index >= m_points.size())
        throw Zelk::LogicError(L"The original index cannot be found");
    return index;
}

// Takes and returns indices in the caller's order. With x values 0.8, 0.1 and 0.5, the sorted
// order is 1, 2, 0, so the left neighbour of point 0 is point 2.
uint64_t ControlPointSet::get_left_point(uint64_t original_index) const
{
    const uint64_t position = get_sorted_index(original_index);
    if (position == 0)
        throw Zelk::ArgumentError(L"Unable to get left point for the leftmost point");
    return get_original_index(position - 1);
}

uint64_t ControlPointSet::get_right_point(uint64_t original_index) const
{
    const uint64_t position = get_sorted_index(original_index);
    if (position + 1 >= m_sorted.size())
        throw Zelk::ArgumentError(L"Unable to get right point for the rightmost point");
    return get_original_index(position + 1);
}

void ControlPointSet::check_index(uint64_t index) const
{
    if (index >= m_points.size())
        throw Zelk::ArgumentError(
            Zelk::Strings::format(L"Control point index %d is greater than the number of the control points %d",
                                  static_cast<int>(index), static_cast<int>(m_points.size())));
}

// Original index of a point of the view found by identity; the point count when it is not there.
uint64_t ControlPointSet::index_of(const ControlPoint* point) const
{
    for (uint64_t i = 0; i < m_points.size(); ++i)
        if (&m_points[i] == point)
            return i;
    return m_points.size();
}

// Needs at least two points. The edited index is in the caller's order and has an effect only in
// periodic mode, when it names one of the ends.
void ControlPointSet::rebuild(std::optional<uint64_t> edited)
{
    m_sorted.clear();
    m_sorted.reserve(m_points.size());
    for (const ControlPoint& point : m_points)
        m_sorted.push_back(&point);
    std::sort(m_sorted.begin(), m_sorted.end(),
              [](const ControlPoint* a, const ControlPoint* b) { return ControlPoint::less(*a, *b); });

    const uint64_t leftmost = index_of(m_sorted.front());
    if (leftmost >= m_points.size())
        throw Zelk::LogicError(
            L"There is no point in the original set corresponding to the leftmost one in the sorted set");
    const uint64_t rightmost = index_of(m_sorted.back());
    if (rightmost >= m_points.size())
        throw Zelk::LogicError(
            L"There is no point in the original set corresponding to the rightmost one in the sorted set");

    // These are references into the stored points, so the adjustments below are also seen through
    // the sorted pointers.
    ControlPoint& first = m_points[leftmost];
    ControlPoint& last = m_points[rightmost];
    const ControlPoint* second = m_sorted[1];
    const ControlPoint* second_to_last = m_sorted[m_sorted.size() - 2];

    if (!m_periodic)
    {
        // Boundary points have no outer neighbour: their outer handle mirrors the inner one.
        if (first.has_handles())
        {
            // Whatever type an open end with handles had, it ends up as a cusp; a corner stays a
            // corner. A right handle (0.1, 0.2) on the first point gives it the left handle (-0.1,
            // -0.2).
            first.convert(Cusp, nullptr, second);
            const CurveVector right = first.get_right_handle();
            first.set_cusp_handles(negate(right), right);
        }
        if (last.has_handles())
        {
            last.convert(Cusp, second_to_last, nullptr);
            const CurveVector left = last.get_left_handle();
            last.set_cusp_handles(left, negate(left));
        }
    }
    else if (edited.has_value() && *edited == leftmost)
    {
        // The x must be saved first, because the assignment overwrites the whole point. With ends
        // at (0, 0.3) and (1, 0.7) and the first one edited, the last becomes (1, 0.3) with the
        // first one's type and handles.
        const double x = last.get_position().x;
        last = first;
        last.set_position(x, first.get_position().y);
    }
    else if (edited.has_value() && *edited == rightmost)
    {
        const double x = first.get_position().x;
        first = last;
        first.set_position(x, last.get_position().y);
    }
    else
    {
        // Both ends of a periodic curve share their handles and height.
        const bool matching = first.get_type() == last.get_type() && first.get_type() != Corner &&
                              same(first.get_handle1(), last.get_handle1()) &&
                              same(first.get_handle2(), last.get_handle2());
        // Two corners do not count as matching, so both become cusps here.
        if (!matching)
        {
            first.convert(Cusp, nullptr, second);
            last.convert(Cusp, second_to_last, nullptr);
            // Each end supplies the handle on its inner side, the last point the left one and the
            // first point the right one, and both then store the same pair.
            const CurveVector left = last.get_left_handle();
            const CurveVector right = first.get_right_handle();
            first.set_cusp_handles(left, right);
            last.set_cusp_handles(left, right);
        }
        // Done for matching ends as well: heights 0.2 and 0.6 both become 0.4.
        const double height = (first.get_position().y + last.get_position().y) / 2;
        first.set_position(first.get_position().x, height);
        last.set_position(last.get_position().x, height);
    }

    // The indices found after sorting still hold, since the adjustments leave the x of both ends
    // unchanged and move no point within the vector.
    m_leftmost = leftmost;
    m_rightmost = rightmost;
}

} // namespace PVNLib
