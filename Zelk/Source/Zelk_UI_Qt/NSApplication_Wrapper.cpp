#include "Zelk_UI_Qt/NSApplication_Wrapper.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_UI_Qt/NSWindow_Wrapper.h"
#include "Zelk_UI_Qt/QtApplicationSetup.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QApplication>
#include <QFileOpenEvent>
#include <QUrl>
#include <QWidget>
#include <QSessionManager>
#include <QWindow>

#include <algorithm>
#include <functional>

namespace Zelk
{

NSApplication_Wrapper& NSApplication_Wrapper::instance()
{
    // Lives for the whole process.
    static NSApplication_Wrapper* wrapper = new NSApplication_Wrapper();
    return *wrapper;
}

bool NSApplication_Wrapper::send_event_to(NativeEvent& event, NSResponder_Wrapper& target)
{
    return target.send_event(event);
}

void NSApplication_Wrapper::begin_session(QWidget* window)
{
    auto session = std::make_shared<Session>();
    session->window = window;
    if (!m_sessions.empty() && window)
    {
        // A window of a later session is modal to the older ones; Qt takes a new modality when
        // the window is shown again.
        session->modal = true;
        const bool visible = window->isVisible();
        if (visible)
            window->hide();
        window->setWindowModality(Qt::ApplicationModal);
        if (visible)
            window->show();
    }
    m_sessions.push_back(std::move(session));
}

void NSApplication_Wrapper::end_session()
{
    if (m_sessions.empty())
        throw StateError(L"No window session to end.");
    std::shared_ptr<Session> session = std::move(m_sessions.back());
    m_sessions.pop_back();
    // Ended from inside its own pass: the pass ends the window's modality when it returns.
    if (!session->in_process)
        end_modality(*session);
}

void NSApplication_Wrapper::end_modality(const Session& session)
{
    if (!session.modal)
        return;
    // A window has one modality in Qt: when it was shown again with a session of its own, that
    // session keeps it.
    for (const auto& other : m_sessions)
        if (other->window == session.window)
            return;
    if (session.window)
        session.window->setWindowModality(Qt::NonModal);
    // The keyboard goes back to the window below. The desktop may have given that window the focus while the
    // modal one still blocked it; Qt then passed the focus on to the modal window and, once that one is gone,
    // takes no window as active, so the window below ignores its keys until a click.
    QWidget* below = m_sessions.empty() ? nullptr : m_sessions.back()->window.data();
    if (below && below->isVisible() && !below->isActiveWindow())
        below->activateWindow();
}

bool NSApplication_Wrapper::is_current_session_window(const QWidget* window) const
{
    return !m_sessions.empty() && m_sessions.back()->window == window;
}

void NSApplication_Wrapper::process_session()
{
    if (!m_sessions.empty())
    {
        std::shared_ptr<Session> session = m_sessions.back();
        if (session->should_quit)
        {
            session->should_quit = false;
            send_quit_request();
            return;
        }
        // Qt has no call that takes one event off the queue (as nextEventMatchingMask:untilDate:inMode:dequeue:
        // and sendEvent: do), so events cannot be counted out three at a time, and a Qt window has no modal
        // session of its own to run (beginModalSessionForWindow:/runModalSession:): every step is one
        // QCoreApplication::processEvents pass. One pass delivers what was pending when it began (what its
        // handlers post waits for the next step), so the environment's events and tasks run between two passes.
        // More passes in one step would let input and timers overtake the environment's events.
        session->in_process = true;
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        session->in_process = false;
        end_modality_if_ended(session);
    }
    else
    {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
    if (QtPlatform::EventGuard::has_pending())
        report_exception();
}

void NSApplication_Wrapper::report_exception()
{
    // The failure that no handler took: the owner is asked to end the program (it may save and clean up) before
    // the same exception goes on to end the process.
    try
    {
        terminate();
    }
    catch (...)
    {
        // The failure being reported is the one that goes on.
    }
    QtPlatform::EventGuard::rethrow_pending();
}

void NSApplication_Wrapper::end_modality_if_ended(const std::shared_ptr<Session>& session)
{
    // A handler ended the session during its pass.
    if (std::find(m_sessions.begin(), m_sessions.end(), session) == m_sessions.end())
        end_modality(*session);
}

void NSApplication_Wrapper::request_quit(const NSWindow_Wrapper* window)
{
    if (!window || !window->get_native_window())
        return;
    for (const auto& session : m_sessions)
    {
        if (session->window == window->get_native_window())
        {
            session->should_quit = true;
            return;
        }
    }
}

void NSApplication_Wrapper::send_quit_request()
{
    if (m_sessions.empty())
        return;
    ScopedWindowWrapper target = NSWindow_Wrapper::from_native(m_sessions.back()->window);
    if (!target.get())
        return;
    NativeEvent record(EC_EVENT_CLASS_FORM, EC_EVENT_FORM_QUIT_MODAL);
    target->send_event(record);
}

void NSApplication_Wrapper::send_menu_needs_update(void* menu, QWidget* window)
{
    if (!window && !m_sessions.empty())
        window = m_sessions.back()->window;
    if (!window)
        return;
    NativeEvent record(EC_EVENT_CLASS_MENU, EC_EVENT_MENU_NEEDS_UPDATE);
    record.set_pointer(EC_PARAM_SOURCE, menu);
    ScopedWindowWrapper target = NSWindow_Wrapper::from_native(window);
    if (target.get())
        target->send_event(record);
}

void NSApplication_Wrapper::terminate()
{
    send_application_event(EC_EVENT_APPLICATION_TERMINATE_QUERY);
}

void NSApplication_Wrapper::send_application_event(std::int32_t id)
{
    NativeEvent record(EC_EVENT_CLASS_APPLICATION, id);
    send_event(record);
}

void NSApplication_Wrapper::send_active_window_changed(QWidget* window)
{
    NativeEvent record(EC_EVENT_CLASS_APPLICATION, EC_EVENT_APPLICATION_ACTIVE_WINDOW_CHANGED);
    record.set_pointer(EC_PARAM_WINDOW, window);
    send_event(record);
}

void NSApplication_Wrapper::send_menu_action(void* menu, std::uint32_t item_id, QWidget* window)
{
    NativeEvent record(EC_EVENT_CLASS_APPLICATION, EC_EVENT_APPLICATION_MENU_ACTION);
    record.set_pointer(EC_PARAM_SOURCE, menu);
    if (window)
        record.set_pointer(EC_PARAM_WINDOW, window);
    record.set_unsigned(EC_PARAM_ITEM_ID, item_id);
    send_event(record);
}

void NSApplication_Wrapper::send_open_documents(const NativeStringArray& paths)
{
    if (paths.empty())
        return;
    NativeEvent record(EC_EVENT_CLASS_APPLICATION, EC_EVENT_APPLICATION_OPEN_DOCUMENTS);
    record.set_array(EC_PARAM_FILES, std::make_shared<const NativeStringArray>(paths));
    send_event(record);
}

void NSApplication_Wrapper::send_open_url(const std::u16string& url)
{
    if (url.empty())
        return;
    NativeEvent record(EC_EVENT_CLASS_APPLICATION, EC_EVENT_APPLICATION_OPEN_URL);
    record.set_string(EC_PARAM_URL, url);
    send_event(record);
}

// Qt's open-file and quit events of the application object, handed to the delegate.
class ZelkApplicationEventFilter : public QObject
{
public:
    using FileHandler = std::function<void(const QFileOpenEvent&)>;
    using QuitHandler = std::function<bool()>;

    ZelkApplicationEventFilter(FileHandler on_file, QuitHandler on_quit)
        : m_on_file(std::move(on_file)), m_on_quit(std::move(on_quit))
    {
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != QCoreApplication::instance())
            return false;
        if (event->type() == QEvent::FileOpen)
        {
            const auto& open = static_cast<const QFileOpenEvent&>(*event);
            QtPlatform::EventGuard::guard([&] { m_on_file(open); });
            return true;
        }
        if (event->type() == QEvent::Quit)
        {
            bool terminate = false;
            QtPlatform::EventGuard::guard([&] { terminate = m_on_quit(); });
            if (terminate)
                return false;
            event->ignore();
            return true;
        }
        return false;
    }

private:
    FileHandler m_on_file;
    QuitHandler m_on_quit;
};

ZelkApplicationDelegate::ZelkApplicationDelegate()
{
    auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!application)
        return;
    QGuiApplication::setQuitOnLastWindowClosed(false);
    m_event_filter = std::make_unique<ZelkApplicationEventFilter>(
        [this](const QFileOpenEvent& event) {
            const QUrl url = event.url();
            if (url.isLocalFile() || (url.isEmpty() && !event.file().isEmpty()))
                open_file(event.file().toStdU16String());
            else
                open_url(url.toString().toStdU16String());
        },
        [this] { return application_should_terminate(); });
    application->installEventFilter(m_event_filter.get());
    m_connections.push_back(
        QObject::connect(application, &QGuiApplication::commitDataRequest, application, [this](QSessionManager&) {
            QtPlatform::EventGuard::guard([this] { application_should_terminate(); });
        }));
    m_connections.push_back(QObject::connect(
        application, &QGuiApplication::applicationStateChanged, application, [](Qt::ApplicationState state) {
            std::int32_t id = 0;
            switch (state)
            {
            case Qt::ApplicationActive:
                id = EC_EVENT_APPLICATION_ACTIVATED;
                break;
            case Qt::ApplicationInactive:
                id = EC_EVENT_APPLICATION_DEACTIVATED;
                break;
            case Qt::ApplicationHidden:
                id = EC_EVENT_APPLICATION_HIDDEN;
                break;
            default:
                return;
            }
            QtPlatform::EventGuard::guard([id] { NSApplication_Wrapper::instance().send_application_event(id); });
        }));
    m_connections.push_back(
        QObject::connect(application, &QGuiApplication::focusWindowChanged, application, [](QWindow* window) {
            if (!window)
                return;
            QWidget* widget = nullptr;
            for (QWidget* top : QApplication::topLevelWidgets())
                if (top->windowHandle() == window)
                    widget = top;
            if (widget)
                QtPlatform::EventGuard::guard(
                    [widget] { NSApplication_Wrapper::instance().send_active_window_changed(widget); });
        }));
}

