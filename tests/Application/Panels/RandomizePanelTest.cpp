// The randomizer strip over a real rendering manager with an example filter: the buttons after a reset, the
// steps through the history with their events, the menu's items and levels, and an owner that drops its
// manager.
#include "Application/Panels/ApplyRandomizePresetEventArgs.h"
#include "Application/Panels/RandomizePanel.h"

#include "Application/ApplicationTestSupport.h"
#include "Application/Services/ApplicationEvents.h"
#include "Application/Services/ServicesHost.h"

#include "support/ExceptionMessage.h"

#include "Controls/Form.h"
#include "Controls/Menu.h"
#include "Controls/Widgets/Label.h"
#include "Controls/Widgets/PushButton.h"

#include "PVNCommon/Preferences/Preferences.h"

#include "PVNLib/Filters/FilterInfo.h"
#include "PVNLib/Filters/LocksInfo.h"
#include "PVNLib/Graph/ComponentManager.h"
#include "PVNLib/Rendering/PresetRandomization.h"
#include "PVNLib/Rendering/RenderingManager.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

using namespace ParvaneApplicationTest;
using ParvaneTest::message_of;

class RandomizePanelTest : public ApplicationFixture
{
protected:
    void SetUp() override
    {
        ApplicationFixture::SetUp();
        PVNLib::Version version;
        ASSERT_EQ(
            filter.load(std::wstring(PARVANE_EXAMPLES_DIR) + L"/filters/engine/classes/SliderControl.pvxml", version),
            PVNLib::FILTER_READ_OK);
        owned = application->create_rendering_manager(application->get_data_exchange(),
                                                      *application->get_data_exchange_storage(), false, false);
        owned->reload_filter(&filter);
        // As the controls panel does on loading: the lock list names every control of the filter.
        filter.get_locks().take_from_components(owned->get_component_manager());
        slot = owned.get();
        form = std::make_unique<Controls::Form>(&application->get_environment());
        form->set_bounds({20, 20, 420, 220});
        panel = new PVN::RandomizePanel(form.get(), form.get(), slot, &filter, PVN::ServicesHost::get(),
                                        application->get_preferences());
        panel->arrange({10, 10, 310, 33}, 80);
        panel->on_apply_randomize_preset.set_handler(
            Zelk::Events::make_invoke_adapter(this, &RandomizePanelTest::on_apply));
        panel->on_unlock_all.set_handler(Zelk::Events::make_invoke_adapter(this, &RandomizePanelTest::on_unlock));
    }
    void TearDown() override
    {
        form->release();
        form.reset();
        if (owned)
            owned->release();
        owned.reset();
        ApplicationFixture::TearDown();
    }
    void on_apply(const PVN::ApplyRandomizePresetEventArgs& args) { applied.push_back(args.m_preset); }
    void on_unlock(const Controls::ControlNotificationEventArgs&) { ++unlocks; }

    PVNLib::FilterInfo filter;
    std::unique_ptr<PVNLib::RenderingManager> owned;
    PVNLib::RenderingManager* slot = nullptr;
    std::unique_ptr<Controls::Form> form;
    PVN::RandomizePanel* panel = nullptr;
    std::vector<const PVNLib::PresetState*> applied;
    int unlocks = 0;
};

TEST_F(RandomizePanelTest, RowLayoutAndButtonsAfterAReset)
{
    // Title 80 wide; "Back" a third of the free width less 2; "Next Variant" up to 2 before the menu button.
    EXPECT_EQ(panel->get_title_label().get_bounds().right, 80);
    const auto back = panel->get_back_button().get_bounds();
    const auto next = panel->get_next_button().get_bounds();
    const auto menu = panel->get_menu_button().get_bounds();
    EXPECT_EQ(back.left, 87);
    EXPECT_EQ(back.width(), (300 - 21 - 2 - 87) / 3 - 2);
    EXPECT_EQ(next.left, back.right + 2);
    EXPECT_EQ(next.right, menu.left - 2);
    EXPECT_EQ(menu.left, 300 - 21);
    EXPECT_EQ(menu.top, 1);

    // Nothing is randomizable before the first reset; afterwards "Next Variant" is, "Back" is not.
    EXPECT_FALSE(panel->get_next_button().is_enabled());
    EXPECT_EQ(message_of([&] { panel->validate_randomize_preset(false); }),
              L"Cannot validate randomize preset for empty history list.");
    panel->validate_randomize_preset(true);
    EXPECT_EQ(panel->get_history().size(), 1u);
    EXPECT_FALSE(panel->get_back_button().is_enabled());
    EXPECT_TRUE(panel->get_next_button().is_enabled());

    // Every control and the size and variation locked: nothing left to randomize.
    PVNLib::LocksInfo& locks = filter.get_locks();
    for (auto& [name, locked] : locks.get_control_locks())
        locked = true;
    locks.set_size_locked(true);
    locks.set_variation_locked(true);
    panel->update_buttons();
    EXPECT_FALSE(panel->get_next_button().is_enabled());
    locks.get_control_locks().begin()->second = false;
    panel->validate_randomize_preset(false);
    EXPECT_TRUE(panel->get_next_button().is_enabled());
}

