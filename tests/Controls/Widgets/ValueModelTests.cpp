#include "Controls/Widgets/ValueModel.h"
#include "support/ExceptionMessage.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Platform/SystemLocale.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using Controls::ValueModel;
using namespace Controls;

namespace
{

template <class Function>
std::wstring state_error(Function&& call)
{
    return ParvaneTest::message_of<Zelk::StateError>(call);
}

// The message with the owner's address cut off at "%p".
std::wstring without_address(const std::wstring& message)
{
    const std::size_t at = message.find(L"value control 0x");
    return at == std::wstring::npos ? message : message.substr(0, at + 14);
}

} // namespace

TEST(ValueModelTest, IntegerTrackStepsKeepEveryRangeInsideSixteenBits)
{
    struct Case
    {
        std::uint32_t minimum, maximum, step;
        std::int16_t track_maximum;
    };
    for (const Case& c : {Case{0, 100000, 4, 25000}, Case{0, 32766, 1, 32766}, Case{0, 32767, 2, 16383},
                          Case{100000, 300000, 7, 28571}, Case{0, 4294967295u, 131077, 32766}})
    {
        ValueModel model(VALUE_INTEGER, nullptr);
        ASSERT_TRUE(model.set_integer_range(c.minimum, c.maximum));
        model.commit();
        EXPECT_EQ(model.get_value(), c.minimum);
        EXPECT_EQ(model.get_integer_track_step(), c.step) << c.maximum;
        EXPECT_EQ(model.get_track_minimum(), 0);
        EXPECT_EQ(model.get_track_maximum(), c.track_maximum) << c.maximum;
        // Every position of the track gives a value of the range: the ends exactly, the others on
        // a step from the minimum.
        for (std::int32_t p :
             {0, 1, c.track_maximum / 2, c.track_maximum - 1, static_cast<std::int32_t>(c.track_maximum)})
        {
            model.take_from_track(p);
            EXPECT_NO_THROW(model.commit()) << c.maximum << " at " << p;
            const std::uint32_t value = model.get_value();
            if (p == 0)
                EXPECT_EQ(value, c.minimum);
            else if (p == c.track_maximum)
                EXPECT_EQ(value, c.maximum);
            else
                EXPECT_EQ((value - c.minimum) % c.step, 0u);
            EXPECT_EQ(model.get_track_position(), p == c.track_maximum ? (c.maximum - c.minimum) / c.step : p);
        }
    }
}

TEST(ValueModelTest, SettersRefuseWhatTypedTextIsClampedTo)
{
    int owner = 0;
    ValueModel model(VALUE_INTEGER, &owner);
    EXPECT_EQ(without_address(state_error([&] { model.set_pending_value(3); })),
              L"Value range not initialized in value control ");
    model.set_integer_range(0, 255);
    EXPECT_EQ(without_address(state_error([&] { model.set_pending_value(256); })),
              L"Value 256 is out of range [0, 255] in value control ");
    model.take_from_text(L"999");
    model.commit();
    EXPECT_EQ(model.get_value(), 255u);
    model.take_from_text(L"12.5");
    model.commit();
    EXPECT_EQ(model.get_value(), 12u);
    EXPECT_EQ(model.get_text(), L"12");
    EXPECT_FALSE(model.set_pending_value(12));
    EXPECT_EQ(model.get_edit_max_length(), 3u);

    ValueModel real(VALUE_REAL, &owner);
    real.set_real_range(-1, 1, 0.5, 1);
    EXPECT_NE(state_error([&] { real.set_pending_real_value(std::nan("")); }), L"<no exception>");
    EXPECT_EQ(without_address(state_error([&] { real.set_real_range(2, 1, 1, 1); })),
              L"Reversed ranges is not supported by value control ");
    EXPECT_EQ(without_address(state_error([&] { real.set_real_range(0, 1, 0, 1); })),
              L"Invalid step value 0 in value control ");
}

