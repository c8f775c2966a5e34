// The control points of a hand-drawn curve as an editable set: the points in creation order, a view
// sorted by x, and the rules for the two end points (boundary points and periodic curves).
#pragma once

#include "PVNLib/Core/ControlPoint.h"

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace PVNLib
{

class ControlPointSet
{
public:
    // ArgumentError for fewer than two points.
    ControlPointSet(const std::vector<ControlPoint>& points, bool periodic);
    // The sorted view points into the point list, so a copy would point into the original.
    ControlPointSet(const ControlPointSet&) = delete;
    ControlPointSet& operator=(const ControlPointSet&) = delete;

    void set_points(const std::vector<ControlPoint>& points);
    // The whole list with one point named as the one the user changed (on a periodic curve the
    // other boundary point follows it).
    void set_points(const std::vector<ControlPoint>& points, uint64_t edited);
    void set_periodic(bool periodic);
    bool is_periodic() const { return m_periodic; }

    // Inserts before the point with the given original index; the point count appends.
    void insert_point(const ControlPoint& point, uint64_t index);
    bool can_delete(uint64_t count) const { return m_points.size() >= count + 2; }
    // Removes the listed original indices; refused when fewer than two points would remain.
    void delete_points(const std::vector<uint64_t>& indices);
    void set_point(uint64_t index, const ControlPoint& point);
    void set_point_list(const std::vector<std::pair<uint64_t, ControlPoint>>& entries);
    void convert_points(const std::vector<uint64_t>& indices, uint32_t type);

    uint64_t get_sorted_index(uint64_t original_index) const;
    uint64_t get_original_index(uint64_t sorted_index) const;
    // Original index of the sorted neighbour.
    uint64_t get_left_point(uint64_t original_index) const;
    uint64_t get_right_point(uint64_t original_index) const;

    const std::vector<ControlPoint>& get_points() const { return m_points; }
    // Valid until the next change of the set.
    const std::vector<const ControlPoint*>& get_sorted() const { return m_sorted; }
    uint64_t get_leftmost_index() const { return m_leftmost; }
    uint64_t get_rightmost_index() const { return m_rightmost; }

private:
    void check_index(uint64_t index) const;
    uint64_t index_of(const ControlPoint* point) const;
    // Sorts the view and applies the end-point rules; edited names the point the user just changed.
    void rebuild(std::optional<uint64_t> edited = std::nullopt);

    std::vector<ControlPoint> m_points;
    std::vector<const ControlPoint*> m_sorted;
    uint64_t m_leftmost = 0;
    uint64_t m_rightmost = 0;
    bool m_periodic = false;
};

} // namespace PVNLib
