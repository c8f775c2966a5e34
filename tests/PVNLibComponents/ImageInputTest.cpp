// The Image components: exact pass-through of the source pixels in every picture format, the pixel snap,
// edges in ordinary and seamless renders, invalid points, derivatives, clamping per generation, the particle
// mode of "Image 2.009", its property and file item, and a new image revision noticed between passes.
#include "ExchangeInputFixture.h"

#include "PVNLibComponents/ImageInput.h"

#include "PVNLib/Core/Property.h"
#include "PVNLib/Graph/ConnectionPoint.h"
#include "PVNLib/Imaging/ImageBitmapCache.h"

#include "Zelk_Core/Exception.h"

#include <cmath>

using namespace PVNLib;
using namespace ParvaneTests;

namespace
{

// Tests how the Image maps read a source picture: set_image stores a picture built from a function
// of the pixel coordinates, create adds a map to the fixture, and samples are taken after
// start_pass or through a full root render. Pixel (x, y) has its centre at (x + 0.5, y + 0.5), and
// the tests probe centres, points between them and edges. The particle mode is reached by editing
// the ScalingMode property of Image2 and setting it back on the component.
std::array<double, 4> pattern(int32_t x, int32_t y)
{
    // At the sizes used here the values stay between 0 and 1, and blue is no multiple of 1/255, so
    // an 8-bit file has to round it.
    return {0.1 + 0.15 * x, 0.9 - 0.2 * y, 0.123456 + 0.01 * (x * y), 1.0};
}

std::array<double, 4> black_with_white_dot(int32_t x, int32_t y)
{
    const double v = (x == 4 && y == 4) ? 1.0 : 0.0;
    return {v, v, v, 1.0};
}

using ImageFixture = ExchangeFixture;

} // namespace

TEST_F(ImageFixture, RootRendersTheSourcePixelsExactlyInEveryFormatAndGeneration)
{
    for (const PictureFormat format : {PictureFormat::PNG8, PictureFormat::PNG16, PictureFormat::PFM})
        for (const wchar_t* class_name : {L"Image3", L"Image2", L"Image"})
        {
            SCOPED_TRACE(testing::Message()
                         << static_cast<int>(format) << " " << std::string(class_name, class_name + 6));
            set_image(format, 5, 3, pattern);
            Map& image = create(class_name, L"image");
            // Read pixels have no edges to smooth.
            EXPECT_TRUE(image.needs_no_antialiasing());
            root().get_interface().get_connection_point(L"Source")->connect(&image);
            const auto block = render_root(5, 3);
            const auto cache = exchange->get_working_image_cache();
            for (int32_t y = 0; y < 3; ++y)
                for (int32_t x = 0; x < 5; ++x)
                {
                    double expected[4];
                    // The expected values come from the cache and not from pattern, because an
                    // 8-bit file has already rounded them. The render must then match the cache
                    // exactly.
                    cache->get_color(expected, x, y, true);
                    const auto& pixel = block->get_high_precision_bitmap().get_row(y)[x];
                    for (int c = 0; c < 4; ++c)
                        EXPECT_EQ(pixel.channels[c], expected[c]) << x << "," << y << " channel " << c;
                }
            cache->release_current_cell();
            // The root lets go of the map before it is removed, so no link to a removed component
            // is left for the next round.
            root().get_interface().get_connection_point(L"Source")->connect(nullptr);
            manager->remove_component(&image);
        }
}

TEST_F(ImageFixture, EdgesInvalidPointsAndTheSnap)
{
    set_image(PictureFormat::PFM, 4, 2, [](int32_t x, int32_t y) -> std::array<double, 4> {
        return {x == 0 ? 0.25 : (x == 3 ? 0.75 : 0.5), 0.0, 0.0, 1.0};
    });
    Map& image = create(L"Image3", L"image");
    start_pass(image, 4, 2);
    // Ordinary render: the left edge mirrors the first column onto itself.
    EXPECT_EQ(compute(image, 0.0, 0.5).red, 0.25);
    // A pixel centre reads that pixel alone.
    EXPECT_EQ(compute(image, 3.5, 0.5).red, 0.75);
    // Halfway between two centres: the mean.
    EXPECT_EQ(compute(image, 1.0, 0.5).red, 0.375);

    // One coordinate is finite but far outside the picture, the other not a number. Both give
    // opaque magenta and leave a mark in the checksum, which stays 0 for a valid point.
    for (const double x : {1e8, std::nan("")})
    {
        const SampleRecord invalid = compute(image, x, 0.5);
        EXPECT_EQ((std::array<double, 4>{invalid.red, invalid.green, invalid.blue, invalid.alpha}),
                  (std::array<double, 4>{1.0, 0.0, 1.0, 1.0}));
        EXPECT_EQ(invalid.checksum, merge_sample_checksum(0, image.get_checksum_salt() ^ 1u));
    }
    EXPECT_EQ(compute(image, 1.0, 0.5).checksum, 0u);

    // Seamless: the left edge blends the first and the last column half and half.
    start_pass(image, 4, 2, 1.0, true);
    EXPECT_EQ(compute(image, 0.0, 0.5).red, 0.5);
}

