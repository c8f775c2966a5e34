// The frame of the small modal dialogs: a button, Escape and the close box each end the run once, a dialog
// without a text says so, and a dialog whose building fails is not left half made.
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

// One button that ends the run with 7 and an Escape that counts itself and ends with the cancel result.
class Plain : public PVN::ModalForm
{
public:
    Plain() : ModalForm(nullptr, 200, 100, L"Plain")
    {
        build([this](Controls::Panel&) {
            add_button(L"Go", {115, 66, 190, 90}, 1, 7);
            set_escape([this] {
                ++escapes;
                close(RESULT_CANCEL);
            });
        });
    }
    using ModalForm::show_modal;
    int escapes = 0;
};

TEST_F(ModalFormTest, EveryWayOutEndsTheRunOnceWithItsResult)
{
    const struct
    {
        std::function<void(Plain&)> leave;
        std::int32_t result;
        int escapes;
    } ways[] = {
        {[](Plain& form) { click_button(form.get_form(), "Go"); }, 7, 0},
        {[](Plain& form) { press_key(form.get_form(), Qt::Key_Escape); }, PVN::ModalForm::RESULT_CANCEL, 1},
        // The close box ends the run without a result of its own.
        {[](Plain& form) { close_box(form.get_form()); }, 0, 0},
    };
    for (const auto& way : ways)
    {
        Plain form;
        Zelk::ReleaseGuard guard(form);
        later({[&] { way.leave(form); }});
        EXPECT_EQ(form.show_modal(), way.result);
        EXPECT_EQ(form.escapes, way.escapes);
        EXPECT_NE(ParvaneTest::message_of([&] { form.get_text(); }).find(L"no text"), std::wstring::npos);
        guard.release();
    }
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
