#include "PVNLib/Core/ControlValues.h"

#include "PVNLib/Core/Serialization.h"
#include "PVNLib/Core/Utils.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"

#include <cmath>
#include <cstring>

namespace PVNLib
{

namespace
{

// Values above 1 become 1; values not above 0, NaN included, become 0.
double clamp_unit(double value)
{
    if (value > 1.0)
        return 1.0;
    if (!(value > 0.0))
        return 0.0;
    return value;
}

double clamp_range(double value, double low, double high)
{
    if (value < low)
        return low;
    if (value > high)
        return high;
    return value;
}

} // namespace

ControlPoint::ControlPoint(uint32_t type, double x, double y) : m_type(type)
{
    if (type > Symmetrical)
        throw Zelk::ArgumentError(Zelk::Strings::format(L"Invalid control point type %d", static_cast<int>(type)));
    set_position(x, y);
}

void ControlPoint::set_position(double x, double y)
{
    m_position.x = clamp_range(x, 0.0, 1.0);
    m_position.y = clamp_range(y, 0.0, 1.0);
}

bool ControlPoint::operator==(const ControlPoint& other) const
{
    if (this == &other)
        return true;
    return m_type == other.m_type && m_position.x == other.m_position.x && m_position.y == other.m_position.y &&
           m_handle1.x == other.m_handle1.x && m_handle1.y == other.m_handle1.y && m_handle2.x == other.m_handle2.x &&
           m_handle2.y == other.m_handle2.y;
}

MapControlImageSettings::MapControlImageSettings(bool external_images_enabled, const std::wstring& input_image,
                                                 bool hdr_enabled, const ImagePlacement& placement)
    : m_external_images_enabled(external_images_enabled), m_input_image(input_image), m_hdr_enabled(hdr_enabled),
      m_placement(placement)
{
}

void MapControlImageSettings::set_external_images_enabled(bool enabled)
{
    m_external_images_enabled = enabled;
    if (!enabled)
        m_input_image.clear();
}

bool colors_identical(const RGBAColor& a, const RGBAColor& b)
{
    return std::memcmp(&a, &b, sizeof(RGBAColor)) == 0;
}

void ColorMapControlValue::assign(const MapControlImageSettings& settings)
{
    m_settings = settings;
    apply_invariants();
}

void ColorMapControlValue::set_color(double r, double g, double b, double a)
{
    m_color = RGBAColor{r, g, b, a};
    apply_invariants();
}

void ColorMapControlValue::set_alpha_enabled(bool enabled)
{
    m_alpha_enabled = enabled;
    apply_invariants();
}

void ColorMapControlValue::apply_invariants()
{
    if (!m_settings.is_hdr_enabled())
    {
        m_color.r = clamp_unit(m_color.r);
        m_color.g = clamp_unit(m_color.g);
        m_color.b = clamp_unit(m_color.b);
        m_color.a = clamp_unit(m_color.a);
    }
    if (!m_alpha_enabled)
        m_color.a = 1.0;
}

bool ColorMapControlValue::operator==(const ColorMapControlValue& other) const
{
    return m_settings == other.m_settings && colors_identical(m_color, other.m_color) &&
           m_alpha_enabled == other.m_alpha_enabled;
}

void GrayscaleMapControlValue::assign(const MapControlImageSettings& settings)
{
    m_settings = settings;
    if (!m_settings.is_hdr_enabled())
        m_value = clamp_unit(m_value);
}

void GrayscaleMapControlValue::set_value(double value)
{
    m_value = m_settings.is_hdr_enabled() ? value : clamp_unit(value);
}

bool GrayscaleMapControlValue::operator==(const GrayscaleMapControlValue& other) const
{
    return m_settings == other.m_settings && m_value == other.m_value;
}

CurveDefinition::CurveDefinition() : m_points{ControlPoint(Corner, 0.0, 0.0), ControlPoint(Corner, 1.0, 1.0)}
{
}

CurveDefinition::CurveDefinition(const std::vector<ControlPoint>& points, int32_t left_type, int32_t right_type,
                                 bool periodic)
    : m_points(points), m_left_type(left_type), m_right_type(right_type), m_periodic(periodic)
{
}

void CurveDefinition::set_control_points(const std::vector<ControlPoint>& points)
{
    if (&points != &m_points)
        m_points = points;
}

void CurveDefinition::check_continuation_type(int32_t type)
{
    if (static_cast<uint32_t>(type) > 5u)
        throw Zelk::ArgumentError(Zelk::Strings::format(L"Invalid curve continuation type %d", type));
}

void CurveDefinition::set_left_continuation_type(int32_t type)
{
    check_continuation_type(type);
    m_left_type = type;
}

void CurveDefinition::set_right_continuation_type(int32_t type)
{
    check_continuation_type(type);
    m_right_type = type;
}

bool CurveDefinition::operator==(const CurveDefinition& other) const
{
    return (this == &other || m_points == other.m_points) && m_left_type == other.m_left_type &&
           m_right_type == other.m_right_type && m_periodic == other.m_periodic;
}

// ---- Curve definition items ----

namespace
{

CurveVector read_vector(const Serialization::DataItem& item, const wchar_t* name)
{
    CurveVector vector;
    Utils::read_point(item.get_item(name), vector.x, vector.y);
    return vector;
}

void write_vector(Serialization::DataItem& item, const wchar_t* name, const CurveVector& vector)
{
    Utils::write_point(item.add_unique_item(name), vector.x, vector.y);
}

} // namespace

void CurveDefinition::fetch(const Serialization::DataItem& item)
{
    using namespace Serialization;
    m_points.clear();
    for (const DataItem& child : item.get_item(L"ControlPoints").get_items())
    {
        if (child.get_name() != L"ControlPoint")
            throw Zelk::ArgumentError(Zelk::Strings::format(L"Unexpected item name '%ls'.", child.get_name().c_str()));
        const uint32_t type = child.get_item(L"Type").get_parameter(L"value").get_unsigned();
        const CurveVector position = read_vector(child, L"Position");
        ControlPoint point(type, position.x, position.y);
        switch (point.get_type())
        {
        case Smooth:
            point.set_smooth_handle1(read_vector(child, L"Handle1"));
            point.set_smooth_handle2(read_vector(child, L"Handle2"));
            break;
        case Cusp:
            point.set_cusp_handles(read_vector(child, L"Handle1"), read_vector(child, L"Handle2"));
            break;
        case Symmetrical:
            point.set_symmetrical_handle(read_vector(child, L"Handle"), true);
            break;
        default:
            break;
        }
        m_points.push_back(point);
    }
    m_periodic = item.get_item(L"Periodic").get_parameter(L"value").get_boolean();
    if (m_periodic)
    {
        m_left_type = 3;
        m_right_type = 3;
        return;
    }
    m_left_type = static_cast<int32_t>(item.get_item(L"LeftContinuationType").get_parameter(L"value").get_unsigned());
    check_continuation_type(m_left_type);
    m_right_type = static_cast<int32_t>(item.get_item(L"RightContinuationType").get_parameter(L"value").get_unsigned());
    check_continuation_type(m_right_type);
}

void CurveDefinition::store(Serialization::DataItem& item) const
{
    using namespace Serialization;
    DataItem& points = item.add_unique_item(L"ControlPoints");
    for (const ControlPoint& point : m_points)
    {
        DataItem& child = points.add_item(L"ControlPoint");
        child.add_unique_item(L"Type").add_parameter(TYPE_UNSIGNED, L"value").set_unsigned(point.get_type());
        write_vector(child, L"Position", point.get_position());
        if (point.get_type() == Smooth || point.get_type() == Cusp)
        {
            write_vector(child, L"Handle1", point.get_handle1());
            write_vector(child, L"Handle2", point.get_handle2());
        }
        else if (point.get_type() == Symmetrical)
        {
            write_vector(child, L"Handle", point.get_handle1());
        }
    }
    item.add_unique_item(L"LeftContinuationType")
        .add_parameter(TYPE_UNSIGNED, L"value")
        .set_unsigned(static_cast<uint32_t>(m_left_type));
    item.add_unique_item(L"RightContinuationType")
        .add_parameter(TYPE_UNSIGNED, L"value")
        .set_unsigned(static_cast<uint32_t>(m_right_type));
    item.add_unique_item(L"Periodic").add_parameter(TYPE_BOOLEAN, L"value").set_boolean(m_periodic);
}

void CurveDefinition::create_schema(Serialization::Schema& item)
{
    using namespace Serialization;
    Schema& point = item.add_item(L"ControlPoints", ITEM_REQUIRED_UNIQUE).add_item(L"ControlPoint", ITEM_NORMAL);
    Utils::create_unsigned_value_schema(point.add_item(L"Type", ITEM_REQUIRED_UNIQUE));
    Utils::create_point_schema(point.add_item(L"Position", ITEM_REQUIRED_UNIQUE));
    for (const wchar_t* handle : {L"Handle", L"Handle1", L"Handle2"})
        Utils::create_point_schema(point.add_item(handle, ITEM_UNIQUE));
    Utils::create_unsigned_value_schema(item.add_item(L"LeftContinuationType", ITEM_REQUIRED_UNIQUE));
    Utils::create_unsigned_value_schema(item.add_item(L"RightContinuationType", ITEM_REQUIRED_UNIQUE));
    Utils::create_bool_value_schema(item.add_item(L"Periodic", ITEM_REQUIRED_UNIQUE));
}

} // namespace PVNLib
