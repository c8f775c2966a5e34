// The "Overrides", "Script Settings", "Input Cache Settings" and "Group Creation Options" dialogs run modally on
// the offscreen platform.
#include "Application/Dialogs/GroupSettingsForm.h"
#include "Application/Dialogs/InputCacheSettingsForm.h"
#include "Application/Dialogs/OverridesForm.h"
#include "Application/Dialogs/ScriptSettingsForm.h"

#include "Application/DialogTestSupport.h"

#include "Controls/Widgets/ComboBox.h"
#include "Controls/Widgets/Label.h"
#include "Controls/Widgets/PushButton.h"
#include "Controls/Widgets/RadioButton.h"

#include "PVNLib/Graph/ScriptSettings.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace
{

using namespace ParvaneApplicationTest;

// Runs four settings dialogs with scripted input and checks both the answer of execute and the
// data left behind. The steps are queued first, execute then blocks while they run, and it returns
// true for "Ok" and false for a cancelled dialog. The forms hand over their data differently: the
// overrides record is an argument of execute, the script settings are edited in place through the
// object given to the constructor, and the other two forms are asked for their result afterwards.
// Two recursive searches find labels and buttons by their text.
class SettingsFormsTest : public ApplicationFixture
{
};

TEST_F(SettingsFormsTest, OverridesShowTheRecordAndWriteItOnOkOnly)
{
    struct Case
    {
        PVNLib::SettingsOverrides record;
        std::function<void(PVN::OverridesForm&)> steps;
        bool accepted;
        // The record after execute. For a cancelled run it equals the starting record.
        PVNLib::SettingsOverrides expected;
    };
    const Case cases[] = {
        {{0, 0, 2, 0},
         [](PVN::OverridesForm& form) {
             // The mode number is also the item index and the index of the blending button.
             EXPECT_EQ(form.get_seamless_combo().get_selected_index(), 2);
             EXPECT_TRUE(form.get_blending_button(0).is_checked());
             press_key(form.get_form(), Qt::Key_Return);
         },
         true,
         {0, 0, 2, 0}},
        // An out-of-range mode shows the automatic choice and is replaced by it.
        {{5, 1, 0, 9},
         [](PVN::OverridesForm& form) {
             EXPECT_EQ(form.get_size_combo().get_selected_index(), 0);
             click_native(form.get_blending_button(2));
             press_key(form.get_form(), Qt::Key_Return);
         },
         true,
         {0, 1, 0, 2}},
        {{1, 1, 1, 3},
         [](PVN::OverridesForm& form) {
             // Both edits are made before Escape, so an early write into the record would be
             // noticed.
             form.get_size_combo().set_selected_index(0);
             click_native(form.get_blending_button(1));
             press_key(form.get_form(), Qt::Key_Escape);
         },
         false,
         {1, 1, 1, 3}},
    };
    for (const Case& test : cases)
    {
        PVN::OverridesForm form(nullptr);
        Zelk::ReleaseGuard guard(form);
        // A copy, because execute writes into its argument and the table is constant.
        PVNLib::SettingsOverrides record = test.record;
        later({[&] { test.steps(form); }});
        EXPECT_EQ(form.execute(record), test.accepted);
        EXPECT_EQ(record, test.expected);
        guard.release();
    }
}

// The box modes are written before the blending mode is refused; the blending mode stays.
TEST_F(SettingsFormsTest, OverridesWithoutABlendingChoiceWriteTheBoxModesAndKeepTheBlending)
{
    PVN::OverridesForm form(nullptr);
    Zelk::ReleaseGuard guard(form);
    PVNLib::SettingsOverrides record{1, 1, 2, 3};
    later({[&] {
        form.get_size_combo().set_selected_index(0);
        // Leaves no button checked, so there is no blending mode to read when "Ok" is pressed.
        for (std::size_t mode = 0; mode < 4; ++mode)
            form.get_blending_button(mode).set_checked(false);
        press_key(form.get_form(), Qt::Key_Return);
    }});
    // The refusal leaves execute as an exception and not as a false result, so it cannot be
    // mistaken for Cancel.
    EXPECT_THROW(form.execute(record), Zelk::StateError);
    EXPECT_EQ(record, (PVNLib::SettingsOverrides{0, 1, 2, 3}));
    guard.release();
}

TEST_F(SettingsFormsTest, ScriptSettingsOfACurveKeepTheMapFlags)
{
    PVNLib::ScriptSettings curve(PVNLib::ScriptSettings::KIND_CURVE);
    // Taken before the form exists, since "Ok" writes straight into this object.
    const bool hdr = curve.is_hdr();
    {
        PVN::ScriptSettingsForm form(nullptr, curve);
        Zelk::ReleaseGuard guard(form);
        later({[&] {
            // The HDR and seamless boxes are disabled for a curve script, while the sizable box
            // stays available.
            EXPECT_FALSE(form.get_hdr().is_enabled());
            EXPECT_FALSE(form.get_seamless().is_enabled());
            EXPECT_TRUE(form.get_sizable().is_enabled());
            // Checking this box clears the safe flag, because the box shows its inverse.
            click_native(form.get_unsafe());
            click_native(form.get_randomizable());
            press_key(form.get_form(), Qt::Key_Return);
        }});
        EXPECT_TRUE(form.execute());
        guard.release();
    }
    EXPECT_FALSE(curve.is_safe_script());
    EXPECT_TRUE(curve.is_randomizable());
    EXPECT_EQ(curve.is_hdr(), hdr);

    // Cancelled: nothing written; Escape with a modifier does not close.
    PVNLib::ScriptSettings map(PVNLib::ScriptSettings::KIND_MAP);
    PVN::ScriptSettingsForm form(nullptr, map);
    Zelk::ReleaseGuard guard(form);
    later({[&] {
        EXPECT_TRUE(form.get_hdr().is_enabled());
        click_native(form.get_discrete());
        click_native(form.get_unsafe());
        press_key(form.get_form(), Qt::Key_Escape, Qt::ControlModifier);
        EXPECT_TRUE(form.get_form().is_visible());
        // Closing by the window's close box counts as Cancel, and it is what lets execute return
        // here.
        close_box(form.get_form());
    }});
    EXPECT_FALSE(form.execute());
    // Both boxes were clicked before closing, so these flags would have changed if the clicks had
    // been written at once.
    EXPECT_TRUE(map.is_safe_script());
    EXPECT_FALSE(map.is_discrete());
    guard.release();
}

// Each box of a map script shows its own flag and "Ok" writes that flag, and only it, both ways.
TEST_F(SettingsFormsTest, EachScriptSettingsBoxWritesItsOwnFlagBothWays)
{
    using Settings = PVNLib::ScriptSettings;
    struct Case
    {
        const char* name;
        // A pointer to the getter instead of a reference to the box, because the table is built
        // before any form and each round creates a new one.
        Controls::CheckBox& (PVN::ScriptSettingsForm::*box)();
        // What the box must show for the given settings. For "unsafe" that is the inverse of the
        // stored flag.
        std::function<bool(const Settings&)> checked;
        std::function<void(Settings&)> flip;
    };
    const Case cases[] = {
        {"hdr", &PVN::ScriptSettingsForm::get_hdr, [](const Settings& s) { return s.is_hdr(); },
         [](Settings& s) { s.set_hdr(!s.is_hdr()); }},
        {"size", &PVN::ScriptSettingsForm::get_sizable, [](const Settings& s) { return s.is_sizable(); },
         [](Settings& s) { s.set_sizable(!s.is_sizable()); }},
        {"variation", &PVN::ScriptSettingsForm::get_randomizable, [](const Settings& s) { return s.is_randomizable(); },
         [](Settings& s) { s.set_randomizable(!s.is_randomizable()); }},
        {"discrete", &PVN::ScriptSettingsForm::get_discrete, [](const Settings& s) { return s.is_discrete(); },
         [](Settings& s) { s.set_discrete(!s.is_discrete()); }},
        {"seamless", &PVN::ScriptSettingsForm::get_seamless, [](const Settings& s) { return s.is_seamless(); },
         [](Settings& s) { s.set_seamless(!s.is_seamless()); }},
        {"unsafe", &PVN::ScriptSettingsForm::get_unsafe, [](const Settings& s) { return !s.is_safe_script(); },
         [](Settings& s) { s.set_safe_script(!s.is_safe_script()); }},
    };
    for (const Case& entry : cases)
    {
        Settings script(Settings::KIND_MAP);
        const Settings start = script;
        // The first round flips the flag from its starting value and the second flips it back, so
        // both directions are tested whatever the default is.
        for (int round = 0; round < 2; ++round)
        {
            SCOPED_TRACE(std::string(entry.name) + (round == 0 ? " on" : " back"));
            // The expected result is the present state with one flag flipped, made before the
            // dialog can write.
            Settings expected = script;
            entry.flip(expected);
            PVN::ScriptSettingsForm form(nullptr, script);
            Zelk::ReleaseGuard guard(form);
            later({[&] {
                Controls::CheckBox& box = (form.*entry.box)();
                EXPECT_EQ(box.is_checked(), entry.checked(script));
                click_native(box);
                press_key(form.get_form(), Qt::Key_Return);
            }});
            EXPECT_TRUE(form.execute());
            guard.release();
            // Compares the settings as a whole, so a box that also wrote some other flag would
            // fail.
            EXPECT_TRUE(script.equals(expected));
        }
        // After two flips the script must be back where it began.
        EXPECT_TRUE(script.equals(start));
    }
}

TEST_F(SettingsFormsTest, InputCacheSettingsEditACopyOnOkOnly)
{
    // Jittering 0.5 and resolution 0.3 match no item exactly, which shows when values get rounded
    // to items.
    const PVNLib::InputCacheSettingsProrperty given(L"Source", {false, 8, 0.5, 0.3});
    {
        PVN::InputCacheSettingsForm form(nullptr, given);
        Zelk::ReleaseGuard guard(form);
        later({[&] {
            // A kernel of 8 is item 7, jittering 0.5 is shown as item 3 and resolution 0.3 as item
            // 2.
            EXPECT_EQ(form.get_antialiasing_combo().get_selected_index(), 7);
            EXPECT_EQ(form.get_jitter_combo().get_selected_index(), 3);
            EXPECT_EQ(form.get_resolution_combo().get_selected_index(), 2);
            form.get_antialiasing_combo().set_selected_index(1);
            form.get_coverage_combo().set_selected_index(0);
            press_key(form.get_form(), Qt::Key_Return);
        }});
        EXPECT_TRUE(form.execute());
        const PVNLib::InputCacheSettings& settings = form.get_property().get_settings();
        EXPECT_EQ(settings.antialiasing, 2u);
        EXPECT_TRUE(settings.edges_only);
        // "Ok" writes the shown items for untouched boxes too: 0.5 becomes 0.6 here, and the
        // resolution goes from 0.3 to 0.25.
        EXPECT_DOUBLE_EQ(settings.jittering, 0.6);
        EXPECT_EQ(settings.resolution, 0.25);
        EXPECT_EQ(form.get_property().get_input_name(), L"Source");
        guard.release();
    }
    {
        PVN::InputCacheSettingsForm form(nullptr, given);
        Zelk::ReleaseGuard guard(form);
        later({[&] {
            form.get_antialiasing_combo().set_selected_index(0);
            press_key(form.get_form(), Qt::Key_Escape);
        }});
        EXPECT_FALSE(form.execute());
        // After Cancel the property still holds 0.5 and 0.3, so merely showing the closest items
        // rounds nothing.
        EXPECT_TRUE(form.get_property().equals(given));
        guard.release();
    }
    // A kernel of 1 has no item, so the constructor throws and no dialog is run.
    EXPECT_THROW(PVN::InputCacheSettingsForm(nullptr, PVNLib::InputCacheSettingsProrperty(L"Source", {false, 1, 0, 1})),
                 Zelk::StateError);
}

// The first label under the control, at any depth, whose text is that one.
const Controls::Label* find_label(const Controls::Control& parent, const std::wstring& text)
{
    // Depth first in child order: a child is tested before its own descendants, and the first
    // match ends the search.
    for (const Controls::ChildControl* child : parent.get_children())
    {
        if (const auto* label = dynamic_cast<const Controls::Label*>(child);
            label != nullptr && label->get_text() == text)
            return label;
        if (const Controls::Label* found = find_label(*child, text))
            return found;
    }
    // Callers must check for null. A pointer that is found belongs to the form's tree and must not
    // be used after the form is gone.
    return nullptr;
}

TEST_F(SettingsFormsTest, InputCacheSettingsRowsAndHelpLinkSitWhereTheyAreDrawn)
{
    PVN::InputCacheSettingsForm form(nullptr, PVNLib::InputCacheSettingsProrperty(L"Source", {false, 8, 0.5, 0.3}));
    // The form is not executed in this test: the bounds are read from the form as constructed.
    Zelk::ReleaseGuard guard(form);
    // Each label 2 below its list's top, ending 7 before the list; the rows 24 apart.
    double top = 13;
    // The captions must be in the order of the rows from top to bottom, as each pass moves the
    // expected top by 24: 13, 37, 61, 85.
    for (const wchar_t* caption :
         {L"Anti-Aliasing", L"Anti-Aliasing Coverage", L"Jittered Sampling", L"Bitmap Cache Resolution"})
    {
        SCOPED_TRACE(Zelk::Strings::to_utf8(caption));
        const Controls::Label* label = find_label(form.get_form(), caption);
        // Ends the test on a missing label, before the lines below would use a null pointer.
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->get_bounds().top, top);
        EXPECT_EQ(label->get_bounds().bottom, top + 20);
        // The same right edge for each caption. With the gap of 7, the lists begin at 178.
        EXPECT_EQ(label->get_bounds().right, 171);
        top += 24;
    }
    const Controls::Label* help = find_label(form.get_form(), L"Help: Input Cache Settings");
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(help->get_bounds().left, 16);
    EXPECT_EQ(help->get_bounds().top, 142);
    guard.release();
}

