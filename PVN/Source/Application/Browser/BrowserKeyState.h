// The main window's keyboard area: the shortcuts on the preview, the library and the tabs, the preview's temporary
// tools as the keys last set them, and the timer that reads the held keys again shortly after the window comes to
// the front. The form owns one and binds it once its controls are built; it runs the window's commands, moves in
// the library and acts on the previews through the interfaces the form gives it, focuses the search through
// LibraryColumn and reads the tool row through DocumentsArea; the rules are BrowserShortcuts', the bodies
// BrowserKeys.cpp. UI thread only.
#pragma once

#include "Application/Browser/Logic/BrowserShortcuts.h"
#include "Application/Browser/ShortcutKeys.h"

#include "Zelk_Core/Object.h"

#include <cstdint>
#include <memory>

namespace Controls
{
class ControlNotificationEventArgs;
class KeyboardEventArgs;
class TimerEventArgs;
class TimerWrapper;
} // namespace Controls

namespace PVN
{

class BrowserWindow;
class DocumentsArea;
class LibraryColumn;
class LibraryNavigation;
class PreviewTabs;
class WindowCommands;

class BrowserKeyState : public ShortcutKeys, public virtual Zelk::Features::NonCopyable
{
public:
    BrowserKeyState(BrowserWindow& window, WindowCommands& commands, LibraryNavigation& navigation, PreviewTabs& tabs,
                    LibraryColumn& library, DocumentsArea& documents);
    ~BrowserKeyState();

    void bind_keys();
    void release_key_timer();
    void set_temporary_tools(const BrowserShortcuts::TemporaryTools& tools);
    bool run_key_action(BrowserShortcuts::Action action, std::int32_t argument);
    void on_key_pressed(const Controls::KeyboardEventArgs& arguments) override;
    void on_key_up(const Controls::KeyboardEventArgs& arguments);
    void on_option_pressed(const Controls::KeyboardEventArgs& arguments);
    void on_key_released(const Controls::KeyboardEventArgs& arguments);
    void on_activated(const Controls::ControlNotificationEventArgs& arguments);
    void on_deactivated(const Controls::ControlNotificationEventArgs& arguments);
    void on_activation_timer(const Controls::TimerEventArgs& arguments);

    BrowserShortcuts::TemporaryTools tools;
    std::unique_ptr<Controls::TimerWrapper> activation_timer;

private:
    BrowserWindow& m_window;
    WindowCommands& m_commands;
    LibraryNavigation& m_navigation;
    PreviewTabs& m_tabs;
    LibraryColumn& m_library;
    DocumentsArea& m_documents;
};

} // namespace PVN
