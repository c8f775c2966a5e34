// The channel configuration dialog offscreen, driven while it runs modally: the sets each channels type offers,
// OK following the choice, sets that keep their own ticks and variants, the result of OK and of Cancel or Escape,
// the variant rows, the rows' scrolling and the window's place kept for the next dialog.
#include "Application/Services/ServicesHost.h"
#include "Application/Dialogs/ConfigureChannelControl.h"
#include "Application/Dialogs/ConfigureChannelsForm.h"

#include "Application/DialogTestSupport.h"

#include "Controls/Lists/ScrollBox.h"
#include "Controls/Widgets/ComboBox.h"
#include "Controls/Widgets/Label.h"
#include "Controls/Widgets/Panel.h"
#include "Controls/Widgets/PushButton.h"

#include "PVNCommon/Preferences/Preferences.h"

#include "Zelk_UI/Screens.h"

#include "support/ControlEvents.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{

using namespace ParvaneApplicationTest;
using Info = PVNLib::ExportRenderingInfo;
using Settings = PVNLib::RenderingSettings::ChannelsSettings;
using Mask = PVNLib::ExportChannelsMask;

// Builds the settings the dialog is expected to hold once a set has been chosen. The set is stored
// before the variant is asked for, because the settings themselves are passed to the variant
// lookup along with the set.
Settings settings_of(std::int32_t type, std::int32_t set)
{
    Settings settings(type);
    settings.set = set;
    settings.variant = Info::get_default_channels_variant(settings, set);
    return settings;
}

// The mask is the return value of the listing call, and the list it fills is dropped here. Tests
// that also need the channels in row order call list_export_channels themselves.
Mask default_mask(const Settings& settings)
{
    Info::ChannelList channels;
    return Info::list_export_channels(settings, channels);
}

// The dialog is a member and not a local of run() because the steps run inside execute()'s modal
// loop and must reach the live controls through it. Steps copy what they see into locals of the
// test, and most expectations are checked after the dialog has closed.
class ConfigureChannelsFormTest : public ApplicationFixture
{
protected:
    // Carries the values into execute() and holds whatever it leaves in them, so one comparison
    // with the input shows whether a cancelled dialog wrote anything back.
    struct Run
    {
        bool confirmed = false;
        Mask mask = 0;
        Mask active = 0;
        Settings settings;
    };

    // Runs a new dialog with the values; the steps run one per pass while it is up, the last one must end it.
    Run run(Mask mask, Mask active, const Settings& settings, std::vector<std::function<void()>> steps)
    {
        // Seeded with the caller's values: after Cancel or Escape they must still be there
        // unchanged.
        Run result{false, mask, active, settings};
        // The new dialog is constructed before the assignment destroys an old one, and the
        // assignment does not call release(). A test that runs a second dialog therefore calls
        // release() and reset() itself between the runs.
        form = std::make_unique<PVN::ConfigureChannelsForm>(nullptr, PVN::ServicesHost::get().get_preferences(),
                                                            PVN::ServicesHost::get().get_help_manager());
        // Queued before execute(), which does not return until the dialog is closed. If the last
        // step does not close it, the test hangs here.
        later(std::move(steps));
        result.confirmed = form->execute(result.mask, result.active, result.settings);
        return result;
    }
    void TearDown() override
    {
        // The pointer is null when a test has already dropped its dialog or never ran one.
        if (form)
            form->release();
        // The dialog goes before the base fixture is torn down, since it was built on the
        // preferences and the help manager of the services host.
        form.reset();
        ApplicationFixture::TearDown();
    }

    // at() turns an index past the last row into an exception instead of an undefined read, which
    // matters because the number of rows changes with the chosen set.
    PVN::ConfigureChannelControl& row(std::size_t index) { return *form->get_rows().at(index); }
    std::vector<bool> ticks()
    {
        std::vector<bool> result;
        for (const PVN::ConfigureChannelControl* each : form->get_rows())
            result.push_back(each->is_checked());
        return result;
    }
    // Goes through the check box as a user's click does, so the dialog's own reaction to the
    // change runs too, such as updating the OK button.
    void click_check(std::size_t index) { click_native(row(index).get_check_box()); }

    std::unique_ptr<PVN::ConfigureChannelsForm> form;
};

