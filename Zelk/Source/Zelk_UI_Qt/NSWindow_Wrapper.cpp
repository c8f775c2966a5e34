#include "Zelk_UI_Qt/NSWindow_Wrapper.h"

#include "Zelk_UI/CocoaRuntimeError.h"
#include "Zelk_UI/DropFilter.h"
#include "Zelk_UI_Qt/NSApplication_Wrapper.h"
#include "Zelk_UI_Qt/QtApplicationSetup.h"
#include "Zelk_UI_Qt/QtEvents.h"
#include "Zelk_UI_Qt/QtPainterContext.h"
#include "Zelk_UI_Qt/QtHelpers.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QKeyEvent>
#include <QMenuBar>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QRegion>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QUrl>
#include <QWindow>

#include <functional>
#include <optional>
#include <utility>

namespace Zelk
{

namespace
{

ClickCounter& click_counter()
{
    static ClickCounter counter(QApplication::doubleClickInterval(), 4);
    counter.set_interval(QApplication::doubleClickInterval());
    return counter;
}

// The first framework view at or above the widget.
QWidget* framework_view_from(QWidget* widget)
{
    for (QWidget* view = widget; view; view = view->parentWidget())
    {
        if (dynamic_cast<ZelkViewInterface*>(view))
            return view;
        if (view->isWindow())
            break;
    }
    return nullptr;
}

// The content view: fills the window and paints its background through the clip region.
class ZelkWindowContentView : public QWidget
{
public:
    explicit ZelkWindowContentView(QWidget* window) : QWidget(window) { setAutoFillBackground(false); }

    std::optional<CGPath_Wrapper> clip_path;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        QtPlatform::QtPainterContext context(painter);
        context.save_state();
        if (clip_path)
            clip_path->clip(context);
        painter.fillRect(rect(), palette().color(QPalette::Window));
        context.restore_state();
    }
};

// The framework view a window last reported as its focused one, kept with the window (a child
// object, so it goes with the window).
class FocusedViewRecord : public QObject
{
public:
    explicit FocusedViewRecord(QWidget* window) : QObject(window) {}
    QPointer<QWidget> view;
};

// Compares the window's focused framework view with the one it reported last and tells both
// wrappers when it changed: the old one first (focused 0), then the new one (focused 1).
void report_focused_view(QWidget* window)
{
    // The record has no meta-object of its own (qobject_cast would take any child): found by its C++ type.
    FocusedViewRecord* record = nullptr;
    for (QObject* child : window->children())
        if ((record = dynamic_cast<FocusedViewRecord*>(child)) != nullptr)
            break;
    if (!record)
        record = new FocusedViewRecord(window);
    QWidget* old_view = record->view;
    QWidget* new_view = framework_view_from(window->focusWidget());
    if (old_view == new_view)
        return;
    record->view = new_view;
    QtPlatform::EventGuard::guard([&] {
        // A view being destroyed is no framework view any more and is told nothing.
        if (old_view && dynamic_cast<ZelkViewInterface*>(old_view))
        {
            ScopedViewWrapper wrapper = NSView_Wrapper::from_native(old_view);
            send_focus_changed_event(*wrapper.get(), false);
        }
        if (new_view)
        {
            ScopedViewWrapper wrapper = NSView_Wrapper::from_native(new_view);
            send_focus_changed_event(*wrapper.get(), true);
        }
    });
}

// Reports focus moves between framework views to their wrappers, once for all windows. Each window
// keeps its own focused view: Qt's application-wide focus also moves when another window or
// application becomes active, which leaves every window's focused view as it was, so only the
// windows of the two widgets are compared with what they reported last.
void listen_to_focus_changes()
{
    static bool listening = false;
    if (listening || !qApp)
        return;
    listening = true;
    QObject::connect(qApp, &QApplication::focusChanged, qApp, [](QWidget* old_widget, QWidget* new_widget) {
        QWidget* old_window = old_widget ? old_widget->window() : nullptr;
        QWidget* new_window = new_widget ? new_widget->window() : nullptr;
        if (old_window)
            report_focused_view(old_window);
        if (new_window && new_window != old_window)
            report_focused_view(new_window);
    });
}

} // namespace

class ZelkWindow : public QWidget, public ZelkWindowInterface
{
public:
    ZelkWindow() : QWidget(nullptr, Qt::Window)
    {
        content = new ZelkWindowContentView(this);
        placement_timer.setInterval(50);
        QObject::connect(&placement_timer, &QTimer::timeout, this, [this] {
            if ((!pending_placement && !placed_check) || ++placement_tries > 40)
                placement_timer.stop();
            else
                QtPlatform::EventGuard::guard([this] {
                    apply_pending_placement();
                    check_placement();
                });
        });
        shown_timer.setSingleShot(true);
        shown_timer.setInterval(0);
        QObject::connect(&shown_timer, &QTimer::timeout, this, [this] {
            if (m_wrapper)
                QtPlatform::EventGuard::guard([this] { m_wrapper->send_form_shown(); });
        });
    }

