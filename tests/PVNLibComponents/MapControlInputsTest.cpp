// Inputs fed by a map control that holds a plain value: the input's record keeps the control's map and samples
// it at every point, for colour, value, flag and index inputs, clamped or not as each read is, whatever the
// point's stored constant. Through a real graph the picture is the one of the same graph with the values
// written into the points.
#include "ExchangeInputFixture.h"

#include "PVNLib/Core/Property.h"
#include "PVNLib/Graph/CachedInputs.h"
#include "PVNLib/Graph/ConnectionPoint.h"
#include "PVNLib/Graph/Controls/ColorMapControlComponent.h"
#include "PVNLib/Graph/Controls/GrayscaleMapControlComponent.h"
#include "PVNLib/Graph/MapControlSamplingSources.h"

#include <algorithm>
#include <bit>
#include <functional>
#include <limits>

using namespace PVNLib;
using namespace ParvaneTests;

namespace
{

ColorMapControlComponent& create_color_control(ComponentBench& bench, bool hdr, bool alpha, const Rgba& color)
{
    auto& control = dynamic_cast<ColorMapControlComponent&>(bench.create_component(L"ColorMapControl"));
    Property property = control.get_property(L"Color", 1);
    ColorMapControlValue value = property.get_color_map_value();
    value.assign(MapControlImageSettings(false, L"", hdr, ImagePlacement(1, 1, 0, 0)));
    value.set_alpha_enabled(alpha);
    value.set_color(color[0], color[1], color[2], color[3]);
    property.set_color_map_value(value);
    control.set_property(property);
    return control;
}

GrayscaleMapControlComponent& create_grey_control(ComponentBench& bench, bool hdr, double grey)
{
    auto& control = dynamic_cast<GrayscaleMapControlComponent&>(bench.create_component(L"GrayscaleMapControl"));
    Property property = control.get_property(L"Value", 1);
    GrayscaleMapControlValue value = property.get_grayscale_map_value();
    value.assign(MapControlImageSettings(false, L"", hdr, ImagePlacement(1, 1, 0, 0)));
    value.set_value(grey);
    property.set_grayscale_map_value(value);
    control.set_property(property);
    return control;
}

SampleRecord record_at(double x, double y, uint32_t checksum)
{
    SampleRecord record(x, y);
    record.checksum = checksum;
    return record;
}

void expect_same_record(const SampleRecord& read, const SampleRecord& sampled, const char* what)
{
    EXPECT_EQ(rgba_of(read), rgba_of(sampled)) << what;
    EXPECT_EQ(read.checksum, sampled.checksum) << what;
}

} // namespace

// Each read of a control-fed input is the map's own cached read at the same point, colour and checksum; the
// point's stored constant plays no part.
TEST(MapControlInputs, ReadsAreTheCachedReadsOfTheControlsMap)
{
    struct Case
    {
        const char* what;
        bool hdr;
        bool alpha;
        Rgba color;
    };
    const Case cases[] = {
        {"plain colour", false, true, {0.25, 0.5, 0.75, 0.5}},
        {"alpha off", false, false, {0.25, 0.5, 0.75, 0.5}},
        {"HDR, out of range", true, true, {1.5, -0.25, 0.5, 2.0}},
        {"HDR, NaN channel", true, false, {std::numeric_limits<double>::quiet_NaN(), 3.0, -0.0, 1.0}},
    };
    for (const Case& c : cases)
    {
        ComponentBench bench;
        Map& threshold = bench.create_map(L"Threshold2");
        ColorMapControlComponent& control = create_color_control(bench, c.hdr, c.alpha, c.color);
        ConnectionPoint& low = bench.point(threshold, L"Low");
        low.set_color_value(RGBAColor{0.0, 1.0, 0.0, 1.0});
        low.connect(&control);
        bench.start_pass(threshold, 4, 4);

        ColorInput input(low);
        input.update();
        ASSERT_EQ(input.map, &control.get_image_source()) << c.what;
        SamplingContext& context = bench.scope->get_context();
        for (const bool hdr : {false, true})
            for (const auto& [x, y] : {std::pair{0.5, 1.5}, std::pair{3.25, 0.0}, std::pair{-2.0, 7.5}})
            {
                SampleRecord read = record_at(x, y, 77);
                input.sample(read, context, nullptr, 0, hdr);
                SampleRecord sampled = record_at(x, y, 77);
                if (hdr)
                    input.map->sample_hdr_cached(sampled, context, nullptr, input_sample_key(low, 0));
                else
                    input.map->sample_cached(sampled, context, nullptr, input_sample_key(low, 0));
                // NaN compares unequal to itself: compare the bits.
                for (int i = 0; i < 4; ++i)
                    EXPECT_EQ(std::bit_cast<uint64_t>(rgba_of(read)[i]), std::bit_cast<uint64_t>(rgba_of(sampled)[i]))
                        << c.what << (hdr ? " (HDR read) " : " ") << i;
                EXPECT_EQ(read.checksum, sampled.checksum) << c.what;
            }
        bench.end_pass();
    }
}