TEST_F(ImageFixture, DerivativesSpreadADotWithTheCubicBSplineAfterTheSnap)
{
    set_image(PictureFormat::PFM, 9, 9, black_with_white_dot);
    Map& image = create(L"Image3", L"image");
    ConnectionPoint& source = *root().get_interface().get_connection_point(L"Source");
    // The request is made on the root's Source point, not on the image, so the pass is started at
    // the root and the image must report the need afterwards.
    source.set_derivative(true);
    source.connect(&image);
    EXPECT_EQ(message_of<Zelk::StateError>([&] { start_pass(root(), 9, 9); }), L"<no exception>");
    ASSERT_TRUE(image.needs_derivative());
    // An offset of 1e-12 still snaps to the centre and returns the pixel alone, while 1e-6 does
    // not and gets the spline. At a centre its weights are 1/6, 4/6 and 1/6 per axis, so the dot
    // keeps 4/6 * 4/6 = 4/9.
    EXPECT_DOUBLE_EQ(compute(image, 4.5 + 1e-12, 4.5).red, 1.0);
    EXPECT_NEAR(compute(image, 4.5 + 1e-6, 4.5 + 1e-6).red, 4.0 / 9.0, 1e-5);
    // The neighbouring centre snaps to its own black pixel; a point between them sees the spread dot.
    EXPECT_EQ(compute(image, 3.5, 4.5).red, 0.0);
    // One column away the dot counts 1/6 across and 4/6 down, 1/9 in all. The tolerance covers the
    // small shift off the centre.
    EXPECT_NEAR(compute(image, 3.5 + 1e-6, 4.5 + 1e-6).red, 1.0 / 6.0 * 4.0 / 6.0, 1e-5);
}

TEST_F(ImageFixture, ClampingDependsOnTheGeneration)
{
    set_image(PictureFormat::PFM, 2, 2, [](int32_t, int32_t) -> std::array<double, 4> { return {1.5, -0.5, 0.5, 1}; });
    Map& current = create(L"Image3", L"current");
    Map& oldest = create(L"Image", L"oldest");
    start_pass(current, 2, 2);
    // Image3 returns 1.5 when the last argument is true and clamps when it is false; Image clamps
    // even with true.
    EXPECT_DOUBLE_EQ(cached(current, 0.5, 0.5, true).red, 1.5);
    EXPECT_DOUBLE_EQ(cached(current, 0.5, 0.5, false).red, 1.0);
    EXPECT_DOUBLE_EQ(cached(current, 0.5, 0.5, false).green, 0.0);
    start_pass(oldest, 2, 2);
    EXPECT_DOUBLE_EQ(cached(oldest, 0.5, 0.5, true).red, 1.0);
    EXPECT_DOUBLE_EQ(cached(oldest, 0.5, 0.5, true).green, 0.0);
}

TEST_F(ImageFixture, ParticleModeFitsTheImageIntoTheUnitSquare)
{
    set_image(PictureFormat::PFM, 200, 100, [](int32_t, int32_t) -> std::array<double, 4> {
        return {0.5, 0.5, 0.5, 1};
    });
    auto& image = dynamic_cast<Image2&>(create(L"Image2", L"image"));
    Property mode = image.get_property(L"ScalingMode", PROPERTY_INTERFACE_ORDINARY);
    mode.set_list_index(1);
    image.set_property(mode);
    start_pass(image, 64, 64);
    EXPECT_FALSE(image.has_bound());
    EXPECT_FALSE(image.generate_bound());
    EXPECT_FALSE(image.is_bitmap_based());
    EXPECT_EQ(image.get_own_perks()[PERK_SIZABLE], 1);
    EXPECT_EQ(image.get_own_perks()[PERK_IMAGE_DEPENDENT], 0);
    // A 200 by 100 picture scaled to width 1 is 0.5 high and centred, so it covers y from 0.25 to
    // 0.75. 0.2 and 0.8 fall outside and come back transparent black.
    for (const double y : {0.2, 0.8})
    {
        const SampleRecord outside = compute(image, 0.5, y);
        EXPECT_EQ(outside.alpha, 0.0);
        EXPECT_EQ(outside.red, 0.0);
    }
    const SampleRecord inside = compute(image, 0.5, 0.5);
    EXPECT_DOUBLE_EQ(inside.red, 0.5);
    EXPECT_EQ(inside.alpha, 1.0);
    EXPECT_NE(inside.checksum, 0u); // the pixel hash
}