TEST_F(RandomizePanelTest, NextBackAndNextWalkTheHistoryAndRaiseEachEntry)
{
    panel->validate_randomize_preset(true);
    panel->get_next_button().perform_click();
    panel->get_next_button().perform_click();
    ASSERT_EQ(panel->get_history().size(), 3u);
    ASSERT_EQ(applied.size(), 2u);
    EXPECT_EQ(applied[1], &panel->get_history().get_entry(2));
    EXPECT_NE(panel->get_history().get_entry(2), panel->get_history().get_entry(1));
    EXPECT_TRUE(panel->get_back_button().is_enabled());
    panel->get_back_button().perform_click();
    EXPECT_EQ(applied.back(), &panel->get_history().get_entry(1));
    // Forward again: the kept entry, no new variant.
    panel->get_next_button().perform_click();
    EXPECT_EQ(panel->get_history().size(), 3u);
    EXPECT_EQ(applied.back(), &panel->get_history().get_entry(2));

    // A single control randomized from the middle drops the entry after it.
    panel->get_back_button().perform_click();
    const std::wstring control = filter.get_locks().get_control_locks().begin()->first;
    panel->randomize_item(2, control);
    EXPECT_EQ(panel->get_history().size(), 3u);
    EXPECT_EQ(panel->get_history().get_current_index(), 2u);
    EXPECT_EQ(applied.size(), 6u);
}

TEST_F(RandomizePanelTest, MenuItemsLevelsAndLocks)
{
    panel->validate_randomize_preset(true);
    {
        Controls::PopupMenu menu;
        Zelk::ReleaseGuard guard(menu);
        panel->build_menu(menu, nullptr);
        EXPECT_EQ(menu.get_item(PVN::RandomizePanel::MENU_MEDIUM)->is_checked(), panel->get_randomization_level() == 1);
        EXPECT_THROW(menu.get_item(PVN::RandomizePanel::MENU_LOCK), Zelk::StateError);
        // A user filter: no locks to reset to.
        EXPECT_FALSE(menu.get_item(PVN::RandomizePanel::MENU_RESET_LOCKS)->is_enabled());
        EXPECT_EQ(menu.get_item(PVN::RandomizePanel::MENU_UNLOCK_ALL)->is_enabled(), filter.get_locks().has_any_lock());
    }
    // A level change is stored and drops the entries after the current one.
    panel->get_next_button().perform_click();
    panel->get_back_button().perform_click();
    const std::uint32_t other = panel->get_randomization_level() == 2 ? 0 : 2;
    panel->run_menu_item(other == 2 ? PVN::RandomizePanel::MENU_HIGH : PVN::RandomizePanel::MENU_LOW, nullptr, L"", 2);
    EXPECT_EQ(panel->get_randomization_level(), other);
    EXPECT_EQ(application->get_preferences().get_randomization_level(), other);
    EXPECT_EQ(panel->get_history().size(), 1u);
    panel->run_menu_item(PVN::RandomizePanel::MENU_UNLOCK_ALL, nullptr, L"", 2);
    EXPECT_EQ(unlocks, 1);
}

// Before the owner's first reset (or after it cleared the history) there is no entry to validate: choosing a
// level stores it and reports nothing, and the history stays empty.
TEST_F(RandomizePanelTest, ALevelChosenWithAnEmptyHistoryIsStoredWithoutAnError)
{
    ASSERT_TRUE(panel->get_history().empty());
    const std::uint32_t other = panel->get_randomization_level() == 2 ? 0 : 2;
    EXPECT_NO_THROW(panel->run_menu_item(other == 2 ? PVN::RandomizePanel::MENU_HIGH : PVN::RandomizePanel::MENU_LOW,
                                         nullptr, L"", 2));
    EXPECT_EQ(application->get_preferences().get_randomization_level(), other);
    EXPECT_TRUE(panel->get_history().empty());
    EXPECT_FALSE(panel->get_next_button().is_enabled());
}

