/*
 * Checks the small helpers around serialization: the functions that declare value schemas, the
 * pairs that write colours, points and rectangles into a DataItem and read them back, the gamma
 * and B-spline helpers, and the application version. The tests share no state; what they have in
 * common is message_of, which turns an expected exception into its text so that the exact wording
 * can be compared.
 */
#include "PVNLib/Core/Utils.h"

#include "Zelk_Core/Strings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

using namespace PVNLib::Serialization;
using namespace PVNLib::Utils;

namespace
{

// Error has to be named by the caller, as nothing in the arguments lets it be deduced. An
// exception of another type passes through and fails the test; no exception at all records a
// failure and returns an empty text.
template <class Error>
std::wstring message_of(const std::function<void()>& body)
{
    try
    {
        body();
    }
    catch (const Error& error)
    {
        return error.get_message();
    }
    ADD_FAILURE() << "expected exception not raised";
    return {};
}

} // namespace

TEST(UtilsValueSchemas, DeclareRequiredParametersOfTheirTypes)
{
    // Pairs each schema function with the parameters it must declare, in their order of
    // declaration.
    const struct
    {
        void (*create)(Schema&);
        std::vector<std::pair<const wchar_t*, std::uint32_t>> parameters;
    } cases[] = {
        {create_id_value_schema, {{L"value", TYPE_ID}}},
        {create_id_name_schema, {{L"name", TYPE_ID}}},
        {create_bool_value_schema, {{L"value", TYPE_BOOLEAN}}},
        {create_integer_value_schema, {{L"value", TYPE_INTEGER}}},
        {create_unsigned_value_schema, {{L"value", TYPE_UNSIGNED}}},
        {create_long_unsigned_value_schema, {{L"value", TYPE_LONG_UNSIGNED}}},
        {create_real_value_schema, {{L"value", TYPE_REAL}}},
        {create_string_value_schema, {{L"value", TYPE_STRING}}},
        {create_color_schema,
         {{L"red", TYPE_REAL}, {L"green", TYPE_REAL}, {L"blue", TYPE_REAL}, {L"alpha", TYPE_REAL}}},
        {create_rgb_schema, {{L"red", TYPE_REAL}, {L"green", TYPE_REAL}, {L"blue", TYPE_REAL}}},
        {create_point_schema, {{L"x", TYPE_REAL}, {L"y", TYPE_REAL}}},
        {create_point3_schema, {{L"x", TYPE_REAL}, {L"y", TYPE_REAL}, {L"z", TYPE_REAL}}},
        {create_int_point_schema, {{L"x", TYPE_INTEGER}, {L"y", TYPE_INTEGER}}},
        {create_rect_schema,
         {{L"left", TYPE_INTEGER}, {L"top", TYPE_INTEGER}, {L"width", TYPE_UNSIGNED}, {L"height", TYPE_UNSIGNED}}},
    };
    for (const auto& c : cases)
    {
        Schema item(L"Item", ITEM_UNIQUE);
        c.create(item);
        // An assertion that stops the test, because the loop below indexes the order by the
        // expected count.
        ASSERT_EQ(item.get_parameter_order().size(), c.parameters.size());
        for (std::size_t i = 0; i < c.parameters.size(); ++i)
        {
            EXPECT_EQ(item.get_parameter_order()[i].get(), c.parameters[i].first);
            EXPECT_EQ(item.get_parameter(c.parameters[i].first).get_type(), c.parameters[i].second);
            EXPECT_EQ(item.get_parameter(c.parameters[i].first).get_mode(), PARAMETER_REQUIRED);
        }
    }
}

TEST(UtilsValues, WriteAndReadBack)
{
    DataItem item(L"Item");
    write_color(item, 0.1, 0.2, 0.3, 0.4);
    double r = 0, g = 0, b = 0, a = 0;
    read_color(item, r, g, b, a);
    // Exact equality, without a tolerance: the doubles must come back unrounded.
    EXPECT_EQ(r, 0.1);
    EXPECT_EQ(a, 0.4);
    read_color_checked(item, r, g, b, a);
    EXPECT_EQ(b, 0.3);

    DataItem point(L"Point");
    write_point3(point, 1.5, -2.5, 3);
    double x = 0, y = 0, z = 0;
    read_point3(point, x, y, z);
    EXPECT_EQ(x, 1.5);
    EXPECT_EQ(y, -2.5);
    EXPECT_EQ(z, 3);

    DataItem int_point(L"Point");
    // Fractions are cut towards zero: 7.9 is stored as 7 and -3.2 as -3, where rounding down would
    // give -4.
    write_int_point(int_point, 7.9, -3.2);
    EXPECT_EQ(int_point.get_parameter(L"x").get_type(), TYPE_INTEGER);
    read_int_point(int_point, x, y);
    EXPECT_EQ(x, 7);
    EXPECT_EQ(y, -3);

    DataItem rect_item(L"Rect");
    Zelk::Graphics::Rect rect;
    // A rectangle is stored by its size: width 30 - (-10) = 40 and height 25 - 5 = 20. Reading
    // adds them back, -10 + 40 = 30 and 5 + 20 = 25.
    rect.left = -10;
    rect.top = 5;
    rect.right = 30;
    rect.bottom = 25;
    write_rect(rect_item, rect);
    EXPECT_EQ(rect_item.get_parameter(L"width").get_unsigned(), 40u);
    EXPECT_EQ(rect_item.get_parameter(L"height").get_unsigned(), 20u);
    Zelk::Graphics::Rect back;
    read_rect(rect_item, back);
    EXPECT_EQ(back.left.get_value(), -10);
    EXPECT_EQ(back.right.get_value(), 30);
    EXPECT_EQ(back.bottom.get_value(), 25);

    DataItem empty(L"Empty");
    // A missing parameter raises; no default colour is put in its place.
    EXPECT_THROW(read_rgb(empty, r, g, b), DataParameterNotFound);
}

