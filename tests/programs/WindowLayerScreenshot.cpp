// Opens a framework window on a real X server (run under xvfb-run), draws a custom view through
// a clip region, grabs the screen and probes pixels. Saves the grab when a path is given.
// Exit code 0 when the probes pass. With --session the window stays up until the program is
// ended, for a session test to look at.
#include "Zelk_UI/CGPath_Wrapper.h"
#include "Zelk_UI_Qt/NSView_Wrapper.h"
#include "Zelk_UI_Qt/NSWindow_Wrapper.h"
#include "Zelk_UI_Qt/QtApplicationSetup.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QScreen>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace
{

bool paint_red(Zelk::NativeEvent* event, void*)
{
    if (event->get_event_id() != Zelk::EC_EVENT_CONTROL_DRAW)
        return false;
    auto* context = static_cast<Zelk::GraphicsContext*>(event->get_pointer(Zelk::EC_PARAM_CONTEXT));
    context->set_fill_color(1, 0, 0, 1);
    context->fill_rects({{0, 0, 200, 100}});
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    QApplication application(argc, argv);
    Zelk::QtPlatform::apply_application_look(application);

    auto* window = new Zelk::NSWindow_Wrapper(0, {100, 100, 300, 200}, Zelk::NWS_TITLED | Zelk::NWS_CLOSABLE);
    window->set_title(u"Window layer");
    Zelk::NSView_Wrapper* view = Zelk::NSView_Wrapper::create_custom_view({50, 50, 200, 100}, false, false);
    view->set_callback(paint_red, nullptr);
    // Only the left half of the view is drawn.
    const Zelk::CGPath_Wrapper left(0, 0, 100, 100);
    view->set_clip_path(&left);
    {
        Zelk::ScopedViewWrapper content = window->get_content_view();
        content->add_subview(*view);
    }
    window->show(true);

    if (argc > 1 && std::string(argv[1]) == "--session")
        return application.exec();

    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 1500)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);

    QWidget* native = window->get_native_window();
    const QImage grab = native->screen()->grabWindow(native->winId()).toImage();
    if (argc > 1)
        grab.save(QString::fromLocal8Bit(argv[1]));

    const QRgb window_background = qRgb(0xEC, 0xEC, 0xEC);
    struct Probe
    {
        int x;
        int y;
        QRgb expected;
    };
    const Probe probes[] = {
        {60, 60, qRgb(255, 0, 0)},     // drawn half of the view
        {240, 140, window_background}, // clipped half: the window shows through
        {10, 10, window_background},   // content outside the view
    };
    int failures = 0;
    for (const Probe& probe : probes)
    {
        const QRgb seen = grab.pixel(probe.x, probe.y) & 0xFFFFFF;
        if (seen != (probe.expected & 0xFFFFFF))
        {
            std::fprintf(stderr, "pixel (%d, %d) is %06x, expected %06x\n", probe.x, probe.y, seen,
                         probe.expected & 0xFFFFFF);
            ++failures;
        }
    }
    window->close();
    view->dispose();
    window->dispose();
    return failures == 0 ? 0 : 1;
}
