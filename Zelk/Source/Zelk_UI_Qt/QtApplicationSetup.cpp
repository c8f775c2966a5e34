#include "Zelk_UI_Qt/QtApplicationSetup.h"

#include "Zelk_UI/MainThread.h"
#include "Zelk_UI_Qt/QtEvents.h"

#include <QApplication>
#include <QCursor>
#include <QFont>
#include <QPalette>
#include <QStyleFactory>
#include <QThread>

namespace Zelk::QtPlatform {

namespace {

QPalette light_palette()
{
    QPalette palette;
    const QColor window(0xEC, 0xEC, 0xEC);
    const QColor text(0x1E, 0x1E, 0x1E);
    const QColor base(0xFF, 0xFF, 0xFF);
    const QColor highlight(0x30, 0x7F, 0xD6);
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Base, base);
    palette.setColor(QPalette::AlternateBase, QColor(0xF5, 0xF5, 0xF5));
    palette.setColor(QPalette::ToolTipBase, QColor(0xFF, 0xFF, 0xDC));
    palette.setColor(QPalette::ToolTipText, text);
    palette.setColor(QPalette::PlaceholderText, QColor(0x8C, 0x8C, 0x8C));
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::Button, QColor(0xF4, 0xF4, 0xF4));
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::BrightText, Qt::white);
    palette.setColor(QPalette::Light, Qt::white);
    palette.setColor(QPalette::Midlight, QColor(0xE3, 0xE3, 0xE3));
    palette.setColor(QPalette::Mid, QColor(0xB8, 0xB8, 0xB8));
    palette.setColor(QPalette::Dark, QColor(0x9F, 0x9F, 0x9F));
    palette.setColor(QPalette::Shadow, QColor(0x76, 0x76, 0x76));
    palette.setColor(QPalette::Highlight, highlight);
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::Link, highlight);
    palette.setColor(QPalette::LinkVisited, QColor(0x80, 0x40, 0xC0));
    const QColor disabled_text(0x9A, 0x9A, 0x9A);
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, disabled_text);
    palette.setColor(QPalette::Disabled, QPalette::Highlight, QColor(0xC8, 0xC8, 0xC8));
    return palette;
}

// Posts work into Qt's event loop of the application thread.
class QtDispatcher : public MainThreadDispatcher
{
public:
    bool is_main_thread() const override
    {
        QCoreApplication* application = QCoreApplication::instance();
        return application && QThread::currentThread() == application->thread();
    }
    void post(std::function<void()> work) override
    {
        QCoreApplication* application = QCoreApplication::instance();
        if (!application)
            return;
        QMetaObject::invokeMethod(application, [work = std::move(work)] { QtPlatform::EventGuard::guard(work); },
                                  Qt::QueuedConnection);
    }
};

std::exception_ptr& pending_error()
{
    thread_local std::exception_ptr error;
    return error;
}

}  // namespace

void apply_application_look(QApplication& application)
{
    if (QStyle* style = QStyleFactory::create(QStringLiteral("Fusion")))
        QApplication::setStyle(style);
    QApplication::setPalette(light_palette());
    QFont font(QString::fromLatin1(default_font_family));
    font.setPixelSize(default_font_pixel_size);
    font.setStyleHint(QFont::SansSerif);
    QApplication::setFont(font);
    static QtInputState input_state;
    set_platform_input_state(&input_state);
    static QtDispatcher dispatcher;
    set_main_thread_dispatcher(&dispatcher);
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
    std::exception_ptr error = std::exchange(pending_error(), nullptr);
    if (error)
        std::rethrow_exception(error);
}

void EventGuard::keep(std::exception_ptr error) noexcept
{
    if (!pending_error())
        pending_error() = std::move(error);
}

}  // namespace Zelk::QtPlatform
