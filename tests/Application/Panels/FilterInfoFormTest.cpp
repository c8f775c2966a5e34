// The filter information dialog and the edit request dialog, offscreen: multi-line texts round trip through
// "[br]", OK without a change and Cancel report no change, a missing name blocks OK, only web and mail
// addresses are opened, the dialog reopens at its stored place moved onto the display; the edit request's modes.
#include "Application/Services/ServicesHost.h"
#include "Application/Panels/FilterEditRequestForm.h"
#include "Application/Panels/FilterInfoForm.h"

#include "Application/DialogTestSupport.h"

#include "support/ExceptionMessage.h"

#include "Controls/SystemServices.h"
#include "Controls/Widgets/Edit.h"
#include "Controls/Widgets/LocalizedEdit.h"
#include "Controls/Widgets/PushButton.h"
#include "Controls/Widgets/RadioButton.h"
#include "Controls/Widgets/TabHeader.h"

#include "PVNCommon/Preferences/Preferences.h"

#include "PVNLib/Filters/FilterInfo.h"

#include "Zelk_Core/Languages.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{

using namespace ParvaneApplicationTest;
using ParvaneTest::message_of;

// A field may give its lines back with or without carriage returns.
std::size_t edit_lines(const std::wstring& text)
{
    return text.empty() ? 0 : static_cast<std::size_t>(std::count(text.begin(), text.end(), L'\n')) + 1;
}

Zelk::LocalizedString current(const std::wstring& text)
{
    return Zelk::LocalizedString(text, Zelk::Languages::get_current_language());
}

class FilterInfoFormTest : public ApplicationFixture
{
protected:
    void SetUp() override
    {
        ApplicationFixture::SetUp();
        filter.set_localized_name(current(L"Copper"));
        filter.set_author(L"Ana");
        filter.set_description(current(L"one[br]two[br]three"));
        filter.set_keywords(current(L"metal"));
    }
    // Runs the dialog with the steps on its modal run, then releases it.
    bool run(std::vector<std::function<void(PVN::FilterInfoForm&)>> steps, bool names_editable = true)
    {
        PVN::FilterInfoForm form(nullptr, PVN::ServicesHost::get());
        std::vector<std::function<void()>> bound;
        for (auto& step : steps)
            bound.push_back([&form, step] { step(form); });
        later(bound);
        const bool changed = form.execute(filter, names_editable);
        form.release();
        return changed;
    }
    static void ok(PVN::FilterInfoForm& form)
    {
        static_cast<Controls::PushButton*>(form.get_form().get_default_button())->perform_click();
    }
    static void cancel(PVN::FilterInfoForm& form) { press_key(form.get_form(), Qt::Key_Escape); }

    PVNLib::FilterInfo filter;
};

TEST_F(FilterInfoFormTest, AThreeLineDescriptionRoundTripsAndNoChangeIsNoChange)
{
    std::wstring shown;
    EXPECT_FALSE(
        run({[&](PVN::FilterInfoForm& form) { shown = form.get_description_edit().get_localized_text().get_value(); },
             ok}));
    EXPECT_EQ(edit_lines(shown), 3u);
    EXPECT_EQ(filter.get_description().get_value(), L"one[br]two[br]three");
    EXPECT_FALSE(run({cancel}));

    EXPECT_TRUE(run({[](PVN::FilterInfoForm& form) {
                         form.get_description_edit().set_localized_text(current(L"red\r\ngreen\r\nblue"));
                         form.get_keywords_edit().set_localized_text(current(L"metal\r\nrust"));
                     },
                     ok}));
    EXPECT_EQ(filter.get_description().get_value(), L"red[br]green[br]blue");
    EXPECT_EQ(filter.get_keywords().get_value(), L"metal rust");
    // Reopened, the three lines are there again.
    EXPECT_FALSE(
        run({[&](PVN::FilterInfoForm& form) { shown = form.get_description_edit().get_localized_text().get_value(); },
             ok}));
    EXPECT_EQ(edit_lines(shown), 3u);
}

TEST_F(FilterInfoFormTest, TheDialogFlagOfThePreferencesEditsTheCurrentLanguageOnly)
{
    // The preferences' dialog flag is off: a text edited in the dialog comes back in the current language alone.
    if (!Zelk::Languages::is_language_supported("de"))
        Zelk::Languages::add_language("de");
    Zelk::LocalizedString description = current(L"one");
    description.set_value(L"eins", "de");
    filter.set_description(description);
    // A field left as it was is stored all the same, as the current language's text alone.
    Zelk::LocalizedString keywords = current(L"metal");
    keywords.set_value(L"", "de");
    filter.set_keywords(keywords);
    bool language_edit = true;
    EXPECT_TRUE(run({[&](PVN::FilterInfoForm& form) {
                         language_edit = form.get_form().is_language_edit_enabled();
                         form.get_description_edit().set_localized_text(current(L"two"));
                     },
                     ok}));
    EXPECT_EQ(language_edit, application->get_preferences().get_dialog_form_flag());
    EXPECT_EQ(filter.get_description().get_value(Zelk::Languages::get_current_language()), L"two");
    EXPECT_FALSE(filter.get_description().has_value("de"));
    EXPECT_EQ(filter.get_keywords().get_value(Zelk::Languages::get_current_language()), L"metal");
    EXPECT_FALSE(filter.get_keywords().has_value("de"));
}

