#include "Controls/Widgets/ValueModel.h"

#include "Controls/Widgets/NumericText.h"
#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Math.h"
#include "Zelk_Core/Strings.h"
#include "Zelk_UI/ProcessServices.h"

#include <algorithm>
#include <cmath>
#include <cwchar>
#include <limits>

namespace Controls
{

namespace
{

using Zelk::Strings::format;

constexpr double TRACK_LIMIT = 32767.0;
constexpr std::size_t MAX_LIST_ENTRIES = 32767;

// A count of track positions, kept inside 16 bits instead of wrapping.
std::int16_t track_bound(double count)
{
    if (!(count > 0))
        return 0;
    return static_cast<std::int16_t>(std::min(std::trunc(count), TRACK_LIMIT));
}

std::int16_t saturated_position(double position, std::int16_t maximum)
{
    if (!(position > 0))
        return 0;
    return static_cast<std::int16_t>(std::min(position, static_cast<double>(maximum)));
}

std::uint32_t digits_of(double value)
{
    return static_cast<std::uint32_t>(format(L"%i", Zelk::Math::to_int32_saturated(std::floor(value))).size());
}

} // namespace

ValueModel::ValueModel(std::int32_t type, const void* owner) : m_owner(owner), m_type(type)
{
}

bool ValueModel::set_type(std::int32_t type)
{
    if (type == m_type)
        return false;
    m_type = type;
    m_integer_value = m_pending_integer_value = m_integer_minimum = m_integer_maximum = 0;
    m_integer_range_set = false;
    m_real_value = m_pending_real_value = m_angle_value = m_pending_angle_value = 0;
    m_real_minimum = m_real_maximum = 0;
    m_real_range_set = false;
    m_step = m_scale = 1.0;
    m_values.clear();
    m_list_index = -1;
    m_pending_list_index = 0;
    return true;
}

void ValueModel::check_type(std::int32_t expected) const
{
    if (m_type != expected)
        throw Zelk::StateError(format(L"Incompatible value control type %i (expected %i).", m_type, expected));
}

void ValueModel::check_real_type() const
{
    if (m_type != VALUE_REAL && m_type != VALUE_QUADRATIC)
        throw Zelk::StateError(
            format(L"Incompatible value control type %i (expected %i or %i).", m_type, VALUE_REAL, VALUE_QUADRATIC));
}

void ValueModel::check_real_or_angle_type() const
{
    if (m_type != VALUE_REAL && m_type != VALUE_QUADRATIC && m_type != VALUE_ANGLE)
        throw Zelk::StateError(format(L"Incompatible value control type %i (expected %i, %i, or %i]).", m_type,
                                      VALUE_REAL, VALUE_QUADRATIC, VALUE_ANGLE));
}

void ValueModel::check_integer_range_set() const
{
    if (!m_integer_range_set)
        throw Zelk::StateError(format(L"Value range not initialized in value control %p.", m_owner));
}

void ValueModel::check_real_range_set() const
{
    if (!m_real_range_set)
        throw Zelk::StateError(format(L"Value range not initialized in value control %p.", m_owner));
}

void ValueModel::raise_list_index(std::uint64_t index) const
{
    throw Zelk::StateError(format(L"List index %u is out of values list bounds (0, %u) in value control %p.",
                                  static_cast<unsigned>(index), static_cast<unsigned>(m_values.size()), m_owner));
}

std::uint32_t ValueModel::get_value() const
{
    check_type(VALUE_INTEGER);
    return m_integer_value;
}

double ValueModel::get_real_value() const
{
    check_real_type();
    return m_real_value;
}

double ValueModel::get_angle_value() const
{
    check_type(VALUE_ANGLE);
    return m_angle_value;
}

double ValueModel::get_list_value() const
{
    check_type(VALUE_LIST);
    const auto index = static_cast<std::uint32_t>(m_list_index);
    if (index >= m_values.size())
        raise_list_index(index);
    return m_values[index];
}

void ValueModel::check_integer_value(std::uint32_t value) const
{
    check_integer_range_set();
    if (value < m_integer_minimum || value > m_integer_maximum)
        throw Zelk::StateError(format(L"Value %u is out of range [%u, %u] in value control %p.", value,
                                      m_integer_minimum, m_integer_maximum, m_owner));
}

void ValueModel::check_real_value(double value) const
{
    check_real_range_set();
    // A value that is not a number lies in no range.
    if (!(value >= m_real_minimum && value <= m_real_maximum))
        throw Zelk::StateError(format(L"Value %g is out of range [%g, %g] in value control %p.", value, m_real_minimum,
                                      m_real_maximum, m_owner));
}

bool ValueModel::set_pending_value(std::uint32_t value)
{
    check_type(VALUE_INTEGER);
    check_integer_value(value);
    if (value == m_integer_value)
        return false;
    m_pending_integer_value = value;
    return true;
}

bool ValueModel::set_pending_real_value(double value)
{
    check_real_type();
    check_real_value(value);
    if (value == m_real_value)
        return false;
    m_pending_real_value = value;
    return true;
}

bool ValueModel::set_pending_angle_value(double value)
{
    check_type(VALUE_ANGLE);
    check_real_value(value);
    if (value == m_angle_value)
        return false;
    m_pending_angle_value = value;
    return true;
}

bool ValueModel::set_pending_list_value(double value)
{
    check_type(VALUE_LIST);
    const auto index = static_cast<std::int32_t>(snap_to_list(value));
    if (index == m_list_index)
        return false;
    m_pending_list_index = index;
    return true;
}

std::size_t ValueModel::snap_to_list(double value) const
{
    return Zelk::Math::snap_to_list_value(m_values, value);
}

bool ValueModel::set_integer_range(std::uint32_t minimum, std::uint32_t maximum)
{
    check_type(VALUE_INTEGER);
    if (m_integer_range_set && minimum == m_integer_minimum && maximum == m_integer_maximum)
        return false;
    if (maximum < minimum)
        throw Zelk::StateError(format(L"Reversed ranges is not supported by value control %p.", m_owner));
    const std::uint32_t span = maximum - minimum;
    m_integer_track_step = span < 32767 ? 1 : span / 32767 + 1;
    m_integer_range_set = true;
    m_integer_minimum = minimum;
    m_integer_maximum = maximum;
    m_pending_integer_value = minimum;
    // Track positions count steps from the minimum, so that every range fits 16 bits.
    m_track_minimum = 0;
    m_track_maximum = static_cast<std::int16_t>(span / m_integer_track_step);
    return true;
}

void ValueModel::update_real_track_range()
{
    m_track_minimum = 0;
    switch (m_type)
    {
    case VALUE_ANGLE:
        m_track_maximum = track_bound(360.0 / m_step);
        break;
    case VALUE_QUADRATIC:
        m_track_maximum = 100;
        break;
    default:
        m_track_maximum = m_step == 1.0 ? 100 : track_bound((m_real_maximum - m_real_minimum) / m_step);
        break;
    }
}

bool ValueModel::set_real_range(double minimum, double maximum, double step, double scale)
{
    check_real_or_angle_type();
    if (m_real_range_set && minimum == m_real_minimum && maximum == m_real_maximum && step == m_step &&
        scale == m_scale)
        return false;
    if (minimum > maximum)
        throw Zelk::StateError(format(L"Reversed ranges is not supported by value control %p.", m_owner));
    if (!(step > 0))
        throw Zelk::StateError(format(L"Invalid step value %g in value control %p.", step, m_owner));
    m_real_minimum = minimum;
    m_real_maximum = maximum;
    m_step = step;
    m_scale = scale;
    m_real_range_set = true;
    (m_type == VALUE_ANGLE ? m_pending_angle_value : m_pending_real_value) = minimum;
    update_real_track_range();
    return true;
}

bool ValueModel::set_real_range(double minimum, double maximum)
{
    check_real_or_angle_type();
    if (m_real_range_set && minimum == m_real_minimum && maximum == m_real_maximum)
        return false;
    if (minimum > maximum)
        throw Zelk::StateError(format(L"Reversed ranges is not supported by value control %p.", m_owner));
    m_real_minimum = minimum;
    m_real_maximum = maximum;
    m_real_range_set = true;
    (m_type == VALUE_ANGLE ? m_pending_angle_value : m_pending_real_value) = minimum;
    update_real_track_range();
    return true;
}

void ValueModel::set_values_list(std::vector<double> values)
{
    check_type(VALUE_LIST);
    if (values.empty())
        throw Zelk::StateError(format(L"Empty values list in value control %p.", m_owner));
    if (values.size() > MAX_LIST_ENTRIES)
        throw Zelk::StateError(L"List value control does not support lists with more than 32k items.");
    m_values = std::move(values);
    m_track_minimum = 0;
    m_track_maximum = static_cast<std::int16_t>(m_values.size() - 1);
    std::sort(m_values.begin(), m_values.end());
    m_pending_list_index = 0;
}

std::uint32_t ValueModel::get_edit_max_length() const
{
    if (m_type == VALUE_INTEGER)
        return static_cast<std::uint32_t>(format(L"%i", m_integer_maximum).size());
    return 6 + std::max(digits_of(m_real_minimum * m_scale), digits_of(m_real_maximum * m_scale));
}

double ValueModel::clamp_real(double value) const
{
    value = value < m_real_maximum ? value : m_real_maximum;
    return value > m_real_minimum ? value : m_real_minimum;
}

void ValueModel::take_from_text(const std::wstring& text)
{
    switch (m_type)
    {
    case VALUE_INTEGER:
    {
        const auto read = static_cast<std::uint32_t>(std::wcstoul(text.c_str(), nullptr, 10));
        m_pending_integer_value = std::clamp(read, m_integer_minimum, m_integer_maximum);
        break;
    }
    case VALUE_REAL:
    case VALUE_QUADRATIC:
        m_pending_real_value = clamp_real(Zelk::parse_number(Zelk::Strings::to_utf16(text)) / m_scale);
        break;
    case VALUE_ANGLE:
        m_pending_angle_value = clamp_real(Zelk::parse_number(Zelk::Strings::to_utf16(text)));
        break;
    case VALUE_LIST:
        m_pending_list_index =
            static_cast<std::int32_t>(snap_to_list(Zelk::parse_number(Zelk::Strings::to_utf16(text))));
        break;
    default:
        break;
    }
}

void ValueModel::take_from_track(std::int32_t position)
{
    const double p = position;
    switch (m_type)
    {
    case VALUE_INTEGER:
        if (position == m_track_maximum)
            m_pending_integer_value = m_integer_maximum;
        else if (position <= m_track_minimum)
            m_pending_integer_value = m_integer_minimum;
        else
            m_pending_integer_value = static_cast<std::uint32_t>(std::min<std::uint64_t>(
                m_integer_minimum + std::uint64_t(position) * m_integer_track_step, m_integer_maximum));
        break;
    case VALUE_REAL:
        m_pending_real_value = clamp_real(m_step == 1.0 ? m_real_minimum + (m_real_maximum - m_real_minimum) * p / 100
                                                        : m_real_minimum + p * m_step);
        break;
    case VALUE_QUADRATIC:
        m_pending_real_value = clamp_real(m_real_minimum + (m_real_maximum - m_real_minimum) * (p / 100) * (p / 100));
        break;
    case VALUE_ANGLE:
        m_pending_angle_value = clamp_real(p * m_step);
        break;
    case VALUE_LIST:
        if (static_cast<std::uint32_t>(position) >= m_values.size())
            raise_list_index(static_cast<std::uint32_t>(position));
        m_pending_list_index = position;
        break;
    default:
        break;
    }
}

void ValueModel::commit()
{
    switch (m_type)
    {
    case VALUE_INTEGER:
        check_integer_value(m_pending_integer_value);
        m_integer_value = m_pending_integer_value;
        break;
    case VALUE_REAL:
    case VALUE_QUADRATIC:
        check_real_value(m_pending_real_value);
        m_real_value = m_pending_real_value;
        break;
    case VALUE_ANGLE:
        check_real_value(m_pending_angle_value);
        m_angle_value = m_pending_angle_value;
        break;
    case VALUE_LIST:
    {
        if (m_values.empty())
            snap_to_list(0.0);
        const auto index = static_cast<std::uint32_t>(m_pending_list_index);
        if (index >= m_values.size())
            raise_list_index(index);
        m_list_index = static_cast<std::int32_t>(snap_to_list(m_values[index]));
        break;
    }
    default:
        break;
    }
}

std::wstring ValueModel::format_number(double value)
{
    if (Zelk::Math::fraction(value) != 0)
    {
        const wchar_t separator[2] = {NumericText::decimal_separator(), 0};
        return Zelk::Strings::format_real(value, 2, false, separator);
    }
    if (std::fabs(value) < 2147483648.0)
        return format(L"%d", Zelk::Math::round_to_int(value));
    return Zelk::Strings::format_real(value, 0, false, L".");
}

std::wstring ValueModel::get_text() const
{
    switch (m_type)
    {
    case VALUE_INTEGER:
        return format(L"%u", m_integer_value);
    case VALUE_REAL:
    case VALUE_QUADRATIC:
        return format_number(m_scale * m_real_value);
    case VALUE_ANGLE:
        return format_number(m_angle_value);
    case VALUE_LIST:
    {
        if (m_values.empty())
            return {};
        // Without a current entry the first one is shown.
        const auto index = static_cast<std::uint32_t>(m_list_index);
        return format_number(m_values[index < m_values.size() ? index : 0]);
    }
    default:
        return {};
    }
}

std::int16_t ValueModel::get_track_position() const
{
    const double span = m_real_maximum - m_real_minimum;
    switch (m_type)
    {
    case VALUE_INTEGER:
        return static_cast<std::int16_t>((m_integer_value - std::min(m_integer_value, m_integer_minimum)) /
                                         m_integer_track_step);
    case VALUE_REAL:
        if (m_step == 1.0)
            return span == 0 ? 0
                             : saturated_position(Zelk::Math::round((m_real_value - m_real_minimum) / span * 100), 100);
        return saturated_position(Zelk::Math::round((m_real_value - m_real_minimum) / m_step), m_track_maximum);
    case VALUE_QUADRATIC:
        return span == 0 ? 0
                         : saturated_position(std::trunc(std::sqrt((m_real_value - m_real_minimum) / span) * 100), 100);
    case VALUE_ANGLE:
        return saturated_position(Zelk::Math::round(m_angle_value / m_step), m_track_maximum);
    case VALUE_LIST:
        return static_cast<std::int16_t>(std::max(m_list_index, 0));
    default:
        return 0;
    }
}

} // namespace Controls
