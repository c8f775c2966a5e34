/*
 * Checks the values that map controls hold, namely image settings, colours, greys and curve
 * definitions, together with the way curves are stored and loaded. Colour and grey values receive
 * image settings through assign, and the HDR flag in them decides whether channels are limited to
 * 0..1, both when a value is set and when new settings arrive. Curves are tested through their
 * setters, which check continuation types, and through fetch, which reads item trees. Those trees
 * are built by hand with the helpers below, or come from a full pass of store, XML writing and XML
 * reading under the curve's own schema.
 */
#include "PVNLib/Core/ControlValues.h"
#include "PVNLib/Core/Serialization.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_IO/MemoryStream.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace PVNLib;
using namespace PVNLib::Serialization;

namespace
{

// Returns the message instead of checking it, so a caller can compare it in its own assertion.
// Exceptions that are not of type Error pass through and fail the test, and a call that throws
// nothing yields a marker text that matches none of the expected messages.
template <class Error, class Call>
std::wstring message_of(Call&& call)
{
    try
    {
        call();
    }
    catch (const Error& error)
    {
        return error.get_message();
    }
    return L"<no exception>";
}

// NaN is unequal to itself, so EXPECT_EQ can never confirm it. Where a NaN should be kept, the
// tests use std::isnan or the value's own comparison.
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// The two results differ in the HDR flag alone. Assigning one after the other therefore shows the
// effect of that flag without a change of image or placement.
MapControlImageSettings settings_with_hdr(bool hdr)
{
    return MapControlImageSettings(true, L"photo", hdr, ImagePlacement(0, 2, 1, 2));
}

// The comparison is exact, which suits channels that are either kept or replaced by a limit. It
// cannot tell -0.0 from 0.0 and would reject an expected NaN.
void expect_color(const RGBAColor& color, double r, double g, double b, double a, const char* what)
{
    EXPECT_EQ(color.r, r) << what;
    EXPECT_EQ(color.g, g) << what;
    EXPECT_EQ(color.b, b) << what;
    EXPECT_EQ(color.a, a) << what;
}

// ---- Curve definition items, written by hand ----

void put_unsigned(DataItem& item, const wchar_t* name, uint32_t value)
{
    // A single number is kept as a child item with one parameter called value, the same layout
    // that store produces and fetch reads.
    item.add_unique_item(name).add_parameter(TYPE_UNSIGNED, L"value").set_unsigned(value);
}

void put_vector(DataItem& item, const wchar_t* name, double x, double y)
{
    DataItem& child = item.add_unique_item(name);
    child.add_parameter(TYPE_REAL, L"x").set_real(x);
    child.add_parameter(TYPE_REAL, L"y").set_real(y);
}

// The curve must already have its ControlPoints item, which curve_item creates. The type is
// written without a check, so tests can put in invalid ones, and the returned reference lets the
// caller add handles to the new point.
DataItem& add_point(DataItem& curve, uint32_t type, double x, double y)
{
    DataItem& point = curve.get_item(L"ControlPoints").add_item(L"ControlPoint");
    put_unsigned(point, L"Type", type);
    put_vector(point, L"Position", x, y);
    return point;
}

// Builds a complete curve except for its points. The continuation types are unsigned in the item,
// so a negative type has to be passed as its 32-bit pattern.
DataItem curve_item(uint32_t left, uint32_t right, bool periodic)
{
    DataItem curve(L"Curve");
    curve.add_unique_item(L"ControlPoints");
    put_unsigned(curve, L"LeftContinuationType", left);
    put_unsigned(curve, L"RightContinuationType", right);
    curve.add_unique_item(L"Periodic").add_parameter(TYPE_BOOLEAN, L"value").set_boolean(periodic);
    return curve;
}

} // namespace

