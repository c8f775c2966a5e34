/*
 * Wraps a QWidget as a view: the owner's calls become widget geometry, text, visibility and
 * tooltips, and the widget's events become NativeEvent records for the wrapper's callback. An
 * event filter installed by link_view carries the second direction, calling the send_..._event
 * functions at the end. Reported frames differ from the widget's geometry by two offsets, which
 * get_frame subtracts and set_platform_frame_for adds, so both must keep the same rule. Redraw
 * requests, and visibility changes from other threads, go to the main thread through a shared
 * Handle instead of the wrapper, which may be gone by then. Operations of particular controls
 * throw here until a derived wrapper overrides them.
 */
#include "Zelk_UI_Qt/NSView_Wrapper.h"

#include "Zelk_UI/CocoaRuntimeError.h"
#include "Zelk_UI/DropFilter.h"
#include "Zelk_UI/MainThread.h"
#include "Zelk_UI_Qt/QtApplicationSetup.h"
#include "Zelk_UI_Qt/NativeFont.h"
#include "Zelk_UI_Qt/QtPainterContext.h"
#include "Zelk_UI_Qt/QtHelpers.h"
#include "Zelk_UI_Qt/ZelkView.h"

#include <QFontMetricsF>
#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QScrollBar>
#include <QEvent>
#include <QPointer>
#include <QVariant>
#include <QGroupBox>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QToolTip>

#include <algorithm>
#include <cmath>

namespace Zelk
{

using QtPlatform::to_qstring;
using QtPlatform::to_u16;

namespace
{

// The interface is not a base of QWidget, so this cross-cast finds it by the object's run-time
// type. Null comes back for a null pointer and for a plain Qt widget, and callers test for it.
ZelkViewInterface* framework_view(QWidget* view)
{
    return dynamic_cast<ZelkViewInterface*>(view);
}

} // namespace

// Observes the view for its wrapper: frame changes raise the frame event, tooltip requests ask
// the tooltip provider.
class NSView_Wrapper::ViewDelegate : public QObject
{
public:
    explicit ViewDelegate(NSView_Wrapper* wrapper) : m_wrapper(wrapper) {}
    // Lets a moved wrapper keep the filter that is already installed on the widget: the target
    // changes and the installation stays.
    void set_wrapper(NSView_Wrapper* wrapper) { m_wrapper = wrapper; }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Each false result in this filter lets Qt go on delivering the event to the widget; the
        // tooltip case alone can stop it.
        if (!m_wrapper || watched != m_wrapper->get_native_view())
            return false;
        switch (event->type())
        {
        // Qt sends position and size changes as separate events, so one setGeometry that changes
        // both raises the frame event twice.
        case QEvent::Move:
        case QEvent::Resize:
            QtPlatform::EventGuard::guard([&] { send_frame_changed_event(*m_wrapper); });
            return false;
        case QEvent::EnabledChange:
            QtPlatform::EventGuard::guard([&] { send_enabled_changed_event(*m_wrapper); });
            return false;
        case QEvent::ToolTip:
        {
            IToolTipProvider* provider = m_wrapper->get_tooltip_provider();
            // Without a provider the event goes on to Qt, which then shows the fixed text given to
            // set_tooltip.
            if (!provider)
                return false;
            auto* help = static_cast<QHelpEvent*>(event);
            Platform::NativeString* text = nullptr;
            QtPlatform::EventGuard::guard([&] {
                // The provider is asked with a point in the view's own coordinates, while the tip
                // is placed at the global position of the same event.
                text = provider->get_tooltip({double(help->x()), double(help->y())});
            });
            // Null or empty text also takes down a tip left from an earlier position.
            if (text && text->get_length() != 0)
                QToolTip::showText(help->globalPos(), to_qstring(text->get_units()), m_wrapper->get_native_view());
            else
                QToolTip::hideText();
            // Stops the event here, so that Qt's own tooltip handling does not run after the
            // provider's answer.
            return true;
        }
        default:
            return false;
        }
    }

private:
    NSView_Wrapper* m_wrapper;
};

NSView_Wrapper* NSView_Wrapper::create_view(const NativeRect& frame)
{
    return new NSView_Wrapper(new ZelkView(frame));
}

NSView_Wrapper* NSView_Wrapper::create_custom_view(const NativeRect& frame, bool scrollable, bool focus_ring_drawable)
{
    auto* view = new ZelkView(frame);
    view->custom_draw = true;
    view->scrollable = scrollable;
    view->focus_ring_drawable = focus_ring_drawable;
    return new NSView_Wrapper(view);
}

NSView_Wrapper* NSView_Wrapper::create_custom_view_not_scrolling(const NativeRect& frame, bool focus_ring_drawable)
{
    return create_custom_view(frame, false, focus_ring_drawable);
}

// A null view is accepted and gives a wrapper without a widget, as from_native(nullptr) uses it.
// The Handle is made together with the wrapper, because post_to_view keeps weak references to it.
NSView_Wrapper::NSView_Wrapper(QWidget* view, bool owns_view)
    : m_view(view), m_owns_view(owns_view), m_handle(std::make_shared<Handle>(view))
{
    link_view();
}