TEST_F(ConfigureChannelsFormTest, EachTypeOffersItsSetsWithTheCurrentOneSelectedAndCancelChangesNothing)
{
    // The sets stand in the order the combo must list them, and selected is a position in that
    // list, not a set number.
    struct Case
    {
        Settings settings;
        std::vector<std::int32_t> sets;
        int selected;
    };
    // The order offered for type 2 is not numeric. Set 5 is third in 2, 3, 5, 6, 4, 7, so the
    // expected selected index is 2. Types 0 and 1 offer a single set, which leaves index 0.
    const Case cases[] = {
        {settings_of(0, 0), {0}, 0},
        {settings_of(1, 1), {1}, 0},
        {settings_of(2, 5), {2, 3, 5, 6, 4, 7}, 2},
    };
    for (const Case& each : cases)
    {
        const Mask mask = default_mask(each.settings);
        Info::ChannelList channels;
        Info::list_export_channels(each.settings, channels);
        std::vector<std::wstring> items;
        // The start values of the selected index, the OK state and the row count are ones the
        // expectations below reject, so a first step that never ran cannot pass unnoticed.
        int selected = -1;
        bool combo_enabled = false;
        bool ok_enabled = true;
        std::size_t rows = 0;
        std::wstring first_name;
        // The first listed channel is passed as the active one, which lets the checks below see
        // that Cancel leaves the active part alone as well.
        const Run result = run(mask, channels.front().first, each.settings,
                               {[&] {
                                    Controls::ComboBox& sets = form->get_sets_combo();
                                    for (int index = 0; index < sets.get_count(); ++index)
                                        items.push_back(sets.get_item_text(static_cast<std::uint32_t>(index)));
                                    selected = sets.get_selected_index();
                                    combo_enabled = sets.is_enabled();
                                    ok_enabled = form->get_ok_button().is_enabled();
                                    rows = form->get_rows().size();
                                    first_name = row(0).get_label().get_text();
                                },
                                [&] { form->get_cancel_button().perform_click(); }});
        std::vector<std::wstring> expected;
        for (const std::int32_t set : each.sets)
            expected.push_back(Info::get_channels_set_name(set));
        EXPECT_EQ(items, expected);
        EXPECT_EQ(selected, each.selected);
        // The combo is enabled only when there is something to choose: off for the one set of
        // types 0 and 1, on for the six of type 2.
        EXPECT_EQ(combo_enabled, each.sets.size() >= 2);
        // Nothing differs yet from the values the dialog was given, so there is nothing to
        // confirm.
        EXPECT_FALSE(ok_enabled);
        EXPECT_EQ(rows, channels.size());
        EXPECT_EQ(first_name, channels.front().second.DisplayName);
        EXPECT_FALSE(result.confirmed);
        EXPECT_EQ(result.mask, mask);
        EXPECT_EQ(result.active, channels.front().first);
        EXPECT_EQ(result.settings, each.settings);
        // Dropped here, since the next round's run() would replace the dialog without releasing
        // it.
        form->release();
        form.reset();
    }
}

