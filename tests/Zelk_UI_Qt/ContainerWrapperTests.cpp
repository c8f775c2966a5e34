/*
 * Checks the Qt scroller, scroll view, pop-up button and box wrappers against real widgets: their
 * frames, scrolling and events and, for the pop-up button, the pixels it draws. A test drives a
 * wrapper or the Qt widget beneath it, and where events matter EventRecorder notes the ids that
 * reach the callback. A reported frame may be smaller than its widget, so get_frame() is compared
 * with platform_frame(). A child's wrapper is disposed of apart from its container's, because the
 * end of the container does not end it.
 */
#include "support/QtTestApplication.h"

#include "Zelk_UI/CocoaRuntimeError.h"
#include "Zelk_UI_Qt/NSPopUpButton_Wrapper.h"
#include "Zelk_UI_Qt/NSScroller_Wrapper.h"

#include <QApplication>
#include <QAbstractItemView>
#include <QComboBox>
#include <QImage>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>
#include <QWidget>

#include <gtest/gtest.h>

#include <vector>

using namespace Zelk;

namespace
{

struct EventRecorder
{
    std::vector<std::int32_t> ids;

    static bool callback(NativeEvent* event, void* data)
    {
        static_cast<EventRecorder*>(data)->ids.push_back(event->get_event_id());
        return false;
    }

    std::size_t count(std::int32_t id) const
    {
        return static_cast<std::size_t>(std::count(ids.begin(), ids.end(), id));
    }
};

NativeRect platform_frame(const NSView_Wrapper& wrapper)
{
    const QRect g = wrapper.get_native_view()->geometry();
    return {double(g.x()), double(g.y()), double(g.width()), double(g.height())};
}

// Sends a wheel event of a plain mouse (no phase) or of a trackpad (with phases) to the widget.
bool wheel(QWidget* widget, bool plain_mouse)
{
    const QPointF at(10, 10);
    QWheelEvent event(at, widget->mapToGlobal(at), plain_mouse ? QPoint() : QPoint(0, -30), QPoint(0, -120),
                      Qt::NoButton, Qt::NoModifier, plain_mouse ? Qt::NoScrollPhase : Qt::ScrollUpdate, false);
    QApplication::sendEvent(widget, &event);
    return event.isAccepted();
}

class ContainerWrapperTest : public ::testing::Test
{
protected:
    void SetUp() override { ZelkQtTests::application(); }
};

} // namespace

TEST_F(ContainerWrapperTest, ScrollerClampsItsPositionAndReportsEveryScroll)
{
    EventRecorder recorder;
    auto* scroller = new NSScroller_Wrapper(true, true, true, {0, 0, 100, 100});
    scroller->set_callback(EventRecorder::callback, &recorder);
    // Qt holds back the resize events of a hidden widget until it is shown, so the view is shown
    // before sizes are read from it.
    scroller->get_native_view()->show();
    scroller->set_document_size(50, 40);
    scroller->scroll_to(30, 30);
    // A document of 50 x 40 fits in the view, so there is nowhere to scroll and the position stays
    // at 0.
    EXPECT_EQ(scroller->get_scroll_position(), (NativePoint{0, 0}));

    scroller->set_document_size(400, 300);
    // Lets Qt finish the layout for the larger document; a content size read before that could
    // still be the old one.
    QApplication::processEvents();
    const NativeSize content = scroller->get_content_size();
    scroller->scroll_to(1000, -5);
    // 1000 is cut to the farthest position, the document width less the visible width, and -5 is
    // raised to 0.
    EXPECT_EQ(scroller->get_scroll_position(), (NativePoint{400 - content.width, 0}));
    EXPECT_GE(recorder.count(EC_EVENT_CONTROL_HIT), 1u);
    // A page keeps the page amount of the document in view (10 units at first), also after the frame changes.
    auto* area = qobject_cast<QScrollArea*>(scroller->get_native_view());
    EXPECT_EQ(scroller->get_page_scroll(), (NativeSize{10, 10}));
    // Qt's page step is the distance moved, so it is the viewport height less the 10 units that
    // remain in view.
    EXPECT_EQ(area->verticalScrollBar()->pageStep(), area->viewport()->height() - 10);
    scroller->set_line_scroll(3, 4);
    scroller->set_page_scroll(30, 40);
    EXPECT_EQ(scroller->get_line_scroll(), (NativeSize{3, 4}));
    EXPECT_EQ(scroller->get_page_scroll(), (NativeSize{30, 40}));
    EXPECT_EQ(area->horizontalScrollBar()->pageStep(), area->viewport()->width() - 30);
    EXPECT_EQ(area->verticalScrollBar()->pageStep(), area->viewport()->height() - 40);
    scroller->set_frame({0, 0, 160, 120});
    scroller->set_document_size(500, 400);
    QApplication::processEvents();
    // The page step depends on the viewport, so it must be worked out again after a resize for 30
    // and 40 to still hold.
    EXPECT_EQ(area->horizontalScrollBar()->pageStep(), area->viewport()->width() - 30);
    EXPECT_EQ(area->verticalScrollBar()->pageStep(), area->viewport()->height() - 40);
    EXPECT_GT(NSScroller_Wrapper::get_scroller_width(), 0);

    // A plain mouse wheel goes to the views behind; a trackpad scrolls.
    EXPECT_FALSE(wheel(area->viewport(), true));
    scroller->scroll_to(0, 0);
    wheel(area->viewport(), false);
    EXPECT_GT(scroller->get_scroll_position().y, 0);
    EXPECT_THROW(scroller->add_tab(u"x"), CocoaRuntimeError);
    scroller->dispose();
}