// The Handle moves along, so work already posted for the view still finds it. The source is left
// without a view and without ownership, so its destructor touches no widget.
NSView_Wrapper::NSView_Wrapper(NSView_Wrapper&& other) noexcept
    : NSResponder_Wrapper(std::move(other)), m_view(std::exchange(other.m_view, nullptr)),
      m_owns_view(std::exchange(other.m_owns_view, false)), m_handle(std::move(other.m_handle)),
      m_view_delegate(std::move(other.m_view_delegate)), m_clip_path(std::move(other.m_clip_path)),
      m_container_offset(std::exchange(other.m_container_offset, {})),
      m_control_offset(std::exchange(other.m_control_offset, {})),
      m_tooltip_provider(std::exchange(other.m_tooltip_provider, nullptr)), m_drop_extensions(other.m_drop_extensions)
{
    // A moved-from optional still counts as holding a value; the reset makes the source report no
    // clip path.
    other.m_clip_path.reset();
    if (m_view_delegate)
        m_view_delegate->set_wrapper(this);
    // A view whose link names a third wrapper (the one of its control) keeps it: taking it here would
    // leave that control without its view's events once this wrapper goes.
    if (ZelkViewInterface* framework = framework_view(m_view))
        if (NSView_Wrapper* linked = framework->get_control_events_delegate(); !linked || linked == &other)
            framework->set_control_events_delegate(this);
}

// Several wrappers may be linked to one widget. Each installs its own event filter, but the first
// one to arrive holds the events link, and later ones leave it alone.
void NSView_Wrapper::link_view()
{
    if (!m_view)
        return;
    if (ZelkViewInterface* framework = framework_view(m_view); framework && !framework->get_control_events_delegate())
        framework->set_control_events_delegate(this);
    m_view_delegate = std::make_unique<ViewDelegate>(this);
    m_view->installEventFilter(m_view_delegate.get());
    // Qt drops a pointer move without a button at the first widget on its way up that does not track the
    // mouse, so the window (which raises the moves for the controls) would never see one over a view.
    m_view->setMouseTracking(true);
}

// The link is cleared only when it names this wrapper, since another wrapper of the same widget
// may hold it.
NSView_Wrapper::~NSView_Wrapper()
{
    if (m_view)
    {
        if (ZelkViewInterface* framework = framework_view(m_view);
            framework && framework->get_control_events_delegate() == this)
            framework->set_control_events_delegate(nullptr);
        if (m_view_delegate)
            m_view->removeEventFilter(m_view_delegate.get());
        // A widget with a parent is left to that parent, which deletes its children; deleting is
        // needed here just for an owned widget that stands alone.
        if (m_owns_view && !m_view->parentWidget())
            delete m_view.data();
    }
}

// The dispose event goes out before the base class disposes, so the receiver still gets the
// wrapper with its view and callback in place.
void NSView_Wrapper::dispose_internal(bool* done)
{
    if (has_callback())
    {
        NativeEvent record(EC_EVENT_CLASS_CONTROL, EC_EVENT_CONTROL_DISPOSE);
        record.set_pointer(EC_PARAM_SOURCE, this);
        send_event(record);
    }
    NSResponder_Wrapper::dispose_internal(done);
}

// Reuses the wrapper a framework view is linked to, with the flag false; otherwise a new one is
// made, with the flag true. The new one does not own the widget, so its end leaves the widget
// alive. A framework view without a link names the new wrapper for as long as that exists.
ScopedViewWrapper NSView_Wrapper::from_native(QWidget* view)
{
    if (ZelkViewInterface* framework = framework_view(view))
        if (NSView_Wrapper* own = framework->get_control_events_delegate())
            return ScopedViewWrapper(own, false);
    return ScopedViewWrapper(new NSView_Wrapper(view, false), true);
}

// The point is in the coordinates of the view's parent, like the geometry. With the view at (10,
// 20), the point (15, 28) becomes (5, 8) inside it.
ScopedViewWrapper NSView_Wrapper::get_wrapper_at(const NativePoint& point) const
{
    QWidget* hit = nullptr;
    if (m_view)
    {
        const QPoint local = QPointF(point.x - m_view->x(), point.y - m_view->y()).toPoint();
        if (m_view->rect().contains(local))
        {
            // childAt gives the innermost visible child, or null where the view itself is hit.
            QWidget* child = m_view->childAt(local);
            hit = child ? child : m_view.data();
        }
    }
    // The hit may be an inner part of a control, such as the viewport of a text editor, so the
    // walk goes up to the nearest framework view.
    for (QWidget* view = hit; view; view = view->parentWidget())
        if (framework_view(view))
            return from_native(view);
    // A miss still gives a wrapper object, one without a view, which is_view reports as false.
    return from_native(nullptr);
}

bool NSView_Wrapper::is_view(const NSResponder_Wrapper* wrapper)
{
    auto* view = dynamic_cast<const NSView_Wrapper*>(wrapper);
    return view && view->get_native_view();
}

// Qt hides a widget when its parent changes, so the visibility the owner last asked for has to be
// applied again after setParent. This is also where a set_visible made while the view had no
// parent takes effect.
void NSView_Wrapper::add_subview(NSView_Wrapper& child)
{
    if (!m_view || !child.m_view)
        return;
    child.m_view->setParent(m_view);
    child.m_view->setVisible(!child.is_hidden_by_owner());
}

NativeRect NSView_Wrapper::platform_frame() const
{
    return m_view ? QtPlatform::to_native_rect(m_view->geometry()) : NativeRect{};
}