    NSWindow_Wrapper* get_window_events_delegate() const override { return m_wrapper; }
    void set_window_events_delegate(NSWindow_Wrapper* wrapper) override { m_wrapper = wrapper; }

    ZelkWindowContentView* content;
    QTimer shown_timer;

    // The height of the menu bar at the window's width; 0 without entries (the bar is hidden).
    int menu_bar_height() const
    {
        auto* bar = findChild<QMenuBar*>(QString(), Qt::FindDirectChildrenOnly);
        if (!bar || bar->actions().isEmpty())
            return 0;
        const int for_width = bar->heightForWidth(width());
        return std::min(height(), for_width > 0 ? for_width : bar->sizeHint().height());
    }

    // The menu bar, when the window shows one, above the content view.
    void place_content()
    {
        const int top = menu_bar_height();
        if (auto* bar = findChild<QMenuBar*>(QString(), Qt::FindDirectChildrenOnly))
        {
            bar->setVisible(top > 0);
            if (top > 0)
                bar->setGeometry(0, 0, width(), top);
        }
        const bool bar_changed = top != bar_height;
        bar_height = top;
        content->setGeometry(0, top, width(), height() - top);
        // The limits are the client's: the window's follow the bar as it is placed (the limits are first taken
        // before the window is shown, when its bar has no height yet).
        if (bar_changed)
            apply_size_limits();
    }

    // The client's size limits as the owner answered them (a height of 0: none), and the window's: the
    // client's with the menu bar above it.
    QSizeF client_minimum;
    QSizeF client_maximum;
    bool has_client_maximum = false;

    void apply_size_limits()
    {
        const int bar = menu_bar_height();
        const auto with_bar = [bar](const QSizeF& size) {
            return QSizeF(size.width(), size.height() > 0 ? size.height() + bar : size.height()).toSize();
        };
        if (minimumSize() != with_bar(client_minimum))
            setMinimumSize(with_bar(client_minimum));
        if (has_client_maximum)
        {
            const QSize maximum = with_bar(client_maximum).boundedTo(QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
            if (maximumSize() != maximum)
                setMaximumSize(maximum);
        }
    }

    // The bar got or lost entries: the window grows or shrinks by the change of the bar's height
    // above the content, so that the content keeps its place and size on screen.
    void menu_bar_changed()
    {
        const int change = menu_bar_height() - bar_height;
        // A maximized window keeps filling its display (a new geometry would end the state).
        if (change != 0 && !(windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)))
        {
            const QRect area = geometry();
            setGeometry(area.x(), area.y() - change, area.width(), area.height() + change);
        }
        place_content();
    }

    int bar_height = 0;
    // A placement asked for before the window manager framed the window: applied again once the
    // frame is known, as the position of the frame.
    std::optional<WindowPlacement> pending_placement;
    // The placement the program asked for last.
    std::optional<WindowPlacement> asked_placement;
    std::function<void(const WindowPlacement&)> place_again;

    // The placement of the normal state, kept while the window is not maximized: Qt's normal
    // geometry does not follow what the window manager does.
    std::optional<WindowPlacement> normal_placement;

    void note_normal_placement()
    {
        if (!isVisible() || (windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized)) ||
            frameGeometry() == geometry())
            return;
        const QRect frame = frameGeometry();
        for (QScreen* screen : QGuiApplication::screens())
            if (frame == screen->availableGeometry())
                return; // the window manager's maximized frame, before the state says so
        const int bar = menu_bar_height();
        normal_placement =
            WindowPlacement{double(frame.left()), double(frame.top()), double(width()), double(height() - bar)};
    }

    // The frame's extents arrive without an event of their own: looked for a while after a show.
    QTimer placement_timer;
    int placement_tries = 0;

    void apply_pending_placement()
    {
        if (!pending_placement || !isVisible() || frameGeometry() == geometry() || isMaximized())
            return;
        const WindowPlacement placement = *pending_placement;
        pending_placement.reset();
        if (!place_again)
            return;
        place_again(placement);
        // The decoration read for it may still be the one of the state the window leaves (a maximized
        // frame has no border): the frame is looked at again and the window placed once more where
        // it did not land.
        placed_check = placement;
        placed_checks = 0;
        placement_tries = 0;
        placement_timer.start();
    }

    // A placement just applied, checked on the timer until the frame is where it was asked, and
    // where the last one asked was fitted to the screens.
    std::optional<WindowPlacement> placed_check;
    std::optional<WindowPlacement> fitted_placement;
    int placed_checks = 0;

    void check_placement()
    {
        if (!placed_check || pending_placement || !isVisible() || frameGeometry() == geometry() ||
            (windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized)))
            return;
        const QRect frame = frameGeometry();
        const WindowPlacement asked = *placed_check;
        // The frame belongs where the asked place was fitted to the screens; a few tries at most.
        const WindowPlacement target = fitted_placement.value_or(asked);
        if ((frame.left() == qRound(target.left) && frame.top() == qRound(target.top)) || ++placed_checks > 3 ||
            !place_again)
        {
            placed_check.reset();
            return;
        }
        const int checks = placed_checks;
        place_again(asked);
        placed_check = asked;
        placed_checks = checks;
    }

    void watch_pending_placement()
    {
        if (!pending_placement)
            return;
        placement_tries = 0;
        placement_timer.start();
    }

