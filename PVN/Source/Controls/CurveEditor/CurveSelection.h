// What is selected in the curve editor, or what a hit test found: a code and the indices of the
// points it names. Empty names nothing, Point one point, FirstHandle and SecondHandle the first or
// the second stored handle of one point, Multiple two points or more.
#pragma once

#include <cstdint>
#include <vector>

namespace Controls
{

enum CurveHitCode : int32_t
{
    CURVE_HIT_EMPTY = 0,
    CURVE_HIT_POINT = 1,
    CURVE_HIT_FIRST_HANDLE = 2,
    CURVE_HIT_SECOND_HANDLE = 3,
    CURVE_HIT_MULTIPLE = 4,
};

class CurveSelection
{
public:
    CurveSelection() = default;
    // Zelk::ArgumentError "Selection indices must be empty", "Selection indices cannot be empty" or
    // "Multiple selection indices must contain at least 2 elements" when the indices do not fit the code.
    CurveSelection(int32_t code, std::vector<uint64_t> indices);
    // The code from the count: Empty for none, Point for one, Multiple for more.
    static CurveSelection of_points(std::vector<uint64_t> indices);

    int32_t get_code() const { return m_code; }
    const std::vector<uint64_t>& get_indices() const { return m_indices; }
    bool is_empty() const { return m_code == CURVE_HIT_EMPTY; }
    bool is_handle() const { return m_code == CURVE_HIT_FIRST_HANDLE || m_code == CURVE_HIT_SECOND_HANDLE; }
    bool is_points() const { return m_code == CURVE_HIT_POINT || m_code == CURVE_HIT_MULTIPLE; }
    bool contains(uint64_t index) const;

    friend bool operator==(const CurveSelection&, const CurveSelection&) = default;

private:
    int32_t m_code = CURVE_HIT_EMPTY;
    std::vector<uint64_t> m_indices;
};

} // namespace Controls
