// Integer-style arithmetic and rounding of user-space coordinates.
#include "Zelk_Graphics/UserInt.h"

#include "Zelk_Core/Math.h"

#include <cmath>
#include <limits>

namespace Zelk::Graphics
{

namespace
{

int32_t truncate(double value)
{
    return Math::truncate_to_int(value);
}

// Toward zero as a 64-bit integer; values beyond its range give its limits
// and NaN gives 0 instead of an undefined conversion.
int64_t truncate64(double value)
{
    if (!(value == value))
        return 0;
    if (value <= -9223372036854775808.0)
        return std::numeric_limits<int64_t>::min();
    if (value >= 9223372036854775808.0)
        return std::numeric_limits<int64_t>::max();
    return static_cast<int64_t>(value);
}

// Integer division toward zero, made total: a divisor of 0 gives the quotient 0 and leaves the
// dividend as the remainder (so a == q * b + r still holds), and the one quotient beyond the
// range, INT32_MIN / -1, wraps to INT32_MIN with the remainder 0.
int32_t integer_quotient(int32_t a, int32_t b)
{
    if (b == 0)
        return 0;
    if (b == -1)
        return static_cast<int32_t>(0u - static_cast<uint32_t>(a));
    return a / b;
}

int32_t integer_remainder(int32_t a, int32_t b)
{
    if (b == 0)
        return a;
    if (b == -1)
        return 0;
    return a % b;
}

// 32-bit product that wraps instead of overflowing.
int32_t wrapping_product(int32_t a, int32_t b)
{
    return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}

} // namespace

UserInt operator%(UserInt a, UserInt b)
{
    return static_cast<double>(integer_remainder(truncate(a.m_value), truncate(b.m_value)));
}

UserInt& UserInt::operator%=(double r)
{
    m_value = static_cast<double>(integer_remainder(truncate(m_value), truncate(r)));
    return *this;
}

UserInt UserInt::divide_by_int(int32_t n) const
{
    return static_cast<double>(integer_quotient(truncate(m_value), n));
}

int32_t UserInt::quotient(UserInt b) const
{
    return integer_quotient(truncate(m_value), truncate(b.m_value));
}

UserInt& UserInt::operator/=(int32_t n)
{
    m_value = static_cast<double>(integer_quotient(truncate(m_value), n));
    return *this;
}

UserInt UserInt::multiply_by_int(int32_t n) const
{
    return static_cast<double>(wrapping_product(truncate(m_value), n));
}

UserInt& UserInt::operator*=(int32_t n)
{
    m_value = static_cast<double>(wrapping_product(truncate(m_value), n));
    return *this;
}

int64_t UserInt::integer_product(double r) const
{
    return static_cast<int64_t>(static_cast<uint64_t>(truncate64(m_value)) * static_cast<uint64_t>(truncate64(r)));
}

UserInt& UserInt::round_up()
{
    m_value = std::ceil(m_value);
    return *this;
}

UserInt& UserInt::floor()
{
    m_value = std::floor(m_value);
    return *this;
}

UserInt& UserInt::round_down()
{
    m_value = static_cast<double>(truncate(std::floor(m_value)));
    return *this;
}

UserInt& UserInt::round()
{
    m_value = Math::round(m_value);
    return *this;
}

Rect scale_rect(const Rect& rect, double factor)
{
    return {rect.left * factor, rect.top * factor, rect.right * factor, rect.bottom * factor};
}

Rect rect_from_pixels(const IntRect& rect, float scale)
{
    const double s = scale;
    return {rect.left / s, rect.top / s, rect.right / s, rect.bottom / s};
}

IntRect scale_rect_to_pixels(const Rect& rect, float scale)
{
    const double s = scale;
    return {truncate(static_cast<double>(rect.left) * s), truncate(static_cast<double>(rect.top) * s),
            truncate(static_cast<double>(rect.right) * s), truncate(static_cast<double>(rect.bottom) * s)};
}

} // namespace Zelk::Graphics
