// The frame of the small modal dialogs: the connection window's Cancel, Escape and close box run the caller's
// cancel once, a finish ends the run with its result, and a dialog whose building fails is not left half made.
#include "Application/Dialogs/ConnectServerForm.h"
#include "Application/Dialogs/ModalForm.h"

#include "Application/DialogTestSupport.h"

#include "support/ExceptionMessage.h"

#include "Zelk_Core/Exception.h"

#include <QAbstractButton>

#include <gtest/gtest.h>

namespace
{

using namespace ParvaneApplicationTest;

class ModalFormTest : public ApplicationFixture
{
};

void click_button(Controls::Form& form, const QString& caption)
{
    for (QAbstractButton* button : window_of(form).get_native_window()->findChildren<QAbstractButton*>())
        if (button->text() == caption)
            return button->click();
    ADD_FAILURE() << "no button " << caption.toStdString();
}

TEST_F(ModalFormTest, ConnectionWindowCancelsOnceWhicheverWayTheUserLeavesIt)
{
    const std::function<void(PVN::ConnectServerForm&)> ways[] = {
        [](PVN::ConnectServerForm& form) { click_button(form.get_form(), "Cancel"); },
        [](PVN::ConnectServerForm& form) { press_key(form.get_form(), Qt::Key_Escape); },
        [](PVN::ConnectServerForm& form) { close_box(form.get_form()); },
    };
    for (const auto& leave : ways)
    {
        PVN::ConnectServerForm form(nullptr);
        Zelk::ReleaseGuard guard(form);
        int cancels = 0;
        later({[&] { leave(form); }});
        EXPECT_EQ(form.run(L"Connecting", [](PVN::ConnectServerForm&) {}, [&] { ++cancels; }),
                  PVN::ConnectServerForm::RESULT_CANCELLED);
        EXPECT_EQ(cancels, 1);
        guard.release();
    }
    PVN::ConnectServerForm form(nullptr);
    Zelk::ReleaseGuard guard(form);
    int cancels = 0;
    later({[&] { form.finish(7); }});
    EXPECT_EQ(form.run(L"Connecting", [](PVN::ConnectServerForm&) {}, [&] { ++cancels; }), 7);
    // Finished while starting: no window, no cancel.
    EXPECT_EQ(form.run(L"Connecting", [](PVN::ConnectServerForm& self) { self.finish(3); }, [&] { ++cancels; }), 3);
    EXPECT_EQ(cancels, 0);
    EXPECT_NE(ParvaneTest::message_of([&] { form.get_text(); }).find(L"no text"), std::wstring::npos);
    guard.release();
}

TEST_F(ModalFormTest, ADialogWhoseBuildingFailsPassesTheFailureOnWithItsFormGone)
{
    class Broken : public PVN::ModalForm
    {
    public:
        Broken() : ModalForm(nullptr, 200, 100, L"Broken")
        {
            build([this](Controls::Panel&) {
                add_button(L"OK", {10, 10, 85, 34}, 1, RESULT_OK);
                throw Zelk::RuntimeError(L"No room for the text.");
            });
        }
    };
    EXPECT_EQ(ParvaneTest::message_of([] { Broken broken; }), L"No room for the text.");
}

} // namespace