TEST(ControlValuesTest, ImageSettingsDefaultsFlagsAndEquality)
{
    MapControlImageSettings settings;
    EXPECT_FALSE(settings.is_external_images_enabled());
    EXPECT_FALSE(settings.is_hdr_enabled());
    EXPECT_EQ(settings.get_input_image(), L"");
    EXPECT_EQ(settings.get_placement(), ImagePlacement(1, 1, 0, 0));
    EXPECT_FALSE(settings.is_image_loaded());

    // The image id is stored whatever the flag; it counts as loaded only with external images enabled.
    settings.set_input_image(L"photo");
    EXPECT_EQ(settings.get_input_image(), L"photo");
    EXPECT_FALSE(settings.is_image_loaded());
    settings.set_external_images_enabled(true);
    EXPECT_TRUE(settings.is_image_loaded());
    EXPECT_EQ(settings, MapControlImageSettings(true, L"photo", false, ImagePlacement(1, 1, 0, 0)));
    // The image ids differ only in the case of one letter, so the comparison is case-sensitive.
    // The next check changes a single placement number.
    EXPECT_NE(settings, MapControlImageSettings(true, L"Photo", false, ImagePlacement(1, 1, 0, 0)));
    EXPECT_NE(settings, MapControlImageSettings(true, L"photo", false, ImagePlacement(1, 1, 0, 1)));

    // Disabling forgets the image; enabling again does not bring it back.
    settings.set_external_images_enabled(false);
    EXPECT_EQ(settings.get_input_image(), L"");
    settings.set_external_images_enabled(true);
    EXPECT_EQ(settings.get_input_image(), L"");
    EXPECT_FALSE(settings.is_image_loaded());

    settings.set_input_image(L"other");
    settings.clear_input_image();
    EXPECT_EQ(settings.get_input_image(), L"");
}

TEST(ControlValuesTest, ColourIsClampedWithoutHdrAndOpaqueWithoutAlpha)
{
    // Holds the two flags and the colour expected afterwards. The input is the same for all rows:
    // 1.5, -0.5, NaN and alpha 0.5.
    struct Case
    {
        bool hdr;
        bool alpha;
        double r, g, b, a;
        const char* what;
    };
    // Without HDR, 1.5 becomes 1, -0.5 becomes 0 and NaN also becomes 0. The alpha flag works
    // separately from HDR: when off, alpha reads 1 whatever was passed in.
    const Case cases[] = {
        {false, true, 1.0, 0.0, 0.0, 0.5, "clamped: above 1, below 0 and NaN"},
        {false, false, 1.0, 0.0, 0.0, 1.0, "clamped and opaque"},
        {true, false, 1.5, -0.5, NaN, 1.0, "HDR keeps the channels, alpha still forced"},
    };
    for (const Case& c : cases)
    {
        ColorMapControlValue value;
        // The settings and the alpha flag go in before the colour, so that set_color itself runs
        // under both rules.
        value.assign(MapControlImageSettings(false, L"", c.hdr, ImagePlacement()));
        value.set_alpha_enabled(c.alpha);
        value.set_color(1.5, -0.5, NaN, 0.5);
        const RGBAColor& color = value.get_color();
        EXPECT_EQ(color.r, c.r) << c.what;
        EXPECT_EQ(color.g, c.g) << c.what;
        if (std::isnan(c.b))
            EXPECT_TRUE(std::isnan(color.b)) << c.what;
        else
            EXPECT_EQ(color.b, c.b) << c.what;
        EXPECT_EQ(color.a, c.a) << c.what;
    }

    // Turning HDR off through new settings clamps the stored colour; a transparent alpha becomes 1 once alpha
    // is switched off.
    ColorMapControlValue value;
    value.assign(settings_with_hdr(true));
    value.set_alpha_enabled(true);
    value.set_color(2.0, -1.0, 0.25, 0.0);
    expect_color(value.get_color(), 2.0, -1.0, 0.25, 0.0, "HDR value");
    value.assign(settings_with_hdr(false));
    EXPECT_EQ(value.get_settings(), settings_with_hdr(false));
    // Clamping touches the channels outside 0..1: 2.0 becomes 1, -1.0 becomes 0 and 0.25 stays.
    // Alpha remains 0 because alpha is still enabled at this point.
    expect_color(value.get_color(), 1.0, 0.0, 0.25, 0.0, "after HDR off");
    value.set_alpha_enabled(false);
    expect_color(value.get_color(), 1.0, 0.0, 0.25, 1.0, "after alpha off");
}