// With the geometry at x = 30, a container offset of 8 and a control offset of 2, the reported x
// is 20.
NativeRect NSView_Wrapper::get_frame() const
{
    NativeRect frame = platform_frame();
    frame.x -= m_container_offset.width + m_control_offset.width;
    frame.y -= m_container_offset.height + m_control_offset.height;
    return frame;
}

// The qualified call skips overrides of get_frame. A text field reports its frame inset by 3,
// while this one still gives the rectangle the widget is drawn in.
NativeRect NSView_Wrapper::get_drawn_frame() const
{
    return NSView_Wrapper::get_frame();
}

double NSView_Wrapper::get_text_baseline() const
{
    if (!m_view)
        return 0.0;
    // Qt centres a line of text on its rectangle in real units.
    const QFontMetricsF metrics(m_view->font());
    // A view 30 high with a font of height 16 and ascent 12 has 7 above the line, so the baseline
    // lies at 19.
    const double in_view = (m_view->height() - metrics.height()) / 2.0 + metrics.ascent();
    // Moves the result from the drawn frame's top to the reported frame's top. Where a derived
    // get_frame starts 3 lower, the difference is -3 and a baseline of 19 becomes 16.
    return in_view + (get_drawn_frame().y - get_frame().y);
}

// The geometry is rounded to whole pixels, so a frame set at x = 10.4 reads back as 10. The
// resulting move or resize passes through ViewDelegate, so the owner's own changes are reported as
// frame events too.
void NSView_Wrapper::set_platform_frame_for(const NativeRect& reported)
{
    if (!m_view)
        return;
    const NativeRect r = reported.standardized();
    const QRectF geometry(r.x + m_container_offset.width + m_control_offset.width,
                          r.y + m_container_offset.height + m_control_offset.height, r.width, r.height);
    m_view->setGeometry(geometry.toRect());
}

void NSView_Wrapper::set_frame(const NativeRect& frame)
{
    set_platform_frame_for(frame);
}

// A null view or a widget of another kind is passed over silently, while get_text throws for both.
// Setting a line edit's text raises no change event, because NSTextField_Wrapper listens to
// textEdited, which Qt emits for user edits alone; NSTextView_Wrapper overrides this method to
// hold its own signal back.
void NSView_Wrapper::set_text(const std::u16string& text)
{
    QWidget* view = m_view;
    const QString value = to_qstring(text);
    if (auto* button = qobject_cast<QAbstractButton*>(view))
        button->setText(value);
    else if (auto* box = qobject_cast<QGroupBox*>(view))
        box->setTitle(value);
    else if (auto* edit = qobject_cast<QTextEdit*>(view))
        edit->setPlainText(value);
    else if (auto* plain = qobject_cast<QPlainTextEdit*>(view))
        plain->setPlainText(value);
    else if (auto* line = qobject_cast<QLineEdit*>(view))
        line->setText(value);
    else if (auto* label = qobject_cast<QLabel*>(view))
        label->setText(value);
}

std::u16string NSView_Wrapper::get_text() const
{
    QWidget* view = m_view;
    if (auto* button = qobject_cast<QAbstractButton*>(view))
        return to_u16(button->text());
    if (auto* box = qobject_cast<QGroupBox*>(view))
        return to_u16(box->title());
    if (auto* edit = qobject_cast<QTextEdit*>(view))
        return to_u16(edit->toPlainText());
    if (auto* plain = qobject_cast<QPlainTextEdit*>(view))
        return to_u16(plain->toPlainText());
    if (auto* line = qobject_cast<QLineEdit*>(view))
        return to_u16(line->text());
    if (auto* label = qobject_cast<QLabel*>(view))
        return to_u16(label->text());
    throw CocoaRuntimeError("No support for string value for this control");
}

namespace
{

// The attribute tells the compiler that control does not come back, which lets the value-returning
// methods below end without a return statement.
[[noreturn]] void not_implemented(const char* wrapper_class)
{
    throw CocoaRuntimeError(wrapper_class);
}

// These names are the whole text of the exception, telling which kind of wrapper the called
// operation belongs to.
constexpr const char* button_class = "NSButton_Wrapper";
constexpr const char* popup_class = "NSPopUpButton_Wrapper";
constexpr const char* segmented_class = "NSSegmentedControl_Wrapper";
constexpr const char* progress_class = "NSProgressIndicator_Wrapper";
constexpr const char* scroller_class = "NSScroller_Wrapper";
constexpr const char* scroll_view_class = "NSScrollView_Wrapper";
constexpr const char* text_class = "NSText..._Wrapper";
constexpr const char* tab_class = "NSTabView_Wrapper";

} // namespace