// Value, flag and index inputs driven by a greyscale control: the grey, the choice merged into the checksum
// and the record's colour as the map-driven readers leave them.
TEST(MapControlInputs, ControlGreysDriveValuesFlagsAndIndices)
{
    for (const auto& [hdr, grey] : {std::pair{false, 0.75}, std::pair{false, 0.25}, std::pair{true, 2.6}})
    {
        ComponentBench bench;
        Curve& curve = bench.create_curve(L"FrameTestCurve");
        GrayscaleMapControlComponent& control = create_grey_control(bench, hdr, grey);
        for (const wchar_t* name : {L"Gain", L"Invert", L"Steps"})
            bench.point(curve, name).connect(&control);
        bench.start_pass(curve, 4, 4);
        SamplingContext& context = bench.scope->get_context();
        Map& map = control.get_image_source();

        ValueInput gain(bench.point(curve, L"Gain"));
        BoolInput invert(bench.point(curve, L"Invert"));
        IntegerInput steps(bench.point(curve, L"Steps"));
        gain.update();
        invert.update();
        steps.update();
        EXPECT_TRUE(gain.map == &map && invert.map == &map && steps.map == &map);

        SampleRecord read = record_at(1.0, 2.0, 3);
        const double value = gain.sample(read, context, nullptr, 0, false);
        SampleRecord sampled = record_at(1.0, 2.0, 3);
        map.sample_cached(sampled, context, nullptr, 0);
        EXPECT_EQ(value, gray_value(sampled));
        expect_same_record(read, sampled, "value");

        read = record_at(1.0, 2.0, 3);
        sampled = record_at(1.0, 2.0, 3);
        EXPECT_EQ(invert.sample(read, context, nullptr, 0),
                  read_map_flag(map, *invert.point, sampled, context, nullptr, 0));
        expect_same_record(read, sampled, "flag");

        read = record_at(1.0, 2.0, 3);
        sampled = record_at(1.0, 2.0, 3);
        EXPECT_EQ(steps.sample(read, context, nullptr, 0),
                  read_map_index(map, *steps.point, sampled, context, nullptr, 0, steps.minimum, steps.maximum));
        expect_same_record(read, sampled, "index");
        bench.end_pass();
    }
}

// The input keeps the control's map whether the control shows an image or its plain value; disconnected, the
// point's own constant.
TEST(MapControlInputs, AControlFeedsItsInputWithOrWithoutAnImage)
{
    ComponentBench bench;
    Map& threshold = bench.create_map(L"Threshold");
    ColorMapControlComponent& control = create_color_control(bench, false, true, {0.5, 0.5, 0.5, 1.0});
    ConnectionPoint& high = bench.point(threshold, L"High");
    high.connect(&control);
    ColorInput input(high);
    input.update();
    EXPECT_EQ(input.map, &control.get_image_source());

    MapControlImageSettings settings = control.get_image_settings();
    settings.set_external_images_enabled(true);
    settings.set_input_image(L"photo");
    control.set_image_settings(settings);
    input.update();
    EXPECT_EQ(input.map, &control.get_image_source());

    settings.clear_input_image();
    control.set_image_settings(settings);
    input.update();
    EXPECT_EQ(input.map, &control.get_image_source());
    high.connect(nullptr);
    input.update();
    EXPECT_EQ(input.map, nullptr);
}

