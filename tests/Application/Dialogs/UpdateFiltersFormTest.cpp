// The filter updates window over a scripted download storage: the list and its details, the selection
// rules of "Download Selected", the keys, the connection outcomes and the stored window origin.
#include "support/ListFonts.h"
#include "Application/Dialogs/UpdateFiltersForm.h"
#include "Application/Services/ServicesHost.h"
#include "Application/Dialogs/AboutPanel.h"

#include "Application/DialogTestSupport.h"
#include "Application/Dialogs/DialogKeyboard.h"

#include "Controls/Lists/ListView.h"
#include "Controls/SystemColors.h"
#include "Controls/Widgets/OwnedFont.h"
#include "Controls/Widgets/Label.h"
#include "Controls/Widgets/PushButton.h"
#include "Controls/Widgets/ScriptBasedControl.h"

#include "PVNCommon/Preferences/Preferences.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <list>
#include <set>

namespace
{

using namespace ParvaneApplicationTest;

class ScriptedUpdates : public PVN::UpdatesSource
{
public:
    std::int32_t connection = CONNECTED;
    bool list_arrives = true;
    std::list<Update> updates;
    std::set<std::int32_t> viewed;
    std::vector<std::int32_t> queued;
    std::vector<std::int32_t> info_requests;
    int downloads_run = 0;
    int program_updates = 0;
    Handler handler;
    // Runs inside the connection window, as a storage event would arrive.
    std::function<void()> while_connecting;

    void add(std::int32_t family, std::int32_t state, const std::wstring& name)
    {
        Update update;
        update.family_id = family;
        update.version = 1;
        update.state = state;
        update.name = name;
        update.author = L"Ann";
        updates.push_back(update);
    }

    void abort() override {}
    void reset_update_queue() override { queued.clear(); }
    void count_library_window() override {}
    void set_handler(Handler value) override { handler = std::move(value); }
    std::int32_t connect(Controls::Control*) override
    {
        if (while_connecting)
            while_connecting();
        return connection;
    }
    bool fetch_updates(Controls::Control*) override { return list_arrives; }
    std::vector<const Update*> get_updates() override
    {
        std::vector<const Update*> list;
        for (const Update& update : updates)
            list.push_back(&update);
        return list;
    }
    void drop_requests() override {}
    bool is_viewed(const Update& update) const override { return viewed.count(update.family_id) != 0; }
    void set_viewed(const Update& update) override { viewed.insert(update.family_id); }
    bool local_family_has_presets(std::int32_t) const override { return true; }
    void request_info(const Update& update, std::int32_t) override { info_requests.push_back(update.family_id); }
    void request_small_preview(const Update&, std::int32_t) override {}
    void queue_download(const Update& update) override
    {
        // Like the storage: updates that cannot be installed are not queued.
        if (update.state != STATE_VIEWED && update.state != STATE_NEEDS_NEWER_PROGRAM)
            queued.push_back(update.family_id);
    }
    void download_queued(Controls::Control*) override { ++downloads_run; }
    void start_program_update() override { ++program_updates; }
    Zelk::NativeFont& get_list_font(bool bold, double) override { return list_fonts.get(bold); }
    ParvaneTest::ListFonts list_fonts;
};

class UpdateFiltersFormTest : public ApplicationFixture
{
protected:
    // Runs the window over the source; the steps run once the list is loaded.
    bool run(std::vector<std::function<void()>> steps, std::uint32_t& count)
    {
        // The list loads once the window is on screen, one pass after it was shown.
        steps.insert(steps.begin(), [] {});
        later(std::move(steps));
        return form->run(count);
    }

    void select(std::vector<int> indices)
    {
        Controls::ListViewModel& model = form->get_list().model();
        model.clear_selection();
        model.set_selected_indices(indices);
    }

    void SetUp() override
    {
        ApplicationFixture::SetUp();
        form = std::make_unique<PVN::UpdateFiltersForm>(nullptr, PVN::ServicesHost::get(), source);
    }
    void TearDown() override
    {
        form->release();
        form.reset();
        ApplicationFixture::TearDown();
    }