TEST(ControlValuesTest, ColourEqualityComparesBitsSettingsAndAlpha)
{
    ColorMapControlValue a;
    a.assign(settings_with_hdr(true));
    a.set_alpha_enabled(true);
    a.set_color(0.0, NaN, 0.5, 0.5);
    ColorMapControlValue b = a;
    EXPECT_TRUE(a == b); // bit for bit: the same NaN is equal

    ColorMapControlValue negative_zero = a;
    // 0.0 and -0.0 are equal as numbers but differ in their sign bit. The NaN and the other
    // channels are unchanged, so red alone makes the values unequal. HDR is on, so no clamping
    // interferes.
    negative_zero.set_color(-0.0, NaN, 0.5, 0.5);
    EXPECT_FALSE(a == negative_zero);

    ColorMapControlValue other_settings = a;
    MapControlImageSettings settings = settings_with_hdr(true);
    settings.set_input_image(L"other");
    // HDR stays on, so assigning these settings leaves the colour as it was and the image id is
    // the one difference.
    other_settings.assign(settings);
    EXPECT_FALSE(a == other_settings);

    ColorMapControlValue opaque;
    opaque.assign(settings_with_hdr(true));
    opaque.set_color(0.25, 0.25, 0.25, 1.0);
    ColorMapControlValue opaque_with_alpha = opaque;
    // Alpha is already 1, so enabling it changes no channel. The values still differ, because the
    // flag itself takes part in the comparison.
    opaque_with_alpha.set_alpha_enabled(true);
    EXPECT_EQ(opaque_with_alpha.get_color().a, 1.0);
    EXPECT_FALSE(opaque == opaque_with_alpha);
}

TEST(ControlValuesTest, GreyIsClampedWithoutHdrAndNotRestored)
{
    struct Case
    {
        double in;
        double out;
    };
    // A fresh grey value has HDR off, so these inputs are limited to 0..1 and NaN becomes 0. The
    // limits themselves and values between them pass unchanged.
    const Case cases[] = {{1.5, 1.0}, {-0.25, 0.0}, {NaN, 0.0}, {0.0, 0.0}, {0.4, 0.4}, {1.0, 1.0}};
    for (const Case& c : cases)
    {
        GrayscaleMapControlValue value;
        value.set_value(c.in);
        EXPECT_EQ(value.get_value(), c.out) << c.in;
    }

    GrayscaleMapControlValue value;
    value.assign(settings_with_hdr(true));
    value.set_value(3.0);
    EXPECT_EQ(value.get_value(), 3.0);
    // Clamping overwrites the stored 3.0 with 1.0 and keeps no copy of it. Turning HDR on again
    // therefore still reads 1.0, and only a new set_value can go outside the range.
    value.assign(settings_with_hdr(false));
    EXPECT_EQ(value.get_value(), 1.0);
    value.assign(settings_with_hdr(true));
    EXPECT_EQ(value.get_value(), 1.0);
    value.set_value(-2.0);
    EXPECT_EQ(value.get_value(), -2.0);

    GrayscaleMapControlValue same = value;
    EXPECT_TRUE(same == value);
    same.set_value(-1.0);
    EXPECT_FALSE(same == value);
}

