// Every small dialog with the keyboard alone: the focus starts on the first field of the focus order, Tab walks
// the fields in that order and comes back round, Return does what the default button does and Escape cancels.
#include "Application/Dialogs/AboutForm.h"
#include "Application/Dialogs/BalloonPermissionForm.h"
#include "Application/Dialogs/BmpOptionsForm.h"
#include "Application/Dialogs/ExrOptionsForm.h"
#include "Application/Dialogs/GroupSettingsForm.h"
#include "Application/Dialogs/InputCacheSettingsForm.h"
#include "Application/Dialogs/JpgOptionsForm.h"
#include "Application/Dialogs/MessageBoxForm.h"
#include "Application/Dialogs/MessageBoxKinds.h"
#include "Application/Dialogs/NewImageForm.h"
#include "Application/Dialogs/NotifyForm.h"
#include "Application/Dialogs/OcclusionAdjustmentsForm.h"
#include "Application/Dialogs/OverridesForm.h"
#include "Application/Dialogs/PngOptionsForm.h"
#include "Application/Dialogs/ProgramUpdateForm.h"
#include "Application/Dialogs/RenameTabsForm.h"
#include "Application/Dialogs/ScriptSettingsForm.h"
#include "Application/Dialogs/TgaOptionsForm.h"
#include "Application/Dialogs/TifOptionsForm.h"
#include "Application/Dialogs/UsageStatsPermissionForm.h"

#include "Application/DialogTestSupport.h"

#include "Application/Documents/Model/Document.h"
#include "Application/Documents/Views/DocumentsViewControl.h"

#include "PVNCommon/FileFormatOptions.h"
#include "PVNLib/Core/Property.h"
#include "PVNLib/Core/Version.h"
#include "PVNLib/Filters/FilterInfo.h"
#include "PVNLib/Graph/ScriptSettings.h"

#include "Controls/ChildControl.h"
#include "Controls/Widgets/PushButton.h"

#include <QApplication>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace
{

using namespace ParvaneApplicationTest;

template <class Options>
struct Owned : Options
{
    ~Owned() override { this->release(); }
};

// Tab as the user presses it: to the widget that has the focus.
void press_tab(Controls::Form& form)
{
    QWidget* target = QApplication::focusWidget();
    if (target == nullptr)
        target = window_of(form).get_native_window();
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier, QStringLiteral("\t"));
    QCoreApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Tab, Qt::NoModifier, QStringLiteral("\t"));
    QCoreApplication::sendEvent(target, &release);
}

// A control the focus visits: its place in the focus order and whether it is a push button.
struct Stop
{
    std::uint32_t order;
    bool button;
};

// The controls the focus visits from where it is when the dialog opens until it comes back there; empty when
// no field has the focus.
std::vector<Stop> tab_round(Controls::Form& form)
{
    std::vector<Stop> stops;
    Controls::ChildControl* first = form.get_focused_control(true);
    if (first == nullptr)
        return stops;
    Controls::ChildControl* now = first;
    for (int step = 0; step < 40; ++step)
    {
        stops.push_back({now->get_focus_order(), dynamic_cast<Controls::PushButton*>(now) != nullptr});
        press_tab(form);
        now = form.get_focused_control(true);
        if (now == nullptr || now == first)
            break;
    }
    return stops;
}

// What is wrong with a round: the focus must start on the field that comes first in the focus order (the
// buttons are where the round ends), and Tab must follow the focus order, coming round once.
std::string round_fault(const std::vector<Stop>& stops)
{
    if (stops.empty())
        return "no field has the focus when the dialog opens";
    std::size_t descents = 0;
    for (std::size_t i = 1; i < stops.size(); ++i)
        descents += stops[i].order < stops[i - 1].order ? 1 : 0;
    if (descents > 1)
        return "Tab leaves the focus order";
    const Stop* first_field = nullptr;
    for (const Stop& stop : stops)
        if (!stop.button && (first_field == nullptr || stop.order < first_field->order))
            first_field = &stop;
    if (first_field != nullptr && stops.front().order != first_field->order)
        return "the focus starts at " + std::to_string(stops.front().order) + ", not on the first field " +
               std::to_string(first_field->order);
    return "";
}

// A dialog built and run once; the look runs while it is on screen and ends the run with a key.
struct Case
{
    const char* name;
    std::function<bool(const std::function<void(Controls::Form&)>& look)> run;
};

