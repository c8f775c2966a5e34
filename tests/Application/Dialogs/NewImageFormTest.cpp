// The blank image dialog: the size rules as a table, and the dialog run with OK, Return, Cancel and Escape.
#include "Application/Services/ServicesHost.h"
#include "Application/Dialogs/NewImageForm.h"

#include "Application/Dialogs/AlertPresenter.h"

#include "Application/DialogTestSupport.h"

#include "Controls/Widgets/ColorControl.h"
#include "Controls/Widgets/Edit.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace
{

using namespace ParvaneApplicationTest;

// check_size works on the raw field texts and needs no dialog. A missing width is reported first,
// then a missing height, then a size that is too small, then one that is too large. So "0" with no
// height asks for the height, and "0" by "99999" is too small.
TEST(NewImageSize, IsCheckedFieldByFieldInOrder)
{
    const std::wstring too_small = L"The image must have the dimensions of 1x1 pixels or larger.";
    const std::wstring too_large = L"The image dimensions must not exceed 65536x65536 pixels.";
    const struct
    {
        const wchar_t* width;
        const wchar_t* height;
        std::wstring message;
        // Missing fields give icon kind 2, sizes out of range give 1, and an accepted size leaves
        // 0. Text that is no number, such as "abc", is handled as too small and not as missing.
        std::int32_t icon;
    } cases[] = {
        {L"1", L"1", L"", 0},
        {L"65536", L"65536", L"", 0},
        {L"600", L"400", L"", 0},
        {L"", L"", L"Please specify the image width.", 2},
        {L"", L"0", L"Please specify the image width.", 2},
        {L"0", L"", L"Please specify the image height.", 2},
        {L"0", L"10", too_small, 1},
        {L"10", L"0", too_small, 1},
        {L"abc", L"10", too_small, 1},
        {L"65537", L"10", too_large, 1},
        {L"10", L"99999", too_large, 1},
        {L"0", L"99999", too_small, 1},
        // Wider than the field takes when typed: no wrap into the accepted range.
        {L"4294967297", L"10", too_large, 1},
        {L"4294967295", L"10", too_large, 1},
    };
    // The last two rows guard the conversion: cut to 32 bits, 4294967297 would become 1 and pass,
    // and 4294967295 read as signed would be -1 and be called too small.
    for (const auto& test : cases)
    {
        const PVN::NewImageSizeCheck check = PVN::NewImageForm::check_size(test.width, test.height);
        EXPECT_EQ(check.message, test.message) << test.width << L" x " << test.height;
        EXPECT_EQ(check.icon_kind, test.icon) << test.width << L" x " << test.height;
    }
}

class NewImageFormTest : public ApplicationFixture
{
};

TEST_F(NewImageFormTest, TooLargeKeepsTheDialogThenReturnInTheHeightFieldAccepts)
{
    ScriptedAlerts alerts;
    PVN::NewImageForm form(nullptr, PVN::ServicesHost::get().get_help_manager());
    Zelk::ReleaseGuard guard(form);
    // In and out values: run shows them in the fields at the start and overwrites them when the
    // dialog is accepted.
    std::uint32_t width = 600;
    std::uint32_t height = 600;
    double color[4] = {1, 1, 1, 1};
    // The steps run in order inside form.run. The first Return meets a width of 70000, above the
    // limit of 65536, so the dialog must still be open when the second step corrects it.
    later({[&] {
               EXPECT_EQ(form.get_width_edit().get_text(), L"600");
               form.get_width_edit().set_text(L"70000");
               press_key(form.get_form(), Qt::Key_Return);
           },
           [&] {
               EXPECT_TRUE(form.get_form().is_visible());
               form.get_width_edit().set_text(L"320");
               form.get_height_edit().set_text(L"200");
               form.get_swatch().set_color(Controls::RealColor{0.25, 0.5, 0.75, 0.5});
               form.get_height_edit().set_focus();
           },
           [&] { press_key(form.get_form(), Qt::Key_Return); }});
    EXPECT_TRUE(form.run(width, height, color));
    // Exactly one alert: the refused width raised it, and the accepted 320 by 200 added none.
    ASSERT_EQ(alerts.requests().size(), 1u);
    EXPECT_EQ(alerts.requests()[0].message, L"The image dimensions must not exceed 65536x65536 pixels.");
    EXPECT_EQ(alerts.requests()[0].headline, L"New Image");
    EXPECT_EQ(width, 320u);
    EXPECT_EQ(height, 200u);
    // 0.25 and 0.5 are exact in binary, so the doubles can be compared for equality.
    EXPECT_EQ(color[0], 0.25);
    EXPECT_EQ(color[3], 0.5);
    guard.release();
}

// Return on a size the dialog refuses: once the message is answered with Return, the field has the keyboard again
// with its whole text selected, so that what the user types replaces it.
TEST_F(NewImageFormTest, AfterARefusedSizeTheFieldHasTheFocusWithItsTextSelected)
{
    // Here the alert is a real form that runs on top of the dialog, unlike the scripted one above,
    // because the test is about where the focus goes once it closes.
    PVN::AlertPresenter::install();
    struct Restore
    {
        // Takes the presenter out again on every way out of the test, so that it does not stay
        // installed for the tests that follow.
        ~Restore() { PVNCommon::set_message_box_presenter(nullptr); }
    } restore;
    PVN::NewImageForm form(nullptr, PVN::ServicesHost::get().get_help_manager());
    Zelk::ReleaseGuard guard(form);
    // A width of 0 is below the minimum, so the first Return is refused without any typing and the
    // field shows "0".
    std::uint32_t width = 0;
    std::uint32_t height = 600;
    double color[4] = {1, 1, 1, 1};
    QLineEdit* field = nullptr;
    bool alert_shown = false;
    QString focused_text;
    QString selected_text;
    QString typed_text;
    later({[&] {
        field = qobject_cast<QLineEdit*>(form.get_width_edit().get_handle().get_view()->get_native_view());
        ASSERT_NE(field, nullptr);
        // The dialog is the active window, as on a screen, so that its field has the keyboard.
        QApplication::setActiveWindow(field->window());
        form.get_width_edit().set_focus();
        QTest::keyClick(field, Qt::Key_Return);
    }});
    QTimer answer;
    // Looks every 20 ms for the alert. While no form runs, or the running one is still the dialog
    // itself, the tick does nothing and the timer tries again.
    QObject::connect(&answer, &QTimer::timeout, [&] {
        Controls::Form* running = Controls::Form::get_running_form(application->get_environment());
        if (running == nullptr || running == &form.get_form())
            return;
        // Stopped before the key is sent, so that no later tick can press Return in another form.
        answer.stop();
        alert_shown = true;
        press_key(*running, Qt::Key_Return);
        // The empty step leaves one more turn between answering the alert and looking at the
        // focus.
        later({[&] {},
               [&] {
                   QWidget* focused = QApplication::focusWidget();
                   auto* line = qobject_cast<QLineEdit*>(focused);
                   focused_text = line != nullptr ? line->text() : QStringLiteral("<none>");
                   // Has to be read before the typing below, which replaces the selection.
                   selected_text = field->selectedText();
                   EXPECT_EQ(focused, field);
                   // Typing replaces the selected text.
                   QTest::keyClicks(field, "320");
                   // With "0" selected the result is "320"; without the selection the old digit
                   // would remain beside the new ones.
                   typed_text = field->text();
                   // The size is now 320 by 600, which is accepted, and this ends form.run with
                   // true.
                   QTest::keyClick(field, Qt::Key_Return);
               }});
    });
    answer.start(20);
    EXPECT_TRUE(form.run(width, height, color));
    guard.release();
    EXPECT_TRUE(alert_shown);
    EXPECT_EQ(focused_text, QStringLiteral("0"));
    EXPECT_EQ(selected_text, QStringLiteral("0"));
    EXPECT_EQ(typed_text, QStringLiteral("320"));
    EXPECT_EQ(width, 320u);
}

TEST_F(NewImageFormTest, CancelAndEscapeLeaveTheValues)
{
    const std::function<void(PVN::NewImageForm&)> closes[] = {
        [](PVN::NewImageForm& form) { press_key(form.get_form(), Qt::Key_Escape); },
        [](PVN::NewImageForm& form) { close_box(form.get_form()); },
    };
    for (const auto& close : closes)
    {
        PVN::NewImageForm form(nullptr, PVN::ServicesHost::get().get_help_manager());
        Zelk::ReleaseGuard guard(form);
        std::uint32_t width = 600;
        std::uint32_t height = 500;
        double color[4] = {1, 1, 1, 1};
        later({[&] {
                   form.get_width_edit().set_text(L"12");
                   form.get_swatch().set_color(Controls::RealColor{0, 0, 0, 1});
                   // With a modifier Escape does not close.
                   press_key(form.get_form(), Qt::Key_Escape, Qt::ShiftModifier);
               },
               [&] {
                   // Being visible here proves that Shift with Escape was ignored; only then is
                   // the way out under test used.
                   EXPECT_TRUE(form.get_form().is_visible());
                   close(form);
               }});
        // Both ways out return false and leave the caller's variables alone: the width of 12 and
        // the black set in the dialog are dropped.
        EXPECT_FALSE(form.run(width, height, color));
        EXPECT_EQ(width, 600u);
        EXPECT_EQ(height, 500u);
        EXPECT_EQ(color[0], 1.0);
        guard.release();
    }
}

} // namespace
