/*
 * Drives the colour and greyscale sampling sources behind the map controls, from single reads up
 * to graph and group wiring. The image tests write a two-pixel picture as PFM bytes in memory,
 * load it into an exchange and hand it to the renderer through a small storage under the id
 * "photo". A test sets a value on a source, calls start() to render once and open a sampling
 * scope, then reads points with sample() and compares them with hand-worked colours. After a new
 * value or picture, start() runs again before the next read. The other tests cover inputs, proxy
 * connections and creation rules.
 */
#include "ComponentTestClasses.h"
#include "RenderTestMaps.h"

#include "PVNLib/DataExchange/DataExchange.h"
#include "PVNLib/DataExchange/DataExchangeStorageBase.h"
#include "PVNLib/Graph/ComponentInterface.h"
#include "PVNLib/Graph/ComponentRegistrar.h"
#include "PVNLib/Graph/ConnectionPoints/GrayscaleConnectionPoint.h"
#include "PVNLib/Graph/Controls/ControlClasses.h"
#include "PVNLib/Graph/Controls/GrayscaleMapControlComponent.h"
#include "PVNLib/Graph/GraphView.h"
#include "PVNLib/Graph/MapControlSamplingSources.h"
#include "PVNLib/Graph/RenderTarget.h"
#include "PVNLib/Graph/Renderer.h"
#include "PVNLib/Imaging/CacheStorage.h"
#include "PVNLib/Imaging/RenderingBlock.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Graphics/ImageFile.h"
#include "Zelk_IO/MemoryStream.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <memory>
#include <vector>

using namespace PVNLib;
using namespace ParvaneTests;
namespace G = Zelk::Graphics;

namespace
{

// Runs the call and returns the text of the Error it throws. An exception of another type is not
// caught and fails the test by itself. If nothing is thrown, the marker text comes back, so a
// comparison with the expected message fails and shows why.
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

// Image ids to exchanges, owned by the test.
class TestImageStorage : public DataExchangeStorageBase
{
public:
    // Only the cache storage is passed on; the second base argument stays null.
    explicit TestImageStorage(CacheStorage* cache_storage) : DataExchangeStorageBase(cache_storage, nullptr) {}
    ~TestImageStorage() override { prepare_destruction(); }
    void dispose() override {}

    bool has_image(const std::wstring& id) override { return images.count(id) != 0; }
    // Reports nothing as missing whatever ids are asked for, so an unknown id shows up only when
    // get_data_exchange throws.
    std::set<std::wstring> get_missing_images(const std::set<std::wstring>&) override { return {}; }
    DataExchange* get_data_exchange(const std::wstring& id) override
    {
        if (!has_image(id))
            throw Zelk::ArgumentError(L"no such image");
        return images.at(id);
    }

    // The pointers are not owned: whoever fills the map keeps each exchange alive for as long as
    // the storage may hand it out.
    std::map<std::wstring, DataExchange*> images;
};

// A map that answers one colour (clamped for plain reads) and may claim to read a raster.
class SourcesTestMap : public Map
{
public:
    SourcesTestMap(ComponentManager* manager, const ComponentCreateParams& params)
        : Map(manager, params, ComponentInterfaceDescription())
    {
    }
    ~SourcesTestMap() override { prepare_destruction(); }

    const ClassInfo& get_class_info() const override { return get_class_info_static(); }
    bool is_bitmap_based() const override { return bitmap; }
    bool clamps_output() const override { return true; }
    // Writes the colour as it stands, without clamping and without looking at the position. Values
    // above 1 therefore reach a caller that samples directly, which lets the forwarding test tell
    // a clamped read from an unclamped one.
    void compute_sample(SampleRecord& record, SamplingContext&, const MetadataStack*, uint64_t) override
    {
        record.red = color[0];
        record.green = color[1];
        record.blue = color[2];
        record.alpha = color[3];
    }

    static const ClassInfo& get_class_info_static()
    {
        // A function-local static gives one description for the whole run, so the virtual getter
        // and the static one return the same object.
        static const ClassInfo info(L"SourcesTestMap", L"Sources Test Map", L"Test", PLACEMENT_MAPS, true,
                                    CLASS_TYPE_MAP);
        return info;
    }
    static ComponentInterfaceDescription get_class_interface_description() { return {}; }
    static void create_component_schema(Serialization::Schema& item) { FilterComponent::create_component_schema(item); }
    static void create_defaults_schema(Serialization::Schema&) {}