protected:
    // Qt tells no start of a live resize (the X window manager takes the size limits as hints given ahead,
    // WM_NORMAL_HINTS): the limits are asked for when the window is shown and when its control's limits change.
    void resizeEvent(QResizeEvent* event) override
    {
        apply_pending_placement();
        note_normal_placement();
        place_content();
        if (m_wrapper)
            QtPlatform::EventGuard::guard([this] {
                m_wrapper->send_frame_event(EC_EVENT_WINDOW_RESIZED, 8);
                m_wrapper->send_frame_event(EC_EVENT_WINDOW_FRAME_CHANGED, 8);
            });
        QWidget::resizeEvent(event);
    }
    void moveEvent(QMoveEvent* event) override
    {
        apply_pending_placement();
        note_normal_placement();
        if (m_wrapper)
            QtPlatform::EventGuard::guard([this] { m_wrapper->send_frame_event(EC_EVENT_WINDOW_FRAME_CHANGED, 4); });
        QWidget::moveEvent(event);
    }
    void closeEvent(QCloseEvent* event) override
    {
        if (!m_wrapper)
        {
            event->accept();
            return;
        }
        // The owner decides and closes the window through its wrapper.
        event->ignore();
        QtPlatform::EventGuard::guard([this] { m_wrapper->send_close_query(); });
    }
    bool event(QEvent* event) override
    {
        // The window moved to another screen, whose scale may differ.
        if (event->type() == QEvent::ScreenChangeInternal && m_wrapper)
            QtPlatform::EventGuard::guard([this] { m_wrapper->send_backing_changed(); });
        return QWidget::event(event);
    }
    void changeEvent(QEvent* event) override
    {
        if (m_wrapper)
        {
            switch (event->type())
            {
            case QEvent::ActivationChange:
                if (!isActiveWindow())
                    QtPlatform::EventGuard::guard([this] { m_wrapper->send_deactivated(); });
                break;
            case QEvent::WindowStateChange:
            {
                // A restored window takes its normal place again (a window shown maximized never
                // had it on screen): the one it had, else the one asked for.
                const auto* change = static_cast<QWindowStateChangeEvent*>(event);
                const Qt::WindowStates large = Qt::WindowMaximized | Qt::WindowFullScreen;
                if ((change->oldState() & large) && !(windowState() & large) && !pending_placement)
                {
                    if (normal_placement)
                        pending_placement = normal_placement;
                    else if (asked_placement)
                        pending_placement = asked_placement;
                }
                watch_pending_placement();
                break;
            }
            case QEvent::PaletteChange:
            case QEvent::StyleChange:
                QtPlatform::EventGuard::guard([this] { m_wrapper->send_appearance_changed(); });
                break;
            default:
                break;
            }
        }
        QWidget::changeEvent(event);
    }
    void keyPressEvent(QKeyEvent* event) override { key_event(event); }
    void keyReleaseEvent(QKeyEvent* event) override { key_event(event); }
    void mousePressEvent(QMouseEvent* event) override { mouse_event(event); }
    void mouseDoubleClickEvent(QMouseEvent* event) override { mouse_event(event); }
    void mouseReleaseEvent(QMouseEvent* event) override { mouse_event(event); }
    void mouseMoveEvent(QMouseEvent* event) override { mouse_event(event); }
    bool focusNextPrevChild(bool next) override
    {
        // The control library runs the key-view loop; Qt's own never runs. The focus it moves is moved by the
        // keyboard, so the control that takes it draws its focus frame as on the desktop (a click clears this).
        setAttribute(Qt::WA_KeyboardFocusChange);
        if (m_wrapper)
        {
            QWidget* view = framework_view_from(focusWidget());
            QtPlatform::EventGuard::guard([&] {
                if (view)
                {
                    ScopedViewWrapper wrapper = NSView_Wrapper::from_native(view);
                    m_wrapper->send_select_key_view(wrapper.get(), next);
                }
                else
                {
                    m_wrapper->send_select_key_view(nullptr, next);
                }
            });
        }
        return true;
    }
    void dragEnterEvent(QDragEnterEvent* event) override
    {
        if (!m_wrapper)
        {
            event->ignore();
            return;
        }
        QtPlatform::answer_file_drag_enter(
            *event, [this](const std::vector<std::wstring>& paths) { return m_wrapper->accept_dragged_files(paths); });
    }
    void dragMoveEvent(QDragMoveEvent* event) override
    {
        QtPlatform::answer_file_drag_move(*event, m_wrapper && m_wrapper->has_accepted_files());
    }
    void dropEvent(QDropEvent* event) override
    {
        if (m_wrapper)
            QtPlatform::EventGuard::guard([this] { m_wrapper->send_drop_files(); });
        event->setDropAction(Qt::CopyAction);
        event->accept();
    }