    ScriptedUpdates source;
    std::unique_ptr<PVN::UpdateFiltersForm> form;
};

TEST_F(UpdateFiltersFormTest, AnAccountWithoutUpdatesSaysSoAndOffersNoDownload)
{
    std::uint32_t count = 7;
    EXPECT_FALSE(run({[&] {
                         EXPECT_EQ(form->get_list().model().get_item_count(), 0);
                         EXPECT_TRUE(form->get_hint_label().is_visible());
                         EXPECT_EQ(form->get_hint_label().get_text(),
                                   L"There are currently no updates for the filters you downloaded.");
                         EXPECT_FALSE(form->get_download_button().is_enabled());
                         press_key(form->get_form(), Qt::Key_Escape);
                     }},
                     count));
    EXPECT_EQ(count, 0u);
}

TEST_F(UpdateFiltersFormTest, SelectionDecidesDetailsWarningAndDownload)
{
    source.add(30, 3, L"Rust");
    source.add(20, 4, L"Neon");
    source.add(10, 2, L"Frost");
    struct Case
    {
        std::vector<int> selected;
        bool enabled;
        bool warning;
        bool hint;
        std::wstring hint_start;
    };
    const Case cases[] = {
        {{}, false, false, true, L"Select an update to view its details.\n"},
        {{1}, false, false, false, L""},
        {{0, 1}, false, true, true, L"2 updates selected.\n"},
        {{0, 2}, true, false, true, L"2 updates selected.\n"},
        {{0}, true, false, false, L""},
    };
    std::uint32_t count = 0;
    run({[&] {
            ASSERT_EQ(form->get_list().model().get_item_count(), 3);
            for (const Case& test : cases)
            {
                select(test.selected);
                SCOPED_TRACE(test.selected.size());
                EXPECT_EQ(form->get_download_button().is_enabled(), test.enabled);
                EXPECT_EQ(form->get_warning_label().is_visible(), test.warning);
                EXPECT_EQ(form->get_hint_label().is_visible(), test.hint);
                if (test.hint)
                {
                    EXPECT_EQ(form->get_hint_label().get_text().rfind(test.hint_start, 0), 0u)
                        << Zelk::Strings::to_utf8(form->get_hint_label().get_text());
                }
            }
            // The single update that needs a newer program shows that; one without information asks for it.
            select({1});
            EXPECT_NE(shown_text(form->get_details().get_text_control())
                          .find(L"This update requires a newer version of Parvane. Download the latest version."),
                      std::wstring::npos);
            source.info_requests.clear();
            select({0});
            EXPECT_EQ(source.info_requests, std::vector<std::int32_t>{30});
            EXPECT_TRUE(form->get_details().get_script().empty());
            // The information arrives: the details show it.
            source.updates.front().has_info = true;
            source.updates.front().description = L"Old metal.";
            source.handler(
                {PVN::UpdatesSource::EVENT_DATA_READY, PVN::UpdatesSource::DATA_INFO, &source.updates.front(), L""});
            EXPECT_NE(shown_text(form->get_details().get_text_control()).find(L"Description: Old metal."),
                      std::wstring::npos);
            // Selected updates count as seen, so their names are no longer drawn in bold.
            EXPECT_EQ(source.viewed, (std::set<std::int32_t>{10, 20, 30}));
            press_key(form->get_form(), Qt::Key_Escape);
        }},
        count);
}

TEST_F(UpdateFiltersFormTest, CtrlAllSelectsAndDownloadCountsEverySelectedUpdate)
{
    source.add(30, 3, L"Rust");
    source.add(20, 1, L"Neon");
    source.add(10, 3, L"Frost");
    std::uint32_t count = 0;
    EXPECT_TRUE(run({[&] {
                        press_key(form->get_form(), Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier, "A");
                        EXPECT_TRUE(form->get_list().model().get_selected_indices().empty());
                        press_key(form->get_form(), Qt::Key_A, Qt::ControlModifier, "a");
                        EXPECT_EQ(form->get_list().model().get_selected_indices(), (std::vector<int>{0, 1, 2}));
                        ASSERT_TRUE(form->get_download_button().is_enabled());
                        form->get_download_button().perform_click();
                    }},
                    count));
    // The storage ignored the viewed-only update; the count is still that of the selection.
    EXPECT_EQ(count, 3u);
    EXPECT_EQ(source.queued, (std::vector<std::int32_t>{30, 10}));
    EXPECT_EQ(source.downloads_run, 1);
    EXPECT_EQ(PVN::UpdateFiltersForm::make_notification(count),
              L"3 filter updates have been downloaded. (shown in bold in the filter list).");
    EXPECT_EQ(PVN::UpdateFiltersForm::make_notification(1),
              L"1 filter update has been downloaded. (shown in bold in the filter list).");
}

TEST_F(UpdateFiltersFormTest, ConnectionOutcomesCloseTheWindowWithoutQueueing)
{
    struct Case
    {
        std::int32_t connection;
        bool list_arrives;
        std::int32_t event_kind;
        std::vector<std::wstring> answers;
        std::vector<std::wstring> messages;
        int program_updates;
    };
    const std::wstring newer = L"To download filter updates, you must have a newer version\nof Parvane. Update now?";
    const Case cases[] = {
        {2, true, 0, {}, {}, 0},
        {1, false, 0, {}, {}, 0},
        {4, true, 0, {L"Yes"}, {newer}, 1},
        {4, true, 0, {L"No"}, {newer}, 0},
        {1, true, 4, {}, {L"Unable to connect"}, 0},
        {1, true, 3, {}, {L"Service is down."}, 0},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.connection * 10 + test.event_kind);
        ScriptedAlerts alerts(test.answers);
        ScriptedUpdates updates;
        updates.add(1, 3, L"Rust");
        updates.connection = test.connection;
        updates.list_arrives = test.list_arrives;
        if (test.event_kind != 0)
            updates.while_connecting = [&] { updates.handler({test.event_kind, 0, nullptr, test.messages.front()}); };
        PVN::UpdateFiltersForm window(nullptr, PVN::ServicesHost::get(), updates);
        Zelk::ReleaseGuard guard(window);
        std::uint32_t count = 9;
        EXPECT_FALSE(window.run(count));
        EXPECT_EQ(count, 0u);
        EXPECT_EQ(alerts.messages(), test.messages);
        EXPECT_EQ(updates.program_updates, test.program_updates);
        guard.release();
    }
}