// From here to set_tab_label the defaults throw, so a call on the wrong kind of control is an
// error and not a silent no-op. A wrapper that supports an operation must override it.
void NSView_Wrapper::set_image(const QImage&, const QImage*)
{
    not_implemented(button_class);
}
void NSView_Wrapper::set_state(std::int32_t)
{
    not_implemented(button_class);
}
std::int32_t NSView_Wrapper::get_state() const
{
    not_implemented(button_class);
}
void NSView_Wrapper::set_button_type(std::int32_t)
{
    not_implemented(button_class);
}
void NSView_Wrapper::add_item(const std::u16string&)
{
    not_implemented(popup_class);
}
void NSView_Wrapper::insert_item(const std::u16string&, std::int32_t)
{
    not_implemented(popup_class);
}
void NSView_Wrapper::remove_item(std::int32_t)
{
    not_implemented(popup_class);
}
std::int32_t NSView_Wrapper::get_item_count() const
{
    not_implemented(popup_class);
}
std::int32_t NSView_Wrapper::get_selected_index() const
{
    not_implemented(popup_class);
}
void NSView_Wrapper::select_item(std::int32_t)
{
    not_implemented(popup_class);
}
std::optional<std::u16string> NSView_Wrapper::get_selected_title() const
{
    not_implemented(popup_class);
}
void NSView_Wrapper::set_segment_count(std::int32_t)
{
    not_implemented(segmented_class);
}
void NSView_Wrapper::set_segment_width(std::int32_t, double)
{
    not_implemented(segmented_class);
}
double NSView_Wrapper::get_segment_width(std::int32_t) const
{
    not_implemented(segmented_class);
}
void NSView_Wrapper::set_tracking_mode(std::int32_t)
{
    not_implemented(segmented_class);
}
void NSView_Wrapper::set_segment_tag(std::int32_t, std::int32_t)
{
    not_implemented(segmented_class);
}
void NSView_Wrapper::set_segment_image(const QImage&, const QImage*, std::int32_t)
{
    not_implemented(segmented_class);
}
void NSView_Wrapper::set_segment_label(const std::u16string&, std::int32_t)
{
    not_implemented(segmented_class);
}
void NSView_Wrapper::set_segment_tooltip(const std::u16string&, std::int32_t)
{
    not_implemented(segmented_class);
}
std::u16string NSView_Wrapper::get_segment_label(std::int32_t) const
{
    not_implemented(segmented_class);
}
void NSView_Wrapper::set_selected_segment(std::int32_t)
{
    not_implemented(segmented_class);
}
std::int32_t NSView_Wrapper::get_selected_segment() const
{
    not_implemented(segmented_class);
}
double NSView_Wrapper::get_min_value() const
{
    not_implemented(progress_class);
}
void NSView_Wrapper::set_min_value(double)
{
    not_implemented(progress_class);
}
double NSView_Wrapper::get_max_value() const
{
    not_implemented(progress_class);
}
void NSView_Wrapper::set_max_value(double)
{
    not_implemented(progress_class);
}
double NSView_Wrapper::get_value() const
{
    not_implemented(progress_class);
}
void NSView_Wrapper::set_value(double)
{
    not_implemented(progress_class);
}
void NSView_Wrapper::scroll_to(double, double)
{
    not_implemented(scroller_class);
}
NativePoint NSView_Wrapper::get_scroll_position() const
{
    not_implemented(scroller_class);
}
void NSView_Wrapper::set_document_size(double, double)
{
    not_implemented(scroller_class);
}
NativeSize NSView_Wrapper::get_document_size() const
{
    not_implemented(scroller_class);
}
void NSView_Wrapper::set_line_scroll(double, double)
{
    not_implemented(scroller_class);
}
NativeSize NSView_Wrapper::get_line_scroll() const
{
    not_implemented(scroller_class);
}
void NSView_Wrapper::set_page_scroll(double, double)
{
    not_implemented(scroller_class);
}
NativeSize NSView_Wrapper::get_page_scroll() const
{
    not_implemented(scroller_class);
}
NativeSize NSView_Wrapper::get_content_size() const
{
    not_implemented(scroll_view_class);
}
// The selection, colour and limit operations are overridden by the text field and text view
// wrappers.
NativeRange NSView_Wrapper::get_selected_range() const
{
    not_implemented(text_class);
}
void NSView_Wrapper::set_selected_range(std::int64_t, std::int64_t)
{
    not_implemented(text_class);
}
void NSView_Wrapper::set_background_color(const NativeColor&)
{
    not_implemented(text_class);
}
NativeColor NSView_Wrapper::get_background_color() const
{
    not_implemented(text_class);
}
void NSView_Wrapper::set_text_color(const NativeColor&)
{
    not_implemented(text_class);
}
NativeColor NSView_Wrapper::get_text_color() const
{
    not_implemented(text_class);
}
void NSView_Wrapper::set_text_limit(std::int32_t)
{
    not_implemented(text_class);
}
std::int64_t NSView_Wrapper::get_selected_tab() const
{
    not_implemented(tab_class);
}
void NSView_Wrapper::set_tabs_count(std::int32_t)
{
    not_implemented(tab_class);
}
void NSView_Wrapper::add_tab(const std::u16string&)
{
    not_implemented(tab_class);
}
void NSView_Wrapper::select_tab(std::int32_t)
{
    not_implemented(tab_class);
}
void NSView_Wrapper::set_tab_label(std::int32_t, const std::u16string&)
{
    not_implemented(tab_class);
}

// Called from the signal handlers of the text wrappers. The record holds no text, so a receiver
// that wants it has to call get_text.
void NSView_Wrapper::text_did_change()
{
    if (!has_callback())
        return;
    NativeEvent record(EC_EVENT_CLASS_TEXT, EC_EVENT_TEXT_CHANGED);
    send_event(record);
}

// Starts at (0, 0) and has the widget's full size: neither the offsets nor the inset of a text
// field's reported frame enter into it.
NativeRect NSView_Wrapper::get_bounds() const
{
    return m_view ? QtPlatform::to_native_rect(m_view->rect()) : NativeRect{};
}

