#include "Controls/CurveEditor/CurveSelection.h"

#include "Zelk_Core/Exception.h"

#include <algorithm>

namespace Controls
{

CurveSelection::CurveSelection(int32_t code, std::vector<uint64_t> indices)
    : m_code(code), m_indices(std::move(indices))
{
    if (code == CURVE_HIT_EMPTY && !m_indices.empty())
        throw Zelk::ArgumentError(L"Selection indices must be empty");
    if (code >= CURVE_HIT_POINT && code <= CURVE_HIT_SECOND_HANDLE && m_indices.empty())
        throw Zelk::ArgumentError(L"Selection indices cannot be empty");
    if (code == CURVE_HIT_MULTIPLE && m_indices.size() < 2)
        throw Zelk::ArgumentError(L"Multiple selection indices must contain at least 2 elements");
}

CurveSelection CurveSelection::of_points(std::vector<uint64_t> indices)
{
    const int32_t code = indices.empty() ? CURVE_HIT_EMPTY : indices.size() == 1 ? CURVE_HIT_POINT : CURVE_HIT_MULTIPLE;
    return CurveSelection(code, std::move(indices));
}

bool CurveSelection::contains(uint64_t index) const
{
    return std::find(m_indices.begin(), m_indices.end(), index) != m_indices.end();
}

} // namespace Controls