TEST_F(UpdateFiltersFormTest, ANewLookOfTheWindowGivesTheDetailsLabelsTheirColoursAgain)
{
    using Controls::Utils::blend_colors;
    using Controls::Utils::get_system_color;
    const Controls::RGBColor background = blend_colors(get_system_color(0), get_system_color(1), 50);
    const Controls::RGBColor text = blend_colors(get_system_color(1000), background, 40);
    for (Controls::Label* label : {&form->get_hint_label(), &form->get_warning_label()})
    {
        EXPECT_EQ(label->get_text_color(), text);
        label->set_text_color({1, 2, 3});
    }
    // What a change of the palette or the style does to the window.
    form->get_form().refresh();
    EXPECT_EQ(form->get_hint_label().get_text_color(), text);
    EXPECT_EQ(form->get_warning_label().get_text_color(), text);
}

TEST_F(UpdateFiltersFormTest, ReopensWhereItWasClosedAndCentresOnAnUnsetOrigin)
{
    PVNCommon::Preferences& preferences = application->get_preferences();
    preferences.set_updates_window_origin({0, 0});
    std::uint32_t count = 0;
    run({[&] { press_key(form->get_form(), Qt::Key_Escape); }}, count);
    const Controls::ControlRect closed = form->get_form().get_bounds();
    // An origin of 0, 0 is unset: the window was centred, not put in the corner.
    EXPECT_GT(closed.left, 0);
    EXPECT_GT(closed.top, 0);
    EXPECT_EQ(preferences.get_updates_window_origin(), (PVNCommon::Preferences::Point{closed.left, closed.top}));

    preferences.set_updates_window_origin({123, 87});
    PVN::UpdateFiltersForm again(nullptr, PVN::ServicesHost::get(), source);
    Zelk::ReleaseGuard guard(again);
    EXPECT_EQ(again.get_form().get_bounds().left, 123);
    EXPECT_EQ(again.get_form().get_bounds().top, 87);
    guard.release();
}

// The keyboard alone: the list has the focus once it is loaded, Tab goes round to the buttons, Return with an
// update selected downloads (with none it does nothing) and Escape cancels.
TEST_F(UpdateFiltersFormTest, TheKeyboardAloneSelectsAndDownloads)
{
    source.add(30, 3, L"Rust");
    source.add(20, 3, L"Neon");
    std::uint32_t count = 0;
    KeyboardCase updates = dialog_case<PVN::UpdateFiltersForm>(
        "Filter Updates",
        [&] { return std::make_unique<PVN::UpdateFiltersForm>(nullptr, PVN::ServicesHost::get(), source); },
        [&count](PVN::UpdateFiltersForm& form) { return form.run(count); });
    // Nothing selected, nothing to download; Ctrl+A selects every update, and Return downloads them.
    updates.returned = [](Controls::Form& form) {
        if (form.get_modal_result() != 0)
            return false;
        press_key(form, Qt::Key_A, Qt::ControlModifier, "a");
        press_key(form, Qt::Key_Return);
        return form.get_modal_result() == 1;
    };
    check_keyboard({updates});
    EXPECT_EQ(count, 2u);
}

} // namespace