void NSView_Wrapper::remove_from_superview()
{
    // A widget without parent would be a window of its own: it stays hidden until it is added
    // to a view again.
    if (m_view && m_view->parentWidget())
        m_view->setParent(nullptr);
    // Runs even when the view had no parent. The widget moves back by the dropped offset, and the
    // reported frame stays as it was.
    set_container_offset({0, 0});
}

// The reported frame must be read under the old offset, before the member changes. With a reported
// x of 20, going from offset 0 to 8 moves the widget to 28 and still reports 20. The qualified
// get_frame matters: a text field's override would return the inset frame, and each call would
// shrink the widget by 6.
void NSView_Wrapper::set_container_offset(const NativeSize& offset)
{
    const NativeRect frame = NSView_Wrapper::get_frame();
    m_container_offset = offset;
    set_platform_frame_for(frame);
}

// Follows the same read, change and write order as set_container_offset; the two offsets add up,
// so changing one leaves the other's part in place.
void NSView_Wrapper::set_control_offset(const NativeSize& offset)
{
    const NativeRect frame = NSView_Wrapper::get_frame();
    m_control_offset = offset;
    set_platform_frame_for(frame);
}

// A null other stands for the coordinates of this view's window. The point travels through global
// coordinates, so the two views need not be related; without a view on either side it comes back
// unchanged.
NativePoint NSView_Wrapper::convert_point_from(const NativePoint& point, const NSView_Wrapper* other) const
{
    if (!m_view)
        return point;
    QWidget* source = other ? other->get_native_view() : m_view->window();
    if (!source)
        return point;
    const QPointF result = m_view->mapFromGlobal(source->mapToGlobal(QPointF(point.x, point.y)));
    return {result.x(), result.y()};
}

// The opposite direction of convert_point_from, with the same meaning of null.
NativePoint NSView_Wrapper::convert_point_to(const NativePoint& point, const NSView_Wrapper* other) const
{
    if (!m_view)
        return point;
    QWidget* target = other ? other->get_native_view() : m_view->window();
    if (!target)
        return point;
    const QPointF result = target->mapFromGlobal(m_view->mapToGlobal(QPointF(point.x, point.y)));
    return {result.x(), result.y()};
}

// The work is a plain function pointer, so lambdas passed here cannot capture anything; what they
// need travels in rect and flag.
void NSView_Wrapper::post_to_view(void (*work)(QWidget&, const NativeRect&, bool), const NativeRect& rect, bool flag)
{
    if (!m_handle)
        return;
    // A weak reference keeps the posted work from prolonging the Handle's life. When the wrapper
    // has released it before the work runs, lock() gives null and the call is dropped.
    std::weak_ptr<Handle> weak = m_handle;
    post_to_main_thread([weak, work, rect, flag] {
        if (std::shared_ptr<Handle> handle = weak.lock())
            if (QWidget* view = handle->view)
                work(*view, rect, flag);
    });
}

namespace
{

void mark_recursively(QWidget& view)
{
    view.update();
    const QObjectList children = view.children();
    // A child that is a window of its own is left out, together with everything below it.
    for (QObject* child : children)
        if (auto* widget = qobject_cast<QWidget*>(child); widget && !widget->isWindow())
            mark_recursively(*widget);
}

} // namespace

// A false flag does nothing, even once the posted work runs: a redraw already asked for cannot be
// withdrawn.
void NSView_Wrapper::set_needs_display(bool flag)
{
    post_to_view(
        [](QWidget& view, const NativeRect&, bool mark) {
            if (mark)
                view.update();
        },
        {}, flag);
}

void NSView_Wrapper::set_needs_display_in_rect(const NativeRect& rect)
{
    post_to_view(
        [](QWidget& view, const NativeRect& r, bool) {
            const NativeRect s = r.standardized();
            // The rectangle grows to whole pixels, so partly covered ones are redrawn too: x = 1.5
            // with width 2 becomes 1 to 4.
            view.update(QRectF(s.x, s.y, s.width, s.height).toAlignedRect());
        },
        rect, true);
}

// repaint() paints during the posted work instead of scheduling a paint as update() does, and it
// covers the whole view whether or not anything was marked.
void NSView_Wrapper::display_if_needed()
{
    post_to_view([](QWidget& view, const NativeRect&, bool) { view.repaint(); }, {}, true);
}

void NSView_Wrapper::set_visible(bool visible)
{
    if (!m_handle)
        return;
    // Stored before the widget changes, and on whichever thread calls, so is_hidden_by_owner and a
    // later add_subview see the new state at once.
    m_handle->hidden.store(!visible);
    // A QWidget may be shown or hidden only on the GUI thread (QWidget::setVisible is not thread-safe, unlike
    // NSView setHidden:): from another thread the state is kept at once and the widget follows on the main thread.
    if (!is_main_thread())
    {
        post_to_view(
            [](QWidget& view, const NativeRect&, bool show) {
                if (view.parentWidget())
                    view.setVisible(show);
                if (show)
                    mark_recursively(view);
            },
            {}, visible);
        return;
    }
    if (!m_view)
        return;
    // Showing a widget without a parent would open it as a window, so the state is just kept until
    // add_subview applies it.
    if (m_view->parentWidget())
        m_view->setVisible(visible);
    if (visible)
        post_to_view([](QWidget& view, const NativeRect&, bool) { mark_recursively(view); }, {}, true);
}

