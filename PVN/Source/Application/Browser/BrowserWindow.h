// What every area of the main window uses of the window itself: its form, the application's filter library it
// shows, its pictures, the services it was given, the count of handlers reached, whether it is released or runs on its own
// (not for a host editor), the probe its handlers call where their work starts, and its clock. The browser form implements
// it and hands it to each area at construction. UI thread only.
#pragma once

namespace Controls
{
class Form;
} // namespace Controls

namespace PVN
{

class BrowserApplication;
class BrowserBitmaps;
class FilterStorageVisual;
class ServicesHost;

class BrowserWindow
{
public:
    virtual Controls::Form& get_form() = 0;
    virtual FilterStorageVisual& get_visual() = 0;
    // The pictures the window draws with (made with the window).
    virtual BrowserBitmaps& get_bitmaps() = 0;
    virtual ServicesHost& services() const = 0;
    virtual BrowserApplication& application() const = 0;
    // A handler of the window was reached (tests check that none is reached after release).
    virtual void count_handled_event() = 0;
    // The window's teardown has begun: late events do nothing.
    virtual bool is_released() const = 0;
    // The window runs on its own, not for a host editor.
    virtual bool is_standalone() const = 0;
    // Called with the handler's name where its work starts (a probe of the tests may throw there).
    virtual void probe_work(const wchar_t* handler) const = 0;
    // Seconds of a steady clock (tests may set their own).
    virtual double now() const = 0;
    // A long library operation begins: the tree and the list paint only their background until it ends.
    virtual void pause_library_redraw() = 0;
    // Ends that pause: the tree and the list paint their entries again.
    virtual void finish_library_redraw() = 0;

protected:
    ~BrowserWindow() = default;
};

} // namespace PVN