// Handlers registered after the panels, as the windows' own are.
struct PreferencesListener
{
    int heard = 0;
    bool on_changed(Zelk::OS::Environment&, const PVN::PreferencesChangedEvent&)
    {
        ++heard;
        return true;
    }
};

TEST_F(RandomizePanelTest, ALevelChangedInThePreferencesReachesEveryPanelAndTheHandlersAfterThem)
{
    // Another window's panel (the buttons' focus orders are unique within a form).
    Controls::Form other_form(&application->get_environment());
    Zelk::ReleaseGuard other_guard(other_form);
    auto* second = new PVN::RandomizePanel(&other_form, &other_form, slot, &filter, PVN::ServicesHost::get(),
                                           application->get_preferences());
    PreferencesListener listener;
    using Listening = Zelk::OS::MethodEventHandler<PVN::PreferencesChangedEvent, PreferencesListener>;
    application->get_environment().add_handler(Listening(&PreferencesListener::on_changed, &listener));
    const std::uint32_t other = panel->get_randomization_level() == 2 ? 0 : 2;
    application->get_preferences().set_randomization_level(other);
    dispatch_posted_events(application->get_environment());
    EXPECT_EQ(panel->get_randomization_level(), other);
    EXPECT_EQ(second->get_randomization_level(), other);
    EXPECT_EQ(listener.heard, 1);
    application->get_environment().remove_handler(Listening(&PreferencesListener::on_changed, &listener));
}

TEST_F(RandomizePanelTest, TheStoredLevelSetsTheAmountsOfEveryVariantAfterARestart)
{
    // The default is medium; low is stored, and the next run reads the file into new preferences.
    ASSERT_EQ(application->get_preferences().get_randomization_level(), 1u);
    application->get_preferences().set_randomization_level(0);
    PVNCommon::Preferences restarted;
    Zelk::ReleaseGuard restarted_guard(restarted);
    restarted.set_file_name(application->get_preferences().get_file_name());

    Controls::Form other_form(&application->get_environment());
    Zelk::ReleaseGuard other_guard(other_form);
    auto* low = new PVN::RandomizePanel(&other_form, &other_form, slot, &filter, PVN::ServicesHost::get(), restarted);
    EXPECT_EQ(low->get_randomization_level(), 0u);
    {
        Controls::PopupMenu menu;
        Zelk::ReleaseGuard guard(menu);
        low->build_menu(menu, nullptr);
        EXPECT_TRUE(menu.get_item(PVN::RandomizePanel::MENU_LOW)->is_checked());
        EXPECT_FALSE(menu.get_item(PVN::RandomizePanel::MENU_MEDIUM)->is_checked());
    }
    // The slider stands at 0.8 of [0, 1]: a low variant stays within 5 % either side (medium would reach 20 %),
    // whether all items or the slider alone are drawn.
    low->validate_randomize_preset(true);
    const std::wstring slider = L"slider";
    ASSERT_DOUBLE_EQ(low->get_base_preset().find_control(slider).value.get_real(), 0.8);
    for (int draw = 0; draw < 40; ++draw)
    {
        if (draw % 2 == 0)
            low->get_next_button().perform_click();
        else
            low->randomize_item(PVNLib::RANDOMIZE_CONTROL, slider);
        const double value = low->get_history().get_current().find_control(slider).value.get_real();
        EXPECT_GE(value, 0.75 - 1e-9) << "draw " << draw;
        EXPECT_LE(value, 0.85 + 1e-9) << "draw " << draw;
    }
}

TEST_F(RandomizePanelTest, AManagerDroppedByTheOwnerLeavesNothingToRandomize)
{
    panel->validate_randomize_preset(true);
    slot = nullptr;
    owned->release();
    owned.reset();
    panel->update_buttons();
    EXPECT_FALSE(panel->get_next_button().is_enabled());
    panel->validate_randomize_preset(false);
    panel->randomize_item(0, L"");
    EXPECT_TRUE(applied.empty());
    EXPECT_EQ(panel->get_history().size(), 1u);
}

} // namespace