template <class Dialog, class Build, class Run>
Case dialog_case(const char* name, Build build, Run run)
{
    return {name, [build, run](const std::function<void(Controls::Form&)>& look) {
                std::unique_ptr<Dialog> dialog = build();
                Zelk::ReleaseGuard guard(*dialog);
                // Once the dialog is on screen and its own first steps ran.
                later({[] {}, [] {}, [&] { look(dialog->get_form()); }});
                const bool accepted = run(*dialog);
                guard.release();
                return accepted;
            }};
}

// Each case twice: Tab round the fields and Escape, then Return.
void check_keyboard(const std::vector<Case>& cases)
{
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        std::vector<Stop> round;
        EXPECT_FALSE(test.run([&](Controls::Form& form) {
            round = tab_round(form);
            press_key(form, Qt::Key_Escape);
        }));
        EXPECT_EQ(round_fault(round), "");
        bool closed_by_return = false;
        const bool accepted = test.run([&](Controls::Form& form) {
            press_key(form, Qt::Key_Return);
            closed_by_return = form.get_modal_result() != 0;
            // A dialog that kept Return ends here, so that the table goes on.
            if (!closed_by_return)
                press_key(form, Qt::Key_Escape);
        });
        EXPECT_TRUE(closed_by_return) << "Return does nothing";
        EXPECT_TRUE(accepted);
    }
}

class DialogKeyboardTest : public ApplicationFixture
{
};

TEST_F(DialogKeyboardTest, FocusStartsOnTheFirstFieldTabGoesRoundReturnAcceptsEscapeCancels)
{
    Owned<PVNCommon::PNGOptionsType> png;
    Owned<PVNCommon::TIFFOptionsType> tiff;
    Owned<PVNCommon::BMPOptionsType> bmp;
    Owned<PVNCommon::JPEGOptionsType> jpeg;
    Owned<PVNCommon::TGAOptionsType> tga;
    Owned<PVNCommon::EXROptionsType> exr;
    std::uint32_t width = 64, height = 64;
    double color[4] = {};
    std::uint32_t mode = 1;
    std::int32_t choice = 0;
    PVNLib::SettingsOverrides overrides;
    PVNLib::ScriptSettings script(PVNLib::ScriptSettings::KIND_CURVE);
    const PVNLib::InputCacheSettingsProrperty cache(L"Source", {false, 8, 0.5, 0.3});
    const std::vector<Case> cases = {
        dialog_case<PVN::NewImageForm>(
            "New Image", [] { return std::make_unique<PVN::NewImageForm>(nullptr); },
            [&](PVN::NewImageForm& form) { return form.run(width, height, color); }),
        dialog_case<PVN::PngOptionsForm>(
            "PNG Options", [&] { return std::make_unique<PVN::PngOptionsForm>(nullptr, png); },
            [](PVN::PngOptionsForm& form) { return form.run(); }),
        dialog_case<PVN::TifOptionsForm>(
            "TIFF Options", [&] { return std::make_unique<PVN::TifOptionsForm>(nullptr, tiff); },
            [](PVN::TifOptionsForm& form) { return form.run(); }),
        dialog_case<PVN::BmpOptionsForm>(
            "BMP Options", [&] { return std::make_unique<PVN::BmpOptionsForm>(nullptr, bmp); },
            [](PVN::BmpOptionsForm& form) { return form.execute(); }),
        dialog_case<PVN::JpgOptionsForm>(
            "JPEG Options", [&] { return std::make_unique<PVN::JpgOptionsForm>(nullptr, jpeg); },
            [](PVN::JpgOptionsForm& form) { return form.execute(); }),
        dialog_case<PVN::TgaOptionsForm>(
            "TGA Options", [&] { return std::make_unique<PVN::TgaOptionsForm>(nullptr, tga); },
            [](PVN::TgaOptionsForm& form) { return form.run(); }),
        dialog_case<PVN::ExrOptionsForm>(
            "OpenEXR Options", [&] { return std::make_unique<PVN::ExrOptionsForm>(nullptr, exr); },
            [](PVN::ExrOptionsForm& form) { return form.execute(); }),
        dialog_case<PVN::UsageStatsPermissionForm>(
            "Usage statistics", [] { return std::make_unique<PVN::UsageStatsPermissionForm>(nullptr); },
            [&](PVN::UsageStatsPermissionForm& form) { return form.run(mode); }),
        dialog_case<PVN::GroupSettingsForm>(
            "Group settings", [] { return std::make_unique<PVN::GroupSettingsForm>(nullptr, 0); },
            [](PVN::GroupSettingsForm& form) { return form.execute(); }),
        dialog_case<PVN::BalloonPermissionForm>(
            "Balloon permission", [] { return std::make_unique<PVN::BalloonPermissionForm>(nullptr); },
            [&](PVN::BalloonPermissionForm& form) { return form.execute(choice); }),
        dialog_case<PVN::OverridesForm>(
            "Overrides", [] { return std::make_unique<PVN::OverridesForm>(nullptr); },
            [&](PVN::OverridesForm& form) { return form.execute(overrides); }),
        dialog_case<PVN::ScriptSettingsForm>(
            "Script settings", [&] { return std::make_unique<PVN::ScriptSettingsForm>(nullptr, script); },
            [](PVN::ScriptSettingsForm& form) { return form.execute(); }),
        dialog_case<PVN::InputCacheSettingsForm>(
            "Input cache settings", [&] { return std::make_unique<PVN::InputCacheSettingsForm>(nullptr, cache); },
            [](PVN::InputCacheSettingsForm& form) { return form.execute(); }),
        dialog_case<PVN::OcclusionAdjustmentsForm>(
            "Occlusion adjustments",
            [] { return std::make_unique<PVN::OcclusionAdjustmentsForm>(nullptr, PVN::OcclusionAdjustments()); },
            [](PVN::OcclusionAdjustmentsForm& form) { return form.run(); }),
        dialog_case<PVN::ProgramUpdateForm>(
            "Program update", [] { return std::make_unique<PVN::ProgramUpdateForm>(nullptr); },
            [](PVN::ProgramUpdateForm& form) { return form.run(PVNLib::Version(10, 8)); }),
    };
    check_keyboard(cases);
}