TEST(ValueModelTest, RealKindsMapToTrackAndText)
{
    // Percentage track with a display scale.
    ValueModel percent(VALUE_REAL, nullptr);
    percent.set_real_range(0, 1, 1, 100);
    EXPECT_EQ(percent.get_track_maximum(), 100);
    percent.set_pending_real_value(0.5);
    percent.commit();
    EXPECT_EQ(percent.get_text(), L"50");
    EXPECT_EQ(percent.get_track_position(), 50);
    percent.set_pending_real_value(0.125);
    percent.commit();
    EXPECT_EQ(percent.get_text(), L"12.50");
    Zelk::Platform::set_decimal_separator_override(L",");
    EXPECT_EQ(percent.get_text(), L"12,50");
    percent.take_from_text(L"25,5");
    percent.commit();
    EXPECT_EQ(percent.get_real_value(), 0.255);
    Zelk::Platform::set_decimal_separator_override(L"");

    // Quadratic track.
    ValueModel quadratic(VALUE_QUADRATIC, nullptr);
    quadratic.set_real_range(0, 100, 1, 1);
    quadratic.take_from_track(50);
    quadratic.commit();
    EXPECT_EQ(quadratic.get_real_value(), 25.0);
    EXPECT_EQ(quadratic.get_track_position(), 50);

    // Angles: whole numbers from the track, a typed fraction keeps two decimals; a narrower range
    // clamps what the full-circle track gives.
    ValueModel angle(VALUE_ANGLE, nullptr);
    angle.set_real_range(0, 360, 1, 1);
    EXPECT_EQ(angle.get_track_maximum(), 360);
    angle.take_from_track(90);
    angle.commit();
    EXPECT_EQ(angle.get_text(), L"90");
    angle.take_from_text(L"12.5");
    angle.commit();
    EXPECT_EQ(angle.get_text(), L"12.50");
    angle.set_real_range(0, 180);
    angle.take_from_track(300);
    EXPECT_NO_THROW(angle.commit());
    EXPECT_EQ(angle.get_angle_value(), 180.0);

    // A step too fine for 16 bits pins the track's end instead of wrapping it.
    ValueModel fine(VALUE_REAL, nullptr);
    fine.set_real_range(0, 1000, 0.01, 1);
    EXPECT_EQ(fine.get_track_maximum(), 32767);
    fine.set_pending_real_value(900);
    fine.commit();
    EXPECT_EQ(fine.get_track_position(), 32767);
}

TEST(ValueModelTest, ListValuesSnapToTheNearestEntry)
{
    ValueModel list(VALUE_LIST, nullptr);
    list.set_values_list({3, 1, 2});
    EXPECT_EQ(list.get_values_list(), (std::vector<double>{1, 2, 3}));
    EXPECT_EQ(list.get_track_maximum(), 2);
    // Without a current entry the text shows the first one.
    EXPECT_EQ(list.get_text(), L"1");
    EXPECT_NE(
        state_error([&] { list.get_list_value(); }).find(L"List index 4294967295 is out of values list bounds (0, 3)"),
        std::wstring::npos);
    ASSERT_TRUE(list.set_pending_list_value(2.4));
    list.commit();
    EXPECT_EQ(list.get_list_value(), 2.0);
    list.set_pending_list_value(2.5);
    list.commit();
    EXPECT_EQ(list.get_list_value(), 3.0);
    list.take_from_text(L"0.2");
    list.commit();
    EXPECT_EQ(list.get_list_value(), 1.0);
    EXPECT_EQ(state_error([&] { list.set_values_list(std::vector<double>(32768, 1.0)); }),
              L"List value control does not support lists with more than 32k items.");
}

TEST(ValueModelTest, OperationsOfAnotherTypeAreRefused)
{
    ValueModel model(VALUE_INTEGER, nullptr);
    EXPECT_EQ(state_error([&] { model.get_real_value(); }), L"Incompatible value control type 0 (expected 1 or 2).");
    EXPECT_EQ(state_error([&] { model.set_real_range(0, 1); }),
              L"Incompatible value control type 0 (expected 1, 2, or 3]).");
    EXPECT_EQ(state_error([&] { model.get_list_value(); }), L"Incompatible value control type 0 (expected 4).");
    EXPECT_TRUE(model.set_type(VALUE_ANGLE));
    EXPECT_EQ(state_error([&] { model.get_value(); }), L"Incompatible value control type 3 (expected 0).");
}