ZelkApplicationDelegate::~ZelkApplicationDelegate()
{
    if (QCoreApplication* application = QCoreApplication::instance(); application && m_event_filter)
        application->removeEventFilter(m_event_filter.get());
    for (const QMetaObject::Connection& connection : m_connections)
        QObject::disconnect(connection);
}

void ZelkApplicationDelegate::open_documents(const NativeStringArray& paths)
{
    if (m_application_initialized)
        NSApplication_Wrapper::instance().send_open_documents(paths);
    else
        m_docs_cached = paths;
}

void ZelkApplicationDelegate::open_file(const std::u16string& path)
{
    if (path.empty())
        return;
    if (m_application_initialized)
    {
        NSApplication_Wrapper::instance().send_open_documents({path});
        return;
    }
    // Qt hands the files of one request over one at a time: before start-up they make one list again.
    if (!m_docs_cached)
        m_docs_cached.emplace();
    m_docs_cached->push_back(path);
}

bool ZelkApplicationDelegate::application_should_terminate()
{
    NSApplication_Wrapper::instance().send_application_event(EC_EVENT_APPLICATION_TERMINATE_QUERY);
    return false;
}

void ZelkApplicationDelegate::open_url(const std::u16string& url)
{
    if (m_application_initialized)
        NSApplication_Wrapper::instance().send_open_url(url);
    else
        m_url_cached = url;
}

void ZelkApplicationDelegate::application_did_finish_launching()
{
    m_application_initialized = true;
    std::optional<NativeStringArray> docs = std::exchange(m_docs_cached, std::nullopt);
    std::optional<std::u16string> url = std::exchange(m_url_cached, std::nullopt);
    if (docs)
        NSApplication_Wrapper::instance().send_open_documents(*docs);
    else if (url)
        NSApplication_Wrapper::instance().send_open_url(*url);
}

} // namespace Zelk