private:
    void key_event(QKeyEvent* event)
    {
        bool handled = false;
        if (m_wrapper)
        {
            const PlatformEvent record = QtPlatform::platform_key_event(*event, this);
            QtPlatform::EventGuard::guard([&] { handled = send_key_event(*m_wrapper, record); });
        }
        if (handled)
            event->accept();
        else
            event->ignore();
    }

    void mouse_event(QMouseEvent* event)
    {
        bool handled = false;
        if (m_wrapper)
        {
            auto record =
                std::make_shared<const PlatformEvent>(QtPlatform::platform_mouse_event(*event, this, click_counter()));
            const std::uint32_t button = QtPlatform::button_from_qt(event->button());
            QtPlatform::EventGuard::guard([&] {
                switch (record->type)
                {
                case PET_LEFT_MOUSE_DOWN:
                case PET_RIGHT_MOUSE_DOWN:
                case PET_OTHER_MOUSE_DOWN:
                    handled = send_mouse_down_event(*m_wrapper, record, button);
                    break;
                case PET_LEFT_MOUSE_UP:
                case PET_RIGHT_MOUSE_UP:
                case PET_OTHER_MOUSE_UP:
                    handled = send_mouse_up_event(*m_wrapper, record, button);
                    break;
                case PET_LEFT_MOUSE_DRAGGED:
                    handled = send_mouse_dragged_event(*m_wrapper, record, 1);
                    break;
                case PET_RIGHT_MOUSE_DRAGGED:
                    handled = send_mouse_dragged_event(*m_wrapper, record, 2);
                    break;
                case PET_OTHER_MOUSE_DRAGGED:
                    handled = send_mouse_dragged_event(*m_wrapper, record, 4);
                    break;
                default:
                    handled = send_mouse_moved_event(*m_wrapper, record);
                    break;
                }
            });
        }
        if (handled)
            event->accept();
        else
            event->ignore();
    }

    NSWindow_Wrapper* m_wrapper = nullptr;
};

namespace
{

ZelkWindowInterface* framework_window(QWidget* window)
{
    return dynamic_cast<ZelkWindowInterface*>(window);
}

} // namespace

NSWindow_Wrapper::NSWindow_Wrapper(int level, const NativeRect& content_rect, std::uint32_t style_mask,
                                   NativeEventCallback callback, void* user_data)
    : NSResponder_Wrapper(callback, user_data), m_owns_window(true)
{
    auto* window = new ZelkWindow();
    Qt::WindowFlags flags = Qt::Window;
    if (style_mask == NWS_BORDERLESS)
    {
        // A window without a frame is a window like the others that asks the window manager for no decoration;
        // it can take the keyboard, and one shown without activating leaves the keyboard where it is.
        flags |= Qt::FramelessWindowHint;
        window->setAttribute(Qt::WA_TranslucentBackground);
    }
    else
    {
        flags |= Qt::CustomizeWindowHint;
        if (style_mask & NWS_TITLED)
            flags |= Qt::WindowTitleHint;
        if (style_mask & NWS_CLOSABLE)
            flags |= Qt::WindowCloseButtonHint;
        if (style_mask & NWS_MINIATURIZABLE)
            flags |= Qt::WindowMinimizeButtonHint;
        if (style_mask & NWS_RESIZABLE)
            flags |= Qt::WindowMaximizeButtonHint;
    }
    if (level > 0)
        flags |= Qt::WindowStaysOnTopHint;
    window->setWindowFlags(flags);
    window->setGeometry(QtPlatform::to_qrect(content_rect));
    window->place_content();
    window->set_window_events_delegate(this);
    m_window = window;
    listen_to_focus_changes();
}

NSWindow_Wrapper::NSWindow_Wrapper(QWidget* window) : m_window(window), m_owns_window(false)
{
    if (ZelkWindowInterface* framework = framework_window(window);
        framework && !framework->get_window_events_delegate())
        framework->set_window_events_delegate(this);
}

NSWindow_Wrapper::NSWindow_Wrapper(NSWindow_Wrapper&& other) noexcept
    : NSResponder_Wrapper(std::move(other)), m_window(std::exchange(other.m_window, nullptr)),
      m_owns_window(std::exchange(other.m_owns_window, false)), m_disabled(std::exchange(other.m_disabled, 0)),
      m_drop_extensions(other.m_drop_extensions)
{
    // A window whose events go to another wrapper keeps them there.
    if (ZelkWindowInterface* framework = framework_window(m_window);
        framework && framework->get_window_events_delegate() == &other)
        framework->set_window_events_delegate(this);
}