// Components with colours from controls, rendered, against the same graphs with the colours the controls' reads
// give written into the points: the same pixels. The cases read their colours through the input records and,
// for the solid checker, the bricks' element colour, the cells and Dovazu Rere's particles, at points of
// their own.
TEST(MapControlInputs, ControlFedInputsRenderAsTheWrittenInGraph)
{
    struct Fed
    {
        const wchar_t* input;
        bool hdr;
        Rgba color;
    };
    struct Case
    {
        const wchar_t* class_name;
        // The reads are HDR ones.
        bool hdr_reads;
        std::vector<Fed> fed;
        std::function<void(ComponentBench&, Map&)> settings;
    };
    const Rgba blue{0.1, 0.2, 0.9, 0.75};
    const Rgba bright{1.75, 0.5, -0.5, 1.0};
    const auto none = [](ComponentBench&, Map&) {};
    const Case cases[] = {
        {L"Threshold",
         false,
         {{L"Low", false, blue}, {L"High", true, bright}},
         [](ComponentBench& bench, Map& map) {
             bench.connect_probe(map, L"Source");
             bench.point(map, L"Smooth").set_real_value(0.3);
         }},
        {L"Threshold2",
         true,
         {{L"Low", false, blue}, {L"High", true, bright}},
         [](ComponentBench& bench, Map& map) {
             bench.connect_probe(map, L"Source");
             bench.point(map, L"Smooth").set_real_value(0.3);
         }},
        {L"Checker5",
         true,
         {{L"Color1", false, blue}, {L"Color2", true, bright}},
         [](ComponentBench& bench, Map& map) { bench.point(map, L"SolidFill").set_bool_value(true); }},
        {L"Bricks2",
         false,
         {{L"Color", false, blue}},
         [](ComponentBench& bench, Map& map) { bench.point(map, L"FillMode").set_unsigned_value(2); }},
        {L"Cells2", false, {{L"Noise", false, blue}, {L"Background", false, {0.9, 0.8, 0.1, 1.0}}}, none},
        {L"BomberPlus3", false, {{L"ParticleInput", false, blue}, {L"Background", false, {0.9, 0.8, 0.1, 1.0}}}, none},
    };
    // The presets the patterns' and noises' curves name by default.
    const Serialization::DataItem presets = make_gain_curve_presets(
        {L"Smooth2",     L"Contours6", L"Round",     L"Contour",   L"Bands1",    L"Grooves",   L"Camouflage",
         L"Electricity", L"Ghost",     L"Organic",   L"Flat",      L"Flat1",     L"Flat2",     L"Flat3",
         L"Flat4",       L"Flat5",     L"Contours",  L"Contours1", L"Contours2", L"Contours3", L"Contours4",
         L"Contours5",   L"Bacteria",  L"Ripples",   L"Maze",      L"Flowers",   L"Layered",   L"Layered2",
         L"Layered3",    L"City",      L"Circuitry", L"Circuitry2"});
    for (const Case& c : cases)
    {
        ComponentBench bench(&presets);
        Map& map = bench.create_map(c.class_name);
        c.settings(bench, map);
        std::vector<ColorMapControlComponent*> controls;
        for (const Fed& fed : c.fed)
        {
            controls.push_back(&create_color_control(bench, fed.hdr, true, fed.color));
            bench.point(map, fed.input).connect(controls.back());
        }
        const std::vector<Rgba> shipped = bench.render(map, 16, 16, 16.0);

        std::vector<Rgba> reads;
        bench.start_pass(map, 16, 16, 16.0);
        for (ColorMapControlComponent* control : controls)
            reads.push_back(rgba_of(bench.sample(control->get_image_source(), 0.0, 0.0, c.hdr_reads)));
        bench.end_pass();
        for (size_t i = 0; i < c.fed.size(); ++i)
        {
            ConnectionPoint& point = bench.point(map, c.fed[i].input);
            point.connect(nullptr);
            point.set_color_value(RGBAColor{reads[i][0], reads[i][1], reads[i][2], reads[i][3]});
        }
        const std::vector<Rgba> written = bench.render(map, 16, 16, 16.0);

        EXPECT_EQ(shipped, written) << narrow(c.class_name);
        // The picture is not one colour.
        EXPECT_NE(std::count(shipped.begin(), shipped.end(), shipped.front()), 256) << narrow(c.class_name);
    }
}
