// The image-size and pixel-position slaves of the root.
#include "ComponentTestClasses.h"

#include "PVNLib/Graph/ImageSizeComponents.h"
#include "PVNLib/Graph/PixelPositionComponents.h"
#include "PVNLib/Graph/Renderer.h"
#include "PVNLib/Graph/RootComponent.h"
#include "PVNLib/Graph/SampleFlowMap.h"

#include <gtest/gtest.h>

#include <memory>

using namespace PVNLib;
using ParvaneTests::ModelFixture;

namespace
{

// Creates root slaves by class name and samples them through one scope. Renderer settings are
// applied before start, because that is when the components are prepared and initialised with
// them.
class ImageSizeTest : public ModelFixture, public ::testing::Test
{
protected:
    // The derived destructor runs before the members and base classes are destroyed, so the scope
    // is closed while the components still exist. The scope is null in a test that never starts
    // one.
    ~ImageSizeTest() override
    {
        if (scope)
            scope->close();
        scope.reset();
        renderer.release();
    }

    template <class T>
    T& create(const wchar_t* class_name)
    {
        // The class name also serves as the component name, so a test creates each class once. The
        // root map is then made the master.
        auto& component = dynamic_cast<T&>(*manager->create_component(class_name, class_name));
        component.set_master_by_name(manager->get_root_map().get_name());
        return component;
    }

    void start(std::vector<SamplableComponent*> components)
    {
        for (SamplableComponent* component : components)
        {
            // Each component is prepared before it is initialised, and the scope is opened only
            // when all of them are done.
            component->prepare(renderer);
            component->initialize(renderer, {});
        }
        scope = std::make_unique<Renderer::ThreadSamplingScope>(renderer, components);
    }

    // Declared before the scope so that it outlives it.
    Renderer renderer{nullptr, nullptr, nullptr, nullptr};
    std::unique_ptr<Renderer::ThreadSamplingScope> scope;
};

} // namespace

TEST_F(ImageSizeTest, WidthAndHeightOfTheRequestedOutput)
{
    RenderingSettings settings;
    settings.output_width = 800;
    settings.output_height = 600;
    renderer.set_settings(settings);
    auto& width = create<ImageWidth>(L"ImageWidth");
    auto& height = create<ImageHeight>(L"ImageHeight");
    start({&width, &height});
    SampleRecord record;
    width.sample_hdr_cached(record, scope->get_context(), nullptr, 0);
    EXPECT_EQ(record.red, 800.0);
    EXPECT_EQ(record.alpha, 1.0);
    width.sample_cached(record, scope->get_context(), nullptr, 0);
    EXPECT_EQ(record.red, 1.0); // the clamped form
    height.sample_hdr_cached(record, scope->get_context(), nullptr, 0);
    EXPECT_EQ(record.blue, 600.0);
    // Width and height are both slaves by now, yet the count at index 0 is 1, so that index covers
    // only one of the two.
    EXPECT_EQ(dynamic_cast<RootComponent&>(manager->get_root_map()).get_image_size_slave_count(0), 1u);
}

TEST_F(ImageSizeTest, PixelPositionFromTheMetadataStack)
{
    RenderingSettings settings;
    settings.sampling_rate = 2.0;
    renderer.set_settings(settings);
    auto& x = create<PixelX>(L"PixelX");
    auto& y = create<PixelY>(L"PixelY");
    start({&x, &y});
    // The stack entries hold the addresses of these locals, which must stay alive through the
    // samples below.
    const int32_t column = 37;
    const int32_t row = 5;
    const SamplableComponent* owner = SampleFlowMap::get_pixel_metadata_owner();
    MetadataStack stack{};
    // Index 2 carries the column and index 3 the row. The position is multiplied by the sampling
    // rate: 37 * 2.0 = 74 and 5 * 2.0 = 10.
    stack.entries[0] = {SampleFlowMap::get_metadata_key(owner, 2), &column, 4};
    stack.entries[1] = {SampleFlowMap::get_metadata_key(owner, 3), &row, 4};
    SampleRecord record;
    x.compute_sample(record, scope->get_context(), &stack, 0);
    EXPECT_EQ(record.red, 74.0);
    y.compute_sample(record, scope->get_context(), &stack, 0);
    EXPECT_EQ(record.green, 10.0);
    // Without a stack the position falls back to 0, and alpha is still written as 1.
    x.compute_sample(record, scope->get_context(), nullptr, 0);
    EXPECT_EQ(record.red, 0.0);
    EXPECT_EQ(record.alpha, 1.0);

    // A full stack without the key.
    MetadataStack other{};
    for (auto& entry : other.entries)
        entry = {12345, &column, 4};
    // Every entry is in use, so the search must stop at the end of the array by itself and then
    // give 0.
    y.compute_sample(record, scope->get_context(), &other, 0);
    EXPECT_EQ(record.red, 0.0);

    MetadataDeclarationSet provided, required;
    y.collect_shared_values(provided, required);
    // The component declares only the row entry it reads, index 3, as required, and offers nothing
    // to others.
    ASSERT_EQ(required.size(), 1u);
    EXPECT_EQ(required.begin()->index, 3u);
    EXPECT_EQ(required.begin()->kind, uint32_t(METADATA_REQUIRES));
    EXPECT_TRUE(provided.empty());
}

TEST_F(ImageSizeTest, OnlyTheRootIsAMaster)
{
    auto& width = create<ImageWidth>(L"ImageWidth");
    EXPECT_TRUE(width.can_be_slave_for(&manager->get_root_map()));
    ParvaneTests::TestMap& other = create_map(L"other");
    // An ordinary map from the same manager is refused as master.
    EXPECT_FALSE(width.can_be_slave_for(&other));
    EXPECT_EQ(width.get_own_perks()[PERK_RANDOMIZABLE], 0); // a new seed does not re-initialise it
}