NSWindow_Wrapper::~NSWindow_Wrapper()
{
    // Deleting the stand-in leaves the other program's window alone.
    delete m_foreign.data();
    if (!m_window)
        return;
    if (ZelkWindowInterface* framework = framework_window(m_window);
        framework && framework->get_window_events_delegate() == this)
        framework->set_window_events_delegate(nullptr);
    if (auto* window = dynamic_cast<ZelkWindow*>(m_window.data()))
    {
        window->shown_timer.stop();
        window->placement_timer.stop();
        window->pending_placement.reset();
        window->placed_check.reset();
        window->place_again = nullptr;
    }
    if (m_owns_window)
        delete m_window.data();
}

void NSWindow_Wrapper::dispose_internal(bool* done)
{
    if (has_callback())
    {
        NativeEvent record(EC_EVENT_CLASS_WINDOW, EC_EVENT_WINDOW_DISPOSE);
        record.set_pointer(EC_PARAM_SOURCE, this);
        send_event(record);
    }
    NSResponder_Wrapper::dispose_internal(done);
}

NSWindow_Wrapper* NSWindow_Wrapper::wrap_foreign(std::uintptr_t window_id)
{
    // Null (with Qt's warning) on a platform without foreign windows, such as the offscreen one.
    QWindow* foreign = QWindow::fromWinId(static_cast<WId>(window_id));
    if (foreign == nullptr)
        return nullptr;
    auto* wrapper = new NSWindow_Wrapper(static_cast<QWidget*>(nullptr));
    wrapper->m_foreign = foreign;
    return wrapper;
}

void NSWindow_Wrapper::set_transient_parent(const NSWindow_Wrapper& parent)
{
    if (!m_window)
        return;
    QWindow* target =
        parent.m_foreign ? parent.m_foreign.data() : (parent.m_window ? parent.m_window->windowHandle() : nullptr);
    if (target == nullptr)
        return;
    // The platform window must exist to carry the link; the widget makes it as its show would.
    m_window->winId();
    if (QWindow* own = m_window->windowHandle())
        own->setTransientParent(target);
}

ScopedWindowWrapper NSWindow_Wrapper::from_native(QWidget* window)
{
    if (ZelkWindowInterface* framework = framework_window(window))
        if (NSWindow_Wrapper* own = framework->get_window_events_delegate())
            return ScopedWindowWrapper(own, false);
    return ScopedWindowWrapper(new NSWindow_Wrapper(window), true);
}

bool NSWindow_Wrapper::is_window(const NSResponder_Wrapper* wrapper)
{
    auto* window = dynamic_cast<const NSWindow_Wrapper*>(wrapper);
    return window && (window->get_native_window() || window->get_foreign_window());
}

ScopedViewWrapper NSWindow_Wrapper::get_content_view() const
{
    auto* window = dynamic_cast<ZelkWindow*>(m_window.data());
    return NSView_Wrapper::from_native(window ? window->content : nullptr);
}

namespace
{

// The window manager's decoration as it framed the last window shown (unknown before: none).
FrameMargins last_decoration;

int menu_bar_height_of(const QWidget* window)
{
    auto* framework = dynamic_cast<const ZelkWindow*>(window);
    return framework ? framework->menu_bar_height() : 0;
}

} // namespace

bool NSWindow_Wrapper::is_maximized() const
{
    return m_window && m_window->isMaximized();
}

FrameMargins NSWindow_Wrapper::get_frame_margins() const
{
    if (!m_window)
        return {};
    const QRect outer = m_window->frameGeometry();
    const QRect inner = m_window->geometry();
    FrameMargins decoration{double(inner.left() - outer.left()), double(inner.top() - outer.top()),
                            double(outer.right() - inner.right()), double(outer.bottom() - inner.bottom())};
    if (m_window->isVisible() && (decoration.top != 0 || decoration.left != 0))
        last_decoration = decoration;
    else if (!m_window->isVisible() || decoration.top == 0)
        decoration = last_decoration;
    decoration.top += menu_bar_height_of(m_window);
    return decoration;
}

WindowPlacement NSWindow_Wrapper::get_placement() const
{
    if (!m_window)
        return {};
    const int bar = menu_bar_height_of(m_window);
    const FrameMargins margins = get_frame_margins();
    const bool normal = !(m_window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized));
    auto* framework = dynamic_cast<ZelkWindow*>(m_window.data());
    if (framework && !normal && framework->normal_placement)
        return *framework->normal_placement;
    if (framework && framework->pending_placement)
        return *framework->pending_placement;
    if (framework && !normal && framework->asked_placement)
        return *framework->asked_placement;
    // Without a noted one, Qt's normal geometry is the client rectangle (with the menu bar).
    const QRect client = normal ? m_window->geometry() : m_window->normalGeometry();
    return {client.left() - margins.left, client.top() - (margins.top - bar), double(client.width()),
            double(client.height() - bar)};
}

