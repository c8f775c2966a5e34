/*
 * Tests a number that stores a double but can calculate like a 32-bit integer. The operand's type
 * picks the arithmetic: an int operand truncates the stored value first, while a double operand of
 * / or * keeps the fraction; % truncates both sides in either case. The later tests cover results
 * outside the integer range, zero divisors, rounding and the scaling of rectangles between real
 * and pixel coordinates.
 */
#include "Zelk_Graphics/UserInt.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using Zelk::Graphics::UserInt;
namespace G = Zelk::Graphics;

TEST(UserInt, IntegerStyleDivisionAndMultiplication)
{
    // -7.9 is cut to -7 and -7 / 2 to -3, toward zero; rounding down would give -4.
    EXPECT_EQ(UserInt(-7.9).divide_by_int(2).get_value(), -3.0);
    EXPECT_EQ(UserInt(7.9).divide_by_int(2).get_value(), 3.0);
    // Both sides are truncated before dividing: 9 / 2 = 4, while 9.7 / 2.9 would give 3.
    EXPECT_EQ(UserInt(9.7).quotient(UserInt(2.9)), 4);
    EXPECT_EQ((UserInt(7.5) % UserInt(3.9)).get_value(), 1.0);
    EXPECT_EQ((UserInt(-7.5) % UserInt(3.9)).get_value(), -1.0);
    EXPECT_EQ(UserInt(2.9).multiply_by_int(3).get_value(), 6.0);
    EXPECT_EQ(UserInt(2.9).integer_product(3.9), 6);
    // The product is formed in 64 bits, since 3e9 alone exceeds a 32-bit integer.
    EXPECT_EQ(UserInt(3e9).integer_product(2.0), 6000000000LL);

    UserInt v(9.9);
    v /= 2;
    EXPECT_EQ(v.get_value(), 4.0);
    v /= 8.0;
    EXPECT_EQ(v.get_value(), 0.5);
    v *= 3.0;
    EXPECT_EQ(v.get_value(), 1.5);
    // The int operand cuts 1.5 to 1 before multiplying, so the result is 3 and not 4.5; the
    // remainder after it is 3 % 2 = 1.
    v *= 3;
    EXPECT_EQ(v.get_value(), 3.0);
    v %= 2.5;
    EXPECT_EQ(v.get_value(), 1.0);
    EXPECT_EQ((UserInt(3.0) / 2.0).get_value(), 1.5);
    EXPECT_EQ(UserInt(3.0).divide_by_real(4.0).get_value(), 0.75);
}

// Products wrap in their width; a divisor that truncates to 0 gives the quotient 0 and leaves
// the dividend as the remainder, and -2147483648 / -1 wraps to itself with the remainder 0.
TEST(UserInt, IntegerArithmeticIsTotal)
{
    // 65536 × 65536 is 2^32, which wraps to 0 in 32 bits.
    EXPECT_EQ(UserInt(65536.5).multiply_by_int(65536).get_value(), 0.0);
    EXPECT_EQ(UserInt(2147483647.0).multiply_by_int(2).get_value(), -2.0);
    UserInt product(-65537.0);
    product *= 65537;
    // 65537 × 65537 is 2^32 + 131073, so 131073 remains, with the minus sign.
    EXPECT_EQ(product.get_value(), -131073.0);
    EXPECT_EQ(UserInt(4611686018427387904.0).integer_product(4.0), 0);

    struct Case
    {
        double a, b;
        int32_t quotient;
        double remainder;
    };
    // The remainder for a zero divisor is the truncated dividend, 7 and not 7.5. In the last row
    // 3e9 does not fit and counts as -2147483648, which then divides by -1 like the row before.
    const Case cases[] = {{7.5, 0.9, 0, 7.0},
                          {-7.5, -0.2, 0, -7.0},
                          {7.0, 0.0, 0, 7.0},
                          {-2147483648.0, -1.0, INT32_MIN, 0.0},
                          {3e9, -1.5, INT32_MIN, 0.0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.a);
        EXPECT_EQ(UserInt(c.a).quotient(UserInt(c.b)), c.quotient);
        EXPECT_EQ((UserInt(c.a) % UserInt(c.b)).get_value(), c.remainder);
        UserInt in_place(c.a);
        in_place %= c.b;
        EXPECT_EQ(in_place.get_value(), c.remainder);
        // The cast truncates as the class does, so the int overloads must give the same quotients.
        const int32_t n = static_cast<int32_t>(c.b);
        EXPECT_EQ(UserInt(c.a).divide_by_int(n).get_value(), static_cast<double>(c.quotient));
        UserInt divided(c.a);
        divided /= n;
        EXPECT_EQ(divided.get_value(), static_cast<double>(c.quotient));
    }
}