TEST_F(ContainerWrapperTest, ScrollViewReportsWheelsAndScrollsItsDocument)
{
    EventRecorder recorder;
    auto* view = new NSScrollView_Wrapper(true, false, {0, 0, 100, 100});
    view->set_callback(EventRecorder::callback, &recorder);
    view->get_native_view()->show();
    NSView_Wrapper* document = NSView_Wrapper::create_view({0, 0, 100, 500});
    view->add_subview(*document);
    QApplication::processEvents();
    auto* area = qobject_cast<QScrollArea*>(view->get_native_view());
    // The added document becomes the scroll area's own widget, which is what lets Qt scroll it.
    EXPECT_EQ(area->widget(), document->get_native_view());
    // Here a plain mouse wheel both reports an event and scrolls, unlike in NSScroller_Wrapper,
    // which lets it pass.
    wheel(area->viewport(), true);
    EXPECT_EQ(recorder.count(EC_EVENT_MOUSE_WHEEL), 1u);
    EXPECT_GT(document->get_scroll_point().y, 0);
    view->dispose();
    document->dispose();
}

TEST_F(ContainerWrapperTest, PopUpButtonListsAndHits)
{
    EventRecorder recorder;
    auto* popup = new NSPopUpButton_Wrapper({10, 10, 120, 22});
    popup->set_callback(EventRecorder::callback, &recorder);
    // Made with the frame as given; the reported frame is the button without its 2-point margin.
    EXPECT_EQ(platform_frame(*popup), (NativeRect{10, 10, 120, 22}));
    // The margin of 2 is taken off each side: 10 + 2 = 12, 120 - 4 = 116 and 22 - 4 = 18. Setting
    // a frame goes the other way: 10 - 2 = 8, 120 + 4 = 124 and 22 + 4 = 26.
    EXPECT_EQ(popup->get_frame(), (NativeRect{12, 12, 116, 18}));
    popup->set_frame({10, 10, 120, 22});
    EXPECT_EQ(platform_frame(*popup), (NativeRect{8, 8, 124, 26}));
    EXPECT_EQ(popup->get_frame(), (NativeRect{10, 10, 120, 22}));
    EXPECT_EQ(popup->get_selected_title(), std::nullopt);
    popup->add_item(u"One");
    popup->add_item(u"Three");
    popup->insert_item(u"Two", 1);
    EXPECT_EQ(popup->get_item_count(), 3);
    popup->select_item(2);
    EXPECT_EQ(popup->get_selected_title(), u"Three");
    popup->remove_item(0);
    // The selection follows its item: "Three" moves from index 2 to 1 as "One" goes.
    EXPECT_EQ(popup->get_selected_index(), 1);
    EXPECT_THROW(popup->remove_item(5), CocoaRuntimeError);
    EXPECT_THROW(popup->insert_item(u"x", 3), CocoaRuntimeError);
    popup->select_item(-1);
    EXPECT_EQ(popup->get_selected_index(), -1);

    auto* combo = qobject_cast<QComboBox*>(popup->get_native_view());
    // Qt sends activated when a user picks an item, so it is emitted by hand here. The count of 1
    // also shows that the select_item() calls above reported no hit.
    Q_EMIT combo->activated(0);
    EXPECT_EQ(recorder.count(EC_EVENT_CONTROL_HIT), 1u);

    // 3 wide: reported without inset.
    combo->setGeometry(0, 0, 3, 20);
    // Taking 4 from a width of 3 would give a negative size, so the frame is reported whole,
    // height included.
    EXPECT_EQ(popup->get_frame(), (NativeRect{0, 0, 3, 20}));
    popup->dispose();
}

