/*
 * Builds two kinds of scrolling container on QScrollArea. Both share configure() for their setup
 * and area_of() to get from the native view back to its area; where no area is found, positions
 * and sizes read from it come back as defaults. The scroller makes its own blank document, and its
 * position lives in the two Qt scroll bars, whose valueChanged signal sends the control event. The
 * scroll view starts without a document and borrows the view of a child wrapper, so it has to give
 * that widget up before the area would delete it.
 */
#include "Zelk_UI_Qt/NSScroller_Wrapper.h"

#include "Zelk_UI_Qt/QtApplicationSetup.h"
#include "Zelk_UI_Qt/QtHelpers.h"
#include "Zelk_UI_Qt/QtEvents.h"

#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace Zelk
{

using QtPlatform::to_qrect;

namespace
{

// A whole number of pixels for a size or position given in doubles (NaN reads as 0).
int whole(double value)
{
    // std::clamp hands a NaN back unchanged and std::lround has no defined result for one, so it
    // is caught first.
    if (std::isnan(value))
        return 0;
    // The limits fit in an int, so the cast cannot overflow. Halves round away from zero: 2.5
    // gives 3 and -2.5 gives -3.
    return static_cast<int>(std::lround(std::clamp(value, -1.0e9, 1.0e9)));
}

void configure(QScrollArea& area, bool vertical, bool horizontal, const NativeRect& frame)
{
    area.setGeometry(to_qrect(frame));
    area.setFrameShape(QFrame::NoFrame);
    // The document keeps the size it is given; a resizable one would be fitted to the viewport,
    // and set_document_size would not hold.
    area.setWidgetResizable(false);
    area.setVerticalScrollBarPolicy(vertical ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    area.setHorizontalScrollBarPolicy(horizontal ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
}

// Puts the page amounts back at each point where QScrollArea sets the page steps itself: a layout
// request, its own resize and a resize of the document. In all three handlers the base class has
// to run first, or its value would replace the one set here.
class ZelkScroller : public QScrollArea
{
public:
    bool treat_simple_mouse_wheel_separately = false;

    // The page amounts: how much of the document stays in view when the scroller pages.
    void set_page_amounts(double horizontal, double vertical)
    {
        m_page_horizontal = horizontal;
        m_page_vertical = vertical;
        apply_page_steps();
    }

    // A page moves by the visible extent less the page amount, at least by one unit.
    void apply_page_steps()
    {
        // With a viewport 200 wide and an amount of 10, a page moves 190; with an amount of 250
        // the difference is -50 and the step becomes 1.
        horizontalScrollBar()->setPageStep(std::max(1, viewport()->width() - whole(m_page_horizontal)));
        verticalScrollBar()->setPageStep(std::max(1, viewport()->height() - whole(m_page_vertical)));
    }

protected:
    // The area sets its page steps to the visible extent whenever it lays out its bars: the amounts go on top.
    bool event(QEvent* event) override
    {
        const bool handled = QScrollArea::event(event);
        if (event->type() == QEvent::LayoutRequest)
            apply_page_steps();
        return handled;
    }
    void resizeEvent(QResizeEvent* event) override
    {
        QScrollArea::resizeEvent(event);
        apply_page_steps();
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // QScrollArea installs itself as an event filter on its document, which is how a resize of
        // the document arrives here.
        const bool handled = QScrollArea::eventFilter(watched, event);
        if (watched == widget() && event->type() == QEvent::Resize)
            apply_page_steps();
        return handled;
    }

    void wheelEvent(QWheelEvent* event) override
    {
        // A notched mouse wheel goes to the views behind.
        if (treat_simple_mouse_wheel_separately && QtPlatform::is_notched_wheel(*event))
        {
            // Qt passes an ignored wheel event on to the parent widget.
            event->ignore();
            return;
        }
        QScrollArea::wheelEvent(event);
    }

private:
    double m_page_horizontal = 0;
    double m_page_vertical = 0;
};

class ZelkScrollView : public QScrollArea, public ZelkViewLink
{
public:
protected:
    // The owner hears of every wheel; the view scrolls whatever the owner answers.
    void wheelEvent(QWheelEvent* event) override
    {
        // Without a wrapper there is no owner to tell, and the view still scrolls.
        if (m_wrapper)
        {
            auto record = std::make_shared<const PlatformEvent>(QtPlatform::platform_wheel_event(*event, this));
            QtPlatform::EventGuard::guard([&] { send_scroll_wheel_event(*m_wrapper, record); });
        }
        QScrollArea::wheelEvent(event);
    }
};

// Serves both containers, since each derives from QScrollArea. The result is null for a null view
// or one of another kind, so callers test it.
QScrollArea* area_of(QWidget* view)
{
    return qobject_cast<QScrollArea*>(view);
}

// The viewport leaves out the room taken by scroll bars, so this can be smaller than the frame.
NativeSize viewport_size(const QScrollArea* area)
{
    if (!area)
        return {};
    return {double(area->viewport()->width()), double(area->viewport()->height())};
}

QWidget* create_scroller(bool vertical, bool horizontal, bool separate_wheel, const NativeRect& frame)
{
    auto* scroller = new ZelkScroller;
    configure(*scroller, vertical, horizontal, frame);
    scroller->treat_simple_mouse_wheel_separately = separate_wheel;
    auto* document = new QWidget;
    // At the size of the viewport the document just fits, so there is nothing to scroll at first.
    document->resize(scroller->viewport()->size());
    scroller->setWidget(document);
    // The scroller draws no background of its own.
    scroller->viewport()->setAutoFillBackground(false);
    // setWidget switches this fill on for the widget it takes, so it can only be switched off
    // afterwards.
    document->setAutoFillBackground(false);
    return scroller;
}

} // namespace

NSScroller_Wrapper::NSScroller_Wrapper(bool has_vertical_scroller, bool has_horizontal_scroller,
                                       bool treat_simple_mouse_wheel_separately, const NativeRect& frame)
    : NSView_Wrapper(
          create_scroller(has_vertical_scroller, has_horizontal_scroller, treat_simple_mouse_wheel_separately, frame))
{
    QScrollArea* area = area_of(get_native_view());
    for (QScrollBar* bar : {area->horizontalScrollBar(), area->verticalScrollBar()})
    {
        // Any change of value counts, whether by the user or through scroll_to. A move along both
        // axes changes two bars and so sends two events.
        QObject::connect(bar, &QScrollBar::valueChanged, area, [this] {
            if (!has_callback())
                return;
            QtPlatform::EventGuard::guard([this] {
                NativeEvent record(EC_EVENT_CLASS_CONTROL, EC_EVENT_CONTROL_HIT);
                send_event(record);
            });
        });
    }
    // The widget starts with page amounts of 0; this hands it the wrapper's defaults of 10.
    set_page_scroll(m_page_scroll.width, m_page_scroll.height);
}

// The lambdas hold a bare pointer to this wrapper, so they are cut off before the base class is
// torn down; a bar that moves later must not call into it. The null slot drops every connection
// from that signal to the area, which suits teardown only.
NSScroller_Wrapper::~NSScroller_Wrapper()
{
    if (QScrollArea* area = area_of(get_native_view()))
        for (QScrollBar* bar : {area->horizontalScrollBar(), area->verticalScrollBar()})
            QObject::disconnect(bar, &QScrollBar::valueChanged, area, nullptr);
}

void NSScroller_Wrapper::scroll_to(double x, double y)
{
    QScrollArea* area = area_of(get_native_view());
    if (!area)
        return;
    const NativeSize document = get_document_size();
    const NativeSize content = get_content_size();
    // A document 500 high in a view of 200 gives a vertical limit of 300, so a y of 450 lands on
    // 300. For a document smaller than the view the limit stays at 0, because std::clamp needs an
    // upper bound that is not below the lower one.
    const double max_x = std::max(0.0, document.width - content.width);
    const double max_y = std::max(0.0, document.height - content.height);
    area->horizontalScrollBar()->setValue(whole(std::clamp(std::isnan(x) ? 0.0 : x, 0.0, max_x)));
    area->verticalScrollBar()->setValue(whole(std::clamp(std::isnan(y) ? 0.0 : y, 0.0, max_y)));
}

NativePoint NSScroller_Wrapper::get_scroll_position() const
{
    QScrollArea* area = area_of(get_native_view());
    if (!area)
        return {};
    return {double(area->horizontalScrollBar()->value()), double(area->verticalScrollBar()->value())};
}

void NSScroller_Wrapper::set_frame(const NativeRect& frame)
{
    NSView_Wrapper::set_frame(frame);
    QtPlatform::settle_scroll_area(area_of(get_native_view()));
}

void NSScroller_Wrapper::set_document_size(double width, double height)
{
    QScrollArea* area = area_of(get_native_view());
    if (!area || !area->widget())
        return;
    // Negative sizes become 0. The resize comes before the settling, so that a scroll_to right
    // after it meets the new range; the bars would cut the value to an old one.
    area->widget()->resize(std::max(0, whole(width)), std::max(0, whole(height)));
    QtPlatform::settle_scroll_area(area);
}

NativeSize NSScroller_Wrapper::get_document_size() const
{
    QScrollArea* area = area_of(get_native_view());
    if (!area || !area->widget())
        return {};
    // Read from the widget, so in whole pixels: a width set as 99.6 comes back as 100.
    return {double(area->widget()->width()), double(area->widget()->height())};
}

void NSScroller_Wrapper::set_line_scroll(double horizontal, double vertical)
{
    // The amounts are kept as given for get_line_scroll, while the bars take whole steps of at
    // least 1: 0.4 reads back as 0.4 but scrolls by 1.
    m_line_scroll = {horizontal, vertical};
    if (QScrollArea* area = area_of(get_native_view()))
    {
        area->horizontalScrollBar()->setSingleStep(std::max(1, whole(horizontal)));
        area->verticalScrollBar()->setSingleStep(std::max(1, whole(vertical)));
    }
}

NativeSize NSScroller_Wrapper::get_line_scroll() const
{
    return m_line_scroll;
}

void NSScroller_Wrapper::set_page_scroll(double horizontal, double vertical)
{
    m_page_scroll = {horizontal, vertical};
    // ZelkScroller declares no Q_OBJECT, so qobject_cast could not tell it from a plain
    // QScrollArea; dynamic_cast can.
    if (auto* scroller = dynamic_cast<ZelkScroller*>(get_native_view()))
        scroller->set_page_amounts(horizontal, vertical);
}

NativeSize NSScroller_Wrapper::get_page_scroll() const
{
    return m_page_scroll;
}

NativeSize NSScroller_Wrapper::get_content_size() const
{
    return viewport_size(area_of(get_native_view()));
}

double NSScroller_Wrapper::get_scroller_width()
{
    // Asks the application's current style, so the result can differ after a change of style.
    return QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent);
}

namespace
{

QWidget* create_scroll_view(bool vertical, bool horizontal, const NativeRect& frame)
{
    auto* view = new ZelkScrollView;
    configure(*view, vertical, horizontal, frame);
    return view;
}

} // namespace

NSScrollView_Wrapper::NSScrollView_Wrapper(bool has_vertical_scroller, bool has_horizontal_scroller,
                                           const NativeRect& frame)
    : NSView_Wrapper(create_scroll_view(has_vertical_scroller, has_horizontal_scroller, frame))
{
    set_autoresizing_mask(AUTORESIZE_WIDTH | AUTORESIZE_HEIGHT);
}

// A QScrollArea deletes the widget it holds when it is destroyed, so the document is taken out
// first and left without a parent.
NSScrollView_Wrapper::~NSScrollView_Wrapper()
{
    // The document belongs to its own wrapper.
    if (QScrollArea* area = area_of(get_native_view()))
        if (QWidget* document = area->takeWidget())
            document->setParent(nullptr);
}

void NSScrollView_Wrapper::add_subview(NSView_Wrapper& child)
{
    QScrollArea* area = area_of(get_native_view());
    QWidget* document = child.get_native_view();
    if (!area || !document)
        return;
    // setWidget deletes the widget it replaces, so the earlier document is taken out beforehand.
    // Adding the same child again just takes its view out and puts it back.
    if (QWidget* earlier = area->takeWidget(); earlier && earlier != document)
        earlier->setParent(nullptr);
    area->setWidget(document);
    // Qt hides a widget when its parent changes, so its visibility is set again from what the
    // owner asked for.
    document->setVisible(!child.is_hidden_by_owner());
}

NativeSize NSScrollView_Wrapper::get_content_size() const
{
    return viewport_size(area_of(get_native_view()));
}

} // namespace Zelk