// Gives what the owner asked for, which may differ from what is on screen; is_visible looks at the
// widget itself.
bool NSView_Wrapper::is_hidden_by_owner() const
{
    return m_handle && m_handle->hidden.load();
}

bool NSView_Wrapper::is_visible() const
{
    if (!m_view || !m_view->parentWidget())
        return false;
    // Measured against the window, so a view in a window that is not shown yet can count as
    // visible, while a hidden view between the two makes it false.
    return m_view->isVisibleTo(m_view->window());
}

namespace
{

// The scroll area whose viewport is the widget's parent.
QAbstractScrollArea* enclosing_scroll_area(const QWidget* view)
{
    QWidget* parent = view ? view->parentWidget() : nullptr;
    auto* area = parent ? qobject_cast<QAbstractScrollArea*>(parent->parentWidget()) : nullptr;
    // A scroll area has other child widgets besides its viewport, so having the area as
    // grandparent is not enough.
    return area && area->viewport() == parent ? area : nullptr;
}

} // namespace

// Does nothing for a view outside a scroll area, where get_scroll_point throws.
void NSView_Wrapper::scroll_to_point(const NativePoint& point)
{
    if (QAbstractScrollArea* area = enclosing_scroll_area(m_view))
    {
        // Ranges not yet settled (a window not shown yet) would clamp the point to the origin.
        QtPlatform::settle_scroll_area(area);
        // Converting a double beyond the range of int is undefined, so the value is limited first;
        // the scroll bar then limits it to its own range. Fractions are cut off: 12.7 scrolls to
        // 12.
        area->horizontalScrollBar()->setValue(static_cast<int>(std::clamp(point.x, -1.0e9, 1.0e9)));
        area->verticalScrollBar()->setValue(static_cast<int>(std::clamp(point.y, -1.0e9, 1.0e9)));
    }
}

NativePoint NSView_Wrapper::get_scroll_point() const
{
    QAbstractScrollArea* area = enclosing_scroll_area(m_view);
    if (!area)
        throw CocoaRuntimeError("get_scroll_point() should be called only on subviews of NSContentView.");
    return {double(area->horizontalScrollBar()->value()), double(area->verticalScrollBar()->value())};
}

void NSView_Wrapper::set_font(const NativeFont& font)
{
    // The system font at the description's size taken down to a whole number; face and style are
    // not used.
    if (m_view)
        m_view->setFont(NativeFont(std::u16string(), 0, font.get_size()).create_attributes().font);
}

// Takes effect only when the view's single direct child widget is a scroll area. The cursor goes
// on the viewport, because that is the widget the mouse is over inside the area.
void NSView_Wrapper::set_cursor(const QCursor& cursor)
{
    if (!m_view)
        return;
    const QList<QWidget*> children = m_view->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    if (children.size() != 1)
        return;
    if (auto* area = qobject_cast<QAbstractScrollArea*>(children.front()))
        area->viewport()->setCursor(cursor);
}

bool NSView_Wrapper::is_enabled() const
{
    return m_view ? m_view->isEnabled() : true;
}

// Qt sends EnabledChange when the effective state changes, so the enabled event also comes when an
// ancestor is switched and this method was not called.
void NSView_Wrapper::set_enabled(bool enabled)
{
    if (m_view)
        m_view->setEnabled(enabled);
}

namespace
{

// The mask and the flag are kept as dynamic properties of the widget, so different wrappers of the
// same widget read the same values.
const char* const AUTORESIZING_MASK_PROPERTY = "zelkAutoresizingMask";
const char* const AUTORESIZES_SUBVIEWS_PROPERTY = "zelkAutoresizesSubviews";
const char* const AUTORESIZER_NAME = "zelkAutoresizer";

bool autoresizes_subviews(const QWidget* view)
{
    const QVariant flag = view->property(AUTORESIZES_SUBVIEWS_PROPERTY);
    // A widget on which the flag was not set resizes its subviews.
    return !flag.isValid() || flag.toBool();
}

int to_pixel(double value)
{
    const double limit = QWIDGETSIZE_MAX;
    // The value is limited before rounding, so the cast to int cannot overflow; halves round away
    // from zero.
    return static_cast<int>(std::lround(std::clamp(value, -limit, limit)));
}

// Lives as a child of a view with an autoresizing mask: follows the view to its current parent and
// moves and resizes the view by its mask when that parent is resized.
class Autoresizer : public QObject
{
public:
    explicit Autoresizer(QWidget* view) : QObject(view), m_view(view)
    {
        setObjectName(QString::fromLatin1(AUTORESIZER_NAME));
        // One object filters two widgets: the view, to learn of a new parent, and that parent, to
        // learn of its resizes.
        view->installEventFilter(this);
        watch(view->parentWidget());
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_view && event->type() == QEvent::ParentChange)
            watch(m_view->parentWidget());
        else if (watched == m_parent && watched != m_view && event->type() == QEvent::Resize)
            QtPlatform::EventGuard::guard([&] { follow(); });
        return false;
    }

private:
    void watch(QWidget* parent)
    {
        // Keeps the remembered size when the parent is the same. A new parent starts from its
        // present size, so moving the view to it causes no adjustment by itself.
        if (m_parent == parent)
            return;
        if (m_parent)
            m_parent->removeEventFilter(this);
        m_parent = parent;
        if (m_parent)
        {
            m_parent->installEventFilter(this);
            m_parent_size = m_parent->size();
        }
    }