void NSWindow_Wrapper::set_placement(const WindowPlacement& placement)
{
    if (!m_window)
        return;
    const FrameMargins margins = get_frame_margins();
    const QSize minimum = m_window->minimumSize();
    const int bar = menu_bar_height_of(m_window);
    const WindowPlacement fitted = fit_placement_to_screens(placement, margins, get_screens_visible_frames(),
                                                            minimum.width(), std::max(0, minimum.height() - bar));
    // The size is the client's (with the menu bar); the position is the frame's.
    m_window->resize(QSizeF(fitted.client_width, fitted.client_height + bar).toSize());
    m_window->move(QPointF(fitted.left, fitted.top).toPoint());
    layout_window_content(m_window);
    // Until the window manager has framed the window, Qt places its client where the frame should
    // be: the placement is made again, with the real decoration, once the frame is known.
    if (auto* framework = dynamic_cast<ZelkWindow*>(m_window.data()))
    {
        framework->asked_placement = placement;
        framework->fitted_placement = fitted;
        framework->normal_placement.reset();
        framework->pending_placement.reset();
        if (m_window->frameGeometry() == m_window->geometry())
        {
            framework->pending_placement = placement;
            framework->place_again = [this](const WindowPlacement& again) { set_placement(again); };
        }
    }
}

void NSWindow_Wrapper::show(bool activate, bool maximized)
{
    update_size_limits();
    for (std::int32_t id : {EC_EVENT_WINDOW_SHOWING, EC_EVENT_WINDOW_OPENING})
    {
        NativeEvent record(EC_EVENT_CLASS_WINDOW, id);
        record.set_pointer(EC_PARAM_SOURCE, this);
        send_event(record);
    }
    if (!m_window)
        return;
    // The session comes before the showing: Qt takes a window's modality (QWidget::setWindowModality) only when
    // the window is shown, so a session begun after it would have to hide and show the window again.
    if (activate)
        NSApplication_Wrapper::instance().begin_session(m_window);
    // A window shown without activating leaves the keyboard where it is.
    m_window->setAttribute(Qt::WA_ShowWithoutActivating, !activate);
    if (maximized)
        m_window->showMaximized();
    else
        m_window->show();
    m_window->raise();
    if (activate)
        m_window->activateWindow();
    m_window->setMouseTracking(true);
    if (auto* window = dynamic_cast<ZelkWindow*>(m_window.data()))
    {
        window->shown_timer.start();
        window->watch_pending_placement();
    }
    NativeEvent activated(EC_EVENT_CLASS_WINDOW, EC_EVENT_WINDOW_ACTIVATED);
    activated.set_pointer(EC_PARAM_SOURCE, this);
    send_event(activated);
}

void NSWindow_Wrapper::close()
{
    if (auto* window = dynamic_cast<ZelkWindow*>(m_window.data()))
        window->shown_timer.stop();
    for (std::int32_t id : {EC_EVENT_WINDOW_HIDING, EC_EVENT_WINDOW_CLOSING, EC_EVENT_WINDOW_DEACTIVATED})
    {
        NativeEvent record(EC_EVENT_CLASS_WINDOW, id);
        record.set_pointer(EC_PARAM_SOURCE, this);
        send_event(record);
    }
    // Hidden first: Qt forgets a modal window when it hides, but only while it is still modal, so
    // the session takes its modality away afterwards (else the older windows stay blocked).
    if (m_window)
        m_window->hide();
    NSApplication_Wrapper& application = NSApplication_Wrapper::instance();
    if (m_window && application.is_current_session_window(m_window))
        application.end_session();
}

void NSWindow_Wrapper::update_size_limits()
{
    if (!has_callback())
        return;
    NativeEvent min_query(EC_EVENT_CLASS_WINDOW, EC_EVENT_WINDOW_QUERY_MIN_SIZE);
    min_query.set_pointer(EC_PARAM_SOURCE, this);
    auto* framework = dynamic_cast<ZelkWindow*>(m_window.data());
    if (send_event(min_query))
    {
        // The limits are the client's; the menu bar above it is part of the framework window.
        const NativeSize size = min_query.get_size(EC_PARAM_SIZE);
        if (framework)
            framework->client_minimum = QSizeF(size.width, size.height);
        else if (m_window)
            m_window->setMinimumSize(QSizeF(size.width, size.height).toSize());
    }
    NativeEvent max_query(EC_EVENT_CLASS_WINDOW, EC_EVENT_WINDOW_QUERY_MAX_SIZE);
    max_query.set_pointer(EC_PARAM_SOURCE, this);
    if (send_event(max_query))
    {
        const NativeSize size = max_query.get_size(EC_PARAM_SIZE);
        if (framework)
        {
            framework->client_maximum = QSizeF(size.width, size.height);
            framework->has_client_maximum = true;
        }
        else if (m_window)
            m_window->setMaximumSize(
                QSizeF(size.width, size.height).toSize().boundedTo(QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX)));
    }
    if (framework)
        framework->apply_size_limits();
}

void NSWindow_Wrapper::run_modal_step()
{
    NSApplication_Wrapper::instance().process_session();
}

void NSWindow_Wrapper::order_front()
{
    if (m_window)
    {
        m_window->show();
        m_window->raise();
    }
}

void NSWindow_Wrapper::order_back()
{
    if (m_window)
        m_window->lower();
}

bool NSWindow_Wrapper::is_key_window() const
{
    return m_window && m_window->isActiveWindow();
}