TEST(ControlValuesTest, CurveDefaultsSettersAndContinuationChecks)
{
    CurveDefinition curve;
    ASSERT_EQ(curve.get_control_points().size(), 2u);
    EXPECT_EQ(curve.get_control_points()[0], ControlPoint(Corner, 0.0, 0.0));
    EXPECT_EQ(curve.get_control_points()[1], ControlPoint(Corner, 1.0, 1.0));
    EXPECT_EQ(curve.get_left_continuation_type(), 0);
    EXPECT_EQ(curve.get_right_continuation_type(), 0);
    EXPECT_FALSE(curve.is_periodic());

    // The full constructor stores without checks, the points in the user's order.
    const std::vector<ControlPoint> points{ControlPoint(Corner, 0.8, 0.1), ControlPoint(Smooth, 0.2, 0.9)};
    // Types 7 and -1 lie outside the range 0 to 5 that the setters accept, yet both are kept. The
    // periodic flag does not change them either, unlike in fetch, which sets both sides to 3 for a
    // periodic curve.
    CurveDefinition unchecked(points, 7, -1, true);
    EXPECT_EQ(unchecked.get_control_points(), points);
    EXPECT_EQ(unchecked.get_left_continuation_type(), 7);
    EXPECT_EQ(unchecked.get_right_continuation_type(), -1);

    // The right side receives 5 - type, so the pairs are 0 and 5, 3 and 2, 5 and 0. Both sides
    // thus meet both ends of the valid range, and a mix-up of left and right would show.
    for (int32_t type : {0, 3, 5})
    {
        curve.set_left_continuation_type(type);
        curve.set_right_continuation_type(5 - type);
        EXPECT_EQ(curve.get_left_continuation_type(), type);
        EXPECT_EQ(curve.get_right_continuation_type(), 5 - type);
    }
    // Two different valid types are set first, so the loop below can prove that a refused call
    // leaves both sides as they were.
    curve.set_left_continuation_type(2);
    curve.set_right_continuation_type(4);
    const struct
    {
        int32_t type;
        const wchar_t* message;
    } invalid[] = {
        {6, L"Invalid curve continuation type 6"},
        {-1, L"Invalid curve continuation type -1"},
        {std::numeric_limits<int32_t>::min(), L"Invalid curve continuation type -2147483648"},
    };
    for (const auto& c : invalid)
    {
        EXPECT_EQ(message_of<Zelk::ArgumentError>([&] { curve.set_left_continuation_type(c.type); }), c.message);
        EXPECT_EQ(message_of<Zelk::ArgumentError>([&] { curve.set_right_continuation_type(c.type); }), c.message);
        EXPECT_EQ(curve.get_left_continuation_type(), 2);
        EXPECT_EQ(curve.get_right_continuation_type(), 4);
    }

    // The periodic flag leaves the continuation types alone.
    curve.set_periodic(true);
    EXPECT_EQ(curve.get_left_continuation_type(), 2);

    // Equality: points in order, both types and the flag.
    CurveDefinition copy = curve;
    EXPECT_TRUE(copy == curve);
    copy.set_periodic(false);
    EXPECT_FALSE(copy == curve);
    copy = curve;
    copy.set_right_continuation_type(3);
    EXPECT_FALSE(copy == curve);
    copy = curve;
    copy.set_control_points({curve.get_control_points()[1], curve.get_control_points()[0]});
    EXPECT_FALSE(copy == curve);
    copy.set_control_points(copy.get_control_points()); // the same list: nothing changes
    EXPECT_EQ(copy.get_control_points().size(), 2u);
}

TEST(ControlValuesTest, DefaultCurveStoresTwoCornersWithoutHandles)
{
    DataItem item(L"Curve");
    CurveDefinition().store(item);
    const auto points = item.get_item(L"ControlPoints").get_items();
    // The pointers refer to items inside the stored tree, so they are valid only while that tree
    // lives. Collecting them gives access by index and a count.
    std::vector<const DataItem*> children;
    for (const DataItem& child : points)
        children.push_back(&child);
    ASSERT_EQ(children.size(), 2u);
    for (const DataItem* child : children)
    {
        EXPECT_EQ(child->get_name(), L"ControlPoint");
        EXPECT_EQ(child->get_item(L"Type").get_parameter(L"value").get_unsigned(), 0u);
        // A corner has no handles to save, so none of the three possible handle items may appear,
        // not even with zero values.
        for (const wchar_t* handle : {L"Handle", L"Handle1", L"Handle2"})
            EXPECT_FALSE(child->has_item(handle)) << handle;
    }
    EXPECT_EQ(children[1]->get_item(L"Position").get_parameter(L"x").get_real(), 1.0);
    EXPECT_EQ(item.get_item(L"LeftContinuationType").get_parameter(L"value").get_unsigned(), 0u);
    EXPECT_EQ(item.get_item(L"RightContinuationType").get_parameter(L"value").get_unsigned(), 0u);
    EXPECT_FALSE(item.get_item(L"Periodic").get_parameter(L"value").get_boolean());
}

