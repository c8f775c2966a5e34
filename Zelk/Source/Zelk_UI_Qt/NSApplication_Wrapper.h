// The single wrapper of the application: application-level events reach the control library
// through its callback, and it keeps the stack of window sessions. Every window shown with
// activation pushes a session; the control library's modal loop advances the current session one
// step at a time from its own event environment. A step is one pass of Qt's dispatcher;
// an exception that handlers raised during it and that no handler took is reported once the step
// is done: the terminate query goes to the callback, then the exception is thrown again.
#pragma once

#include "Zelk_UI/NSResponder_Wrapper.h"

#include <QMetaObject>
#include <QPointer>

#include <memory>
#include <optional>
#include <vector>

class QObject;
class QWidget;

namespace Zelk
{

class NSWindow_Wrapper;

class NSApplication_Wrapper : public NSResponder_Wrapper
{
public:
    static NSApplication_Wrapper& instance();

    // Sends the event through the target's callback.
    static bool send_event_to(NativeEvent& event, NSResponder_Wrapper& target);

    // The first session takes events from Qt's queue; every later one makes its window modal.
    void begin_session(QWidget* window);
    // Pops the current session; Zelk::StateError when there is none. A session ended from inside
    // its own pass keeps its window modal until the pass returns.
    void end_session();
    bool is_current_session_window(const QWidget* window) const;
    std::size_t get_session_count() const { return m_sessions.size(); }
    // One step of the current session: a pending quit request goes to the session's window;
    // otherwise one pass of Qt's dispatcher, which delivers only what was pending when it began, so
    // that the environment's events run between two passes.
    void process_session();
    // An exception that reached the dispatch of a session's pass (kept by the event guard, no handler took it):
    // asks the program to terminate, as terminate() does, then throws that exception again. Nothing when none is
    // kept.
    void report_exception();
    // Marks the session of the wrapper's window (the oldest one that has it) to quit at its next
    // step as the current session.
    void request_quit(const NSWindow_Wrapper* window);
    void send_quit_request();
    // Asks the program to terminate, as the platform's terminate request does (the application menu's Quit):
    // the terminate query goes to the callback, whose owner decides and ends the program itself.
    void terminate();
    // To the window whose menu bar holds the menu, else to the current session's window.
    void send_menu_needs_update(void* menu, QWidget* window = nullptr);

    // Application events, sent to the instance's callback.
    void send_application_event(std::int32_t id);
    void send_active_window_changed(QWidget* window);
    // With the window whose menu bar holds the menu, when there is one.
    void send_menu_action(void* menu, std::uint32_t item_id, QWidget* window = nullptr);
    void send_open_documents(const NativeStringArray& paths);
    void send_open_url(const std::u16string& url);

private:
    struct Session
    {
        QPointer<QWidget> window;
        // Whether the session made its window modal.
        bool modal = false;
        bool in_process = false;
        bool should_quit = false;
    };

    // Takes the modality of an ended session's window away.
    void end_modality(const Session& session);
    void end_modality_if_ended(const std::shared_ptr<Session>& session);

    NSApplication_Wrapper() = default;
    ~NSApplication_Wrapper() override = default;

    std::vector<std::shared_ptr<Session>> m_sessions;
};

// Receives what the system asks of the application: documents and URLs to open (cached until the
// program's application object exists, the last of each kind), activation changes, the change of
// the active window and the request to terminate; forwards them to the application wrapper.
// Qt's open-file events (one per file or URL: a file URL is a document) and its application quit
// event reach it through a filter on the application object. The quit request raises
// EC_EVENT_APPLICATION_TERMINATE_QUERY and is refused: the program decides itself when it ends, so
// Qt never quits on its own (also not when its last window closes). Main thread only.
class ZelkApplicationDelegate
{
public:
    ZelkApplicationDelegate();
    ~ZelkApplicationDelegate();
    ZelkApplicationDelegate(const ZelkApplicationDelegate&) = delete;
    ZelkApplicationDelegate& operator=(const ZelkApplicationDelegate&) = delete;

    void open_documents(const NativeStringArray& paths);
    void open_url(const std::u16string& url);
    // The platform asks the program to end: sends the terminate query and answers false (the
    // platform must not end the program; the control library does).
    bool application_should_terminate();
    // Start-up has created the program's application object: delivers the cached documents, or
    // else the cached URL (a URL cached together with documents is dropped).
    void application_did_finish_launching();
    bool is_application_initialized() const { return m_application_initialized; }

private:
    // One file of Qt's open-file events: sent at once after start-up, added to the cached list before.
    void open_file(const std::u16string& path);

    bool m_application_initialized = false;
    std::optional<NativeStringArray> m_docs_cached;
    std::optional<std::u16string> m_url_cached;
    std::vector<QMetaObject::Connection> m_connections;
    std::unique_ptr<QObject> m_event_filter;
};

} // namespace Zelk
