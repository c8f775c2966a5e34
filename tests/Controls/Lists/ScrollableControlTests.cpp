#include "Controls/Lists/ListsTestSupport.h"

#include "Controls/Lists/ScrollableControl.h"
#include "support/ExceptionMessage.h"

#include <cmath>

using namespace Controls;
using namespace ListsTests;

namespace
{

// A scrollable control whose content size the test sets.
class Scrolled : public ScrollableControl
{
public:
    Scrolled(Control* parent, bool horizontal_allowed, bool separate_wheel) : ScrollableControl(parent, 0)
    {
        construct_or_release([&] {
            create_view(true, false);
            init_scroll_bars(true, horizontal_allowed, separate_wheel);
        });
    }
    ~Scrolled() override { prepare_destruction(); }

    Zelk::NativeSize get_content_size() const override { return content; }
    bool on_render(Zelk::GraphicsContext&, const Region&) override { return true; }
    void set_content(double width, double height)
    {
        content = {width, height};
        update_scroll_bars();
    }

    Zelk::NativeSize content;
};

class ScrollableControlTest : public ShownFormFixture
{
protected:
    Scrolled& make(bool horizontal_allowed = true, bool separate_wheel = true)
    {
        auto* control = new Scrolled(form.get(), horizontal_allowed, separate_wheel);
        control->set_bounds({10, 10, 210, 110});
        control->m_scroll_event.set_handler(scrolls.adapter());
        return *control;
    }
    NotificationCounter scrolls;
};

} // namespace

TEST_F(ScrollableControlTest, StepsAreCheckedAndKeptOnlyWhenValid)
{
    Scrolled& control = make();
    control.set_scroll_step({0, 0});
    EXPECT_EQ(control.get_scroll_step().height, 0);
    control.set_scroll_step({3, 20});
    for (const Zelk::NativeSize steps : {Zelk::NativeSize{-1, 10}, Zelk::NativeSize{10, -1}, Zelk::NativeSize{NAN, 1}})
    {
        EXPECT_THROW(control.set_scroll_step(steps), Zelk::ArgumentError);
        EXPECT_EQ(control.get_scroll_step().width, 3);
        EXPECT_EQ(control.get_scroll_step().height, 20);
    }
    try
    {
        control.set_scroll_step({-1, 10});
    }
    catch (const Zelk::ArgumentError& error)
    {
        EXPECT_EQ(error.get_message(),
                  L"Invalid step (-1;10) in scrollable control '" + Zelk::describe_object(&control) + L"'.");
    }
}

TEST_F(ScrollableControlTest, ContentSizeDecidesTheScrollersAndTheRange)
{
    Scrolled& control = make();
    control.set_content(0, 500);
    EXPECT_TRUE(control.is_scroll_bar_shown(SCROLL_VERTICAL));
    EXPECT_FALSE(control.is_scroll_bar_shown(SCROLL_HORIZONTAL));
    const ControlRect client = control.get_client_rect();
    // The vertical scroller takes its width from the client area; the height stays whole.
    EXPECT_LT(client.width(), 200);
    EXPECT_EQ(client.height(), 100);
    const Zelk::NativeSize range = control.get_scroll_range();
    EXPECT_EQ(range.width, 0);
    EXPECT_EQ(range.height, 500 - client.height());

    // Wider than the control without a horizontal scroller is refused.
    Scrolled& narrow = make(false);
    narrow.content = {400, 0};
    try
    {
        narrow.update_scroll_bars();
        ADD_FAILURE() << "no error";
    }
    catch (const Zelk::StateError& error)
    {
        EXPECT_NE(error.get_message().find(L"Horizontal scroll bar is not allowed for control"), std::wstring::npos);
    }
}

