// Qt application start for the window layer: a fixed look that does not depend on the desktop
// (Fusion style, a light palette, DejaVu Sans sized in pixels), the live input state, the system
// clipboard as the general pasteboard and the guard that keeps exceptions out of Qt's frames.
#pragma once

#include "Zelk_Core/HandlerGuard.h"
#include "Zelk_UI/PlatformEvent.h"

#include <exception>
#include <string_view>
#include <utility>

class QApplication;

namespace Zelk::QtPlatform
{

// The family and pixel size of the application's font.
inline constexpr const char* default_font_family = "DejaVu Sans";
inline constexpr int default_font_pixel_size = 13;
inline constexpr const char* monospace_font_family = "DejaVu Sans Mono";

// The installed family that draws a face named by the framework: the fixed-pitch faces of the
// Mac (Courier New, Courier, Monaco, Menlo) resolve to DejaVu Sans Mono, every other face
// (Geneva, Lucida Grande, Helvetica, an empty name) to DejaVu Sans. Names are compared without
// regard to case.
const char* font_family_for(std::u16string_view face);

// Pins style, palette and font on the application and installs the Qt input state, the UI-thread
// dispatcher and the system pasteboard.
void apply_application_look(QApplication& application);

class QtInputState : public PlatformInputState
{
public:
    NativePoint mouse_location() const override;
    std::uint64_t pressed_mouse_buttons() const override;
};

// Exceptions must not unwind through Qt's frames: each override of a Qt handler runs its body
// through guard(). The body runs under the handlers' guard, which reports a failure over its window;
// what that guard passes on (or every failure, on a thread without a reporter) is kept, the first one
// only, and the code that pumps Qt's events calls rethrow_pending() once the pump has returned. One
// guard per UI thread.
class EventGuard
{
public:
    template <class Body>
    static bool guard(Body&& body) noexcept
    {
        try
        {
            return OS::guard_handler(std::forward<Body>(body));
        }
        catch (...)
        {
            keep(std::current_exception());
            return false;
        }
    }
    // For a paint handler: the body runs at once, but its failure is reported once the paint has returned. A
    // report shows a message and runs its own event loop; inside a paint Qt is still walking the window's widgets,
    // and a widget that loop deletes or reparents would be drawn after it is gone.
    template <class Body>
    static bool guard_paint(Body&& body) noexcept
    {
        try
        {
            std::forward<Body>(body)();
            return true;
        }
        catch (...)
        {
            report_later(std::current_exception());
            return false;
        }
    }
    static bool has_pending();
    // Rethrows the kept exception (and forgets it); nothing when there is none.
    static void rethrow_pending();

private:
    static void keep(std::exception_ptr error) noexcept;
    static void report_later(std::exception_ptr error) noexcept;
};

} // namespace Zelk::QtPlatform
