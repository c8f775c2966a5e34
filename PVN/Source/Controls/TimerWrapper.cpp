#include "Controls/TimerWrapper.h"

#include "Zelk_Core/CallErrors.h"
#include "Zelk_UI_Qt/QtApplicationSetup.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>

#include <limits>

namespace Controls
{

TimerWrapper::TimerWrapper(const NativeHandle& owner_handle, std::uint64_t identifier, std::uint32_t interval_ms)
    : m_owner_handle(owner_handle), m_identifier(identifier), m_interval(interval_ms)
{
    QCoreApplication* application = QCoreApplication::instance();
    if (!application)
    {
        Zelk::Object::release();
        throw Zelk::CarbonCallError(L"::InstallEventLoopTimer");
    }
    m_timer = std::make_unique<QTimer>();
    m_timer->setTimerType(Qt::PreciseTimer);
    const std::uint32_t limit = static_cast<std::uint32_t>(std::numeric_limits<int>::max());
    m_timer->setInterval(static_cast<int>(interval_ms < limit ? interval_ms : limit));
    QObject::connect(m_timer.get(), &QTimer::timeout,
                     [this] { Zelk::QtPlatform::EventGuard::guard([this] { tick(); }); });
    if (QThread::currentThread() == application->thread())
    {
        m_timer->start();
        return;
    }
    // The timer belongs to the main event loop whichever thread makes it. A QTimer is started only by the thread
    // it lives in: it moves to the main thread, which starts it as its next event.
    m_timer->moveToThread(application->thread());
    QMetaObject::invokeMethod(m_timer.get(), qOverload<>(&QTimer::start), Qt::QueuedConnection);
}

TimerWrapper::~TimerWrapper()
{
    prepare_destruction();
    remove_timer();
    timer_event.delete_handler();
    *m_alive = false;
}

void TimerWrapper::tick()
{
    // A handler may release and destroy its own timer: the QTimer then goes later, and the
    // wrapper is not touched after the handler returns.
    const std::shared_ptr<bool> alive = m_alive;
    m_in_tick = true;
    TimerEventArgs arguments(this);
    try
    {
        timer_event.raise(arguments);
    }
    catch (...)
    {
        if (*alive)
            m_in_tick = false;
        throw;
    }
    if (*alive)
        m_in_tick = false;
}

void TimerWrapper::remove_timer() noexcept
{
    if (!m_timer)
        return;
    QObject::disconnect(m_timer.get(), nullptr, nullptr, nullptr);
    // Only the main thread stops and deletes the timer; from another thread it goes with the main loop's next events.
    if (QThread::currentThread() != m_timer->thread())
    {
        m_timer.release()->deleteLater();
        return;
    }
    m_timer->stop();
    if (m_in_tick)
        m_timer.release()->deleteLater();
    else
        m_timer.reset();
}

void TimerWrapper::release()
{
    timer_event.delete_handler();
    remove_timer();
    Zelk::Object::release();
}

void TimerWrapper::dispose()
{
    timer_event.delete_handler();
    remove_timer();
}

} // namespace Controls
