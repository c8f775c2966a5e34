#include "Controls/Lists/ListsTestSupport.h"

#include "Controls/Lists/ScrollBox.h"
#include "Controls/Widgets/Panel.h"
#include "support/ExceptionMessage.h"

#include <QCoreApplication>
#include <QScrollArea>
#include <QWheelEvent>

using namespace Controls;
using namespace ListsTests;
using ParvaneTest::message_of;

namespace
{

class ScrollBoxTest : public ShownFormFixture
{
protected:
    ScrollBox& make(bool horizontal_allowed = false)
    {
        box = new ScrollBox(form.get(), true, horizontal_allowed);
        box->set_bounds({10, 10, 210, 160});
        panel = new Panel(box, PANEL_PLAIN);
        panel->set_bounds({0, 0, 200, 150});
        box->set_panel(panel);
        box->m_layout_event.set_handler(layouts.adapter());
        return *box;
    }
    ScrollBox* box = nullptr;
    Panel* panel = nullptr;
    NotificationCounter layouts;
};

} // namespace

TEST_F(ScrollBoxTest, AxesScrollByWhatIsAllowedAndWhatTheChildrenNeed)
{
    ScrollBox& scroll_box = make();
    auto* child = new Panel(panel, PANEL_PLAIN);
    child->set_bounds({0, 0, 100, 50});
    scroll_box.update_layout();
    EXPECT_TRUE(scroll_box.is_vertical_scrolling());
    EXPECT_FALSE(scroll_box.is_horizontal_scrolling());
    child->set_bounds({0, 0, 400, 50});
    scroll_box.update_layout();
    EXPECT_TRUE(scroll_box.is_horizontal_scrolling());
    EXPECT_TRUE(scroll_box.is_vertical_scrolling());
}

TEST_F(ScrollBoxTest, APanelAnchoredOnBothSidesIsNarrowedToTheClientWidth)
{
    ScrollBox& scroll_box = make();
    panel->set_anchors(ANCHOR_LEFT | ANCHOR_RIGHT | ANCHOR_TOP);
    panel->set_bounds({0, 0, 500, 120});
    scroll_box.update_layout();
    EXPECT_EQ(panel->get_bounds().width(), scroll_box.get_client_rect().width());
}

TEST_F(ScrollBoxTest, UpdatesNestAndLayOutOnceAtTheEnd)
{
    ScrollBox& scroll_box = make();
    layouts.count = 0;
    scroll_box.begin_update();
    scroll_box.begin_update();
    scroll_box.end_update();
    EXPECT_EQ(layouts.count, 0);
    scroll_box.end_update();
    EXPECT_EQ(layouts.count, 1);
    EXPECT_EQ(message_of([&] { scroll_box.end_update(); }),
              L"Update count underflow in scrollbox " + Zelk::describe_object(&scroll_box) + L".");
}

TEST_F(ScrollBoxTest, StepsPanelsAndWheels)
{
    ScrollBox& scroll_box = make();
    EXPECT_THROW(scroll_box.set_scroll_step({0, 5}), Zelk::ArgumentError);
    scroll_box.set_scroll_step({0.5, 5});
    EXPECT_EQ(scroll_box.get_scroll_step().width, 0.5);
    EXPECT_EQ(message_of([&] { scroll_box.set_panel(panel); }), L"Unexpected scroll panel re-initialization.");
    // A wheel with nobody listening is still kept from the parents.
    EXPECT_TRUE(send_wheel(scroll_box, -1));

    auto* empty = new ScrollBox(form.get(), true, false);
    EXPECT_EQ(message_of([&] { empty->scroll_to({0, 10}); }), L"Unexpected uninitialized scroll panel.");
    EXPECT_EQ(empty->get_scroll_point().y, 0);
}