TEST_F(ConfigureChannelsFormTest, OkFollowsTheChoiceAndEverySetKeepsItsOwnTicks)
{
    // Set 2 is the first entry in the combo for type 2 and set 3 the second, so index 0 below
    // means the initial set and index 1 set 3.
    const Settings initial = settings_of(2, 2);
    const Mask mask = default_mask(initial);
    std::vector<bool> okay;
    std::vector<bool> first_ticks;
    std::vector<bool> other_set_ticks;
    std::vector<bool> other_set_defaults;
    std::vector<bool> back_ticks;
    std::vector<bool> again_ticks;
    // Adds one entry per call, so the vector compared at the end is a history of the OK button in
    // step order.
    const auto ok = [&] { okay.push_back(form->get_ok_button().is_enabled()); };
    const Run result =
        run(mask, 0, initial,
            {[&] { first_ticks = ticks(); }, [&] { click_check(0); },   // unticked: a change
             ok, [&] { click_check(0); },                               // ticked again: the first choice
             ok, [&] { form->get_sets_combo().set_selected_index(1); }, // another set: a change
             ok,
             [&] {
                 other_set_ticks = ticks();
                 // Read while the second set is showing, so the defaults belong to that set and
                 // its current variant and not to the initial settings.
                 const Mask defaults = default_mask(form->get_current_settings());
                 // A channel counts as a default only when all of its bits are in the mask. A
                 // plain non-zero test would also accept a channel made of several bits of which
                 // just one is set.
                 for (const PVN::ConfigureChannelControl* each : form->get_rows())
                     other_set_defaults.push_back((each->get_channel().first & defaults) == each->get_channel().first);
                 // Changes row 1 of the second set only. Whether the set remembers this shows
                 // later, when it is chosen again and the ticks are read into again_ticks.
                 click_check(1);
             },
             [&] { form->get_sets_combo().set_selected_index(0); },
             [&] {
                 back_ticks = ticks();
                 ok(); // back at the first choice
             },
             [&] { form->get_sets_combo().set_selected_index(1); },
             [&] {
                 // Taken on the second visit to set 3, then the dialog goes back to the initial
                 // set, so that the unticking in the next step acts on the initial set's rows.
                 again_ticks = ticks();
                 form->get_sets_combo().set_selected_index(0);
             },
             [&] {
                 // Unticks whatever is still ticked. This does differ from the initial choice, so
                 // the disabled OK button read afterwards comes from the rule that at least one
                 // channel must be ticked, not from the absence of a change.
                 for (std::size_t index = 0; index < form->get_rows().size(); ++index)
                     if (row(index).is_checked())
                         click_check(index);
             },
             ok, // nothing ticked
             [&] { press_key(form->get_form(), Qt::Key_Escape); }});
    // In order: row 0 unticked, row 0 ticked again, second set chosen, back at the initial set,
    // nothing ticked.
    EXPECT_EQ(okay, (std::vector<bool>{true, false, true, false, false}));
    EXPECT_EQ(back_ticks, first_ticks);
    // A set seen for the first time starts with its default channels; its own changes stay with it.
    EXPECT_EQ(other_set_ticks, other_set_defaults);
    // Stops the test before the element access below if the second set has fewer than two rows.
    ASSERT_GE(again_ticks.size(), 2u);
    // The second visit shows row 1 the other way round from the first visit, so the click was kept
    // while another set was on show.
    EXPECT_EQ(again_ticks[1], !other_set_ticks[1]);
    EXPECT_FALSE(result.confirmed);
    // The dialog was left on changed ticks after several set switches, yet Escape hands back the
    // values it was opened with.
    EXPECT_EQ(result.settings, initial);
    EXPECT_EQ(result.mask, mask);
}

TEST_F(ConfigureChannelsFormTest, OkAnswersTheSetsChoiceAndAnActiveChannelNoLongerTickedMovesToTheFirstTicked)
{
    const Settings initial = settings_of(2, 2);
    const Mask mask = default_mask(initial);
    Info::ChannelList channels;
    Info::list_export_channels(initial, channels);
    // The test reads channels 0 and 1 by index and needs further rows that can take over the
    // active part.
    ASSERT_GE(channels.size(), 3u);
    // The first channel is active; unticking it hands the active part to the next ticked row.
    Run result = run(mask, channels[0].first, initial,
                     {[&] { click_check(0); }, [&] { form->get_ok_button().perform_click(); }});
    EXPECT_TRUE(result.confirmed);
    // Only the unticked channel's bits leave the mask. With a mask of 7 and a first channel of 1,
    // for instance, 6 would be expected.
    EXPECT_EQ(result.mask, mask & ~channels[0].first);
    // Works out the expected successor on its own: the first channel in list order, other than the
    // unticked one, whose bits are all in the mask.
    Mask first_ticked = 0;
    for (const auto& [channel, info] : channels)
        if (channel != channels[0].first && (mask & channel) == channel)
        {
            first_ticked = channel;
            break;
        }
    EXPECT_EQ(result.active, first_ticked);
    EXPECT_EQ(result.settings, initial);
    // Released and dropped before the second run() replaces the dialog.
    form->release();
    form.reset();

    // An active channel that stays ticked stays; another set's choice comes back with that set's settings.
    const Mask active = channels[1].first;
    result =
        run(mask, active, initial,
            {[&] { form->get_sets_combo().set_selected_index(1); }, [&] { form->get_ok_button().perform_click(); }});
    EXPECT_TRUE(result.confirmed);
    // The settings come back with set 3 and its default variant, not with the variant of the set
    // the dialog was opened on.
    EXPECT_EQ(result.settings, settings_of(2, 3));
    EXPECT_EQ(result.mask, default_mask(settings_of(2, 3)));
    // Whether channel 1 of the initial set is also ticked by default in set 3 depends on the
    // channel tables. If it is, it must stay active; if not, the test only asks that the new
    // active value shares a bit with the returned mask.
    if ((active & result.mask) == active)
        EXPECT_EQ(result.active, active);
    else
        EXPECT_NE(result.active & result.mask, 0u);
}

