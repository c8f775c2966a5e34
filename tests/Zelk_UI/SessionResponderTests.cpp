/*
 * Checks how a SessionResponder answers panels and message boxes from a script instead of a user.
 * Answers are taken in the order of the script. A message box whose answer does not fit gets its
 * default button, and a panel with no answer left gets an empty list. The log on stderr is
 * captured and searched for what was answered and why.
 */
#include "Zelk_UI/SessionResponder.h"

#include <gtest/gtest.h>

using Zelk::SessionResponder;

TEST(SessionResponderTest, AnswersInOrderAndGivesTheSafeAnswerToWhatTheScriptDoesNotAnswer)
{
    SessionResponder responder("# a session's dialogs\n"
                               "files /tmp/a.pvf /tmp/b.pvf\n"
                               "\n"
                               "button Don't Save\n"
                               "cancel\n"
                               "file /tmp/c.pvf\n"
                               "button Nowhere\n");
    testing::internal::CaptureStderr();
    EXPECT_EQ(responder.answer_panel(L"Open Filter", true), (std::vector<std::wstring>{L"/tmp/a.pvf", L"/tmp/b.pvf"}));
    // The next answer, "button Don't Save", names the button at index 1 and wins over the default
    // 0. The script's comment and blank lines count as no answer.
    EXPECT_EQ(responder.answer_message(L"Save changes?", {L"Save", L"Don't Save", L"Cancel"}, 0), 1u);
    EXPECT_TRUE(responder.answer_panel(L"Save As", false).empty());
    // An answer of the other kind is used up and the message box gets its default button.
    EXPECT_EQ(responder.answer_message(L"Replace?", {L"Replace", L"Cancel"}, 1), 1u);
    EXPECT_EQ(responder.answer_message(L"Quit?", {L"Quit", L"Cancel"}, 1), 1u); // no such button
    EXPECT_TRUE(responder.answer_panel(L"Export", false).empty());              // none left
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("session responder: panel 'Open Filter': /tmp/a.pvf /tmp/b.pvf"), std::string::npos) << log;
    EXPECT_NE(log.find("the answer 'file' does not fit the message 'Replace?'"), std::string::npos) << log;
    EXPECT_NE(log.find("the message 'Quit?' has no button 'Nowhere'"), std::string::npos) << log;
    EXPECT_NE(log.find("no answer left for the panel 'Export'"), std::string::npos) << log;
}

TEST(SessionResponderTest, ShowLetsOnlyThePanelItIsForShow)
{
    SessionResponder responder("show\nfile /tmp/a.png\nshow\n");
    testing::internal::CaptureStderr();
    EXPECT_TRUE(responder.shows_panel(L"Open Image"));
    // The next panel is answered from the script; "show" answers no message box.
    EXPECT_FALSE(responder.shows_panel(L"Save Image As"));
    // The refused shows_panel() left the file answer in place, so this call still finds it.
    EXPECT_EQ(responder.answer_panel(L"Save Image As", false), (std::vector<std::wstring>{L"/tmp/a.png"}));
    EXPECT_EQ(responder.answer_message(L"Replace?", {L"Replace", L"Cancel"}, 1), 1u);
    // The message box used up the last "show", so this panel is not shown.
    EXPECT_FALSE(responder.shows_panel(L"Open Project"));
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("session responder: panel 'Open Image': shown"), std::string::npos) << log;
}