TEST_F(ScrollableControlTest, PositionsAreClampedAndEachMoveReportsOnceMoreThanNoMove)
{
    Scrolled& control = make();
    control.set_content(0, 500);
    const double end = control.get_scroll_range().height;

    // A move raises the event from the native notification and from the operation.
    control.set_scroll_position(SCROLL_VERTICAL, 40);
    EXPECT_EQ(control.get_scroll_position(SCROLL_VERTICAL), 40);
    EXPECT_EQ(scrolls.count, 2);
    scrolls.count = 0;
    control.set_scroll_position(SCROLL_VERTICAL, 40);
    EXPECT_EQ(scrolls.count, 1);

    struct Case
    {
        double requested, landed;
    };
    for (const Case c : {Case{1e6, end}, Case{-30, 0}, Case{end - 1, end - 1}})
    {
        control.set_scroll_position(SCROLL_VERTICAL, c.requested);
        EXPECT_EQ(control.get_scroll_position(SCROLL_VERTICAL), c.landed) << c.requested;
    }

    // An axis without a shown scroller reads 0 and moves nothing, but still reports.
    scrolls.count = 0;
    control.set_scroll_position(SCROLL_HORIZONTAL, 30);
    EXPECT_EQ(control.get_scroll_position(SCROLL_HORIZONTAL), 0);
    EXPECT_EQ(scrolls.count, 1);

    // A point move reports once for itself, besides the native notifications.
    control.set_scroll_position(SCROLL_VERTICAL, 0);
    scrolls.count = 0;
    control.set_scroll_point({0, 0});
    EXPECT_EQ(scrolls.count, 1);
    control.set_scroll_point({0, 25});
    EXPECT_EQ(control.get_scroll_point().y, 25);
    EXPECT_EQ(scrolls.count, 3);
}

TEST_F(ScrollableControlTest, PlainWheelStepsByWholeStepsPerBegunUnit)
{
    Scrolled& control = make();
    control.set_content(0, 2000);
    struct Case
    {
        double step;
        double delta;
        std::uint64_t modifiers;
        double moved;
    };
    const double page = control.get_page_steps().height;
    ASSERT_GT(page, 0);
    for (const Case c : {Case{20, -1.5, 0, 40}, Case{7.9, -1, 0, 7}, Case{20, -0.1, 0, 20}, Case{20, 1, 0, -20},
                         Case{20, -2, Zelk::PMF_SHIFT, 2 * std::trunc(page)}})
    {
        control.set_scroll_step({0, c.step});
        control.set_scroll_position(SCROLL_VERTICAL, 100);
        send_wheel(control, c.delta, c.modifiers);
        EXPECT_EQ(control.get_scroll_position(SCROLL_VERTICAL), 100 + c.moved) << c.step << " " << c.delta;
    }
}

TEST_F(ScrollableControlTest, AnOutsizedWheelDeltaStopsAtTheEndOfTheRange)
{
    Scrolled& control = make();
    control.set_content(0, 300);
    control.set_scroll_step({0, 20});
    scrolls.count = 0;
    send_wheel(control, -1e9);
    EXPECT_EQ(control.get_scroll_position(SCROLL_VERTICAL), control.get_scroll_range().height);
    // A dozen steps reach the end; one more finds no room. Each step reports twice at most.
    EXPECT_LE(scrolls.count, 2 * 15);

    // A zero step moves nothing and ends at once.
    control.set_scroll_step({0, 0});
    scrolls.count = 0;
    send_wheel(control, 1e9);
    EXPECT_LE(scrolls.count, 2);
}

TEST_F(ScrollableControlTest, NothingScrollsWithoutAShownScrollerOrWithoutAScrollBar)
{
    Scrolled& control = make();
    control.set_content(0, 50);
    control.set_scroll_step({0, 20});
    scrolls.count = 0;
    send_wheel(control, -3);
    EXPECT_EQ(scrolls.count, 0);

    // A control whose scroll bar is gone reads zeros and moves nothing.
    auto* bare = new Scrolled(form.get(), true, true);
    bare->release();
    EXPECT_EQ(bare->get_scroll_range().height, 0);
    EXPECT_EQ(bare->get_page_steps().height, 0);
    delete bare;
}
