/*
 * Gives the application its look, then registers the objects through which the window layer
 * reaches Qt: input state, dispatcher, pasteboard and screens query. Work posted from other code
 * enters Qt's event loop through the dispatcher and runs there inside EventGuard. The guard's
 * state is a per-thread slot holding one exception: keep() fills it, rethrow_pending() empties it.
 * Paint failures take a detour through a queued call and reach that slot only if the report itself
 * passes them on or cannot be queued.
 */
#include "Zelk_UI_Qt/QtApplicationSetup.h"

#include "Zelk_UI/MainThread.h"
#include "Zelk_UI/NativeColor.h"
#include "Zelk_UI/Screens.h"
#include "Zelk_UI_Qt/QtEvents.h"
#include "Zelk_UI_Qt/QtHelpers.h"
#include "Zelk_UI_Qt/QtPasteboard.h"

#include <QApplication>
#include <QCursor>
#include <QFont>
#include <QPalette>
#include <QScreen>
#include <QStyleFactory>
#include <QThread>

#include <string>

namespace Zelk::QtPlatform
{

namespace
{

// fromRgbF takes each component as a fraction from 0.0 to 1.0, so the system colours must come in
// that scale, not as 0 to 255.
QColor qt_color(SystemColor which)
{
    const NativeColor color = get_system_color(which);
    return QColor::fromRgbF(static_cast<float>(color.red()), static_cast<float>(color.green()),
                            static_cast<float>(color.blue()), static_cast<float>(color.alpha()));
}

// The palette from the window layer's system colours.
QPalette light_palette()
{
    QPalette palette;
    palette.setColor(QPalette::Window, qt_color(SystemColor::window_background));
    palette.setColor(QPalette::WindowText, qt_color(SystemColor::control_text));
    palette.setColor(QPalette::Base, qt_color(SystemColor::text_background));
    palette.setColor(QPalette::AlternateBase, QColor(0xF5, 0xF5, 0xF5));
    palette.setColor(QPalette::ToolTipBase, QColor(0xFF, 0xFF, 0xDC));
    palette.setColor(QPalette::ToolTipText, qt_color(SystemColor::text));
    palette.setColor(QPalette::PlaceholderText, QColor(0x8C, 0x8C, 0x8C));
    palette.setColor(QPalette::Text, qt_color(SystemColor::text));
    palette.setColor(QPalette::Button, qt_color(SystemColor::control));
    palette.setColor(QPalette::ButtonText, qt_color(SystemColor::control_text));
    palette.setColor(QPalette::BrightText, qt_color(SystemColor::white));
    palette.setColor(QPalette::Light, qt_color(SystemColor::control_light_highlight));
    palette.setColor(QPalette::Midlight, qt_color(SystemColor::control_highlight));
    palette.setColor(QPalette::Mid, qt_color(SystemColor::knob));
    palette.setColor(QPalette::Dark, qt_color(SystemColor::control_shadow));
    palette.setColor(QPalette::Shadow, qt_color(SystemColor::control_dark_shadow));
    palette.setColor(QPalette::Highlight, qt_color(SystemColor::selected_content_background));
    palette.setColor(QPalette::HighlightedText, qt_color(SystemColor::selected_menu_item_text));
    palette.setColor(QPalette::Link, qt_color(SystemColor::link));
    palette.setColor(QPalette::LinkVisited, QColor(0x80, 0x40, 0xC0));
    // setColor without a group writes the active, inactive and disabled groups alike, so the
    // disabled colours must be set after the general ones or they would be overwritten.
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, qt_color(SystemColor::disabled_control_text));
    // A disabled check box, radio button or text field is filled as the window is, so that it looks disabled also
    // where it has no text of its own to grey (a box beside a label).
    palette.setColor(QPalette::Disabled, QPalette::Base, qt_color(SystemColor::window_background));
    palette.setColor(QPalette::Disabled, QPalette::Highlight, qt_color(SystemColor::secondary_selected_control));
    return palette;
}

// Posts work into Qt's event loop of the application thread.
class QtDispatcher : public MainThreadDispatcher
{
public:
    // Without an application object there is no main thread to compare with, and the answer is
    // false on every thread.
    bool is_main_thread() const override
    {
        QCoreApplication* application = QCoreApplication::instance();
        return application && QThread::currentThread() == application->thread();
    }
    // Work posted while no application object exists is dropped without notice.
    void post(std::function<void()> work) override
    {
        QCoreApplication* application = QCoreApplication::instance();
        if (!application)
            return;
        // The queued connection defers the work even when the caller is already on the application
        // thread, so post() returns before the work runs. The guard is needed because Qt's event
        // loop calls the lambda directly.
        QMetaObject::invokeMethod(
            application, [work = std::move(work)] { QtPlatform::EventGuard::guard(work); }, Qt::QueuedConnection);
    }
};

// The slot is thread-local: an exception kept on one thread can be seen and rethrown only on that
// thread.
std::exception_ptr& pending_error()
{
    thread_local std::exception_ptr error;
    return error;
}

} // namespace