TEST_F(FilterInfoFormTest, ANameIsNeededAndNamesCanBeLocked)
{
    ScriptedAlerts alerts;
    EXPECT_FALSE(run({[](PVN::FilterInfoForm& form) {
                          form.get_name_edit().set_localized_text(current(L"   "));
                          form.get_author_edit().set_text(L"");
                      },
                      ok, cancel}));
    EXPECT_EQ(alerts.messages(), std::vector<std::wstring>{L"Please specify the filter name."});
    EXPECT_EQ(filter.get_name(), L"Copper");

    bool locked = false;
    EXPECT_FALSE(run({[&](PVN::FilterInfoForm& form) {
                          locked = !form.get_name_edit().is_enabled() && !form.get_author_edit().is_enabled() &&
                                   form.get_url_edit().is_enabled();
                      },
                      ok},
                     false));
    EXPECT_TRUE(locked);
}

TEST_F(FilterInfoFormTest, OnlyWebAndMailAddressesAreOpened)
{
    ScriptedAlerts alerts;
    PVN::FilterInfoForm form(nullptr, PVN::ServicesHost::get());
    EXPECT_FALSE(form.get_test_button().is_enabled());
    form.get_url_edit().set_text(L"file:///etc/passwd");
    form.test_address();
    EXPECT_EQ(alerts.messages(), std::vector<std::wstring>{
                                     L"Only web addresses (http, https) and e-mail addresses (mailto) can be opened."});
    form.release();
}

TEST_F(FilterInfoFormTest, ReopensAtItsStoredPlaceKeptOnTheDisplay)
{
    PVNCommon::Preferences& preferences = application->get_preferences();
    // Without a usable origin (unset, or a coordinate of 0 or less) the dialog opens centred on its display.
    for (const PVNCommon::Preferences::Point unusable :
         {PVNCommon::Preferences::Point{2147483647.0, 2147483647.0}, PVNCommon::Preferences::Point{0, 150}})
    {
        preferences.set_filter_info_window_origin(unusable);
        PVN::FilterInfoForm form(nullptr, PVN::ServicesHost::get());
        const Controls::ControlRect frame = form.get_form().get_bounds();
        const Controls::ControlRect display = Controls::Utils::get_display_bounds(form.get_form());
        EXPECT_NEAR(frame.left - display.left, display.right - frame.right, 1.0);
        EXPECT_NEAR(frame.top - display.top, display.bottom - frame.bottom, 1.0);
        form.release();
    }
    preferences.set_filter_info_window_origin({200, 150});
    {
        PVN::FilterInfoForm form(nullptr, PVN::ServicesHost::get());
        EXPECT_EQ(form.get_form().get_bounds().left, 200);
        EXPECT_EQ(form.get_form().get_bounds().top, 150);
        form.release();
    }
    // Far outside every display: moved back onto one, and that place is what release stores.
    preferences.set_filter_info_window_origin({100000, 80000});
    PVN::FilterInfoForm form(nullptr, PVN::ServicesHost::get());
    const Controls::ControlRect placement = form.get_form().get_bounds();
    const Controls::ControlRect display = Controls::Utils::get_display_bounds(form.get_form());
    EXPECT_LE(placement.right, display.right);
    EXPECT_LE(placement.bottom, display.bottom);
    form.release();
    EXPECT_EQ(preferences.get_filter_info_window_origin(),
              (PVNCommon::Preferences::Point{placement.left, placement.top}));
}

class FilterEditRequestFormTest : public ApplicationFixture
{
};

TEST_F(FilterEditRequestFormTest, ModesInAndOut)
{
    EXPECT_EQ(message_of([] {
                  PVN::FilterEditRequestForm form(nullptr);
                  Zelk::ReleaseGuard guard(form);
                  std::int32_t mode = 4;
                  form.execute(mode);
              }),
              L"Invalid mode 4.");
    const struct
    {
        std::int32_t in;
        bool pick_new;
        bool confirm;
        std::int32_t out;
        const wchar_t* caption;
        bool edit_enabled;
    } cases[] = {
        {3, false, true, 3, L"Edit this filter", false},
        {2, false, true, 2, L"Edit this filter (a copy will be created)", true},
        {2, true, true, 3, L"Edit this filter (a copy will be created)", true},
        {1, false, false, 1, L"Edit this filter", true},
    };
    for (const auto& test : cases)
    {
        PVN::FilterEditRequestForm form(nullptr);
        std::wstring caption;
        bool enabled = false;
        later({[&] {
            caption = form.get_edit_option().get_text();
            enabled = form.get_edit_option().is_enabled();
            if (test.pick_new)
                click_native(form.get_new_option());
            if (test.confirm)
                static_cast<Controls::PushButton*>(form.get_form().get_default_button())->perform_click();
            else
                press_key(form.get_form(), Qt::Key_Escape);
        }});
        std::int32_t mode = test.in;
        EXPECT_EQ(form.execute(mode), test.confirm) << test.in;
        form.release();
        EXPECT_EQ(mode, test.out) << test.in;
        EXPECT_EQ(caption, test.caption) << test.in;
        EXPECT_EQ(enabled, test.edit_enabled) << test.in;
    }
}

} // namespace