TEST(ControlValuesTest, CurveRoundTripsThroughItsSchemaWithEveryPointType)
{
    ControlPoint smooth(Smooth, 0.3, 0.4);
    smooth.set_smooth_handle1({-0.1, -0.05});
    ControlPoint cusp(Cusp, 0.5, 0.2);
    cusp.set_cusp_handles({-0.2, 0.1}, {0.05, 0.3});
    ControlPoint symmetrical(Symmetrical, 0.7, 0.9);
    // The first handle points to the right here. The file must keep which handle was first, since
    // a loaded point with the two exchanged would not equal the original.
    symmetrical.set_symmetrical_handle({0.1, 0.02}, true);
    // Not sorted: the file keeps the user's order.
    const CurveDefinition original({ControlPoint(Corner, 1.0, 0.0), smooth, cusp, symmetrical}, 1, 5, false);

    // The root name must match that of the stored item, and the same schema is used for writing
    // and reading, so an item missing from create_schema would show up here.
    Schema schema(L"Curve", ITEM_REQUIRED_UNIQUE);
    CurveDefinition::create_schema(schema);
    DataItem stored(L"Curve");
    original.store(stored);
    Zelk::IO::MemoryStream stream;
    // Declared outside the try block so that the tree outlives it; the checks below use it after
    // the stream has been released.
    std::unique_ptr<DataItem> read;
    try
    {
        XMLSerializer(schema).write(stream, stored);
        // Writing leaves the stream positioned after the document, so it must go back to the start
        // before reading.
        stream.seek(0, Zelk::IO::Stream::seek_from_start);
        read = XMLSerializer(schema).read(stream, false);
    }
    catch (...)
    {
        // The stream is released on the failing path as well, and the exception then goes on to
        // the test framework. The normal path releases it after the block.
        stream.release();
        throw;
    }
    stream.release();

    CurveDefinition loaded;
    // The target starts with the two default corners. Equality with the four original points shows
    // that loading replaces the list and does not append to it.
    loaded.fetch(*read);
    EXPECT_TRUE(loaded == original);
    ASSERT_EQ(loaded.get_control_points().size(), 4u);
    // These are exact comparisons, so numbers such as -0.2 and 0.3 must survive the trip through
    // text without losing a bit.
    EXPECT_EQ(loaded.get_control_points()[2].get_handle1().x, -0.2);
    EXPECT_EQ(loaded.get_control_points()[2].get_handle2().y, 0.3);

    const auto children = read->get_item(L"ControlPoints").get_items();
    std::vector<const DataItem*> items;
    for (const DataItem& child : children)
        items.push_back(&child);
    ASSERT_EQ(items.size(), 4u);
    // The handle items depend on the point type: smooth and cusp points write two, while a
    // symmetrical point writes one, since the other is its mirror.
    EXPECT_TRUE(items[1]->has_item(L"Handle1") && items[1]->has_item(L"Handle2") && !items[1]->has_item(L"Handle"));
    EXPECT_TRUE(items[2]->has_item(L"Handle1") && items[2]->has_item(L"Handle2"));
    EXPECT_TRUE(items[3]->has_item(L"Handle") && !items[3]->has_item(L"Handle1"));
}

