// The notice strip and the link hint of the document area, painted on the offscreen platform and pressed
// through the layer's mouse records.
#include "Controls/ControlTestSupport.h"

#include "Controls/SystemColors.h"
#include "Controls/Widgets/InfoTextLabel.h"
#include "Controls/Widgets/LinkWithDescriptionControl.h"
#include "Zelk_UI_Qt/NSView_Wrapper.h"

#include <QCoreApplication>
#include <QEvent>
#include <QImage>
#include <QWidget>

using namespace Controls;
using namespace ControlsTests;

namespace
{

void press(Control& control, const Zelk::NativePoint& point, std::uint32_t button)
{
    auto platform = std::make_shared<Zelk::PlatformEvent>();
    platform->type = Zelk::PET_LEFT_MOUSE_DOWN;
    platform->click_count = 1;
    platform->window_number = 1;
    platform->location_in_window = control.client_to_screen(point);
    Zelk::NativeEvent down(Zelk::EC_EVENT_CLASS_MOUSE, Zelk::EC_EVENT_MOUSE_DOWN, platform);
    down.set_unsigned(Zelk::EC_PARAM_BUTTON, button);
    control.get_handle().get_view()->send_event(down);
    Zelk::NativeEvent up(Zelk::EC_EVENT_CLASS_MOUSE, Zelk::EC_EVENT_MOUSE_UP, platform);
    up.set_unsigned(Zelk::EC_PARAM_BUTTON, button);
    control.get_handle().get_view()->send_event(up);
}

QImage painted(Control& control)
{
    QCoreApplication::processEvents();
    return control.get_handle().get_view()->get_native_view()->grab().toImage();
}

// Counts the paints a widget receives.
class PaintCounter : public QObject
{
public:
    int count = 0;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++count;
        return false;
    }
};

struct Clicks
{
    void on_click(const ControlNotificationEventArgs&) { ++count; }
    int count = 0;
};

// Counts the pixels near a colour in a rectangle given in the control's own coordinates; at scale 2 the grab
// holds two pixels per coordinate each way, so counts are in device pixels.
int pixels_near(const QImage& image, const RGBColor& colour, int left, int top, int right, int bottom)
{
    const double scale = image.devicePixelRatio();
    left = static_cast<int>(left * scale);
    top = static_cast<int>(top * scale);
    right = static_cast<int>(right * scale);
    bottom = static_cast<int>(bottom * scale);
    int count = 0;
    for (int y = std::max(0, top); y < std::min(image.height(), bottom); ++y)
        for (int x = std::max(0, left); x < std::min(image.width(), right); ++x)
        {
            const QColor pixel = image.pixelColor(x, y);
            count += std::abs(pixel.red() - colour.red) + std::abs(pixel.green() - colour.green) +
                                 std::abs(pixel.blue() - colour.blue) <
                             60
                         ? 1
                         : 0;
        }
    return count;
}

} // namespace

TEST_F(ControlFixture, LinkHintTextsFollowTheProjectAndOnlyTheLinkIsPressed)
{
    EXPECT_EQ(LinkWithDescriptionControl::texts_for(false, 3).link, L"Open a new tab.");
    EXPECT_EQ(LinkWithDescriptionControl::texts_for(false, 3).description, L"No open tabs. ");
    EXPECT_EQ(LinkWithDescriptionControl::texts_for(true, 2).description, L"Select an artboard to show here.");
    EXPECT_EQ(LinkWithDescriptionControl::texts_for(true, 2).link, L"");
    EXPECT_EQ(LinkWithDescriptionControl::texts_for(true, 0).link, L"Create an artboard.");

    auto* hint = new LinkWithDescriptionControl(form.get());
    hint->set_bounds({0, 0, 300, 16});
    bool project = false;
    hint->set_texts_provider([&] { return LinkWithDescriptionControl::texts_for(project, 0); });
    Clicks clicks;
    hint->click_event.set_handler(Zelk::Events::make_invoke_adapter(&clicks, &Clicks::on_click));
    hint->set_visible(true);
    // Nothing is hit before the first paint.
    press(*hint, {150, 8}, 1);
    EXPECT_EQ(clicks.count, 0) << hint->get_link_rect().left << " " << hint->get_link_rect().right;

    form->show(SHOW_NORMAL);
    const QImage image = painted(*hint);
    const ControlRect link = hint->get_link_rect();
    ASSERT_GT(link.width(), 20);
    // The whole line is centred and the link ends it.
    EXPECT_GT(link.left, 100);
    EXPECT_LT(link.right, 300);
    const RGBColor link_colour = Utils::get_system_color(1004);
    EXPECT_GT(pixels_near(image, link_colour, int(link.left), 0, int(link.right), 16), 10);
    EXPECT_EQ(pixels_near(image, link_colour, 0, 0, int(link.left) - 2, 16), 0);

    const Zelk::NativePoint middle{(link.left + link.right) / 2, (link.top + link.bottom) / 2};
    press(*hint, middle, 2); // the right button
    EXPECT_EQ(clicks.count, 0);
    press(*hint, {link.left - 20, middle.y}, 1);
    EXPECT_EQ(clicks.count, 0);
    press(*hint, middle, 1);
    EXPECT_EQ(clicks.count, 1);

    // A new scale of the window paints the line again, so that the link is measured in it.
    PaintCounter paints;
    QWidget* view = hint->get_handle().get_view()->get_native_view();
    view->installEventFilter(&paints);
    for (int pass = 0; pass < 3; ++pass)
        QCoreApplication::processEvents();
    paints.count = 0;
    hint->on_scale_changed(2, 2);
    // The repaint is posted to the view, which then asks for its paint.
    for (int pass = 0; pass < 3; ++pass)
        QCoreApplication::processEvents();
    view->removeEventFilter(&paints);
    EXPECT_GT(paints.count, 0);

    // With artboards there is no link to press.
    project = true;
    hint->set_texts_provider([] { return LinkWithDescriptionControl::texts_for(true, 2); });
    hint->invalidate();
    painted(*hint);
    EXPECT_EQ(hint->get_link_rect().width(), 0);
    press(*hint, middle, 1);
    EXPECT_EQ(clicks.count, 1);
    // Disposing drops the click handler.
    hint->dispose();
    EXPECT_EQ(hint->click_event.get_handler(), nullptr);
}

TEST_F(ControlFixture, InfoTextLabelDrawsFromItsIndentAboveAHairline)
{
    auto* label = new InfoTextLabel(form.get());
    label->set_bounds({0, 0, 280, 30});
    label->set_text(L"This filter is not yet imported into the project.");
    label->set_indent(40);
    label->set_visible(true);
    form->show(SHOW_NORMAL);
    const QImage image = painted(*label);
    const RGBColor text = Utils::get_system_color(1003);
    EXPECT_EQ(pixels_near(image, text, 0, 2, 38, 27), 0);
    EXPECT_GT(pixels_near(image, text, 40, 2, 280, 27), 20);
    const RGBColor line = Utils::blend_system_colors(2001, 1003, 50);
    EXPECT_GT(pixels_near(image, line, 0, 29, 40, 30), 30);
    EXPECT_EQ(label->get_indent(), 40);
    EXPECT_EQ(label->get_text(), L"This filter is not yet imported into the project.");
}