TEST_F(ConfigureChannelsFormTest, VariantRowsRenameTheirChannelAndFollowTheirTick)
{
    const Settings initial = settings_of(2, 2);
    const Mask mask = default_mask(initial);
    // A copy of one row's combo state, taken while the dialog is up because the checks on it run
    // after the dialog has closed.
    struct Seen
    {
        bool visible;
        bool enabled;
        int count;
        bool ticked;
    };
    std::vector<Seen> combos;
    std::wstring name_before;
    std::wstring name_after;
    std::wstring tooltip;
    // This flag and the three after it start as the opposite of what is expected, so a step that
    // did not run makes the test fail.
    bool combo_after_untick = true;
    bool ok_after_variant = false;
    bool toggled_by_row = false;
    bool toggled_back_by_name = false;
    std::size_t variant_row = 0;
    bool found = false;
    const Run result = run(
        mask, 0, initial,
        {[&] {
             for (std::size_t index = 0; index < form->get_rows().size(); ++index)
             {
                 Controls::ComboBox& combo = row(index).get_variants_combo();
                 combos.push_back({combo.is_visible(), combo.is_enabled(), combo.get_count(), row(index).is_checked()});
                 // Takes the first ticked row with at least two variants. It must be ticked
                 // because the combo of an unticked row is disabled. Without a match variant_row
                 // stays 0, and the ASSERT after the run reports it.
                 if (combo.get_count() >= 2 && row(index).is_checked() && !found)
                 {
                     variant_row = index;
                     found = true;
                 }
             }
             tooltip = row(variant_row).get_tooltip();
             name_before = row(variant_row).get_label().get_text();
             Controls::ComboBox& combo = row(variant_row).get_variants_combo();
             // Picks an index different from the current one whatever the default is: 0 becomes 1,
             // and any other becomes 0.
             combo.set_selected_index(combo.get_selected_index() == 0 ? 1 : 0);
         },
         [&] {
             name_after = row(variant_row).get_label().get_text();
             // No tick has changed at this point, so the new variant alone has to be enough to
             // enable OK.
             ok_after_variant = form->get_ok_button().is_enabled();
             // Unticks the row. The next step reads the disabled combo and then ticks the row
             // again with a second click.
             click_check(variant_row);
         },
         [&] {
             combo_after_untick = row(variant_row).get_variants_combo().is_enabled();
             click_check(variant_row);
         },
         [&] {
             // A click on the row's free space or on its name toggles it as the box does.
             PVN::ConfigureChannelControl& clicked = row(variant_row);
             // The point is in the row's own coordinates and inside its height of 36. The press
             // and the release are sent separately, and the row is read once both have arrived.
             ParvaneTest::send_mouse(clicked, Zelk::EC_EVENT_MOUSE_DOWN, 200, 30, ParvaneTest::LEFT);
             ParvaneTest::send_mouse(clicked, Zelk::EC_EVENT_MOUSE_UP, 200, 30, ParvaneTest::LEFT);
             toggled_by_row = !clicked.is_checked();
             // Clicking the name undoes the toggle just made, so the row is ticked again when OK
             // is clicked.
             ParvaneTest::send_mouse(clicked.get_label(), Zelk::EC_EVENT_MOUSE_DOWN, 2, 2, ParvaneTest::LEFT);
             ParvaneTest::send_mouse(clicked.get_label(), Zelk::EC_EVENT_MOUSE_UP, 2, 2, ParvaneTest::LEFT);
             toggled_back_by_name = clicked.is_checked();
         },
         [&] { form->get_ok_button().perform_click(); }});
    ASSERT_TRUE(found) << "the set offers a ticked channel with variants";
    for (const Seen& seen : combos)
    {
        // A row with no real choice of variant hides its combo.
        EXPECT_EQ(seen.visible, seen.count >= 2);
        // Enabling follows the tick alone, so it is checked for the hidden combos too.
        EXPECT_EQ(seen.enabled, seen.ticked);
    }
    // Searching backwards from position 0 can match only at the start, so this asks whether the
    // tooltip begins with the text.
    EXPECT_EQ(tooltip.rfind(L"R: ", 0), 0u);
    EXPECT_NE(tooltip.find(L"\nA: "), std::wstring::npos);
    EXPECT_NE(name_after, name_before);
    EXPECT_TRUE(ok_after_variant);
    EXPECT_FALSE(combo_after_untick);
    EXPECT_TRUE(toggled_by_row);
    EXPECT_TRUE(toggled_back_by_name);
    EXPECT_TRUE(result.confirmed);
    EXPECT_EQ(result.settings.set, initial.set);
    EXPECT_NE(result.settings.variant, initial.variant);
    // The set and variant the dialog combined must be accepted by the settings' own validation,
    // which reports a bad combination by throwing.
    EXPECT_NO_THROW(result.settings.validate());
}

