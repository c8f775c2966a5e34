// The points of the first curve control in a filter file's text, read by hand (the tests need only the
// positions and first handles of an example's curve, without loading the filter): every
// <Type value="t"/> followed by <Position x=".." y=".."/> and <Handle x=".." y=".."/>.
#pragma once

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace ParvaneTest
{

struct CurvePointText
{
    std::uint32_t type = 0;
    double x = 0, y = 0;
    double handle_x = 0, handle_y = 0;
};

namespace CurvePointsTextDetail
{

// Skips white space, then takes `literal` at `at`; false leaves `at` where the mismatch lies.
inline bool take(const std::string& text, std::size_t& at, const char* literal)
{
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at])))
        ++at;
    const std::string expected(literal);
    if (text.compare(at, expected.size(), expected) != 0)
        return false;
    at += expected.size();
    return true;
}

// A number up to its closing quote.
inline bool take_number(const std::string& text, std::size_t& at, double& value)
{
    const char* begin = text.c_str() + at;
    char* end = nullptr;
    value = std::strtod(begin, &end);
    if (end == begin || *end != '"')
        return false;
    at += static_cast<std::size_t>(end - begin) + 1;
    return true;
}

} // namespace CurvePointsTextDetail

inline std::vector<CurvePointText> read_curve_points_text(const std::string& content)
{
    using namespace CurvePointsTextDetail;
    std::vector<CurvePointText> points;
    const std::size_t begin = content.find("<CurveControl");
    const std::size_t end = content.find("</CurveControl>");
    if (begin == std::string::npos || end == std::string::npos || end < begin)
        return points;
    const std::string block = content.substr(begin, end - begin);
    for (std::size_t at = block.find("<Type value=\""); at != std::string::npos; at = block.find("<Type value=\"", at))
    {
        at += 13;
        CurvePointText point;
        double type = 0;
        if (take_number(block, at, type) && take(block, at, "/>") && take(block, at, "<Position x=\"") &&
            take_number(block, at, point.x) && take(block, at, "y=\"") && take_number(block, at, point.y) &&
            take(block, at, "/>") && take(block, at, "<Handle x=\"") && take_number(block, at, point.handle_x) &&
            take(block, at, "y=\"") && take_number(block, at, point.handle_y) && take(block, at, "/>"))
        {
            point.type = static_cast<std::uint32_t>(type);
            points.push_back(point);
        }
    }
    return points;
}

} // namespace ParvaneTest