TEST(ControlValuesTest, FetchReadsHandlesByTypeAndRepeatForPeriodicCurves)
{
    // A periodic file: whatever its continuation items say, both sides repeat.
    DataItem periodic = curve_item(0, 5, true);
    add_point(periodic, Corner, 0.0, 0.5);
    put_vector(add_point(periodic, Symmetrical, 0.5, 0.5), L"Handle", 0.2, 0.1);
    // Handles of a corner are not read; positions are clamped by the point.
    put_vector(add_point(periodic, Corner, 1.5, -0.5), L"Handle1", 0.3, 0.3);

    // The curve begins with a different point and types, so whatever is read afterwards must come
    // from the item and not from earlier contents.
    CurveDefinition curve(std::vector<ControlPoint>{ControlPoint(Smooth, 0.1, 0.1)}, 2, 2, false);
    curve.fetch(periodic);
    EXPECT_TRUE(curve.is_periodic());
    EXPECT_EQ(curve.get_left_continuation_type(), 3);
    EXPECT_EQ(curve.get_right_continuation_type(), 3);
    ASSERT_EQ(curve.get_control_points().size(), 3u);
    // This reference and the one to the corner point into the curve's own list. They have to be
    // read before the next fetch, which replaces that list.
    const ControlPoint& symmetrical = curve.get_control_points()[1];
    EXPECT_EQ(symmetrical.get_type(), static_cast<uint32_t>(Symmetrical));
    // The single Handle item is the first handle, even when it lies on the right. The second is
    // derived as its negation, (-0.2, -0.1).
    EXPECT_EQ(symmetrical.get_handle1().x, 0.2);
    EXPECT_EQ(symmetrical.get_handle1().y, 0.1);
    EXPECT_EQ(symmetrical.get_handle2().x, -0.2);
    EXPECT_EQ(symmetrical.get_handle2().y, -0.1);
    const ControlPoint& corner = curve.get_control_points()[2];
    EXPECT_EQ(corner.get_position().x, 1.0);
    EXPECT_EQ(corner.get_position().y, 0.0);
    EXPECT_EQ(corner.get_handle1().x, 0.0);

    // A smooth point: the second handle is set after the first and wins its direction.
    DataItem smooth = curve_item(4, 1, false);
    // Handle1 is first set to (-0.3, 0). Setting Handle2 to (0, 0.2) then turns the first handle
    // to point straight down with its length kept, so its x becomes 0 and its y negative.
    DataItem& point = add_point(smooth, Smooth, 0.5, 0.5);
    put_vector(point, L"Handle1", -0.3, 0.0);
    put_vector(point, L"Handle2", 0.0, 0.2);
    curve.fetch(smooth);
    EXPECT_FALSE(curve.is_periodic());
    EXPECT_EQ(curve.get_left_continuation_type(), 4);
    EXPECT_EQ(curve.get_right_continuation_type(), 1);
    // Three points are replaced by one. A curve definition accepts a single point, while a
    // ControlPointSet needs at least two.
    ASSERT_EQ(curve.get_control_points().size(), 1u);
    EXPECT_EQ(curve.get_control_points()[0].get_handle2().y, 0.2);
    EXPECT_EQ(curve.get_control_points()[0].get_handle1().x, 0.0);
    EXPECT_LT(curve.get_control_points()[0].get_handle1().y, 0.0);
}

TEST(ControlValuesTest, FetchErrors)
{
    // A wrong child name under the points.
    DataItem wrong = curve_item(0, 0, false);
    // A valid point comes before the wrong item, so the error must come from checking each child
    // and not just the first.
    add_point(wrong, Corner, 0.0, 0.0);
    wrong.get_item(L"ControlPoints").add_item(L"Point");
    CurveDefinition curve;
    EXPECT_EQ(message_of<Zelk::ArgumentError>([&] { curve.fetch(wrong); }), L"Unexpected item name 'Point'.");

    // An invalid continuation type in the file has been stored when the load fails.
    struct Case
    {
        uint32_t left;
        uint32_t right;
        const wchar_t* message;
        int32_t stored_left;
        int32_t stored_right;
    };
    const Case cases[] = {
        {6, 0, L"Invalid curve continuation type 6", 6, 0},
        {1, 0xFFFFFFFFu, L"Invalid curve continuation type -1", 1, -1},
    };
    for (const Case& c : cases)
    {
        DataItem item = curve_item(c.left, c.right, false);
        // A new curve for each case starts with both types at 0, so the values 6, 1 and -1 found
        // afterwards can only come from this load.
        CurveDefinition loaded;
        EXPECT_EQ(message_of<Zelk::ArgumentError>([&] { loaded.fetch(item); }), c.message);
        EXPECT_EQ(loaded.get_left_continuation_type(), c.stored_left);
        EXPECT_EQ(loaded.get_right_continuation_type(), c.stored_right);
    }

    // A point type above 3 fails in the point.
    DataItem bad_type = curve_item(0, 0, false);
    // The valid types are 0 to 3, so 4 is the first one refused. The message is the one the
    // ControlPoint constructor gives, which means fetch passes the number on without a check of
    // its own.
    add_point(bad_type, 4, 0.0, 0.0);
    EXPECT_EQ(message_of<Zelk::ArgumentError>([&] { curve.fetch(bad_type); }), L"Invalid control point type 4");

    // A missing required item fails in the serialization layer.
    DataItem missing(L"Curve");
    // The list of points is present but empty, and both continuation types and the periodic flag
    // are absent. The test asks only for the common exception type and does not depend on which
    // missing item is reported or how.
    missing.add_unique_item(L"ControlPoints");
    EXPECT_THROW(curve.fetch(missing), Zelk::Exception);
}
