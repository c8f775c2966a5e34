// The options dialog run modally on the offscreen platform over the application's options: proxy validation,
// one write and one announcement for every OK, the restart message, Reset All, and the mapping tables.
#include "Application/Options/OptionsForm.h"
#include "Application/Options/OptionsMapping.h"
#include "Application/Options/TemporaryLocations.h"
#include "Application/Services/ApplicationEvents.h"
#include "Application/Services/ServicesHost.h"

#include "Application/DialogTestSupport.h"
#include "../Dialogs/DialogKeyboard.h"

#include "Controls/Widgets/PushButton.h"
#include "Controls/Widgets/ColorControl.h"
#include "Controls/Widgets/ComboBox.h"
#include "Controls/Widgets/Edit.h"
#include "Controls/Widgets/NumericEdit.h"
#include "Controls/Widgets/RadioButton.h"
#include "Controls/Widgets/TabHeader.h"
#include "Controls/Widgets/Label.h"
#include "Controls/Widgets/ValueControl.h"

#include "PVNLib/Imaging/CacheStorage.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_IO/Utils.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>

namespace
{

using namespace ParvaneApplicationTest;
using Mapping = PVN::OptionsMapping;

const std::wstring RESTART = L"The changes will take effect after you restart Parvane.";

TEST(OptionsMapping, PassesPortsAndPages)
{
    for (std::int32_t item = 0; item < Mapping::PASSES_ITEMS; ++item)
    {
        // The options store the count as a mode; the mode shows the same item again.
        const std::int32_t modes[] = {2, 3, 4, 1, 0};
        EXPECT_EQ(Mapping::get_passes_item(modes[item]), item);
    }
    EXPECT_EQ(Mapping::get_pass_count(3), 1);
    EXPECT_EQ(Mapping::get_passes_item(5), -1);
    struct Port
    {
        const wchar_t* text;
        std::uint32_t written;
        const wchar_t* problem;
    };
    const Port ports[] = {
        {L"", 8080, L"The port number must not be empty."},
        {L"0", 8080, L"The port number must be between 1 and 65535."},
        {L"4294967297", 65535, L"The port number must be between 1 and 65535."},
        {L"99999999999999999999999", 65535, L"The port number must be between 1 and 65535."},
        {L"70000", 65535, L"The port number must be between 1 and 65535."},
        {L"  3128abc", 3128, L""},
        {L"x", 8080, L"The port number must be between 1 and 65535."},
    };
    for (const Port& port : ports)
    {
        EXPECT_EQ(Mapping::get_written_port(port.text), port.written) << port.text;
        EXPECT_EQ(Mapping::check_proxy(L"proxy.local", port.text), port.problem) << port.text;
    }
    EXPECT_EQ(Mapping::check_proxy(L"", L"3128"), L"The host name must not be empty.");
    EXPECT_EQ(Mapping::get_tab_of_page(4), 2);
    EXPECT_EQ(Mapping::get_tab_of_page(2), 3);
    EXPECT_EQ(Mapping::get_tab_of_page(6), -1);
}

TEST(TemporaryLocations, LocalMountsAndCaptions)
{
    const std::string mountinfo = "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
                                  "23 22 0:21 / /proc rw - proc proc rw\n"
                                  "24 22 8:2 / /mnt/big\\040disk rw - xfs /dev/sdb1 rw\n"
                                  "25 22 0:30 / /run/user/1000 rw - tmpfs tmpfs rw\n"
                                  "26 22 0:40 / /srv/share rw - nfs server:/share rw\n";
    EXPECT_EQ(PVN::TemporaryLocations::read_local_mounts(mountinfo),
              (std::vector<std::wstring>{L"/", L"/mnt/big disk"}));
    EXPECT_EQ(
        PVN::TemporaryLocations::make_caption(L"/data", 1073741823ull).find(L" - not recommended, low disk space") !=
            std::wstring::npos,
        true);
    EXPECT_EQ(PVN::TemporaryLocations::make_caption(L"/data", 1073741824ull).find(L"not recommended"),
              std::wstring::npos);
}

// Each mount is offered only when the cache storage takes it as its scratch folder; the storage's own folder
// is set again once the list is made.
TEST(TemporaryLocations, TheCacheStorageJudgesEachFolderAndKeepsItsOwn)
{
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("parvane-scratch-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    PVNLib::CacheStorage storage(1u << 24, folder.wstring());
    const std::vector<PVN::TemporaryLocations::Location> locations = PVN::TemporaryLocations::list(storage);
    ASSERT_FALSE(locations.empty());
    EXPECT_EQ(locations.front().path, L"");
    EXPECT_EQ(storage.get_temporary_path(), folder.wstring());
    EXPECT_EQ(PVN::TemporaryLocations::describe(storage, (folder / "missing").wstring(), L"missing"), L"");
    EXPECT_NE(PVN::TemporaryLocations::describe(storage, folder.wstring(), L"kept"), L"");
    storage.release();
    std::filesystem::remove_all(folder);
}

class OptionsFormTest : public ApplicationFixture
{
protected:
    // Runs the dialog with the steps and counts the options' announcements.
    bool run(const std::vector<std::function<void(PVN::OptionsForm&)>>& steps, std::uint32_t page = 0)
    {
        PVN::OptionsForm form(nullptr, PVN::ServicesHost::get());
        Zelk::ReleaseGuard guard(form);
        std::vector<std::function<void()>> queued;
        for (const auto& step : steps)
            queued.push_back([&form, step] { step(form); });
        later(queued);
        const bool written = form.execute(page);
        guard.release();
        dispatch_posted_events(application->get_environment());
        return written;
    }
    void SetUp() override
    {
        ApplicationFixture::SetUp();
        application->get_environment().add_handler(
            Zelk::OS::MethodEventHandler<PVN::OptionsChangedEvent, OptionsFormTest>(&OptionsFormTest::on_changed,
                                                                                    this));
    }
    void TearDown() override
    {
        application->get_environment().remove_handler(
            Zelk::OS::MethodEventHandler<PVN::OptionsChangedEvent, OptionsFormTest>(&OptionsFormTest::on_changed,
                                                                                    this));
        ApplicationFixture::TearDown();
    }
    bool on_changed(Zelk::OS::Environment&, const PVN::OptionsChangedEvent&)
    {
        ++announcements;
        return true;
    }

    static void ok(PVN::OptionsForm& form) { form.get_ok_button().perform_click(); }
    static void cancel(PVN::OptionsForm& form) { form.get_cancel_button().perform_click(); }

    int announcements = 0;
};

TEST_F(OptionsFormTest, ProxySettingsAreCheckedBeforeOk)
{
    ScriptedAlerts alerts;
    const bool written = run({
        [](PVN::OptionsForm& form) { click_native(form.get_connection_button(2)); },
        [](PVN::OptionsForm& form) {
            EXPECT_TRUE(form.get_host_edit().is_enabled());
            form.get_host_edit().set_text(L"");
            ok(form);
        },
        [](PVN::OptionsForm& form) {
            form.get_host_edit().set_text(L"proxy.local");
            form.get_port_edit().set_text(L"0");
            ok(form);
        },
        [](PVN::OptionsForm& form) {
            form.get_port_edit().set_text(L"4294967297");
            ok(form);
        },
        [](PVN::OptionsForm& form) {
            form.get_port_edit().set_text(L"3128");
            ok(form);
        },
    });
    EXPECT_TRUE(written);
    EXPECT_EQ(alerts.messages(), (std::vector<std::wstring>{L"The host name must not be empty.",
                                                            L"The port number must be between 1 and 65535.",
                                                            L"The port number must be between 1 and 65535."}));
    const PVNCommon::Options& options = application->get_options();
    EXPECT_EQ(options.get_internet_connection_type(), 2u);
    EXPECT_EQ(options.get_proxy_host(), L"proxy.local");
    EXPECT_EQ(options.get_proxy_port(), 3128u);
    EXPECT_EQ(announcements, 1);
}

// The connection type is read from the buttons in the order Automatic, Direct, proxy: a type outside 0..2 in
// the options leaves every button off, and OK then writes the proxy.
TEST_F(OptionsFormTest, TheConnectionTypeFallsToTheProxyWhenNoButtonIsOn)
{
    ScriptedAlerts alerts;
    application->get_options().set_internet_connection_type(7);
    EXPECT_TRUE(run({[](PVN::OptionsForm& form) {
        for (std::size_t index = 0; index < 3; ++index)
            EXPECT_FALSE(form.get_connection_button(index).is_checked()) << index;
        ok(form);
    }}));
    EXPECT_EQ(application->get_options().get_internet_connection_type(), PVNCommon::INTERNET_CONNECTION_PROXY);
    EXPECT_TRUE(alerts.messages().empty());

    EXPECT_TRUE(run({[](PVN::OptionsForm& form) {
        EXPECT_TRUE(form.get_connection_button(2).is_checked());
        click_native(form.get_connection_button(1));
        ok(form);
    }}));
    EXPECT_EQ(application->get_options().get_internet_connection_type(), PVNCommon::INTERNET_CONNECTION_DIRECT);
}

TEST_F(OptionsFormTest, OkWritesOnceAndAsksForARestartOnlyForGammaAndTheTemporaryFolder)
{
    ScriptedAlerts alerts;
    const bool dither = application->get_options().get_dither();
    EXPECT_TRUE(run({[](PVN::OptionsForm& form) {
        form.get_dither_box().set_checked(!form.get_dither_box().is_checked());
        form.get_passes_combo().set_selected_index(3);
        form.get_port_edit().set_text(L"70000");
        ok(form);
    }}));
    EXPECT_EQ(announcements, 1);
    EXPECT_TRUE(alerts.messages().empty());
    EXPECT_EQ(application->get_options().get_dither(), !dither);
    EXPECT_EQ(application->get_options().get_progressive_passes(), 1);
    // With the proxy off the port is written as typed, at most 65535.
    EXPECT_EQ(application->get_options().get_proxy_port(), 65535u);

    EXPECT_TRUE(run({[](PVN::OptionsForm& form) {
        EXPECT_EQ(form.get_passes_combo().get_selected_index(), 3);
        form.get_gamma_edit().set_real_value(2.4);
        ok(form);
    }}));
    EXPECT_EQ(announcements, 2);
    EXPECT_EQ(alerts.messages(), std::vector<std::wstring>{RESTART});
    EXPECT_EQ(application->get_options().get_gamma(), 2.4);

    // OK without a change writes nothing and announces nothing.
    EXPECT_TRUE(run({ok}));
    EXPECT_EQ(announcements, 2);
}

// The combo box offers the default folder and the mounts, nothing else; a location no longer among them shows
// the default item, and OK writes the empty location and asks for a restart.
TEST_F(OptionsFormTest, ALocationNoLongerOfferedShowsTheDefaultAndOkWritesIt)
{
    const std::wstring gone = Zelk::IO::from_native_path((home.data_folder() / "no such mount").string());
    application->get_options().set_temporary_files_location(gone);
    dispatch_posted_events(application->get_environment());
    announcements = 0;
    ScriptedAlerts alerts;
    EXPECT_TRUE(run({[](PVN::OptionsForm& form) {
        EXPECT_EQ(static_cast<std::size_t>(form.get_temporary_combo().get_count()),
                  form.get_temporary_folders().size());
        EXPECT_EQ(form.get_temporary_combo().get_selected_index(), 0);
        ok(form);
    }}));
    EXPECT_EQ(application->get_options().get_temporary_files_location(), L"");
    EXPECT_EQ(alerts.messages(), std::vector<std::wstring>{RESTART});
}

TEST_F(OptionsFormTest, ResetAllThenCancelChangesNothing)
{
    application->get_options().set_gamma(1.8);
    application->get_options().set_dither(false);
    dispatch_posted_events(application->get_environment());
    announcements = 0;
    ScriptedAlerts alerts({L"Yes"});
    EXPECT_FALSE(run({[](PVN::OptionsForm& form) { form.get_reset_button().perform_click(); },
                      [](PVN::OptionsForm& form) {
                          // The controls show the defaults.
                          EXPECT_EQ(form.get_gamma_edit().get_real_value(), 2.2);
                          EXPECT_TRUE(form.get_dither_box().is_checked());
                          EXPECT_EQ(form.get_passes_combo().get_selected_index(), 1);
                          cancel(form);
                      }}));
    ASSERT_EQ(alerts.requests().size(), 1u);
    EXPECT_EQ(alerts.requests()[0].headline, L"Reset Options");
    EXPECT_EQ(application->get_options().get_gamma(), 1.8);
    EXPECT_FALSE(application->get_options().get_dither());
    EXPECT_EQ(announcements, 0);
}

TEST_F(OptionsFormTest, EscapeWithShiftKeepsTheDialogAndPlainEscapeCancels)
{
    EXPECT_FALSE(run({[](PVN::OptionsForm& form) { press_key(form.get_form(), Qt::Key_Escape, Qt::ShiftModifier); },
                      [](PVN::OptionsForm& form) {
                          EXPECT_TRUE(form.get_form().is_modal());
                          press_key(form.get_form(), Qt::Key_Escape);
                      }}));
}

TEST_F(OptionsFormTest, StartPageAndHelpLink)
{
    EXPECT_FALSE(run({[](PVN::OptionsForm& form) {
                         EXPECT_EQ(form.get_tab_header().get_selected_panel(), form.get_pages()[4]);
                         EXPECT_EQ(form.get_help_link().get_text(), L"Help: Gamma Options");
                         cancel(form);
                     }},
                     PVN::OptionsForm::PAGE_GAMMA));
}

TEST_F(OptionsFormTest, TheRamUsageControlIs175WideWithA137PointTrack)
{
    EXPECT_FALSE(run({[](PVN::OptionsForm& form) {
                         const Controls::ValueControl& ram = form.get_ram_control();
                         // 175 as given, and the 2 the value control adds to every width it is given.
                         EXPECT_EQ(ram.get_bounds().width(), 175 + 2);
                         EXPECT_EQ(ram.get_bounds().height(), 21);
                         EXPECT_EQ(ram.get_bounds().top, 20);
                         double offset = 0;
                         double gap = 0;
                         ram.get_layout_metrics(offset, gap);
                         EXPECT_EQ(offset, 137);
                         cancel(form);
                     }},
                     PVN::OptionsForm::PAGE_RENDERING));
}

TEST_F(OptionsFormTest, AnOutOfRangeLuaLimitKeepsTheDialogFromOpening)
{
    application->get_options().set_lua_instructions_limit(500000);
    PVN::OptionsForm form(nullptr, PVN::ServicesHost::get());
    Zelk::ReleaseGuard guard(form);
    EXPECT_THROW(form.execute(0), Zelk::StateError);
    guard.release();
    application->get_options().set_lua_instructions_limit(150500000);
    EXPECT_TRUE(run({ok}));
    EXPECT_EQ(application->get_options().get_lua_instructions_limit(), 150000000u);
}

TEST_F(OptionsFormTest, TheBorderSwatchOpensThePickerBesideItAndACancelledPickerLeavesItsColour)
{
    const auto click = [](PVN::OptionsForm& form) {
        Controls::ColorControl& swatch = form.get_border_color_swatch();
        Controls::ControlNotificationEventArgs arguments(&swatch);
        swatch.click_event.raise(arguments);
    };
    Controls::RealColor before;
    Controls::RealColor after_cancel;
    Controls::RealColor after_ok;
    double picker_left = 0;
    double swatch_right = 0;
    run({[&](PVN::OptionsForm& form) {
             before = form.get_border_color_swatch().get_color();
             // The picker edits the swatch live, then is cancelled with Escape.
             later({[&] {
                        Controls::Form* picker = Controls::Form::get_running_form(application->get_environment());
                        ASSERT_NE(picker, nullptr);
                        EXPECT_EQ(picker->get_text(), L"Color Picker");
                        picker_left = picker->get_bounds().left;
                        Controls::ColorControl& swatch = form.get_border_color_swatch();
                        swatch_right = swatch.client_to_screen({swatch.get_bounds().width(), 0}).x;
                        swatch.set_color({0.1, 0.9, 0.1, 1.0});
                    },
                    [&] {
                        press_key(*Controls::Form::get_running_form(application->get_environment()), Qt::Key_Escape);
                    }});
             click(form);
             after_cancel = form.get_border_color_swatch().get_color();
             // Confirmed with OK (Return stays in the picker's first field), the picker's colour stays.
             later({[&] {
                        form.get_border_color_swatch().set_color({0.1, 0.9, 0.1, 1.0});
                    },
                    [&] {
                        Controls::Form* picker = Controls::Form::get_running_form(application->get_environment());
                        static_cast<Controls::PushButton*>(picker->get_default_button())->perform_click();
                    }});
             click(form);
             after_ok = form.get_border_color_swatch().get_color();
         },
         cancel});
    EXPECT_EQ(after_cancel.red, before.red);
    EXPECT_EQ(after_cancel.green, before.green);
    EXPECT_EQ(after_ok.green, 0.9);
    // Placed beside the swatch (the shown window's frame may differ by its border).
    EXPECT_NEAR(picker_left, swatch_right + 16, 3.0);
}

} // namespace

namespace
{

// Tab walks the first page with the focus seen at every stop.
TEST_F(OptionsFormTest, TabShowsTheFocusAtEveryStop)
{
    std::vector<ParvaneApplicationTest::FocusStop> round;
    // Once the dialog is on screen and its own first steps ran.
    EXPECT_FALSE(run({[](PVN::OptionsForm&) {}, [](PVN::OptionsForm&) {},
                      [&](PVN::OptionsForm& form) {
                          round = ParvaneApplicationTest::tab_round(form.get_form());
                          cancel(form);
                      }}));
    std::string undrawn;
    for (const auto& stop : round)
        if (!stop.drawn)
            undrawn += " " + std::to_string(stop.order);
    EXPECT_GT(round.size(), 3u);
    EXPECT_EQ(undrawn, "");
}

} // namespace
