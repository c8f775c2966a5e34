// The Selection components: white without a mask, mask values in every mask format rendered exactly through
// the root, values limited to 0..1, invalid points, the particle mode of "Selection 2.009", a mask of the
// wrong size, masks added and removed between passes, and filter files that load and save unchanged.
#include "ExchangeInputFixture.h"

#include "PVNLibComponents/ImageInput.h"
#include "PVNLibComponents/SelectionInput.h"

#include "PVNLib/Core/Serialization.h"
#include "PVNLib/Graph/ConnectionPoint.h"
#include "PVNLib/Imaging/MaskBitmapCache.h"

#include "Zelk_Core/Exception.h"

using namespace PVNLib;
using namespace ParvaneTests;

namespace
{

using SelectionFixture = ExchangeFixture;

std::array<double, 4> grey_image(int32_t, int32_t)
{
    return {0.5, 0.5, 0.5, 1.0};
}

std::array<double, 4> ramp(int32_t x, int32_t y)
{
    const double v = (x + 4 * y) / 16.0;
    return {v, v, v, 1.0};
}

// The message of the check that a pass on the map fails, or nothing.
std::wstring check_failure_of(ExchangeFixture& fixture, Map& map)
{
    try
    {
        fixture.start_pass(map, 4, 4);
    }
    catch (const Zelk::Helpers::CheckFailed& error)
    {
        return error.get_message();
    }
    fixture.end_pass();
    return {};
}

} // namespace

TEST_F(SelectionFixture, WithoutAMaskEverythingInsideIsSelected)
{
    set_image(PictureFormat::PNG8, 4, 4, grey_image);
    Map& selection = create(L"Selection3", L"selection");
    start_pass(selection, 4, 4);
    for (const double x : {0.0, 0.5, 1.3, 3.99})
    {
        const SampleRecord record = compute(selection, x, 2.2);
        EXPECT_EQ((std::array<double, 4>{record.red, record.green, record.blue, record.alpha}),
                  (std::array<double, 4>{1.0, 1.0, 1.0, 1.0}));
    }
    const SampleRecord invalid = compute(selection, 0.5, 2e7);
    EXPECT_EQ(invalid.green, 0.0);
    EXPECT_EQ(invalid.red, 1.0);
}

TEST_F(SelectionFixture, RootRendersTheMaskExactlyInEveryMaskFormat)
{
    set_image(PictureFormat::PNG8, 4, 4, grey_image);
    for (const PictureFormat format : {PictureFormat::PNG8, PictureFormat::PNG16, PictureFormat::PFM})
        for (const wchar_t* class_name : {L"Selection3", L"Selection2", L"Selection"})
        {
            SCOPED_TRACE(static_cast<int>(format));
            set_mask(format, 4, 4, ramp);
            Map& selection = create(class_name, L"selection");
            root().get_interface().get_connection_point(L"Source")->connect(&selection);
            const auto block = render_root(4, 4);
            const auto mask = exchange->get_working_mask_cache();
            for (int32_t y = 0; y < 4; ++y)
                for (int32_t x = 0; x < 4; ++x)
                {
                    const auto& pixel = block->get_high_precision_bitmap().get_row(y)[x];
                    EXPECT_EQ(pixel.channels[0], mask->get_value(x, y)) << x << "," << y;
                    EXPECT_EQ(pixel.channels[3], 1.0);
                }
            mask->release_current_cell();
            root().get_interface().get_connection_point(L"Source")->connect(nullptr);
            manager->remove_component(&selection);
        }
}

TEST_F(SelectionFixture, FloatMaskValuesAreLimitedAndMaskChangesAreNoticed)
{
    set_image(PictureFormat::PNG8, 2, 1, grey_image);
    set_mask(PictureFormat::PFM, 2, 1, [](int32_t x, int32_t) -> std::array<double, 4> {
        const double v = x == 0 ? 1.2 : -0.3;
        return {v, v, v, 1.0};
    });
    Map& selection = create(L"Selection3", L"selection");
    start_pass(selection, 2, 1);
    EXPECT_EQ(compute(selection, 0.5, 0.5).red, 1.0);
    EXPECT_EQ(compute(selection, 1.5, 0.5).red, 0.0);

    // A mask of the wrong size is refused by the exchange; the selection keeps reading the old one.
    EXPECT_THROW(set_mask(PictureFormat::PNG8, 3, 3, ramp), Zelk::MaskBitmapSizeMismatch);
    start_pass(selection, 2, 1);
    EXPECT_EQ(compute(selection, 0.5, 0.5).red, 1.0);

    // Without the mask the next pass selects everything.
    end_pass();
    exchange->remove_mask();
    start_pass(selection, 2, 1);
    EXPECT_EQ(compute(selection, 1.5, 0.5).red, 1.0);
}

TEST_F(SelectionFixture, ParticleModeLeavesTheMarginsTransparent)
{
    set_image(PictureFormat::PNG8, 100, 200, grey_image);
    auto& selection = dynamic_cast<Selection2&>(create(L"Selection2", L"selection"));
    Property mode = selection.get_property(L"ScalingMode", PROPERTY_INTERFACE_ORDINARY);
    mode.set_list_index(1);
    selection.set_property(mode);
    start_pass(selection, 32, 32);
    EXPECT_EQ(compute(selection, 0.2, 0.5).alpha, 0.0);
    EXPECT_EQ(compute(selection, 0.8, 0.5).alpha, 0.0);
    EXPECT_EQ(compute(selection, 0.5, 0.5).red, 1.0);
    EXPECT_FALSE(selection.has_bound());
}