bool NSWindow_Wrapper::is_visible() const
{
    return m_window && m_window->isVisible();
}

NativeRect NSWindow_Wrapper::get_frame() const
{
    return m_window ? QtPlatform::to_native_rect(m_window->frameGeometry()) : NativeRect{};
}

void NSWindow_Wrapper::set_frame(const NativeRect& frame, bool display)
{
    if (!m_window)
        return;
    // The decoration's margins stay outside the content.
    const QRect outer = m_window->frameGeometry();
    const QRect inner = m_window->geometry();
    const QRect target = QtPlatform::to_qrect(frame);
    m_window->setGeometry(target.adjusted(inner.left() - outer.left(), inner.top() - outer.top(),
                                          inner.right() - outer.right(), inner.bottom() - outer.bottom()));
    // A hidden window gets no resize event until it is shown: lay its content out now.
    layout_window_content(m_window);
    if (display)
        m_window->update();
}

NativeRect NSWindow_Wrapper::get_content_frame() const
{
    auto* window = dynamic_cast<ZelkWindow*>(m_window.data());
    return window ? QtPlatform::to_native_rect(window->content->geometry()) : NativeRect{};
}

NativeRect NSWindow_Wrapper::convert_rect_from_screen(const NativeRect& rect) const
{
    if (!m_window)
        return {};
    const QPoint origin = m_window->mapToGlobal(QPoint(0, 0));
    return {rect.x - origin.x(), rect.y - origin.y(), rect.width, rect.height};
}

NativeRect NSWindow_Wrapper::convert_rect_to_screen(const NativeRect& rect) const
{
    if (!m_window)
        return {};
    const QPoint origin = m_window->mapToGlobal(QPoint(0, 0));
    return {rect.x + origin.x(), rect.y + origin.y(), rect.width, rect.height};
}

double NSWindow_Wrapper::get_backing_scale_factor() const
{
    return m_window ? m_window->devicePixelRatioF() : 1.0;
}

NativeRect NSWindow_Wrapper::get_main_screen_visible_frame()
{
    QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? QtPlatform::to_native_rect(screen->availableGeometry()) : NativeRect{};
}

namespace
{

// Qt shows the unsaved-changes mark in place of a "[*]" in the title, and a doubled "[*][*]" as a
// literal "[*]": titles are stored escaped, with the mark's place at the end.
const QString MODIFIED_MARK = QStringLiteral("[*]");

} // namespace

std::u16string NSWindow_Wrapper::get_title() const
{
    if (!m_window)
        return {};
    QString title = m_window->windowTitle();
    if (title.endsWith(MODIFIED_MARK))
    {
        title.chop(MODIFIED_MARK.size());
        title.replace(MODIFIED_MARK + MODIFIED_MARK, MODIFIED_MARK);
    }
    return QtPlatform::to_u16(title);
}

void NSWindow_Wrapper::set_title(const std::u16string& title)
{
    if (!m_window)
        return;
    QString text = QtPlatform::to_qstring(title);
    text.replace(MODIFIED_MARK, MODIFIED_MARK + MODIFIED_MARK);
    m_window->setWindowTitle(text + MODIFIED_MARK);
}

bool NSWindow_Wrapper::is_document_edited() const
{
    return m_window && m_window->isWindowModified();
}

void NSWindow_Wrapper::set_document_edited(bool edited)
{
    if (m_window)
        m_window->setWindowModified(edited);
}

void NSWindow_Wrapper::set_default_button(NSView_Wrapper* button)
{
    if (!m_window)
        return;
    for (QPushButton* other : m_window->findChildren<QPushButton*>())
        other->setDefault(false);
    if (auto* push = qobject_cast<QPushButton*>(button ? button->get_native_view() : nullptr))
        push->setDefault(true);
}

void NSWindow_Wrapper::set_clip_path(const CGPath_Wrapper* region)
{
    auto* window = dynamic_cast<ZelkWindow*>(m_window.data());
    if (!window)
        return;
    auto& held = window->content->clip_path;
    if (region && held && region == &*held)
        return;
    if (region)
        held = *region;
    else
        held.reset();
    // A window without a frame takes the region as its shape too, so that nothing outside it covers the screen
    // (on X through the shape extension).
    if (window->windowFlags() & Qt::FramelessWindowHint)
    {
        if (held)
        {
            QRegion shape;
            for (const NativePath::Figure& figure : held->get_outline().get_figures())
            {
                const QRect rect = QtPlatform::to_qrect(figure.rect);
                if (figure.kind == NativePath::FigureKind::rectangle)
                    shape += QRegion(rect);
                else if (figure.kind == NativePath::FigureKind::ellipse)
                    shape += QRegion(rect, QRegion::Ellipse);
                else if (figure.kind == NativePath::FigureKind::outline)
                    shape += QRegion(QtPlatform::to_qt_path(figure).toFillPolygon().toPolygon());
                else
                {
                    QPainterPath rounded;
                    rounded.addRoundedRect(QRectF(rect), figure.radius_x, figure.radius_y);
                    shape += QRegion(rounded.toFillPolygon().toPolygon());
                }
            }
            window->setMask(shape);
        }
        else
            window->clearMask();
    }
    window->content->update();
}

