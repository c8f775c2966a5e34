// What the main window's keyboard area offers its other areas: a key another control received, answered as the
// window's shortcut. The keyboard area (BrowserKeyState) implements it. UI thread only.
#pragma once

namespace Controls
{
class KeyboardEventArgs;
} // namespace Controls

namespace PVN
{

class ShortcutKeys
{
public:
    // The key runs the window's shortcut when it has one (the event is then marked handled).
    virtual void on_key_pressed(const Controls::KeyboardEventArgs& arguments) = 0;

protected:
    ~ShortcutKeys() = default;
};

} // namespace PVN