TEST_F(SettingsFormsTest, GroupCreationOptionsAnswerFromTheRadioButtons)
{
    struct Case
    {
        // Group type 1 preselects the curve button and 0 the map button.
        std::int32_t preselected;
        std::function<void(PVN::GroupSettingsForm&)> steps;
        bool created;
        // What get_group_type must give after the dialog has closed, also when it was cancelled.
        std::int32_t type;
    };
    const Case cases[] = {
        {1,
         [](PVN::GroupSettingsForm& form) {
             EXPECT_TRUE(form.get_curve_button().is_checked());
             // The group box stands on the form itself.
             EXPECT_EQ(form.get_curve_button().get_parent()->get_parent(), &form.get_form());
             press_key(form.get_form(), Qt::Key_Return);
         },
         true, 1},
        {1,
         [](PVN::GroupSettingsForm& form) {
             click_native(form.get_map_button());
             press_key(form.get_form(), Qt::Key_Return);
         },
         true, 0},
        {0,
         [](PVN::GroupSettingsForm& form) {
             click_native(form.get_curve_button());
             // The curve button is checked at this moment, yet the expected type is still 0: the
             // choice is taken over by "Ok" alone, and Cancel leaves the preselected type.
             press_key(form.get_form(), Qt::Key_Escape);
         },
         false, 0},
    };
    for (const Case& test : cases)
    {
        PVN::GroupSettingsForm form(nullptr, test.preselected);
        Zelk::ReleaseGuard guard(form);
        later({[&] { test.steps(form); }});
        EXPECT_EQ(form.execute(), test.created);
        // Asked after execute, since the answer is settled when the dialog closes.
        EXPECT_EQ(form.get_group_type(), test.type);
        guard.release();
    }
}

