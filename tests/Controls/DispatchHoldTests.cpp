#include "Controls/ControlTestSupport.h"

#include "Controls/DispatchHold.h"
#include "Controls/Widgets/Panel.h"
#include "Controls/Widgets/PushButton.h"
#include "Controls/Widgets/WidgetTestSupport.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <string>

using namespace Controls;
using namespace ControlsTests;

namespace
{

QPointer<QWidget> native_widget(Control& control)
{
    return QPointer<QWidget>(control.get_handle().get_view()->get_native_view());
}

// A press handler that lets its button go, as a panel rebuilt by the command it runs does.
struct Remover
{
    ChildControl* doomed = nullptr;
    QPointer<QWidget> native;
    int presses = 0;
    bool alive_after_asking = false;
    void on_press(const MouseEventArgs& arguments)
    {
        ++presses;
        DispatchHold::release_and_delete(doomed);
        // The dispatch still holds the button: it is only hidden.
        alive_after_asking = !native.isNull() && !native->isVisible();
        arguments.event.handled = true;
    }
};

} // namespace

// A press whose handler deletes its own button (or the panel around it) leaves the button to the end of the
// dispatch: every route of the press still touches it afterwards (the AddressSanitizer reports the use after free
// otherwise), and the button is gone once the press has returned.
TEST_F(ControlFixture, AControlDeletedByItsOwnPressGoesWhenThePressHasReturned)
{
    form->show(SHOW_NORMAL);
    const struct
    {
        const char* route;
        bool whole_panel;
        std::function<void(PushButton&)> press;
    } cases[] = {
        {"native action", false, [](PushButton& button) { WidgetTests::send_action(button); }},
        {"press on the button", false,
         [](PushButton& button) {
             WidgetTests::press(button, {5, 5});
         }},
        {"press, the panel asked to go", true,
         [](PushButton& button) {
             WidgetTests::press(button, {5, 5});
         }},
        {"native action, the panel asked to go", true, [](PushButton& button) { WidgetTests::send_action(button); }},
    };
    for (const auto& c : cases)
    {
        auto* panel = new Panel(form.get(), 0);
        panel->set_bounds({0, 0, 200, 100});
        panel->set_visible(true);
        auto* button = new PushButton(panel, false);
        button->set_bounds({10, 10, 90, 31});
        button->set_visible(true);
        Remover remover;
        remover.doomed = c.whole_panel ? static_cast<ChildControl*>(panel) : button;
        remover.native = native_widget(*button);
        const QPointer<QWidget> panel_native = native_widget(*panel);
        button->mouse_down_event.set_handler(Zelk::Events::make_invoke_adapter(&remover, &Remover::on_press));
        c.press(*button);
        EXPECT_EQ(remover.presses, 1) << c.route;
        EXPECT_TRUE(remover.alive_after_asking) << c.route;
        EXPECT_TRUE(remover.native.isNull()) << c.route;
        EXPECT_EQ(panel_native.isNull(), c.whole_panel) << c.route;
        if (!c.whole_panel)
        {
            panel->release();
            delete panel;
        }
    }
}

// Outside a dispatch the control goes at once; a waiting control that its parent deletes first is not deleted
// twice.
TEST_F(ControlFixture, ADeletionOutsideADispatchIsAtOnceAndAWaitingControlGoesOnce)
{
    auto* panel = new Panel(form.get(), 0);
    const QPointer<QWidget> panel_native = native_widget(*panel);
    DispatchHold::release_and_delete(panel);
    EXPECT_TRUE(panel_native.isNull());

    panel = new Panel(form.get(), 0);
    auto* button = new PushButton(panel, false);
    const QPointer<QWidget> button_native = native_widget(*button);
    bool held = false;
    {
        const DispatchHold hold(*button);
        DispatchHold::release_and_delete(button);
        held = !button_native.isNull();
        // The parent's own release takes the waiting button with it.
        panel->release();
        delete panel;
        EXPECT_TRUE(button_native.isNull());
    }
    EXPECT_TRUE(held);
}