TEST_F(ImageFixture, BackgroundModeSetsTheBound)
{
    set_image(PictureFormat::PNG8, 4, 4, pattern);
    Map& image = create(L"Image3", L"image");
    // The pass is 8 wide and the picture 4, so the checks below show the bound following the
    // render size, divided by the sampling scale.
    start_pass(image, 8, 4, 1.0, true);
    ASSERT_TRUE(image.has_bound());
    const MapBound& bound = image.get_bound();
    const double s = image.get_sampling_scale();
    EXPECT_EQ(bound.right, 8 / s);
    EXPECT_EQ(bound.height, 4 / s);
    EXPECT_EQ(bound.first[0], 1);
    EXPECT_EQ(bound.second[0], 1);
    EXPECT_EQ(bound.second[1], 1);
    EXPECT_TRUE(image.is_bitmap_based());
    const Perks perks = image.get_own_perks();
    EXPECT_EQ(perks[PERK_INPUT_IMAGE_LOADED] + perks[PERK_IMAGE_DEPENDENT] + perks[PERK_BASE], 3);
}

TEST_F(ImageFixture, ScalingModePropertyAndStoredModesAreChecked)
{
    auto& image = dynamic_cast<Image2&>(create(L"Image2", L"image"));
    PropertiesList properties;
    image.get_properties(properties, PROPERTY_INTERFACE_ORDINARY);
    const Property* mode = find_property(properties, L"ScalingMode");
    ASSERT_NE(mode, nullptr);
    EXPECT_EQ(mode->get_display_name(), L"Mode");
    EXPECT_EQ(mode->get_list_item_count(), 2u);
    EXPECT_EQ(mode->get_attributes(), PROPERTY_ATTRIBUTE_AFFECTS_PERKS);

    EXPECT_EQ(message_of<Zelk::ArgumentError>([&] {
                  // The component's own list has two items, so index 2 needs a Property built here
                  // with a third. The refusal then comes from set_property, and the mode must stay
                  // at 0.
                  Property three(image, L"ScalingMode", L"Mode", PROPERTY_STRING_LIST, 1, 1, false);
                  three.set_list_items({{L"a", L"a"}, {L"b", L"b"}, {L"c", L"c"}});
                  three.set_list_index(2);
                  image.set_property(three);
              }),
              L"Invalid ScalingMode property value = 2 in Image2 component '" + Zelk::describe_object(&image) + L"'");
    EXPECT_EQ(image.get_scaling_mode(), 0u);

    EXPECT_EQ(message_of<Zelk::ArgumentError>([&] {
                  // The constructor itself refuses a service instance. rfind from position 0
                  // compares just the beginning of the message, leaving its end open.
                  ComponentCreateParams service(1, nullptr);
                  Image3 refused(manager.get(), service);
              }).rfind(L"Cannot create service instance for component <", 0),
              0u);
}

TEST_F(ImageFixture, ImagesAreTiedToTheSourceImageExceptAsParticles)
{
    Map& current = create(L"Image3", L"current");
    Map& scalable = create(L"Image2", L"scalable");
    EXPECT_TRUE(current.is_size_independent());
    EXPECT_TRUE(scalable.is_size_independent());
    Property mode = scalable.get_property(L"ScalingMode", PROPERTY_INTERFACE_ORDINARY);
    mode.set_list_index(1);
    scalable.set_property(mode);
    EXPECT_FALSE(scalable.is_size_independent());

    // Anywhere upstream counts.
    Map& user = create(L"FrameTestMap", L"user");
    EXPECT_FALSE(user.has_size_independent_sources());
    point(user, L"Source").connect(&scalable);
    EXPECT_FALSE(user.has_size_independent_sources());
    // Connecting again replaces the particle image, so the answer now comes from the Image3 map
    // alone.
    point(user, L"Source").connect(&current);
    EXPECT_TRUE(user.has_size_independent_sources());
}