    // The size the parent had when last seen: Qt delivers the resize of a hidden widget only when
    // it shows, without the size it had before.
    void follow()
    {
        const QSize old_size = m_parent_size;
        const QSize new_size = m_parent->size();
        // Stored before the checks, so a resize that happens while the parent's autoresizing is
        // off is not made up for later.
        m_parent_size = new_size;
        if (old_size == new_size || !autoresizes_subviews(m_parent))
            return;
        // Read anew at each resize, so a changed mask applies from the next one, and a mask of 0
        // leaves the frame as it is.
        const std::uint32_t mask = m_view->property(AUTORESIZING_MASK_PROPERTY).toUInt();
        const QRect frame = m_view->geometry();
        const auto [x, width] = autoresize_axis(frame.x(), frame.width(), old_size.width(), new_size.width(),
                                                (mask & AUTORESIZE_LEFT_MARGIN) != 0, (mask & AUTORESIZE_WIDTH) != 0,
                                                (mask & AUTORESIZE_RIGHT_MARGIN) != 0);
        // Vertical positions grow downwards in Qt, so the top margin is the part before the view.
        const auto [y, height] = autoresize_axis(frame.y(), frame.height(), old_size.height(), new_size.height(),
                                                 (mask & AUTORESIZE_TOP_MARGIN) != 0, (mask & AUTORESIZE_HEIGHT) != 0,
                                                 (mask & AUTORESIZE_BOTTOM_MARGIN) != 0);
        const int left = to_pixel(x);
        const int top = to_pixel(y);
        // The edges are rounded, not the size, so views that share an edge keep touching. From x =
        // 33.4 and width 33.4 the edges are 33 and 67, giving 34; a width rounded alone would be
        // 33 and leave a gap.
        const QRect resized(left, top, std::max(0, to_pixel(x + width) - left),
                            std::max(0, to_pixel(y + height) - top));
        if (resized != frame)
            m_view->setGeometry(resized);
    }

    QWidget* m_view;
    // Becomes null when the parent is deleted, so watch does not remove the filter from a dead
    // widget.
    QPointer<QWidget> m_parent;
    QSize m_parent_size;
};

} // namespace

// Shares the change in the parent's extent among the flexible parts in proportion to their sizes.
// With start 20, length 60, extent 100 to 140 and the length and the margin after it flexible,
// those parts are 60 and 20: the length takes 30 of the 40 and the margin 10, giving {20, 90}.
std::pair<double, double> autoresize_axis(double start, double length, double old_extent, double new_extent,
                                          bool flexible_before, bool flexible_length, bool flexible_after)
{
    const double delta = new_extent - old_extent;
    // A view that reaches past its parent's edge has a negative margin; counted as 0, it takes no
    // part in the sharing unless all flexible parts are 0.
    const double before = std::max(0.0, start);
    const double after = std::max(0.0, old_extent - start - length);
    const double own = std::max(0.0, length);
    const int parts = int(flexible_before) + int(flexible_length) + int(flexible_after);
    if (parts == 0 || delta == 0)
        return {start, length};
    const double total =
        (flexible_before ? before : 0.0) + (flexible_length ? own : 0.0) + (flexible_after ? after : 0.0);
    const auto share = [&](bool flexible, double part) {
        if (!flexible)
            return 0.0;
        // When the flexible parts have no size there is no proportion to follow, so they share
        // evenly: a view of length 0 in a parent growing from 0 to 100, with length and margin
        // after it flexible, becomes 50 long.
        return total > 0 ? delta * part / total : delta / parts;
    };
    // The share of the margin after the view is not returned; it shows just as change the other
    // two did not take. The length stops at 0: 50 long in a parent shrinking from 100 to 0, with
    // the length alone flexible, would otherwise be -50.
    return {start + share(flexible_before, before), std::max(0.0, length + share(flexible_length, own))};
}

std::uint32_t NSView_Wrapper::get_autoresizing_mask() const
{
    return m_view ? m_view->property(AUTORESIZING_MASK_PROPERTY).toUInt() : 0u;
}

void NSView_Wrapper::set_autoresizing_mask(std::uint32_t mask)
{
    if (!m_view)
        return;
    m_view->setProperty(AUTORESIZING_MASK_PROPERTY, mask);
    // One Autoresizer per widget is enough, and a second would apply each resize twice. The search
    // stays with direct children because subviews may have their own. Setting the mask to 0 leaves
    // the existing one in place.
    if (mask != 0 && !m_view->findChild<QObject*>(QString::fromLatin1(AUTORESIZER_NAME), Qt::FindDirectChildrenOnly))
        new Autoresizer(m_view.data());
}

bool NSView_Wrapper::get_autoresizes_subviews() const
{
    return m_view ? autoresizes_subviews(m_view.data()) : false;
}

void NSView_Wrapper::set_autoresizes_subviews(bool flag)
{
    if (m_view)
        m_view->setProperty(AUTORESIZES_SUBVIEWS_PROPERTY, flag);
}

// Applies to a ZelkView; for other widgets the call has no effect.
void NSView_Wrapper::set_accepts_first_responder(bool flag)
{
    if (auto* view = dynamic_cast<ZelkView*>(m_view.data()))
        view->set_accepts_first_responder(flag);
}

