// The lighting actions run on the real lighting panel: the recording form forwards the lighting operations to
// it, as the editor window does, so that redo and undo show in the panel.
#include "Application/Actions/Lighting/LightingBatchAction.h"
#include "Application/Actions/Lighting/LightingSelectionChangeAction.h"
#include "Application/Actions/Lighting/LightingSettingsChangeAction.h"
#include "Application/Actions/RecordingForm.h"
#include "Application/ApplicationTestSupport.h"
#include "Application/Panels/LightingSettingsPanel.h"
#include "Application/Services/ServicesHost.h"

#include "Controls/Form.h"

#include <gtest/gtest.h>

namespace
{

using namespace ParvaneApplicationTest;

class PanelForm : public ParvaneTest::RecordingForm
{
public:
    PVN::LightingSettingsPanel* panel = nullptr;

    void set_lighting_settings(const PVNLib::LightingSettings& settings) override
    {
        RecordingForm::set_lighting_settings(settings);
        panel->set_lighting_settings(settings, false);
    }
    void set_lighting_selection(std::int32_t item, std::int32_t light) override
    {
        RecordingForm::set_lighting_selection(item, light);
        panel->set_selection({item, light});
    }
    void begin_lighting_update() override
    {
        RecordingForm::begin_lighting_update();
        panel->begin_update();
    }
    void end_lighting_update() override
    {
        RecordingForm::end_lighting_update();
        panel->end_update();
    }
};

class LightingActionsOnPanel : public ApplicationFixture
{
protected:
    void SetUp() override
    {
        ApplicationFixture::SetUp();
        window = std::make_unique<Controls::Form>(&application->get_environment());
        window->set_bounds({20, 20, 380, 620});
        form.panel = new PVN::LightingSettingsPanel(window.get(), {0, 0, 345, 560}, nullptr, PVN::ServicesHost::get(),
                                                    PVN::LocalApplication::get_instance());
        form.panel->arrange({0, 0, 345, 560});
        before.m_environment.m_name = L"Church";
        before.m_lights = {PVNLib::AreaLight(), PVNLib::AreaLight()};
        after = before;
        after.m_environment.m_name = L"Studio";
        after.m_height_scale = 0.6;
        after.m_lights.pop_back();
        form.panel->set_lighting_settings(before, false);
    }
    void TearDown() override
    {
        window->release();
        window.reset();
        ApplicationFixture::TearDown();
    }
    PVNLib::LightingSettings shown() const
    {
        PVNLib::LightingSettings settings;
        form.panel->get_lighting_settings(settings);
        return settings;
    }

    std::unique_ptr<Controls::Form> window;
    PanelForm form;
    PVNLib::LightingSettings before;
    PVNLib::LightingSettings after;
};

} // namespace

TEST_F(LightingActionsOnPanel, ASettingsChangeShowsItsNewThenItsOldSettings)
{
    PVN::LightingSettingsChangeAction action(&form, before, after);
    ASSERT_TRUE(action.redo());
    EXPECT_TRUE(shown() == after);
    ASSERT_TRUE(action.undo());
    EXPECT_TRUE(shown() == before);
}

TEST_F(LightingActionsOnPanel, ASelectionChangeSelectsTheLightThenTheEnvironment)
{
    PVN::LightingSelectionChangeAction action(&form, {3, -1}, {4, 1});
    ASSERT_TRUE(action.redo());
    EXPECT_EQ(form.panel->get_selection(), (PVN::LightingSettingsPanel::SelectionInfo{4, 1}));
    ASSERT_TRUE(action.undo());
    EXPECT_EQ(form.panel->get_selection(), (PVN::LightingSettingsPanel::SelectionInfo{3, -1}));
}

// A deleted light as one step, inside one update of the panel: the selection moves first and the settings
// follow, so that undone (last first) the light is back before its selection is; undone, both come back.
TEST_F(LightingActionsOnPanel, ABatchOfSettingsAndSelectionRunsInsideOneUpdate)
{
    form.panel->set_selection({4, 1});
    PVN::LightingBatchAction batch(&form, PVN::BaseAction::NotApplied);
    batch.add(PVN::LightingSelectionChangeAction(&form, {4, 1}, {4, 0}));
    batch.add(PVN::LightingSettingsChangeAction(&form, before, after));
    ASSERT_TRUE(batch.redo());
    EXPECT_TRUE(shown() == after);
    EXPECT_EQ(form.panel->get_selection(), (PVN::LightingSettingsPanel::SelectionInfo{4, 0}));
    ASSERT_TRUE(batch.undo());
    EXPECT_TRUE(shown() == before);
    EXPECT_EQ(form.panel->get_selection(), (PVN::LightingSettingsPanel::SelectionInfo{4, 1}));
    EXPECT_EQ(form.lighting_updates, 0);
    // The panel's updates are balanced: one more end is refused.
    EXPECT_THROW(form.panel->end_update(), Zelk::StateError);
}
