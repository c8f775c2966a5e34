// User-space coordinates of the window layer: a real value with integer-style
// division, multiplication and rounding, and the point and rectangle types
// built on it.
#pragma once

#include <cstdint>

namespace Zelk::Graphics
{

class UserInt
{
public:
    UserInt() = default;
    UserInt(double value) : m_value(value) {}

    explicit operator double() const { return m_value; }
    double get_value() const { return m_value; }

    friend UserInt operator+(UserInt a, UserInt b) { return a.m_value + b.m_value; }
    friend UserInt operator-(UserInt a, UserInt b) { return a.m_value - b.m_value; }
    UserInt negate() const { return -m_value; }

    UserInt& operator+=(double r)
    {
        m_value += r;
        return *this;
    }
    UserInt& operator-=(double r)
    {
        m_value -= r;
        return *this;
    }
    UserInt& operator++()
    {
        m_value += 1.0;
        return *this;
    }
    UserInt& operator--()
    {
        m_value -= 1.0;
        return *this;
    }
    UserInt operator++(int)
    {
        const UserInt old = *this;
        m_value += 1.0;
        return old;
    }
    UserInt operator--(int)
    {
        const UserInt old = *this;
        m_value -= 1.0;
        return old;
    }

    friend bool operator<(UserInt a, UserInt b) { return a.m_value < b.m_value; }
    friend bool operator>(UserInt a, UserInt b) { return a.m_value > b.m_value; }
    friend bool operator<=(UserInt a, UserInt b) { return a.m_value <= b.m_value; }
    friend bool operator>=(UserInt a, UserInt b) { return a.m_value >= b.m_value; }
    friend bool operator==(UserInt a, UserInt b) { return a.m_value == b.m_value; }
    friend bool operator!=(UserInt a, UserInt b) { return a.m_value != b.m_value; }

    // Remainder of the values truncated to integers. Integer division here is total: a divisor
    // of 0 gives the quotient 0 and the dividend as the remainder.
    friend UserInt operator%(UserInt a, UserInt b);
    UserInt& operator%=(double r);

    // Truncated value divided by n, integer division toward zero.
    UserInt divide_by_int(int32_t n) const;
    // Truncated value divided by truncated b.
    int32_t quotient(UserInt b) const;
    UserInt& operator/=(int32_t n);
    UserInt operator/(double r) const { return m_value / r; }
    UserInt divide_by_real(double r) const { return m_value / r; }
    UserInt& operator/=(double r)
    {
        m_value /= r;
        return *this;
    }

    // Truncated value times n (32-bit product, wrapping).
    UserInt multiply_by_int(int32_t n) const;
    UserInt& operator*=(int32_t n);
    // Value and r each truncated to 64-bit integers, then multiplied (wrapping).
    int64_t integer_product(double r) const;
    UserInt operator*(double r) const { return m_value * r; }
    UserInt& operator*=(double r)
    {
        m_value *= r;
        return *this;
    }

    // In-place rounding; each returns the object.
    UserInt& round_up();
    UserInt& floor();
    UserInt& round_down(); // floor through a 32-bit integer
    UserInt& round();      // nearest, halves to the even neighbour

private:
    double m_value = 0.0;
};

template <class T>
struct BasePoint
{
    T x{};
    T y{};
};

// Right and bottom are exclusive.
template <class T>
struct BaseRect
{
    T left{};
    T top{};
    T right{};
    T bottom{};

    T get_width() const { return right - left; }
    T get_height() const { return bottom - top; }
};

using Point = BasePoint<UserInt>;
using Rect = BaseRect<UserInt>;
using IntPoint = BasePoint<int32_t>;
using IntRect = BaseRect<int32_t>;

// Each coordinate multiplied by factor.
Rect scale_rect(const Rect& rect, double factor);
// Device pixels to user space: each coordinate divided by scale.
Rect rect_from_pixels(const IntRect& rect, float scale);
// User space to device pixels: each coordinate multiplied by scale and
// truncated toward zero.
IntRect scale_rect_to_pixels(const Rect& rect, float scale);

} // namespace Zelk::Graphics