void NSView_Wrapper::set_tooltip(const std::u16string& text)
{
    if (!m_view)
        return;
    // The provider must go, or the event filter would go on asking it and the fixed text would not
    // show.
    m_tooltip_provider = nullptr;
    m_view->setToolTip(to_qstring(text));
}

// The counterpart of set_tooltip: the fixed text is cleared, so a null provider leaves the view
// without a tooltip.
void NSView_Wrapper::set_tooltip_provider(IToolTipProvider* provider)
{
    if (m_view)
        m_view->setToolTip(QString());
    m_tooltip_provider = provider;
}

void NSView_Wrapper::set_drop_extensions(std::vector<std::wstring> extensions)
{
    m_drop_extensions = std::move(extensions);
    if (m_view)
        m_view->setAcceptDrops(true);
}

// Only the widget stops taking drops; the extension list stays.
void NSView_Wrapper::unregister_drop()
{
    if (m_view)
        m_view->setAcceptDrops(false);
}

// Keeps the files that pass the filter for send_drop_files, replacing the result of the call
// before, so this has to run first.
bool NSView_Wrapper::accept_dragged_files(const std::vector<std::wstring>& paths)
{
    m_accepted_files = filter_dropped_files(paths, m_drop_extensions);
    return !m_accepted_files.empty();
}

void NSView_Wrapper::send_drop_files()
{
    if (!has_callback())
        return;
    auto files = std::make_shared<NativeStringArray>();
    for (const std::wstring& path : m_accepted_files)
        files->push_back(to_u16(QString::fromStdWString(path)));
    NativeEvent record(EC_EVENT_CLASS_CONTROL, EC_EVENT_CONTROL_DROP_FILES);
    record.set_array(EC_PARAM_FILES, std::move(files));
    send_event(record);
}

void NSView_Wrapper::set_clip_path(const CGPath_Wrapper* region)
{
    // The wrapper keeps its own copy of the region, so there is nothing to do when the pointer
    // already refers to that copy. Null removes the clip.
    if (region && m_clip_path && region == &*m_clip_path)
        return;
    if (region)
        m_clip_path = *region;
    else
        m_clip_path.reset();
}

void send_draw_event(NSView_Wrapper& wrapper, GraphicsContext& context, const NativeRect& dirty)
{
    if (!wrapper.has_callback())
        return;
    const CGPath_Wrapper* clip = wrapper.get_clip_path();
    if (clip)
    {
        // The state is saved before clipping, so that the clip does not remain in the caller's
        // context after the event.
        context.save_state();
        clip->clip(context);
    }
    // Restores in a destructor, so the context is put back even when the handler throws; without a
    // clip nothing was saved and nothing is restored.
    struct Restore
    {
        GraphicsContext& context;
        bool saved;
        ~Restore()
        {
            if (saved)
                context.restore_state();
        }
    } restore{context, clip != nullptr};
    // A local whose address goes into the record, so a handler may use it only during send_event.
    CGPath_Wrapper update_region(dirty);
    NativeEvent record(EC_EVENT_CLASS_CONTROL, EC_EVENT_CONTROL_DRAW);
    record.set_pointer(EC_PARAM_SOURCE, &wrapper);
    record.set_pointer(EC_PARAM_CONTEXT, &context);
    record.set_pointer(EC_PARAM_UPDATE_REGION, &update_region);
    wrapper.send_event(record);
}

void send_frame_changed_event(NSView_Wrapper& wrapper)
{
    if (!wrapper.has_callback())
        return;
    NativeEvent record(EC_EVENT_CLASS_CONTROL, EC_EVENT_CONTROL_FRAME_CHANGED);
    record.set_pointer(EC_PARAM_SOURCE, &wrapper);
    record.set_long(EC_PARAM_CHANGE_FLAGS, 3);
    // get_frame is virtual, so a text field reports its inset frame here and not the widget's
    // geometry.
    record.set_rect(EC_PARAM_FRAME, wrapper.get_frame());
    wrapper.send_event(record);
}

// The record does not hold the new state; a receiver reads it with is_enabled.
void send_enabled_changed_event(NSView_Wrapper& wrapper)
{
    if (!wrapper.has_callback())
        return;
    NativeEvent record(EC_EVENT_CLASS_CONTROL, EC_EVENT_CONTROL_ENABLED_CHANGED);
    record.set_pointer(EC_PARAM_SOURCE, &wrapper);
    wrapper.send_event(record);
}

// Hands back what send_event returned, and false when no callback is set.
bool send_focus_changed_event(NSView_Wrapper& wrapper, bool focused)
{
    if (!wrapper.has_callback())
        return false;
    NativeEvent record(EC_EVENT_CLASS_CONTROL, EC_EVENT_CONTROL_FOCUS_CHANGED);
    record.set_long(EC_PARAM_FOCUSED, focused ? 1 : 0);
    return wrapper.send_event(record);
}

void send_scroll_to_point_event(NSView_Wrapper& wrapper, double x, double y)
{
    if (!wrapper.has_callback())
        return;
    NativeEvent record(EC_EVENT_CLASS_SCROLL, EC_EVENT_SCROLL_TO_POINT);
    record.set_point(EC_PARAM_POINT, {x, y});
    wrapper.send_event(record);
}

} // namespace Zelk