TEST_F(DialogKeyboardTest, RenameTabsTheMessageBoxesAndAbout)
{
    application->add_document(std::make_unique<PVN::Document>(L"Photo"));
    Controls::Form owner(&application->get_environment());
    auto* view = new PVN::DocumentsViewControl(&owner, 31, nullptr);
    std::vector<Case> cases = {
        dialog_case<PVN::RenameTabsForm>(
            "Rename Tabs", [] { return std::make_unique<PVN::RenameTabsForm>(nullptr); },
            [&](PVN::RenameTabsForm& form) { return form.run(*view); }),
    };
    // Every kind of question with a yes and a no: Return gives its yes, Escape its no (the box of kind 0 has
    // only OK, which both keys give).
    static const char* const kind_names[] = {"Message box 0", "Message box 1", "Message box 2", "Message box 3",
                                             "Message box 4", "Message box 5", "Message box 6", "Message box 7"};
    for (std::int32_t kind = 1; kind < PVN::MessageBoxKinds::KIND_COUNT; ++kind)
        cases.push_back(dialog_case<PVN::MessageBoxForm>(
            kind_names[kind],
            [kind] { return std::make_unique<PVN::MessageBoxForm>(nullptr, kind); },
            [kind](PVN::MessageBoxForm& form) {
                return form.execute(L"Save changes to Sky?") == PVN::MessageBoxKinds::get_affirmative_code(kind);
            }));
    check_keyboard(cases);

    // About has only its OK button, which takes Return; Escape closes it as cancelled.
    const std::pair<Qt::Key, std::int32_t> closes[] = {{Qt::Key_Escape, PVN::ModalForm::RESULT_CANCEL},
                                                       {Qt::Key_Return, PVN::ModalForm::RESULT_OK}};
    for (const auto& [key, result] : closes)
    {
        SCOPED_TRACE(static_cast<int>(key));
        PVN::AboutForm about(nullptr);
        Zelk::ReleaseGuard guard(about);
        std::vector<Stop> round;
        later({[] {}, [] {}, [&, key = key] {
                   round = tab_round(about.get_form());
                   press_key(about.get_form(), key);
               }});
        EXPECT_EQ(about.get_form().show_modal(Controls::SHOW_NORMAL), result);
        EXPECT_EQ(round_fault(round), "");
        guard.release();
    }
    owner.release();
}

} // namespace