    // Both fields are public so that a test can change the answers of a map that is already
    // connected.
    bool bitmap = false;
    double color[4] = {0.0, 0.0, 0.0, 1.0};
};

// The initialiser is run for its effect: it registers the class during static initialisation, so
// that tests can create the map by its class name. The value itself is not read.
const bool sources_test_map_registered = ComponentRegistrar<SourcesTestMap>::register_class();

// Keeps what a component reports about its connections instead of building a graph. The overload
// without a target stores null there, so a test can see which of the two was called. The pointers
// are borrowed from the components under test.
class RecordingGraph : public GraphView
{
public:
    void add_flow(SamplableComponent* source, ConnectionPoint* point) override
    {
        flows.push_back({source, point, nullptr});
    }
    void add_flow(SamplableComponent* source, ConnectionPoint* point, SamplableComponent* target) override
    {
        flows.push_back({source, point, target});
    }
    void add_vertex(SamplableComponent* component) override { vertices.push_back(component); }

    struct Flow
    {
        SamplableComponent* source;
        ConnectionPoint* point;
        SamplableComponent* target;
    };
    std::vector<Flow> flows;
    std::vector<SamplableComponent*> vertices;
};

// A PFM picture in memory (three float channels; the exchange reads it as an HDR image with alpha 1).
std::vector<uint8_t> pfm_bytes(const std::vector<std::array<float, 3>>& pixels, int width, int height)
{
    // The pixels come row by row, so pixel (x, y) is entry y * width + x; the vector must hold at
    // least width * height entries, since the index is not checked.
    G::BitmapRGB_F32 bitmap(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            bitmap.get_row(y)[x] = {{pixels[y * width + x][0], pixels[y * width + x][1], pixels[y * width + x][2]}};
    Zelk::IO::MemoryStream stream;
    G::write_pfm(bitmap, stream, false);
    // The bytes are copied out before the stream is released, because the result must not depend
    // on the stream's buffer.
    std::vector<uint8_t> bytes(stream.get_data(), stream.get_data() + stream.get_size());
    stream.release();
    return bytes;
}

void load_image(DataExchange& exchange, const std::vector<uint8_t>& bytes)
{
    // The stream wants a writable buffer while the bytes are const, hence the copy. It is declared
    // before the stream and so is destroyed after it.
    std::vector<uint8_t> copy = bytes;
    Zelk::IO::MemoryStream stream(copy.data(), static_cast<int64_t>(copy.size()));
    // The stream is released on both paths; a failed load still reaches the caller as the original
    // exception.
    try
    {
        exchange.set_image(stream);
    }
    catch (...)
    {
        stream.release();
        throw;
    }
    stream.release();
}

// The cache storage outlives the exchange and the filter.
struct StorageHolder
{
    CacheStorage cache_storage{64ull << 20, std::filesystem::temp_directory_path().wstring()};
    ~StorageHolder() { cache_storage.release(); }
};

// A 2 x 1 HDR picture, id "photo", rendered at 2 x 1 pixels with two pixels per sample unit, so that the
// picture fills the output: pixel centres lie at x = 0.25 and 0.75, y = 0.25.
class ImageSourceTest : public StorageHolder, public ModelFixture, public ::testing::Test
{
protected:
    // The control classes are registered before any test asks the manager for a source by name.
    // The storage receives the address of the member exchange, which stays in place for the life
    // of the fixture.
    ImageSourceTest()
    {
        register_builtin_control_components();
        load_image(exchange, pfm_bytes({{-0.5f, 0.25f, 1.0f}, {1.5f, 0.0f, 0.5f}}, 2, 1));
        storage.images[L"photo"] = &exchange;
    }
    ~ImageSourceTest() override
    {
        // The order matters. The sampling scope refers to the renderer and the components, so it
        // closes first; then the service components go, then the manager. The manager is replaced
        // by a fresh one, which destroys the old one here, before the renderer, the storage and
        // the exchange are released. The cache storage sits in the first base class and is
        // therefore destroyed last.
        close();
        // Service components belong to whoever asked for them.
        for (const std::wstring& name : services)
            manager->remove_component(name);
        manager->release();
        manager = std::make_unique<ComponentManager>(dispatcher);
        renderer.release();
        storage.release();
        exchange.release();
    }

    // Creates a source through the manager and notes its name, from which the destructor removes
    // it. The cast is to a reference, so a class name that does not match Source throws
    // std::bad_cast instead of giving a null pointer.
    template <class Source>
    Source& create(const wchar_t* class_name)
    {
        auto& source = dynamic_cast<Source&>(*manager->create_service_component(class_name));
        services.push_back(source.get_name());
        return source;
    }

    // The settings allow images and name the picture of the fixture. As the tests below use it,
    // tiling 0 leaves the picture single, 1 repeats it and 2 mirrors it.
    static MapControlImageSettings image_settings(int32_t tiling, bool hdr)
    {
        return MapControlImageSettings(true, L"photo", hdr, ImagePlacement(1, 1, 0, tiling));
    }

    // Applies the settings through a one-pixel render, then prepares, initialises and binds the map.
    void start(Map& map)
    {
        // An earlier scope must end before the components it was opened for are prepared again.
        close();
        RenderingSettings settings;
        // Two pixels across a size of 2.0 pixels per unit make the output 1.0 unit wide and 0.5
        // high. A pixel is thus 0.5 units, and column c has its centre at (c + 0.5) / 2.
        settings.output_width = 2;
        settings.output_height = 1;
        settings.size = 2.0;
        renderer.set_settings(settings);
        // One pixel is enough here: the render is wanted for applying the settings, and its result
        // is not looked at.
        RenderingBlock block(RenderingBlock::Rectangle{0, 0, 1, 1}, true, false);
        RenderTarget target;
        target.add(1, &block);
        renderer.render(target, map, MapRenderRequest{.prepare_components = true});
        // The collection includes the map itself and lists an input before the component that
        // reads it, as the forwarding test checks.
        std::vector<SamplableComponent*> components;
        map.collect_samplable_components(components);
        renderer.reset_sampling_context_slots();
        // Two loops, so that each component is prepared before the first one is initialised.
        for (SamplableComponent* component : components)
            component->prepare(renderer);
        for (SamplableComponent* component : components)
            component->initialize(renderer, {});
        // Assigned last: if any step above throws, no scope is left open and close() has nothing
        // to do.
        scope = std::make_unique<Renderer::ThreadSamplingScope>(renderer, components);
    }

    void close()
    {
        // May be called at any time and more than once, as an empty pointer is skipped. Tests call
        // it before they change the exchange.
        if (scope)
            scope->close();
        scope.reset();
    }

    // Needs a scope from start(), since the pointer is used without a check. The default y = 0.25
    // is the centre of the only pixel row, so a test that varies x alone blends in one direction
    // at most.
    SampleRecord sample(Map& map, double x, double y = 0.25)
    {
        SampleRecord record;
        record.x = x;
        record.y = y;
        map.compute_sample(record, scope->get_context(), nullptr, 0);
        return record;
    }

    // The members are built in this order and destroyed in reverse: the renderer takes the address
    // of the storage, and the storage hands out the exchange. The 2.2 is the gamma that the
    // greyscale expectations use.
    DataExchange exchange{&cache_storage, false, 2.2};
    TestImageStorage storage{&cache_storage};
    Renderer renderer{&cache_storage, nullptr, nullptr, &storage};
    std::unique_ptr<Renderer::ThreadSamplingScope> scope;
    std::vector<std::wstring> services;
};

// Compares for exact equality, which suits reads of a single pixel, clamped values and constants.
// Blended values are compared with EXPECT_DOUBLE_EQ instead.
void expect_color(const SampleRecord& record, double r, double g, double b, double a, const char* what)
{
    EXPECT_EQ(record.red, r) << what;
    EXPECT_EQ(record.green, g) << what;
    EXPECT_EQ(record.blue, b) << what;
    EXPECT_EQ(record.alpha, a) << what;
}

} // namespace

TEST_F(ImageSourceTest, TheConstantFollowsAlphaAndHdrRules)
{
    // The value names no image, so the source answers with its constant.
    auto& source = create<ColorMapControlImageSource>(L"ColorMapControlImageSource");
    ColorMapControlValue value;
    // With HDR off, red 1.5 is clamped to 1 and green -0.2 to 0, while blue 0.5 passes. Alpha is
    // not enabled, so the 0.25 given here is read back as 1.
    value.set_color(1.5, -0.2, 0.5, 0.25);
    source.set_value(value);
    const uint32_t counter = source.get_change_counter();
    source.set_value(value); // an equal value changes nothing
    EXPECT_EQ(source.get_change_counter(), counter);
    start(source);
    expect_color(sample(source, 0.3), 1.0, 0.0, 0.5, 1.0, "clamped, alpha off");
    // A constant covers the whole plane, so there is no image rectangle to report.
    EXPECT_FALSE(source.has_bound());
}

TEST_F(ImageSourceTest, UntiledImageReadsPixelsBlendsBetweenAndIsEmptyOutside)
{
    auto& source = create<ColorMapControlImageSource>(L"ColorMapControlImageSource");
    ColorMapControlValue value;
    value.assign(image_settings(0, true));
    // Alpha is enabled so that the empty area outside can be seen as alpha 0; otherwise it would
    // be forced to 1.
    value.set_alpha_enabled(true);
    source.set_value(value);
    start(source);

    expect_color(sample(source, 0.25), -0.5, 0.25, 1.0, 1.0, "first pixel centre");
    expect_color(sample(source, 0.75), 1.5, 0.0, 0.5, 1.0, "second pixel centre");
    // Within the snap tolerance of a centre the pixel is read alone, not blended.
    expect_color(sample(source, 0.25 + 1e-12, 0.25 - 1e-12), -0.5, 0.25, 1.0, 1.0, "snapped");
    // Halfway between the two centres both pixels weigh one half: red is (-0.5 + 1.5) / 2 = 0.5
    // and blue is (1.0 + 0.5) / 2 = 0.75.
    const SampleRecord half = sample(source, 0.5);
    EXPECT_DOUBLE_EQ(half.red, 0.5);
    EXPECT_DOUBLE_EQ(half.blue, 0.75);
    // The picture spans x from 0 to 1 and y from 0 to 0.5, so both points lie just 0.01 outside
    // it.
    expect_color(sample(source, -0.01), 0.0, 0.0, 0.0, 0.0, "left of the image");
    expect_color(sample(source, 0.25, 0.51), 0.0, 0.0, 0.0, 0.0, "below the image");

    // The bound: image corners in sample units, the size in sample units and the placement.
    ASSERT_TRUE(source.has_bound());
    // Two by one pixels at two pixels per unit give a rectangle 1.0 wide and 0.5 high with its
    // corner at the origin.
    const MapBound& bound = source.get_bound();
    EXPECT_DOUBLE_EQ(bound.left, 0.0);
    EXPECT_DOUBLE_EQ(bound.top, 0.0);
    EXPECT_DOUBLE_EQ(bound.right, 1.0);
    EXPECT_DOUBLE_EQ(bound.bottom, 0.5);
    EXPECT_DOUBLE_EQ(bound.width, 1.0);
    EXPECT_DOUBLE_EQ(bound.height, 0.5);
    EXPECT_EQ(bound.first[0], 1);
    EXPECT_EQ(bound.second[1], 0);
}

TEST_F(ImageSourceTest, TilingModesAndFarPoints)
{
    auto& source = create<ColorMapControlImageSource>(L"ColorMapControlImageSource");
    struct Case
    {
        int32_t tiling;
        double x;
        double red;
        const char* what;
    };
    // Each x hits a pixel centre, so the red value is that of one pixel and can be compared
    // exactly: 1.25 * 2 = 2.5 is the centre of column 2, and -0.25 * 2 = -0.5 that of column -1.
    const Case cases[] = {
        {1, 1.25, -0.5, "repeat: column 2 reads column 0"},
        {1, -0.25, 1.5, "repeat: column -1 reads column 1"},
        {2, -0.25, -0.5, "mirror: column -1 reads column 0"},
        {2, 1.25, 1.5, "mirror: column 2 reads column 1"},
    };
    for (const Case& c : cases)
    {
        ColorMapControlValue value;
        value.assign(image_settings(c.tiling, true));
        source.set_value(value);
        // The new value takes effect through a fresh start, which also closes the scope of the
        // previous case.
        start(source);
        EXPECT_EQ(sample(source, c.x).red, c.red) << c.what;
    }
    // 1e7 pixels away: magenta, whatever the tiling.
    expect_color(sample(source, 1e8), 1.0, 0.0, 1.0, 1.0, "far point");

    // Without HDR the read is clamped and alpha is forced to 1 unless enabled.
    ColorMapControlValue clamped;
    // The second pixel holds (1.5, 0, 0.5), so only its red shows the clamp.
    clamped.assign(image_settings(2, false));
    source.set_value(clamped);
    start(source);
    expect_color(sample(source, 0.75), 1.0, 0.0, 0.5, 1.0, "clamped read");
}

TEST_F(ImageSourceTest, DerivativeReadsFilterWithCubicBSplinesBetweenPixelCentres)
{
    auto& source = create<ColorMapControlImageSource>(L"ColorMapControlImageSource");
    ColorMapControlValue value;
    value.assign(image_settings(1, true)); // repeat: columns -1 and 2 read columns 1 and 0
    value.set_alpha_enabled(true);
    source.set_value(value);
    TestMap& consumer = create_map(L"consumer");
    // The derivative flag sits on the consumer's point, not on the source: the source learns of it
    // through the connection, and that switches its filter. The connection must therefore be made
    // before start().
    consumer.point(L"Amount").set_derivative(true);
    consumer.point(L"Amount").connect(&source);
    ASSERT_TRUE(source.needs_derivative());
    start(source);

    // x = 0.375 lies a quarter pixel right of the first centre: the weights of columns -1 ... 2 for t = 1/4
    // are 27/384, 235/384, 121/384, 1/384 (bilinear blending would give red 0).
    const double odd = (27.0 + 121.0) / 384.0; // columns -1 and 1: the second pixel
    // The four weights add up to 384/384. Red becomes (1.5 * 148 - 0.5 * 236) / 384 = 104/384,
    // about 0.271, where a bilinear blend gives 0.75 * -0.5 + 0.25 * 1.5 = 0.
    const double even = (235.0 + 1.0) / 384.0; // columns 0 and 2: the first pixel
    const SampleRecord smooth = sample(source, 0.375);
    EXPECT_DOUBLE_EQ(smooth.red, 1.5 * odd - 0.5 * even);
    EXPECT_DOUBLE_EQ(smooth.green, 0.25 * even);
    EXPECT_DOUBLE_EQ(smooth.blue, 0.5 * odd + 1.0 * even);
    EXPECT_DOUBLE_EQ(smooth.alpha, 1.0);
    // Pixel centres are still read alone.
    expect_color(sample(source, 0.75), 1.5, 0.0, 0.5, 1.0, "second pixel centre");

    // Disconnected by hand so that the consumer's point no longer refers to the source when the
    // fixture removes it.
    consumer.point(L"Amount").connect(nullptr);
}

TEST_F(ImageSourceTest, GreyscaleSourceAppliesTheGammaOfHdrImages)
{
    auto& source = create<GrayscaleMapControlImageSource>(L"GrayscaleMapControlImageSource");
    GrayscaleMapControlValue value;
    value.assign(image_settings(0, true));
    source.set_value(value);
    start(source);
    // The gamma keeps the sign: -0.5 becomes -(0.5^2.2), about -0.218, and 0.25 becomes about
    // 0.047. With blue at 1 the mean of the three channels is about 0.277.
    const double expected = (-std::pow(0.5, 2.2) + std::pow(0.25, 2.2) + 1.0) / 3.0;
    const SampleRecord first = sample(source, 0.25);
    EXPECT_DOUBLE_EQ(first.red, expected);
    EXPECT_EQ(first.alpha, 1.0);
    EXPECT_EQ(sample(source, -0.01).red, 0.0); // outside an untiled image

    value.assign(image_settings(1, false));
    source.set_value(value);
    start(source);
    // The far-point colour is magenta, whose grey is (1 + 0 + 1) / 3.
    EXPECT_DOUBLE_EQ(sample(source, 1e8).red, 2.0 / 3.0); // a point too far to read
    // Without HDR the channels are clamped after the gamma: (0 + 0.25^2.2 + 1) / 3.
    EXPECT_DOUBLE_EQ(sample(source, 0.25).red, (std::pow(0.25, 2.2) + 1.0) / 3.0);
}

TEST_F(ImageSourceTest, ANewRevisionOfTheSameCacheAndANewImageAreBothPickedUp)
{
    auto& source = create<ColorMapControlImageSource>(L"ColorMapControlImageSource");
    ColorMapControlValue value;
    value.assign(image_settings(0, true));
    source.set_value(value);
    start(source);
    // The scope is closed before the exchange changes underneath the source.
    close();

    // The revision moves while the cache stays: the source initialises again instead of failing its check.
    exchange.remove_mask();
    EXPECT_NO_THROW(start(source));
    EXPECT_EQ(sample(source, 0.25).red, -0.5);
    close();

    // Only the picture is replaced; the source keeps its value and still has to deliver the new
    // pixel after the next start.
    load_image(exchange, pfm_bytes({{0.125f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}}, 2, 1));
    start(source);
    EXPECT_EQ(sample(source, 0.25).red, 0.125);
}

TEST_F(ImageSourceTest, MissingStorageAndImagePassThrough)
{
    auto& source = create<ColorMapControlImageSource>(L"ColorMapControlImageSource");
    ColorMapControlValue value;
    value.assign(MapControlImageSettings(true, L"unknown", false, ImagePlacement()));
    source.set_value(value);
    // The error comes from the test storage and must arrive unchanged, neither wrapped nor
    // swallowed on the way through the renderer.
    EXPECT_EQ(message_of<Zelk::ArgumentError>([&] { start(source); }), L"no such image");

    // This renderer has no storage at all. The source is initialised directly, so the check in the
    // source is reached without a render.
    Renderer bare(&cache_storage, nullptr, nullptr, nullptr);
    // The fixed text takes 41 characters, which leaves 22 for the pointer and one for the
    // terminator. A longer message needs a larger buffer, since swprintf fails when the text does
    // not fit.
    wchar_t expected[64];
    std::swprintf(expected, 64, L"Renderer %p doesn't have input data storage", static_cast<const void*>(&bare));
    EXPECT_EQ(message_of<Zelk::StateError>([&] { source.initialize(bare, {}); }), expected);
    bare.release();
}

TEST_F(ImageSourceTest, SampleSourceForwardsToItsInput)
{
    auto& sample_source = create<GrayscaleMapControlSampleSource>(L"GrayscaleMapControlSampleSource");
    // Created through the manager by its class name, which works because of the registration at
    // namespace scope.
    auto& input = dynamic_cast<SourcesTestMap&>(*manager->create_component(L"SourcesTestMap", L"input"));

    // Without an input: the graph and the initialisation name the missing input; the collection is the source.
    RecordingGraph graph;
    // The message contains the generated name and a description of the object, so the expected
    // text is built from the same instance.
    const std::wstring missing = L"Map input component is not initialized for the component " +
                                 sample_source.get_name() + L" (" + Zelk::describe_object(&sample_source) + L")";
    EXPECT_EQ(message_of<Zelk::StateError>([&] { sample_source.add_to_graph(graph); }), missing);
    std::vector<SamplableComponent*> components;
    sample_source.collect_samplable_components(components);
    // Collecting does not throw without an input, unlike adding to the graph.
    EXPECT_EQ(components, std::vector<SamplableComponent*>{&sample_source});
    EXPECT_FALSE(sample_source.has_bound());

    EXPECT_TRUE(sample_source.set_input(&input));
    // The result tells whether the input changed, so setting the same one again gives false.
    EXPECT_FALSE(sample_source.set_input(&input));
    // A new recorder drops whatever the failed call may have left behind.
    graph = RecordingGraph();
    sample_source.add_to_graph(graph);
    ASSERT_EQ(graph.flows.size(), 1u);
    EXPECT_EQ(graph.flows[0].source, &input);
    // The flow names no connection point, because the input is held by the source directly.
    EXPECT_EQ(graph.flows[0].point, nullptr);
    EXPECT_EQ(graph.flows[0].target, &sample_source);
    components.clear();
    sample_source.collect_samplable_components(components);
    // The input stands before its reader, the order in which start() prepares and initialises
    // them.
    EXPECT_EQ(components, (std::vector<SamplableComponent*>{&input, &sample_source}));
    EXPECT_FALSE(sample_source.is_bitmap_based_upstream());
    // The answer is read from the input at the time of the call; nothing has to be started again.
    input.bitmap = true;
    EXPECT_TRUE(sample_source.is_bitmap_based_upstream());

    // Grey of the input: (R + G + B) * A / 3, from the clamped read without HDR and the unclamped one with it.
    input.color[0] = 1.5;
    // Clamped, the grey is (1.0 + 0.3 + 0.0) * 0.5 / 3, about 0.217; unclamped it is 1.8 * 0.5 / 3
    // = 0.3. Red above 1 is what separates the two.
    input.color[1] = 0.3;
    input.color[2] = 0.0;
    input.color[3] = 0.5;
    start(sample_source);
    EXPECT_DOUBLE_EQ(sample(sample_source, 0.1).red, (1.0 + 0.3) * 0.5 / 3.0);
    sample_source.set_hdr(true);
    start(sample_source);
    EXPECT_DOUBLE_EQ(sample(sample_source, 0.2).red, (1.5 + 0.3) * 0.5 / 3.0);
}

TEST(MapControlSourceTest, ControlInsideAGroupSwitchesSourcesWithItsProxyConnection)
{
    ModelFixture fixture;
    register_builtin_control_components();
    auto& grey = dynamic_cast<GrayscaleMapControlComponent&>(
        *fixture.manager->create_component(L"GrayscaleMapControl", L"grey"));
    TestMap& owner = fixture.create_map(L"owner");
    owner.get_interface().add_connection_point(
        ConnectionPointDescriptor(L"Inner", L"Inner", CONNECTION_POINT_GRAYSCALE, CONNECTION_POINT_SAMPLABLE, 1, 0));
    auto& point = dynamic_cast<GrayscaleConnectionPoint&>(*owner.get_interface().get_connection_point(L"Inner"));
    // With a proxy set, the point steers the control: an unconnected point leaves it on its image
    // source.
    point.set_proxy_control_component(&grey);
    EXPECT_EQ(grey.get_map(), &grey.get_image_source());

    auto& input = dynamic_cast<SourcesTestMap&>(*fixture.manager->create_component(L"SourcesTestMap", L"input"));
    // Connecting the point from outside must reach the control and hand the same map to its sample
    // source.
    point.connect(&input);
    EXPECT_EQ(grey.get_map(), &grey.get_sample_source());
    EXPECT_EQ(&grey.get_sample_source().get_input(), &input);
    point.connect(nullptr);
    EXPECT_EQ(grey.get_map(), &grey.get_image_source());
    // Disconnecting also clears the input, so the sample source keeps no pointer to a map that may
    // go away.
    EXPECT_FALSE(grey.get_sample_source().has_input());
    point.set_proxy_control_component(nullptr);
}

TEST(MapControlSourceTest, SourcesAreServiceOnly)
{
    ModelFixture fixture;
    for (const wchar_t* name : {L"ColorMapControlImageSource", L"GrayscaleMapControlImageSource",
                                L"ColorMapControlSampleSource", L"GrayscaleMapControlSampleSource"})
    {
        const std::wstring message =
            message_of<Zelk::ArgumentError>([&] { fixture.manager->create_component(name, L"plain"); });
        // Searching backwards from position 0 can match only at the start, so this tests the
        // prefix; the rest of the message varies with the class.
        EXPECT_EQ(message.rfind(L"Only service instance of component ", 0), 0u) << message;
    }
}

TEST(MapControlSourceTest, SourcesAreNotStoredAndRefuseAComponentSchema)
{
    Serialization::Schema components(L"Components", Serialization::ITEM_UNIQUE);
    // The registrar skips these classes and leaves the list empty, whereas calling the class's own
    // function below throws.
    ComponentRegistrar<ColorMapControlImageSource>::create_component_schema(components);
    ComponentRegistrar<GrayscaleMapControlImageSource>::create_component_schema(components);
    ComponentRegistrar<ColorMapControlSampleSource>::create_component_schema(components);
    ComponentRegistrar<GrayscaleMapControlSampleSource>::create_component_schema(components);
    EXPECT_TRUE(components.get_items().empty());
    Serialization::Schema item(L"Source", Serialization::ITEM_NORMAL);
    const std::wstring refused = L"Cannot create component schema for the non-serializable component.";
    EXPECT_EQ(message_of<Zelk::RuntimeError>([&] { ColorMapControlImageSource::create_component_schema(item); }),
              refused);
    EXPECT_EQ(message_of<Zelk::RuntimeError>([&] { GrayscaleMapControlSampleSource::create_component_schema(item); }),
              refused);
}