ScopedViewWrapper NSWindow_Wrapper::get_focused_view() const
{
    QWidget* view = m_window ? framework_view_from(m_window->focusWidget()) : nullptr;
    if (!view)
        return ScopedViewWrapper(nullptr, false);
    return NSView_Wrapper::from_native(view);
}

bool NSWindow_Wrapper::make_first_responder(NSView_Wrapper& view)
{
    QWidget* target = view.get_native_view();
    if (!m_window || !target)
        return false;
    for (QWidget* focus = m_window->focusWidget(); focus; focus = focus->parentWidget())
    {
        if (focus == target)
            return true;
        if (dynamic_cast<ZelkViewInterface*>(focus) || focus->isWindow())
            break;
    }
    target->setFocus(Qt::OtherFocusReason);
    return m_window->focusWidget() == target;
}

void NSWindow_Wrapper::set_drop_extensions(std::vector<std::wstring> extensions)
{
    m_drop_extensions = std::move(extensions);
    if (m_window)
        m_window->setAcceptDrops(true);
}

void NSWindow_Wrapper::unregister_drop()
{
    if (m_window)
        m_window->setAcceptDrops(false);
}

bool NSWindow_Wrapper::accept_dragged_files(const std::vector<std::wstring>& paths)
{
    m_accepted_files = filter_dropped_files(paths, m_drop_extensions);
    return !m_accepted_files.empty();
}

void NSWindow_Wrapper::send_drop_files()
{
    auto files = std::make_shared<NativeStringArray>();
    for (const std::wstring& path : m_accepted_files)
        files->push_back(QtPlatform::to_u16(QString::fromStdWString(path)));
    NativeEvent record(EC_EVENT_CLASS_WINDOW, EC_EVENT_WINDOW_DROP_FILES);
    record.set_array(EC_PARAM_FILES, std::move(files));
    send_event(record);
}

void NSWindow_Wrapper::send_close_query()
{
    NativeEvent record(EC_EVENT_CLASS_FORM, EC_EVENT_FORM_CLOSE_QUERY);
    record.set_pointer(EC_PARAM_SOURCE, this);
    send_event(record);
}

void NSWindow_Wrapper::send_frame_event(std::int32_t id, std::int64_t change_flags)
{
    NativeEvent record(EC_EVENT_CLASS_WINDOW, id);
    record.set_pointer(EC_PARAM_SOURCE, this);
    record.set_long(EC_PARAM_CHANGE_FLAGS, change_flags);
    record.set_rect(EC_PARAM_FRAME, get_content_frame());
    send_event(record);
}

void NSWindow_Wrapper::send_deactivated()
{
    if (!has_callback())
        return;
    NativeEvent record(EC_EVENT_CLASS_WINDOW, EC_EVENT_WINDOW_DEACTIVATED);
    record.set_pointer(EC_PARAM_SOURCE, this);
    send_event(record);
}

void NSWindow_Wrapper::send_backing_changed()
{
    if (!has_callback())
        return;
    NativeEvent record(EC_EVENT_CLASS_WINDOW, EC_EVENT_WINDOW_BACKING_CHANGED);
    send_event(record);
}

void NSWindow_Wrapper::send_appearance_changed()
{
    NativeEvent record(EC_EVENT_CLASS_WINDOW, EC_EVENT_WINDOW_APPEARANCE_CHANGED);
    send_event(record);
}

bool NSWindow_Wrapper::send_select_key_view(NSView_Wrapper* view, bool forward)
{
    NativeEvent record(EC_EVENT_CLASS_WINDOW, EC_EVENT_WINDOW_SELECT_KEY_VIEW);
    record.set_pointer(EC_PARAM_VIEW, view);
    record.set_long(EC_PARAM_FORWARD, forward ? 1 : 0);
    return send_event(record);
}

void NSWindow_Wrapper::send_form_shown()
{
    NativeEvent record(EC_EVENT_CLASS_FORM, EC_EVENT_FORM_SHOWN);
    send_event(record);
}

void layout_window_content(QWidget* window)
{
    if (auto* framework = dynamic_cast<ZelkWindow*>(window))
        framework->place_content();
}

void menu_bar_changed(QWidget* window)
{
    if (auto* framework = dynamic_cast<ZelkWindow*>(window))
        framework->menu_bar_changed();
}

bool send_key_event_to_event_window(const PlatformEvent& event)
{
    if (event.window_number == 0)
        return false;
    for (QWidget* top : QApplication::topLevelWidgets())
    {
        if (QtPlatform::placement_of(top).window_number == event.window_number)
        {
            ScopedWindowWrapper wrapper = NSWindow_Wrapper::from_native(top);
            return send_key_event(*wrapper.get(), event);
        }
    }
    return false;
}

} // namespace Zelk