namespace
{

// Marks every wheel handled, as an owner that keeps the wheel over a column does.
struct WheelKeeper
{
    int count = 0;
    void on_wheel(const MouseWheelEventArgs& arguments)
    {
        ++count;
        arguments.event.set_handled();
    }
};

// A notch of the wheel down at the point of the widget, as Qt delivers it: to the widget under the pointer
// first, then up through its parents while none takes it.
void wheel_down(QWidget& widget, const QPointF& at)
{
    QWheelEvent wheel(at, widget.mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(&widget, &wheel);
}

void wheel_down(ScrollBox& box)
{
    auto* area = qobject_cast<QScrollArea*>(box.get_handle().get_view()->get_native_view());
    ASSERT_NE(area, nullptr);
    wheel_down(*area->viewport(), QPointF(20, 20));
}

} // namespace

// The box tells its owner of a wheel and scrolls for it whatever the owner made of it.
TEST_F(ScrollBoxTest, TheBoxScrollsForEveryWheelAndTellsItsOwner)
{
    ScrollBox& scroll_box = make();
    panel->set_bounds({0, 0, 200, 1000});
    auto* sheet = new Panel(panel, PANEL_PLAIN);
    sheet->set_bounds({0, 0, 200, 1000});
    scroll_box.update_layout();
    wheel_down(scroll_box);
    const double scrolled = scroll_box.get_scroll_point().y;
    EXPECT_GT(scrolled, 0);

    WheelKeeper keeper;
    scroll_box.m_mouse_wheel_event.set_handler(Zelk::Events::make_invoke_adapter(&keeper, &WheelKeeper::on_wheel));
    wheel_down(scroll_box);
    EXPECT_EQ(keeper.count, 1);
    EXPECT_GT(scroll_box.get_scroll_point().y, scrolled);
}

TEST_F(ScrollBoxTest, APanelThatGoesIsForgotten)
{
    ScrollBox& scroll_box = make();
    panel->release();
    delete panel;
    panel = nullptr;
    EXPECT_EQ(scroll_box.get_panel(), nullptr);
    EXPECT_THROW(scroll_box.scroll_to({0, 0}), Zelk::StateError);
}

// Scrolling the box is a request to its panel, which moves and reports it; a request for the point
// already shown is reported without a move.
TEST_F(ScrollBoxTest, ScrollingAsksThePanelWhichReportsIt)
{
    ScrollBox& scroll_box = make(true);
    panel->set_bounds({0, 0, 400, 500});
    auto* sheet = new Panel(panel, PANEL_PLAIN);
    sheet->set_bounds({0, 0, 400, 500});
    scroll_box.update_layout();
    NotificationCounter scrolls;
    panel->scroll_event.set_handler(scrolls.adapter());
    scroll_box.scroll_to({30, 40});
    EXPECT_EQ(scrolls.count, 1);
    EXPECT_EQ(scroll_box.get_scroll_point().x, 30);
    EXPECT_EQ(scroll_box.get_scroll_point().y, 40);
    scroll_box.scroll_to({30, 40});
    EXPECT_EQ(scrolls.count, 2);
    EXPECT_EQ(scroll_box.get_scroll_point().y, 40);
}

// The form of this one is not shown yet.
class ScrollBoxBeforeShowingTest : public ControlsTests::ControlFixture
{
};

TEST_F(ScrollBoxBeforeShowingTest, ScrollsToAPointBeforeItsFormIsShown)
{
    auto* box = new ScrollBox(form.get(), true, true);
    box->set_bounds({10, 10, 210, 160});
    auto* panel = new Panel(box, PANEL_PLAIN);
    panel->set_bounds({0, 0, 400, 500});
    box->set_panel(panel);
    auto* sheet = new Panel(panel, PANEL_PLAIN);
    sheet->set_bounds({0, 0, 400, 500});
    box->update_layout();
    box->scroll_to({40, 60});
    EXPECT_EQ(box->get_scroll_point().x, 40);
    EXPECT_EQ(box->get_scroll_point().y, 60);
    form->show(SHOW_NORMAL);
    EXPECT_EQ(box->get_scroll_point().x, 40);
    EXPECT_EQ(box->get_scroll_point().y, 60);
}