TEST_F(ContainerWrapperTest, PopUpButtonDrawsAndTakesPressesWithinItsFrame)
{
    QWidget parent;
    parent.resize(160, 60);
    QPalette palette = parent.palette();
    // The parent is filled with plain white so that another colour in the image must come from the
    // pop-up button.
    palette.setColor(QPalette::Window, Qt::white);
    parent.setPalette(palette);
    parent.setAutoFillBackground(true);
    auto* popup = new NSPopUpButton_Wrapper({0, 0, 0, 0});
    popup->get_native_view()->setParent(&parent);
    popup->set_frame({10, 10, 120, 22});
    popup->add_item(u"Normal");
    popup->select_item(0);
    EXPECT_EQ(popup->get_drawn_frame(), popup->get_frame());
    const QImage shot = parent.grab().toImage();
    const auto blank = [&](int x, int y) { return shot.pixelColor(x, y) == QColor(Qt::white); };
    // The margin the widget keeps around the button stays the parent's; the bezel reaches the frame's edges.
    for (int x = 20; x < 120; x += 10)
    {
        SCOPED_TRACE(x);
        // The frame covers y 10 to 31 and the widget 8 to 33, so rows 8, 9, 32 and 33 are margin.
        EXPECT_TRUE(blank(x, 8) && blank(x, 9) && blank(x, 32) && blank(x, 33));
        EXPECT_FALSE(blank(x, 10));
        EXPECT_FALSE(blank(x, 31));
    }
    for (int y = 14; y < 28; y += 4)
    {
        SCOPED_TRACE(y);
        EXPECT_TRUE(blank(8, y) && blank(9, y) && blank(130, y) && blank(131, y));
        EXPECT_FALSE(blank(10, y));
        EXPECT_FALSE(blank(129, y));
    }

    auto* combo = qobject_cast<QComboBox*>(popup->get_native_view());
    const auto press = [&](QPointF at) {
        QMouseEvent event(QEvent::MouseButtonPress, at, combo->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(combo, &event);
    };
    // Positions are in the widget's own coordinates: (1, 1) is within the 2-point margin, (60, 13)
    // near the middle of the button.
    press({1, 1});
    EXPECT_FALSE(combo->view()->isVisible());
    press({60, 13});
    EXPECT_TRUE(combo->view()->isVisible());
    combo->hidePopup();
    popup->get_native_view()->setParent(nullptr);
    popup->dispose();
}

TEST_F(ContainerWrapperTest, BoxChildrenKeepTheirReportedFrames)
{
    auto* box = new NSBox_Wrapper({10, 10, 200, 100});
    EXPECT_EQ(platform_frame(*box), (NativeRect{10, 10, 200, 100}));
    // The box keeps 3 at the left, right and bottom and nothing at the top: 200 - 6 = 194 and 100
    // - 3 = 97.
    EXPECT_EQ(box->get_frame(), (NativeRect{13, 10, 194, 97}));
    box->set_frame({10, 10, 200, 100});
    EXPECT_EQ(platform_frame(*box), (NativeRect{7, 10, 206, 103}));
    EXPECT_EQ(box->get_frame(), (NativeRect{10, 10, 200, 100}));
    box->set_text(u"Group");
    EXPECT_EQ(box->get_text(), u"Group");
    NSView_Wrapper* child = NSView_Wrapper::create_view({20, 30, 40, 10});
    box->add_subview(*child);
    EXPECT_EQ(child->get_frame(), (NativeRect{20, 30, 40, 10}));
    // The child's wrapper reports the frame it was given, while its widget sits 4 further left and
    // 14 further up, so the wrapper has to convert between the two positions.
    EXPECT_EQ(platform_frame(*child), (NativeRect{16, 16, 40, 10}));
    box->dispose();
    // The child view went with the box; its wrapper goes on its own.
    child->dispose();
}