TEST_F(ConfigureChannelsFormTest, RowsScrollOneRowPerStep)
{
    // The set with the most channels of the surface type.
    Settings largest = settings_of(2, 2);
    // Looks for the longest list, since that is the case most likely to need scrolling. The
    // comparison is strict, so among sets of equal length the first one wins.
    std::size_t most = 0;
    for (const std::int32_t set : Info::get_allowed_channels_sets(2))
    {
        Info::ChannelList channels;
        Info::list_export_channels(settings_of(2, set), channels);
        if (channels.size() > most)
        {
            most = channels.size();
            largest = settings_of(2, set);
        }
    }
    double panel_height = 0;
    double visible_height = 0;
    double step = 0;
    std::vector<double> tops;
    run(default_mask(largest), 0, largest,
        {[&] {
             // The geometry is read while the dialog is up, after the rows have been laid out in
             // the scroll box.
             panel_height = form->get_rows_panel().get_bounds().height();
             visible_height = form->get_scroll_box().get_client_rect().height();
             step = form->get_scroll_box().get_scroll_step().height;
             for (const PVN::ConfigureChannelControl* each : form->get_rows())
                 tops.push_back(each->get_bounds().top);
         },
         [&] { form->get_cancel_button().perform_click(); }});
    EXPECT_EQ(step, 36);
    // The panel is as tall as its rows but never shorter than the visible area. Five rows need
    // 180, so in a view 240 high the panel is 240; ten rows make it 360.
    EXPECT_EQ(panel_height, std::max(visible_height, 36.0 * static_cast<double>(most)));
    ASSERT_EQ(tops.size(), most);
    // Rows follow each other without gaps from the top of the panel, so row 3 starts at 108. With
    // a scroll step of 36 each step moves by exactly one row.
    for (std::size_t index = 0; index < tops.size(); ++index)
        EXPECT_EQ(tops[index], 36.0 * static_cast<double>(index));
}

TEST_F(ConfigureChannelsFormTest, TheNextDialogOpensWhereTheLastOneWasLeft)
{
    const Settings initial = settings_of(0, 0);
    const Mask mask = default_mask(initial);
    Controls::ControlRect moved;
    run(mask, mask, initial,
        {[&] {
             double min_width = 0;
             double min_height = 0;
             double max_width = 0;
             double max_height = 0;
             // The limits apply to the whole window, so the width and height of the frame around
             // the client area are subtracted below to get the smallest client size, 503 by 240.
             form->get_form().get_size_limits(min_width, min_height, max_width, max_height);
             const Controls::ControlRect frame = form->get_form().get_bounds();
             const Controls::ControlRect client = form->get_form().get_client_rect();
             EXPECT_EQ(min_width - (frame.width() - client.width()), 503);
             EXPECT_EQ(min_height - (frame.height() - client.height()), 240);
             // The client size is set first and the outer size it produces is reused for the move,
             // so changing the position does not change the size.
             form->get_form().set_client_rect({0, 0, 600, 320});
             const Controls::ControlRect resized = form->get_form().get_bounds();
             form->get_form().set_bounds({40, 50, 40 + resized.width(), 50 + resized.height()});
             // Read back instead of assuming 40 and 50, so the later checks hold even if the
             // window was placed slightly differently.
             moved = form->get_form().get_bounds();
         },
         [&] { close_box(form->get_form()); }});
    // The stored rectangle mixes two measures: left and top are those of the window with its
    // frame, while width and height are those of the client area.
    const PVNCommon::Preferences::Rectangle stored =
        application->get_preferences().get_configure_channels_window_rectangle();
    EXPECT_EQ(stored.left, moved.left);
    EXPECT_EQ(stored.top, moved.top);
    EXPECT_EQ(stored.right - stored.left, 600);
    EXPECT_EQ(stored.bottom - stored.top, 320);
    form->release();
    form.reset();

    // This dialog is only constructed, never executed, so the stored place must already be applied
    // by the constructor.
    PVN::ConfigureChannelsForm next(nullptr, PVN::ServicesHost::get().get_preferences(),
                                    PVN::ServicesHost::get().get_help_manager());
    Zelk::ReleaseGuard guard(next);
    EXPECT_EQ(next.get_form().get_bounds().left, moved.left);
    EXPECT_EQ(next.get_form().get_bounds().top, moved.top);
    EXPECT_EQ(next.get_form().get_client_rect().width(), 600);
    EXPECT_EQ(next.get_form().get_client_rect().height(), 320);
}