// The push button of the caption among the control's descendants, or none.
Controls::PushButton* find_button(const Controls::Control& parent, const std::wstring& caption)
{
    // The same depth-first search as for labels, but the button is returned as non-const so that
    // the caller can disable it.
    for (Controls::ChildControl* child : parent.get_children())
    {
        auto* button = dynamic_cast<Controls::PushButton*>(child);
        if (button != nullptr && button->get_text() == caption)
            return button;
        if (Controls::PushButton* found = find_button(*child, caption))
            return found;
    }
    return nullptr;
}

// Escape closes these dialogs as Cancel does, but only while the Cancel button is enabled.
TEST_F(SettingsFormsTest, EscapeClosesOnlyWhileCancelIsEnabled)
{
    // Queues the steps for one dialog, so it has to be called before that dialog's execute. The
    // name is captured by value because the queued steps run after this function has returned. The
    // form is captured by reference and must outlive them.
    const auto escape_steps = [](Controls::Form& form, const char* dialog) {
        later({[&form, dialog] {
            Controls::PushButton* cancel = find_button(form, L"Cancel");
            // An EXPECT and not an ASSERT: an ASSERT would leave the steps here, the last Escape
            // would never be sent and execute would not return.
            EXPECT_NE(cancel, nullptr) << dialog;
            if (cancel != nullptr)
            {
                // With Cancel disabled the first Escape has to leave the dialog open. The button
                // is enabled again before the second one, which closes it.
                cancel->set_enabled(false);
                press_key(form, Qt::Key_Escape);
                EXPECT_TRUE(form.is_visible()) << dialog;
                cancel->set_enabled(true);
            }
            // Outside the condition, so the dialog is asked to close even if no button was found.
            press_key(form, Qt::Key_Escape);
        }});
    };
    {
        PVN::GroupSettingsForm form(nullptr, 1);
        Zelk::ReleaseGuard guard(form);
        escape_steps(form.get_form(), "group");
        EXPECT_FALSE(form.execute());
    }
    {
        PVN::OverridesForm form(nullptr);
        Zelk::ReleaseGuard guard(form);
        PVNLib::SettingsOverrides record{0, 0, 0, 0};
        escape_steps(form.get_form(), "overrides");
        EXPECT_FALSE(form.execute(record));
    }
    {
        // Declared before the form, which works on this object, so it is destroyed after the form.
        PVNLib::ScriptSettings script(PVNLib::ScriptSettings::KIND_MAP);
        PVN::ScriptSettingsForm form(nullptr, script);
        Zelk::ReleaseGuard guard(form);
        escape_steps(form.get_form(), "script");
        EXPECT_FALSE(form.execute());
    }
    {
        PVNLib::InputCacheSettingsProrperty cache(L"Source", {false, 8, 0.5, 0.3});
        PVN::InputCacheSettingsForm form(nullptr, cache);
        Zelk::ReleaseGuard guard(form);
        escape_steps(form.get_form(), "input cache");
        // Each of the four dialogs must report the closing Escape as a cancelled run.
        EXPECT_FALSE(form.execute());
    }
}

} // namespace
