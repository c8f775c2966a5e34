// The question box run modally on the offscreen platform: every kind answered by Return, by Escape with and
// without modifiers and by the close box; the layout of its buttons; a long message that scrolls.
#include "Application/Dialogs/MessageBoxForm.h"
#include "Application/Dialogs/MessageBoxKinds.h"
#include "Application/Dialogs/MessageTextArea.h"

#include "Application/DialogTestSupport.h"

#include "Controls/Widgets/Label.h"
#include "Controls/Widgets/PushButton.h"

#include <gtest/gtest.h>

namespace
{

using namespace ParvaneApplicationTest;
using Kinds = PVN::MessageBoxKinds;

// Runs a fresh box of the given kind and returns the code its run ended with. The action is queued
// before execute, because execute does not return until the box is closed; it therefore acts on a
// running box. It has to close the box, directly or through a further later step, or the run goes
// on.
std::int32_t run_box(std::int32_t kind, const std::function<void(PVN::MessageBoxForm&)>& action)
{
    PVN::MessageBoxForm box(nullptr, kind);
    Zelk::ReleaseGuard guard(box);
    later({[&] { action(box); }});
    const std::int32_t code = box.execute(L"Save changes to Sky?");
    guard.release();
    return code;
}

class MessageBoxFormTest : public ApplicationFixture
{
};

TEST_F(MessageBoxFormTest, EveryKindAnswersReturnEscapeAndTheCloseBox)
{
    // Each kind gets seven boxes: Return, plain Escape, three modified Escapes, Escape with Meta,
    // and the close box. A run yields a single code, so no box is used twice.
    for (std::int32_t kind = 0; kind < Kinds::KIND_COUNT; ++kind)
    {
        EXPECT_EQ(run_box(kind, [](PVN::MessageBoxForm& box) { press_key(box.get_form(), Qt::Key_Return); }),
                  Kinds::get_affirmative_code(kind))
            << kind;
        EXPECT_EQ(run_box(kind, [](PVN::MessageBoxForm& box) { press_key(box.get_form(), Qt::Key_Escape); }),
                  Kinds::get_negative_code(kind))
            << kind;
        // Escape with Alt, Ctrl or Shift does nothing: only the close box then ends the run.
        for (const Qt::KeyboardModifier modifier : {Qt::AltModifier, Qt::ControlModifier, Qt::ShiftModifier})
            EXPECT_EQ(run_box(kind,
                              [modifier](PVN::MessageBoxForm& box) {
                                  // The close box is queued as a step of its own, so the box must
                                  // survive the Escape to reach it. Kinds 0 and 2 tell the two
                                  // ways out apart by code, since their plain Escape answers 1 and
                                  // 4 while the close box answers 2.
                                  press_key(box.get_form(), Qt::Key_Escape, modifier);
                                  later({[&box] { close_box(box.get_form()); }});
                              }),
                      Kinds::RESULT_CANCEL)
                << kind << " " << modifier;
        // The Super key (the Control bit) is not among them.
        EXPECT_EQ(
            run_box(kind,
                    [](PVN::MessageBoxForm& box) { press_key(box.get_form(), Qt::Key_Escape, Qt::MetaModifier); }),
            Kinds::get_negative_code(kind))
            << kind;
        // The close box has one answer for every kind, even kind 0, which has no cancel button,
        // and kind 2, whose second button answers No.
        EXPECT_EQ(run_box(kind, [](PVN::MessageBoxForm& box) { close_box(box.get_form()); }), Kinds::RESULT_CANCEL)
            << kind;
    }
}

TEST_F(MessageBoxFormTest, ButtonsAnswerTheirCodes)
{
    EXPECT_EQ(run_box(6, [](PVN::MessageBoxForm& box) { box.get_dont_save_button()->perform_click(); }),
              Kinds::RESULT_DONT_SAVE);
    // The second button carries the code of its kind: in kind 2 it is No, so clicking it gives
    // RESULT_NO and not RESULT_CANCEL.
    EXPECT_EQ(run_box(2, [](PVN::MessageBoxForm& box) { box.get_cancel_button()->perform_click(); }), Kinds::RESULT_NO);
    EXPECT_EQ(run_box(4, [](PVN::MessageBoxForm& box) { box.get_accept_button()->perform_click(); }),
              Kinds::RESULT_OVERWRITE);
    // Without a button (an unknown kind) Escape does nothing and the close box answers 2.
    EXPECT_EQ(run_box(8,
                      [](PVN::MessageBoxForm& box) {
                          // Kind 8 is one past the last valid kind. The form can still be built
                          // and run with it, although the code lookup in Kinds throws for the same
                          // value.
                          press_key(box.get_form(), Qt::Key_Escape);
                          later({[&box] { close_box(box.get_form()); }});
                      }),
              Kinds::RESULT_CANCEL);
}

TEST_F(MessageBoxFormTest, ButtonRowAndHelpLink)
{
    PVN::MessageBoxForm one(nullptr, 0);
    Zelk::ReleaseGuard one_guard(one);
    EXPECT_EQ(one.get_accept_button()->get_bounds().left, 321);
    // Kind 0 has no second button and the getter returns null, so callers must know the kind or
    // check the pointer.
    EXPECT_EQ(one.get_cancel_button(), nullptr);
    one_guard.release();

    PVN::MessageBoxForm save(nullptr, 6);
    Zelk::ReleaseGuard save_guard(save);
    // With two buttons on the right, cancel takes the place at 321 that a lone accept button has,
    // and accept moves 82 to the left, to 239. The third button stands apart at 16.
    EXPECT_EQ(save.get_accept_button()->get_bounds().left, 239);
    EXPECT_EQ(save.get_cancel_button()->get_bounds().left, 321);
    EXPECT_EQ(save.get_dont_save_button()->get_bounds().left, 16);
    EXPECT_EQ(save.get_accept_button()->get_text(), L"Save");
    EXPECT_FALSE(save.get_help_link()->is_visible());
    save_guard.release();
}

TEST_F(MessageBoxFormTest, ALongMessageScrollsInsideTheFixedBox)
{
    PVN::MessageBoxForm box(nullptr, 1);
    Zelk::ReleaseGuard guard(box);
    std::wstring message;
    // Twenty sentences of 53 characters make 1060 characters without a line break, so the text has
    // to be wrapped and then exceeds the area.
    for (int line = 0; line < 20; ++line)
        message += L"This sentence makes the message longer than the box. ";
    later({[&] { box.get_cancel_button()->perform_click(); }});
    EXPECT_EQ(box.execute(message), Kinds::RESULT_CANCEL);
    // Read after the run has ended: the box object outlives execute, and its message area keeps
    // the layout of the last message.
    EXPECT_TRUE(box.get_message_area().is_scrolling());
    EXPECT_EQ(box.get_form().get_client_rect().width(), PVN::MessageBoxForm::WIDTH);
    EXPECT_EQ(box.get_form().get_client_rect().height(), PVN::MessageBoxForm::HEIGHT);
    guard.release();
}

} // namespace
