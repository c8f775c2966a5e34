// The questions and notices with a help link under their text: every one shows its link and its kind's buttons,
// and the main window's question before a filter with unsafe scripts enters the library is asked (No on Return)
// or refused with the link, as the option says.
#include "BrowserWindowFixture.h"

#include "Application/DialogTestSupport.h"

#include "Application/Dialogs/LinkedQuestions.h"
#include "Application/Dialogs/MessageBoxKinds.h"

#include "Controls/Widgets/Label.h"
#include "Controls/Widgets/PushButton.h"

#include "PVNCommon/Preferences/Options.h"
#include "PVNLib/Library/FilterStorage.h"

#include <QTimer>

#include <algorithm>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace
{

using namespace ParvaneApplicationTest;

// What one box showed: its help link and its buttons in focus order.
struct ShownBox
{
    // Stays empty when the box has no link label, so a missing link fails the comparison with the
    // expected text.
    std::wstring link;
    std::vector<std::wstring> buttons;
};

// A box opened by the action blocks it in a modal loop, so the answer has to come from a timer
// that fires inside that loop. Both tests drive their boxes through answer_boxes and then check
// what it noted.
class BrowserLinkedQuestionsTest : public BrowserMessagesTest
{
protected:
    // Runs the action; each box it opens is noted and answered by the button with the caption, or by Return for
    // an empty one.
    std::vector<ShownBox> answer_boxes(const std::wstring& press, const std::function<void()>& action)
    {
        std::vector<ShownBox> shown;
        Zelk::OS::Environment& environment = application->get_environment();
        // The last form dealt with. The timer can tick again before that box has closed, and
        // without this the box would be noted and answered twice.
        Controls::Form* answered = nullptr;
        QTimer timer;
        timer.setInterval(10);
        QObject::connect(&timer, &QTimer::timeout, [&] {
            Controls::Form* form = Controls::Form::get_running_form(environment);
            if (form == nullptr || form == &window->get_form() || form == answered)
                return;
            // Set before the button is pressed, because the press may run further events while the
            // form is still the running one.
            answered = form;
            ShownBox box;
            if (auto* link = find_control<Controls::LinkLabel>(*form))
                box.link = link->get_text();
            Controls::PushButton* pressed = nullptr;
            // Looks exactly two levels down: a button placed directly on the form, or nested
            // deeper, would be neither noted nor pressed.
            for (Controls::ChildControl* child : form->get_children())
                for (Controls::ChildControl* control : child->get_children())
                    if (auto* button = dynamic_cast<Controls::PushButton*>(control))
                    {
                        box.buttons.push_back(button->get_text());
                        if (button->get_text() == press)
                            pressed = button;
                    }
            shown.push_back(box);
            // A caption that no button carries also ends in Return, so a mistyped one gets the
            // default answer instead of hanging the test.
            if (pressed != nullptr)
                pressed->perform_click();
            else
                press_key(*form, Qt::Key_Return);
        });
        timer.start();
        action();
        timer.stop();
        return shown;
    }
};

TEST_F(BrowserLinkedQuestionsTest, EveryLinkedQuestionShowsItsLinkAndItsKindsButtons)
{
    const struct
    {
        // Compared by address with the entry of ALL at the same index, so the rows must keep the
        // order of ALL.
        const PVN::LinkedQuestion* question;
        std::wstring link;
        std::vector<std::wstring> buttons;
        // What Return answers.
        std::int32_t on_return;
    } rows[] = {
        {&PVN::LinkedQuestions::HDR_CLIPPING,
         L"Help: Anti-Aliasing",
         {L"Yes", L"No"},
         PVN::MessageBoxKinds::RESULT_YES},
        {&PVN::LinkedQuestions::UNSAFE_SCRIPTS,
         L"Help: Unsafe Scripts",
         {L"Yes", L"No"},
         PVN::MessageBoxKinds::RESULT_NO},
        {&PVN::LinkedQuestions::UNSAFE_SCRIPTS_REFUSED,
         L"Help: Unsafe Scripts",
         {L"OK"},
         PVN::MessageBoxKinds::RESULT_OK},
    };
    // A question added to ALL without a row here stops the test, and the loop below can index both
    // lists with the same number.
    ASSERT_EQ(std::size(rows), std::size(PVN::LinkedQuestions::ALL));
    for (std::size_t row = 0; row < std::size(rows); ++row)
    {
        EXPECT_EQ(PVN::LinkedQuestions::ALL[row], rows[row].question);
        std::int32_t code = 0;
        const std::vector<ShownBox> shown =
            answer_boxes(L"", [&] { code = PVN::LinkedQuestions::ask(&window->get_form(), *rows[row].question); });
        // Must stop the test on failure, since shown[0] is read next.
        ASSERT_EQ(shown.size(), 1u) << row;
        EXPECT_EQ(shown[0].link, rows[row].link) << row;
        std::vector<std::wstring> buttons = shown[0].buttons;
        // Both sides are sorted because the order within the box is not under test: Yes, No
        // becomes No, Yes on each side.
        std::sort(buttons.begin(), buttons.end());
        std::vector<std::wstring> expected = rows[row].buttons;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(buttons, expected) << row;
        EXPECT_EQ(code, rows[row].on_return) << row;
    }
    EXPECT_EQ(PVN::LinkedQuestions::HDR_CLIPPING.help_topic, 38);
    EXPECT_EQ(PVN::LinkedQuestions::UNSAFE_SCRIPTS.help_topic, 37);
    EXPECT_EQ(PVN::LinkedQuestions::UNSAFE_SCRIPTS_REFUSED.help_topic, 37);
}

TEST_F(BrowserLinkedQuestionsTest, UnsafeScriptsAreOpenedAsTheOptionSays)
{
    PVNCommon::Options& options = application->get_options();
    const struct
    {
        // As the cases show, 0 asks and follows the answer, 1 shows one box and refuses, 2 opens
        // without a box.
        std::uint32_t type;
        std::wstring press;
        bool opened;
        std::size_t boxes;
    } cases[] = {
        {0, L"Yes", true, 1}, {0, L"No", false, 1}, {0, L"", false, 1}, {1, L"", false, 1}, {2, L"", true, 0},
    };
    for (const auto& c : cases)
    {
        options.set_unsafe_script_notification_type(c.type);
        // Starts as the opposite of the expected answer, so only the value the window returns can
        // make the check pass.
        bool opened = !c.opened;
        const std::vector<ShownBox> shown = answer_boxes(c.press, [&] { opened = window->confirm_unsafe_scripts(); });
        EXPECT_EQ(opened, c.opened) << c.type;
        ASSERT_EQ(shown.size(), c.boxes) << c.type;
        for (const ShownBox& box : shown)
            EXPECT_EQ(box.link, L"Help: Unsafe Scripts") << c.type;
    }
    EXPECT_TRUE(take_messages().empty());

    // A filter from outside without unsafe scripts enters without a question, whatever the option.
    options.set_unsafe_script_notification_type(0);
    const std::filesystem::path source =
        std::filesystem::path(PARVANE_EXAMPLES_DIR) / "filters/engine/classes/ColorMapControl.pvxml";
    std::ifstream in(source, std::ios::binary);
    // The extra parentheses around the first argument keep this from being parsed as a function
    // declaration.
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Runs under type 0, the setting that asks, so a filter taken for unsafe would show up here as
    // a box.
    std::vector<ShownBox> shown =
        answer_boxes(L"", [&] { EXPECT_FALSE(storage().import_filter(source.wstring(), bytes).empty()); });
    EXPECT_TRUE(shown.empty());
}

} // namespace