TEST(UserInt, IncrementsAndComparisons)
{
    UserInt v(1.5);
    // Postfix returns the old value; the step is 1 and the fraction stays.
    EXPECT_EQ((v++).get_value(), 1.5);
    EXPECT_EQ(v.get_value(), 2.5);
    EXPECT_EQ((--v).get_value(), 1.5);
    EXPECT_EQ((v += 2.0).get_value(), 3.5);
    EXPECT_EQ((v - UserInt(0.5)).get_value(), 3.0);
    EXPECT_EQ(v.negate().get_value(), -3.5);
    EXPECT_TRUE(UserInt(1.0) < UserInt(1.5));
    EXPECT_TRUE(UserInt(1.5) >= 1.5);
    const UserInt nan(std::numeric_limits<double>::quiet_NaN());
    EXPECT_TRUE(nan != nan);
    EXPECT_FALSE(nan == nan);
}

TEST(UserInt, Rounding)
{
    struct Case
    {
        double value, round, round_up, floor, round_down;
    };
    // round takes halves to the even neighbour, and round_down goes toward minus infinity, so -0.2
    // gives -1. -0.0 compares equal to 0.0, so the sign of a zero is not tested.
    const Case cases[] = {{2.5, 2, 3, 2, 2}, {3.5, 4, 4, 3, 3}, {-1.5, -2, -1, -2, -2}, {-0.2, -0.0, -0.0, -1, -1}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(UserInt(c.value).round().get_value(), c.round);
        EXPECT_EQ(UserInt(c.value).round_up().get_value(), c.round_up);
        EXPECT_EQ(UserInt(c.value).floor().get_value(), c.floor);
        EXPECT_EQ(UserInt(c.value).round_down().get_value(), c.round_down);
    }
}

TEST(UserInt, RectangleConversions)
{
    const G::Rect rect{1.25, -2.5, 10.75, 20.0};
    const G::Rect scaled = G::scale_rect(rect, 2.0);
    EXPECT_EQ(scaled.left.get_value(), 2.5);
    EXPECT_EQ(scaled.bottom.get_value(), 40.0);

    // Pixels are truncated after scaling: 2.5 gives 2 and 21.5 gives 21.
    const G::IntRect pixels = G::scale_rect_to_pixels(rect, 2.0f);
    EXPECT_EQ(pixels.left, 2);
    EXPECT_EQ(pixels.top, -5);
    EXPECT_EQ(pixels.right, 21);
    EXPECT_EQ(pixels.bottom, 40);
    // Truncation is toward zero, so -0.75 gives 0 and not -1. The bottom edge may lie above the
    // top one; the edges are not reordered.
    const G::IntRect truncated = G::scale_rect_to_pixels({-0.75, 0.75, 1.9, -1.9}, 1.0f);
    EXPECT_EQ(truncated.left, 0);
    EXPECT_EQ(truncated.right, 1);
    EXPECT_EQ(truncated.bottom, -1);

    // The way back divides by the scale and keeps fractions: 3 / 2 = 1.5.
    const G::Rect points = G::rect_from_pixels({3, 4, 5, 6}, 2.0f);
    EXPECT_EQ(points.left.get_value(), 1.5);
    EXPECT_EQ(points.bottom.get_value(), 3.0);
}
