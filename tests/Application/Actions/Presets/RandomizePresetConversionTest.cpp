// The randomize panel's state as the undo list records it: a state with values of its own (not those the
// controls hold) comes back equal from its record for every control class, and the record holds them in the
// preset's format.
#include "Application/Actions/Presets/RandomizePresetConversion.h"

#include "Application/ApplicationTestSupport.h"

#include "PVNLib/Core/ControlPoint.h"
#include "PVNLib/Core/ControlValues.h"
#include "PVNLib/Filters/FilterInfo.h"
#include "PVNLib/Graph/ComponentManager.h"
#include "PVNLib/Graph/Controls/ControlComponent.h"
#include "PVNLib/Rendering/PresetRandomization.h"
#include "PVNLib/Rendering/RenderingManager.h"

#include <gtest/gtest.h>

#include <cwchar>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{

using namespace ParvaneApplicationTest;

class RandomizePresetConversionTest : public ApplicationFixture
{
protected:
    void TearDown() override
    {
        if (manager)
            manager->release();
        manager.reset();
        ApplicationFixture::TearDown();
    }
    void load(const std::wstring& name)
    {
        if (manager)
            manager->release();
        filter = std::make_unique<PVNLib::FilterInfo>();
        PVNLib::Version version;
        ASSERT_EQ(
            filter->load(std::wstring(PARVANE_EXAMPLES_DIR) + L"/filters/engine/classes/" + name + L".pvxml", version),
            PVNLib::FILTER_READ_OK);
        manager = application->create_rendering_manager(application->get_data_exchange(),
                                                        *application->get_data_exchange_storage(), false, false);
        manager->reload_filter(filter.get());
    }

    std::unique_ptr<PVNLib::FilterInfo> filter;
    std::unique_ptr<PVNLib::RenderingManager> manager;
};

TEST_F(RandomizePresetConversionTest, AStateWithItsOwnValuesComesBackFromItsRecordForEveryControlClass)
{
    using Change = std::function<void(PVNLib::Property&)>;
    struct Case
    {
        const wchar_t* filter;
        Change change;
    };
    const std::vector<Case> cases = {
        {L"SliderControl", [](PVNLib::Property& p) { p.set_real(p.get_real() == 0.75 ? 0.25 : 0.75); }},
        {L"AngleControl", [](PVNLib::Property& p) { p.set_angle(p.get_angle() == 45 ? 90 : 45); }},
        {L"ValueControl", [](PVNLib::Property& p) { p.set_value(p.get_value() == 0.5 ? 0.125 : 0.5); }},
        {L"CheckboxControl", [](PVNLib::Property& p) { p.set_bool(!p.get_bool()); }},
        {L"ColorControl",
         [](PVNLib::Property& p) {
             p.set_color({0.25, 0.5, 0.75, 1});
         }},
        {L"IntSliderControl", [](PVNLib::Property& p) { p.set_unsigned(p.get_unsigned() == 1 ? 2 : 1); }},
        {L"ColorMapControl",
         [](PVNLib::Property& p) {
             PVNLib::ColorMapControlValue value = p.get_color_map_value();
             value.set_color(0.125, 0.25, 0.5, 1);
             p.set_color_map_value(value);
         }},
        {L"GrayscaleMapControl",
         [](PVNLib::Property& p) {
             PVNLib::GrayscaleMapControlValue value = p.get_grayscale_map_value();
             value.set_value(value.get_value() == 0.375 ? 0.625 : 0.375);
             p.set_grayscale_map_value(value);
         }},
        {L"CurveControl",
         [](PVNLib::Property& p) {
             PVNLib::CurveDefinition curve = p.get_curve();
             std::vector<PVNLib::ControlPoint> points = curve.get_control_points();
             points.insert(points.begin() + 1, PVNLib::ControlPoint(0, 0.5, 0.25));
             curve.set_control_points(points);
             p.set_curve(curve);
         }},
    };
    for (const Case& one : cases)
    {
        SCOPED_TRACE(testing::Message() << std::string(one.filter, one.filter + std::wcslen(one.filter)));
        load(one.filter);
        PVNLib::PresetState state;
        state.capture(*manager);
        ASSERT_FALSE(state.controls.empty());
        const PVNLib::Property held = state.controls.front().value;
        one.change(state.controls.front().value);
        ASSERT_FALSE(state.controls.front().value.equals(held));
        state.size = 1.5;
        state.full_size = 640;
        state.variation = 77;
        state.lighting.m_height_scale = 0.25;
        PVNLib::ComponentManager& graph = manager->get_component_manager();

        const PVN::RandomizePreset record = PVN::to_randomize_preset(state, graph);
        EXPECT_EQ(record.m_size_factor.size, 1.5);
        EXPECT_EQ(record.m_size_factor.full_size, 640);
        EXPECT_EQ(record.m_variation, 77u);
        EXPECT_TRUE(PVN::to_preset_state(record, graph) == state);
        // The control keeps its own value: the record holds the state's.
        EXPECT_TRUE(
            PVNLib::ControlComponent::get_control_value_property(*state.controls.front().component).equals(held));
        // The record applies as a preset's controls item does.
        graph.apply_preset(record.m_controls, state.lighting);
        PVNLib::PresetState applied;
        applied.capture(*manager);
        EXPECT_TRUE(applied.controls.front().value.equals(state.controls.front().value));
    }
}

TEST_F(RandomizePresetConversionTest, EntriesOfControlsTheFilterNoLongerHasArePassedOver)
{
    load(L"SliderControl");
    PVNLib::PresetState state;
    state.capture(*manager);
    PVN::RandomizePreset record = PVN::to_randomize_preset(state, manager->get_component_manager());
    record.m_controls.add_item(L"SliderControl").add_parameter(PVNLib::Serialization::TYPE_ID, L"id").set_id(L"gone");
    EXPECT_TRUE(PVN::to_preset_state(record, manager->get_component_manager()) == state);
}

} // namespace
