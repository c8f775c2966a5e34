// The main window's Settings page of factory filters, offscreen: it lists each filter's controls by their names,
// in the filter's order, each with the editor of its kind, and a control moved there renders the preview again.
#include "Application/Browser/BrowserWindowFixture.h"

#include "Application/Browser/FilterBrowserForm.h"
#include "Application/Documents/Model/Document.h"
#include "Application/Panels/FilterControls.h"

#include "Controls/Widgets/PushButton.h"
#include "Controls/Widgets/ColorMapControl.h"
#include "Controls/Widgets/CurveControl.h"
#include "Controls/Widgets/GrayscaleMapControl.h"
#include "Controls/Widgets/LockedControl.h"
#include "Controls/Widgets/ValueControl.h"

#include "PVNLib/Filters/FilterInfo.h"
#include "PVNLib/Graph/ComponentManager.h"
#include "PVNLib/Graph/Controls/ControlComponent.h"
#include "PVNLib/Rendering/RenderingManager.h"

#include "resources/tools/FactoryControls.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace ParvaneApplicationTest
{
namespace
{

class FactorySettingsPageTest : public BrowserMessagesTest
{
protected:
    PVN::FilterControls& controls() { return window->get_filter_controls(); }

    // The filters the window showed, kept until the window has gone.
    std::vector<std::unique_ptr<PVNLib::FilterInfo>> shown;
};

// Whether the row's editor is the one the Settings page gives a control of the class.
bool editor_fits(const std::string& class_name, Controls::ChildControl* editor)
{
    if (class_name == "SliderControl" || class_name == "AngleControl" || class_name == "IntSliderControl")
        return dynamic_cast<Controls::ValueControl*>(editor) != nullptr;
    if (class_name == "CheckboxControl")
        return dynamic_cast<Controls::CheckBox*>(editor) != nullptr;
    if (class_name == "ColorMapControl")
        return dynamic_cast<Controls::ColorMapControl*>(editor) != nullptr;
    if (class_name == "GrayscaleMapControl")
        return dynamic_cast<Controls::GrayscaleMapControl*>(editor) != nullptr;
    if (class_name == "CurveControl")
        return dynamic_cast<Controls::CurveControl*>(editor) != nullptr;
    return false;
}

TEST_F(FactorySettingsPageTest, ASampleOfTheFamiliesListsItsControlsByNameInTheTablesOrder)
{
    const FactoryControls::Tables tables =
        FactoryControls::read_tables(std::filesystem::path(PARVANE_RESOURCES_DIR) / "FactoryLibrary" / "Controls");
    // One filter of each kind of control: sliders and a check box, colours, an integer slider over a list, an
    // angle, a curve, greyscale maps.
    const std::vector<std::string> sample = {"color/BrightnessContrast.pvxml", "noises/PerlinNoise.pvxml",
                                             "patterns/Bricks.pvxml",          "blurs/MotionBlur.pvxml",
                                             "blends/MixByNoise.pvxml",        "blends/Multiblend.pvxml"};
    for (const std::string& file : sample)
    {
        SCOPED_TRACE(file);
        const FactoryControls::Filter& table = tables.filters.at(file);
        shown.push_back(std::make_unique<PVNLib::FilterInfo>());
        show_example(*shown.back(), Zelk::Strings::from_utf8(file),
                     L"settings-sample-" + std::to_wstring(shown.size()));
        ASSERT_FALSE(HasFatalFailure());
        const auto& rows = controls().get_rows();
        ASSERT_EQ(rows.size(), table.controls.size());
        for (std::size_t i = 0; i < rows.size(); ++i)
        {
            EXPECT_EQ(rows[i]->m_lock->get_text(), table.controls[i].name);
            EXPECT_EQ(Zelk::Strings::to_utf8(rows[i]->m_component->get_name()), table.controls[i].id);
            EXPECT_TRUE(editor_fits(table.controls[i].class_name, rows[i]->m_control)) << table.controls[i].id;
        }
    }
    EXPECT_TRUE(take_messages().empty());
}

TEST_F(FactorySettingsPageTest, BrightnessMovedOnTheSettingsPageRendersThePreviewAgain)
{
    shown.push_back(std::make_unique<PVNLib::FilterInfo>());
    show_example(*shown.back(), L"color/BrightnessContrast.pvxml", L"settings-brightness");
    ASSERT_FALSE(HasFatalFailure());
    PVN::FilterControls::Row& row = *controls().get_rows().front();
    ASSERT_EQ(row.m_lock->get_text(), L"Brightness");
    auto& slider = dynamic_cast<Controls::ValueControl&>(*row.m_control);
    slider.set_real_value(0.8);
    slider.raise_change_event();
    PVNLib::RenderingManager& document = *window->get_active_document()->get_rendering_manager();
    auto& brightness =
        dynamic_cast<PVNLib::ControlComponent&>(*document.get_component_manager().get_component(L"brightness"));
    EXPECT_DOUBLE_EQ(PVNLib::ControlComponent::get_control_value_property(brightness).get_real(), 0.8);
    EXPECT_FALSE(window->is_preview_complete());
    ASSERT_TRUE(run_until([&] { return window->is_preview_complete(); }, 60, false));
    EXPECT_TRUE(take_messages().empty());
}

} // namespace
} // namespace ParvaneApplicationTest
