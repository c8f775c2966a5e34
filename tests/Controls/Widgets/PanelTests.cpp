#include "Controls/Widgets/WidgetTestSupport.h"

#include "Controls/Form.h"
#include "Controls/SystemColors.h"
#include "Controls/Widgets/Panel.h"
#include "Zelk_UI_Qt/NSScroller_Wrapper.h"

using namespace Controls;
using namespace ControlsTests;
using namespace WidgetTests;

namespace
{

struct PanelEvents
{
    int scrolls = 0;
    std::vector<bool> shows;
    void on_scroll(const ControlNotificationEventArgs&) { ++scrolls; }
    void on_show(const ShowEventArgs& arguments) { shows.push_back(arguments.shown); }
};

} // namespace

TEST_F(ControlFixture, PanelRefusesStylesAboveFive)
{
    try
    {
        new Panel(form.get(), 6);
        FAIL() << "no error";
    }
    catch (const Zelk::ArgumentError& error)
    {
        EXPECT_NE(error.get_message().find(L"Invalid style 6 for panel <"), std::wstring::npos) << error.get_message();
    }
    EXPECT_TRUE(form->get_children().empty());
}

TEST_F(ControlFixture, FramedPanelsLayOutInsideTheirFrame)
{
    for (std::uint32_t style : {0u, 3u, 4u, 5u})
    {
        auto* panel = new Panel(form.get(), style);
        panel->set_bounds({10, 10, 110, 60});
        const double inset = style == 3 || style == 4 ? 1.0 : 0.0;
        EXPECT_EQ(panel->get_client_rect(), (ControlRect{inset, inset, 100 - inset, 50 - inset})) << style;
    }
}

TEST_F(ControlFixture, FittingPanelCoversItsChildrenAndTheParentsClientArea)
{
    form->show(SHOW_NORMAL);
    auto* outer = new Panel(form.get(), 0);
    outer->set_bounds({0, 0, 400, 200});
    auto* content = new Panel(outer, PANEL_FIT_CHILDREN);
    content->set_bounds({0, 0, 10, 10});
    auto* child = new Panel(content, 0);

    child->set_bounds({250, 450, 300, 500});
    EXPECT_EQ(content->get_bounds(), (ControlRect{0, 0, 400, 500}));
    child->set_bounds({50, 50, 100, 100});
    EXPECT_EQ(content->get_bounds(), (ControlRect{0, 0, 400, 200}));

    // Inside a bracket the children's changes wait; the last release fits once.
    content->lock_resize(false);
    content->lock_resize(false);
    child->set_bounds({500, 0, 600, 300});
    EXPECT_EQ(content->get_bounds(), (ControlRect{0, 0, 400, 200}));
    content->lock_resize(true);
    EXPECT_EQ(content->get_bounds(), (ControlRect{0, 0, 400, 200}));
    content->lock_resize(true);
    EXPECT_EQ(content->get_bounds(), (ControlRect{0, 0, 600, 300}));

    try
    {
        content->lock_resize(true);
        FAIL() << "no error";
    }
    catch (const Zelk::RuntimeError& error)
    {
        EXPECT_NE(error.get_message().find(L"Resize notification counter underflow in panel"), std::wstring::npos);
    }
    EXPECT_EQ(content->get_resize_lock_count(), 0);
}

TEST_F(ControlFixture, PanelPaintsBackgroundAndFrameByStyle)
{
    const Rgb background = rgb(Utils::get_system_color(1));
    struct Case
    {
        std::uint32_t style;
        bool transparent;
        Rgb edge;
        Rgb inside;
    };
    const Rgb untouched{10, 200, 30};
    const Case cases[] = {
        {0, false, background, background},
        {3, false, rgb(Utils::get_system_color(5)), background},
        {4, false, rgb(Utils::blend_system_colors(1000, 0, 65)), background},
        {3, true, untouched, untouched},
    };
    for (const Case& c : cases)
    {
        auto* panel = new Panel(form.get(), c.style);
        panel->set_bounds({0, 0, 40, 30});
        panel->set_transparent(c.transparent);
        Canvas canvas(40, 30, 1, untouched);
        paint(*panel, canvas);
        EXPECT_TRUE(near(canvas.at(0, 15), c.edge, 2)) << c.style << " edge";
        EXPECT_TRUE(near(canvas.at(20, 15), c.inside, 2)) << c.style << " inside";
        panel->release();
        delete panel;
    }
}

TEST_F(ControlFixture, ScrollRequestRaisesTheScrollEventNotTheShowEvent)
{
    form->show(SHOW_NORMAL);
    auto* host =
        new NativeHost(form.get(), new Zelk::NSScrollView_Wrapper(true, false, {0, 0, 0, 0}), {0, 0, 100, 100});
    auto* content = new Panel(host, 0);
    content->set_bounds({0, 0, 100, 400});
    PanelEvents events;
    content->scroll_event.set_handler(Zelk::Events::make_invoke_adapter(&events, &PanelEvents::on_scroll));
    content->show_event.set_handler(Zelk::Events::make_invoke_adapter(&events, &PanelEvents::on_show));

    Zelk::send_scroll_to_point_event(native_view(*content), 0, 50);
    EXPECT_EQ(events.scrolls, 1);
    EXPECT_TRUE(events.shows.empty());
    EXPECT_EQ(native_view(*content).get_scroll_point().y, 50.0);
}