TEST(UtilsValues, CheckedColourNamesTheFirstBadChannel)
{
    DataItem item(L"Color");
    // Two channels are out of range, 1.5 at index 1 and -1 at index 2. Channels count from 0 and
    // the check stops at the first, so the message speaks of channel 1.
    write_color(item, 0.5, 1.5, -1, 0.5);
    double r = 0, g = 0, b = 0, a = 0;
    EXPECT_EQ(message_of<Zelk::ArgumentError>([&] { read_color_checked(item, r, g, b, a); }),
              L"Color channel 1 value 1.5 is out of channel range [0.0, 1.0].");

    DataItem nan_item(L"Color");
    // NaN passes the check: ordered comparisons with it are false, so it is neither below 0 nor
    // above 1.
    write_color(nan_item, std::numeric_limits<double>::quiet_NaN(), 0, 0, 1);
    EXPECT_NO_THROW(read_color_checked(nan_item, r, g, b, a));
}

TEST(UtilsHelpers, GammaAdjustmentCheck)
{
    // Gamma 1 would change nothing, so the answer is false even though the rectangle is valid; 2.2
    // gives true.
    EXPECT_FALSE(check_gamma_adjustment(10, 10, 0, 0, 10, 10, 1));
    EXPECT_TRUE(check_gamma_adjustment(10, 10, 2, 3, 4, 5, 2.2));
    // Only the 11 is too large for a bitmap 10 wide; the 8 matches its height and is accepted.
    EXPECT_EQ(message_of<Zelk::ArgumentError>([] { check_gamma_adjustment(10, 8, 0, 0, 11, 8, 2); }),
              L"Invalid gamma adjustment rectangle (0;0 11;8) for bitmap (10;8).");
    // The rectangle covers the whole bitmap, which leaves gamma 0 as the one reason to refuse.
    EXPECT_EQ(message_of<Zelk::ArgumentError>([] { check_gamma_adjustment(10, 8, 0, 0, 10, 8, 0); }),
              L"Invalid bitmap adjustment gamma 0.");
}

TEST(UtilsHelpers, BSplineWeights)
{
    // Four cubic weights for the first fraction, then four for the second. At 0 they are 1/6, 4/6,
    // 1/6 and 0; at 0.3 the last is 0.3 cubed over 6, which is 0.027 / 6. A set adds up to 1,
    // within rounding.
    double w[8];
    compute_bspline_weights(0, 0.3, w);
    EXPECT_DOUBLE_EQ(w[0], 1.0 / 6);
    EXPECT_DOUBLE_EQ(w[1], 2.0 / 3);
    EXPECT_DOUBLE_EQ(w[2], 1.0 / 6);
    EXPECT_DOUBLE_EQ(w[3], 0);
    EXPECT_NEAR(w[4] + w[5] + w[6] + w[7], 1.0, 1e-15);
    EXPECT_DOUBLE_EQ(w[7], 0.027 / 6);
}

TEST(UtilsHelpers, ApplicationVersion)
{
    const PVNLib::Version& version = PVNLib::get_application_version();
    // The same address twice: callers get a reference to one lasting object.
    EXPECT_EQ(&version, &PVNLib::get_application_version());
    EXPECT_EQ(version.to_string(), L"10.008");
    EXPECT_EQ(version.get_major(), 10);
    EXPECT_EQ(version.get_minor(), 8);

    EXPECT_EQ(PVNLib::Version().to_string(), L"0.000");
    // A negative minor is accepted, and its sign stands before the three padded digits.
    EXPECT_EQ(PVNLib::Version(1, -5).to_string(), L"1.-005");
    // Each pair breaks one limit alone: a major below 0, a major of 100, a minor of 1000.
    for (auto pair : {std::pair{-1, 0}, std::pair{100, 1}, std::pair{1, 1000}})
    {
        EXPECT_EQ(message_of<Zelk::StateError>([&] { PVNLib::Version(pair.first, pair.second); }),
                  Zelk::Strings::format(L"Unexpected major (%d) or minor (%d) values.", pair.first, pair.second));
    }
    // A default version can be printed but has no major to give.
    EXPECT_THROW(PVNLib::Version().get_major(), Zelk::StateError);
}