TEST_F(SelectionFixture, UnnoticedRevisionsRedoTheSetUpOrFailTheCheck)
{
    set_image(PictureFormat::PNG8, 4, 4, grey_image);
    set_mask(PictureFormat::PNG8, 4, 4, ramp);
    Map& image = create(L"Image3", L"image");
    start_pass(image, 4, 4);
    end_pass();
    // The same caches with a new revision: the image reports the change and sets itself up again.
    exchange->remove_mask();
    EXPECT_NO_THROW(start_pass(image, 4, 4));
    EXPECT_TRUE(image.is_changed());
    end_pass();

    // While notifications are held back the change cannot be reported: the pass fails the check.
    set_mask(PictureFormat::PNG8, 4, 4, ramp);
    exchange->remove_mask();
    manager->lock_notifications();
    EXPECT_EQ(check_failure_of(*this, image)
                  .rfind(L"Check failed (is_changed()): unnoticed image data exchange change - "
                         L"PVN/Source/PVNLibComponents/Image3(",
                         0),
              0u);
    manager->unlock_notifications();
}

// The selection takes the same path: without a mask it holds no cache, so a new revision with still no mask
// is an unnoticed change, which fails the check while notifications are held back.
TEST_F(SelectionFixture, SelectionFailsTheCheckWhileNotificationsAreHeld)
{
    set_image(PictureFormat::PNG8, 4, 4, grey_image);
    Map& selection = create(L"Selection3", L"selection");
    start_pass(selection, 4, 4);
    end_pass();
    set_mask(PictureFormat::PNG8, 4, 4, ramp);
    exchange->remove_mask();
    manager->lock_notifications();
    EXPECT_EQ(check_failure_of(*this, selection)
                  .rfind(L"Check failed (is_changed()): unnoticed mask data exchange change - "
                         L"PVN/Source/PVNLibComponents/Selection3(",
                         0),
              0u);
    manager->unlock_notifications();
}

TEST_F(SelectionFixture, FilterFilesKeepTheComponentsAndTheScalingMode)
{
    Map& image = create(L"Image2", L"particle");
    Property mode = image.get_property(L"ScalingMode", PROPERTY_INTERFACE_ORDINARY);
    mode.set_list_index(1);
    image.set_property(mode);
    create(L"Selection3", L"selection");
    create(L"Image", L"old");
    Serialization::DataItem saved(L"Filter");
    manager->save(saved);

    Serialization::DataItem presets(L"CurvePresets");
    presets.add_unique_item(L"Index");
    ComponentManager loaded(dispatcher, &presets, saved);
    EXPECT_EQ(dynamic_cast<Image2&>(*loaded.find_component(L"particle")).get_scaling_mode(), 1u);
    Serialization::DataItem again(L"Filter");
    loaded.save(again);
    EXPECT_TRUE(again == saved);
    loaded.release();
}

// A stored scaling mode past "Particle" loads as it is stored; the perks, the size question and the property
// that use it fail with the component's messages.
TEST_F(SelectionFixture, UnknownScalingModeFailsWhereItIsUsed)
{
    for (const wchar_t* class_name : {L"Image2", L"Selection2"})
    {
        const std::wstring name = std::wstring(L"scaled ") + class_name;
        create(class_name, name);
        Serialization::DataItem saved(L"Filter");
        manager->save(saved);
        int changed = 0;
        std::function<void(Serialization::DataItem&)> visit = [&](Serialization::DataItem& item) {
            if (item.get_name() == std::wstring(class_name))
            {
                item.get_item(L"ScalingMode").get_parameter(L"value").set_unsigned(5);
                ++changed;
            }
            for (Serialization::DataItem& child : item.get_items())
                visit(child);
        };
        visit(saved.get_item(L"Components"));
        ASSERT_EQ(changed, 1);
        Serialization::DataItem presets(L"CurvePresets");
        presets.add_unique_item(L"Index");
        ComponentManager loaded(dispatcher, &presets, saved);
        auto* component = dynamic_cast<Map*>(loaded.find_component(name));
        ASSERT_NE(component, nullptr);
        const auto message_of = [](const auto& action) {
            try
            {
                action();
            }
            catch (const Zelk::Exception& error)
            {
                return error.get_message();
            }
            return std::wstring(L"no exception");
        };
        const std::wstring invalid = std::wstring(L"Invalid scaling mode value = 5 in ") + class_name;
        EXPECT_EQ(message_of([&] { (void)component->get_own_perks(); }).rfind(invalid, 0), 0u);
        EXPECT_EQ(message_of([&] { (void)component->is_size_independent(); }).rfind(invalid, 0), 0u);
        EXPECT_NE(message_of([&] {
                      (void)component->get_property(L"ScalingMode", PROPERTY_INTERFACE_ORDINARY);
                  }).find(L"out of bounds"),
                  std::wstring::npos);
        loaded.release();
    }
}