// Closed where it opened, without a move or a resize, the dialog keeps that place: the next one does not jump to
// the corner of the screen.
TEST_F(ConfigureChannelsFormTest, ADialogLeftUnmovedReopensWhereItWas)
{
    const Settings initial = settings_of(0, 0);
    const Mask mask = default_mask(initial);
    Controls::ControlRect opened;
    Controls::ControlRect client;
    run(mask, mask, initial,
        {[&] {
             opened = form->get_form().get_bounds();
             client = form->get_form().get_client_rect();
         },
         [&] { close_box(form->get_form()); }});
    // From the corner of the screen, a kept place could not be told from a lost one, so the test
    // stops there.
    ASSERT_TRUE(opened.left > 0 || opened.top > 0) << "the dialog opened at the corner of the screen";
    const PVNCommon::Preferences::Rectangle stored =
        application->get_preferences().get_configure_channels_window_rectangle();
    EXPECT_EQ(stored.left, opened.left);
    EXPECT_EQ(stored.top, opened.top);
    // The size is stored as the client size even though nobody resized the window.
    EXPECT_EQ(stored.right - stored.left, client.width());
    EXPECT_EQ(stored.bottom - stored.top, client.height());
    form->release();
    form.reset();

    PVN::ConfigureChannelsForm next(nullptr, PVN::ServicesHost::get().get_preferences(),
                                    PVN::ServicesHost::get().get_help_manager());
    Zelk::ReleaseGuard guard(next);
    EXPECT_EQ(next.get_form().get_bounds().left, opened.left);
    EXPECT_EQ(next.get_form().get_bounds().top, opened.top);
}

TEST_F(ConfigureChannelsFormTest, APlaceOnADisplayNowGoneComesBackOnAVisibleOne)
{
    const std::vector<Zelk::NativeRect> screens = Zelk::get_screens_visible_frames();
    // front() on an empty list would be undefined.
    ASSERT_FALSE(screens.empty());
    const Zelk::NativeRect primary = screens.front();
    // Stored while a wider display was attached: right of every display there is now.
    double right_edge = 0;
    for (const Zelk::NativeRect& screen : screens)
        right_edge = std::max(right_edge, screen.x + screen.width);
    // With two displays 1920 wide side by side the right edge is 3840 and the stored left 5840, so
    // no part of the window lies on either of them.
    const double left = right_edge + 2000;
    // Written straight into the preferences, with no dialog run before. The rectangle is 600 wide
    // and 320 high.
    application->get_preferences().set_configure_channels_window_rectangle(
        {left, primary.y + 20, left + 600, primary.y + 340});
    PVN::ConfigureChannelsForm next(nullptr, PVN::ServicesHost::get().get_preferences(),
                                    PVN::ServicesHost::get().get_help_manager());
    Zelk::ReleaseGuard guard(next);
    const Controls::ControlRect bounds = next.get_form().get_bounds();
    bool on_a_display = false;
    // The left and right edges must both lie on the same display. Vertically only the top edge is
    // checked, so the window may reach below the display's visible part.
    for (const Zelk::NativeRect& screen : screens)
        on_a_display = on_a_display || (bounds.left >= screen.x && bounds.right <= screen.x + screen.width &&
                                        bounds.top >= screen.y && bounds.top < screen.y + screen.height);
    EXPECT_TRUE(on_a_display) << bounds.left << "," << bounds.top << " " << bounds.width() << "x" << bounds.height();
    // The size comes back as it was.
    EXPECT_EQ(next.get_form().get_client_rect().width(), 600);
}

} // namespace