const char* font_family_for(std::u16string_view face)
{
    static constexpr std::u16string_view fixed_pitch[] = {u"courier new", u"courier", u"monaco", u"menlo"};
    std::u16string lower(face);
    // Only ASCII letters are folded, which is enough for the names in the list.
    for (char16_t& unit : lower)
    {
        if (unit >= u'A' && unit <= u'Z')
            unit = static_cast<char16_t>(unit - u'A' + u'a');
    }
    // The whole name must match: "Courier New" becomes "courier new" and gives the monospace
    // family, while "Menlo Bold" matches nothing and gets the default.
    for (std::u16string_view name : fixed_pitch)
    {
        if (lower == name)
            return monospace_font_family;
    }
    return default_font_family;
}

void apply_application_look(QApplication& application)
{
    // QApplication takes ownership of the style. If the factory has no such style it returns null
    // and the current style stays.
    if (QStyle* style = QStyleFactory::create(QStringLiteral("Fusion")))
        QApplication::setStyle(style);
    QApplication::setPalette(light_palette());
    QFont font(QString::fromLatin1(default_font_family));
    // A size in pixels does not vary with the screen's reported DPI, as one in points would.
    font.setPixelSize(default_font_pixel_size);
    // The hint steers Qt's choice of a substitute when the family is not installed.
    font.setStyleHint(QFont::SansSerif);
    QApplication::setFont(font);
    // The input state and the dispatcher are registered by address, so they are static to outlive
    // this call; a second call registers the same objects again.
    static QtInputState input_state;
    set_platform_input_state(&input_state);
    static QtDispatcher dispatcher;
    set_main_thread_dispatcher(&dispatcher);
    install_system_pasteboard();
    // The displays' available areas, the primary one first.
    set_screens_query([] {
        std::vector<NativeRect> frames;
        // The screens are read anew at each query, so displays added or removed later are seen.
        // With no primary screen the list starts with whatever the loop finds, and may be empty.
        QScreen* primary = QGuiApplication::primaryScreen();
        if (primary != nullptr)
            frames.push_back(QtPlatform::to_native_rect(primary->availableGeometry()));
        // The primary screen is skipped here because it is already in front: with screens A and B
        // and B primary, the result is B, A.
        for (QScreen* screen : QGuiApplication::screens())
            if (screen != primary)
                frames.push_back(QtPlatform::to_native_rect(screen->availableGeometry()));
        return frames;
    });
    (void)application;
}

NativePoint QtInputState::mouse_location() const
{
    const QPoint point = QCursor::pos();
    return {static_cast<double>(point.x()), static_cast<double>(point.y())};
}

std::uint64_t QtInputState::pressed_mouse_buttons() const
{
    return pressed_buttons_from_qt(QGuiApplication::mouseButtons());
}

bool EventGuard::has_pending()
{
    return static_cast<bool>(pending_error());
}

void EventGuard::rethrow_pending()
{
    // The slot is emptied before the throw, so the same exception is not raised twice and the next
    // failure finds room.
    std::exception_ptr error = std::exchange(pending_error(), nullptr);
    if (error)
        std::rethrow_exception(error);
}

void EventGuard::report_later(std::exception_ptr error) noexcept
{
    QCoreApplication* application = QCoreApplication::instance();
    if (!application)
    {
        keep(std::move(error));
        return;
    }
    // A paint that fails fails again at every repaint: one report waits at a time.
    static bool waiting = false;
    // A failure that arrives while a report waits is dropped, not kept.
    if (waiting)
        return;
    waiting = true;
    try
    {
        QMetaObject::invokeMethod(
            application,
            [error] {
                // Cleared before the report starts: the report may run its own event loop, and a
                // paint failing in there can then queue a report of its own.
                waiting = false;
                // Rethrowing inside guard() sends the paint's failure the same way as that of any
                // other handler.
                guard([&] { std::rethrow_exception(error); });
            },
            Qt::QueuedConnection);
    }
    catch (...)
    {
        // If queuing fails, the lambda that clears the flag will never run; left set, the flag
        // would suppress every later report.
        waiting = false;
        keep(std::current_exception());
    }
}

void EventGuard::keep(std::exception_ptr error) noexcept
{
    if (!pending_error())
        pending_error() = std::move(error);
}

} // namespace Zelk::QtPlatform
