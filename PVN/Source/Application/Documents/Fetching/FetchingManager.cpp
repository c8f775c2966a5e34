#include "Application/Documents/Fetching/FetchingManager.h"

#include "Application/Documents/Fetching/FetchingTask.h"
#include "Application/Documents/Fetching/IPreviewImageSink.h"
#include "Application/Documents/Rendering/ProgressiveQueue.h"

#include "PVNLib/DataExchange/DataExchange.h"
#include "PVNLib/Imaging/ImageBitmapCache.h"

#include "Zelk_Core/Log.h"
#include "Zelk_Core/Strings.h"
#include "Zelk_Core/Threading.h"

#include <string>
#include <vector>

namespace PVN
{

namespace
{

template <class E>
using Handler = Zelk::OS::MethodEventHandler<E, FetchingManager>;

} // namespace

FetchingManager::FetchingManager(Zelk::OS::Environment* environment, IPreviewImageSink* sink,
                                 PVNLib::DataExchange* data_exchange)
    : m_reply_environment(environment), m_data_exchange(data_exchange), m_sink(sink)
{
    try
    {
        m_reply_environment.add_handler(Handler<FetchingCompleteEvent>(&FetchingManager::on_complete, this));
        m_reply_environment.add_handler(Handler<FetchingExceptionEvent>(&FetchingManager::on_exception, this));
        m_fetching_environment.add_handler(Handler<FetchingStartEvent>(&FetchingManager::on_start, this));
        m_fetching_environment.add_handler(Handler<FetchingAbortEvent>(&FetchingManager::on_abort, this));
        m_fetching_environment.add_handler(Handler<FetchingTerminateEvent>(&FetchingManager::on_terminate, this));
        // Thread names hold 15 characters: the framework shortens this one, the log keeps it whole.
        const std::string name =
            Zelk::Strings::narrow(Zelk::Strings::format(L"FetchingMgr %p", static_cast<const void*>(this)));
        Zelk::Kernel::log_message(Zelk::Strings::format(L"Starting fetching thread '%hs'.\n", name.c_str()));
        m_fetching_environment.start(2, name);
    }
    catch (...)
    {
        // What was built is taken down again; no thread runs that a terminate could reach. The construction's
        // failure is the one that propagates.
        m_thread_stopped = true;
        try
        {
            release();
        }
        catch (const Zelk::Exception& error)
        {
            Zelk::Kernel::log_message(L"Fetching manager: " + error.get_message() + L"\n");
        }
        throw;
    }
}

FetchingManager::~FetchingManager()
{
    prepare_destruction();
}

void FetchingManager::dispose()
{
    on_fetch_start.subscribe(nullptr);
    on_fetch_complete.subscribe(nullptr);
    on_fetch_exception.subscribe(nullptr);
}

void FetchingManager::release()
{
    dispose();
    Zelk::DeferredException deferred;
    deferred.run([&] {
        if (!m_thread_stopped)
        {
            const Zelk::Threading::ThreadHandle thread = m_fetching_environment.get_owner_thread();
            FetchingTerminateEvent terminate;
            m_fetching_environment.send_event(terminate);
            // The fetching thread ends after this pass; join it here, since its environment no longer knows it.
            Zelk::Threading::wait_thread(thread);
        }
    });
    deferred.run([&] {
        const Handler<FetchingExceptionEvent> exception(&FetchingManager::on_exception, this);
        if (m_reply_environment.has_handler(exception))
            m_reply_environment.remove_handler(exception);
        const Handler<FetchingCompleteEvent> complete(&FetchingManager::on_complete, this);
        if (m_reply_environment.has_handler(complete))
            m_reply_environment.remove_handler(complete);
    });
    m_queue.clear();
    m_completed.clear();
    m_in_progress.clear();
    Zelk::Object::release();
    deferred.raise_if_any();
}

void FetchingManager::build_queue()
{
    const Zelk::Graphics::IntRect visible = m_sink->get_visible_image_rect();
    const Zelk::SharedObjectRef<PVNLib::ImageBitmapCache> cache = m_data_exchange->get_working_image_cache();
    std::int32_t width = 0;
    std::int32_t height = 0;
    m_data_exchange->get_working_image_size(width, height);
    const PVNLib::BitmapCache::Size cell = cache->get_cell_size();
    m_queue.clear();
    std::list<FetchingItem> hidden;
    for (std::int32_t y = 0; y < height; y += cell.height)
        for (std::int32_t x = 0; x < width; x += cell.width)
        {
            if (m_completed.count({x, y}) != 0)
                continue;
            const FetchingItem item{x, y, 0};
            if (ProgressiveQueue::overlaps(cache->get_cell_rect(x, y), visible))
                m_queue.push_back(item);
            else
                hidden.push_back(item);
        }
    m_queue.splice(m_queue.end(), hidden);
}

FetchingItem FetchingManager::take_next_item(std::int32_t refresh_state)
{
    if (refresh_state == REFRESH_KEEP_COMPLETED)
        build_queue();
    else if (refresh_state == REFRESH_ALL)
    {
        m_completed.clear();
        build_queue();
    }
    if (m_queue.empty())
        throw Zelk::StateError(
            Zelk::Strings::format(L"Empty fetching queue %ls.", Zelk::describe_object(this).c_str()));
    const FetchingItem item = m_queue.front();
    m_queue.pop_front();
    m_in_progress.insert({item.x, item.y});
    return item;
}

void FetchingManager::post_next_item(Zelk::OS::Environment& target)
{
    const FetchingItem item = take_next_item(m_refresh_state);
    m_refresh_state = REFRESH_NONE;
    target.post_event(FetchingStartEvent(&m_reply_environment, this, m_data_exchange, m_sink, item, m_generation));
}

void FetchingManager::start()
{
    abort();
    m_aborted = false;
    ++m_generation;
    FetchStartEventArgs arguments(this);
    on_fetch_start.raise(arguments);
    m_refresh_state = REFRESH_ALL;
    post_next_item(m_fetching_environment);
}

void FetchingManager::abort()
{
    if (is_idle())
        return;
    m_queue.clear();
    m_in_progress.clear();
    m_aborted = true;
    m_refresh_state = REFRESH_NONE;
    // Results of the dropped work that are already on their way belong to an old generation.
    ++m_generation;
    FetchingAbortEvent abort;
    m_fetching_environment.send_event(abort);
}

void FetchingManager::request_refresh()
{
    if (!is_idle())
        m_refresh_state = REFRESH_KEEP_COMPLETED;
    else
        start();
}

void FetchingManager::set_data_exchange(PVNLib::DataExchange* data_exchange)
{
    if (!is_idle())
        throw Zelk::StateError(Zelk::Strings::format(
            L"Unable to set data exchange because fetching is in progress for the fetching manager %p",
            static_cast<const void*>(this)));
    m_data_exchange = data_exchange;
}

bool FetchingManager::is_current(const FetchingStartEvent& start) const
{
    return start.m_generation == m_generation && !m_aborted;
}

bool FetchingManager::on_complete(Zelk::OS::Environment&, const FetchingCompleteEvent& event)
{
    const FetchingStartEvent& start = event.m_start;
    if (!is_current(start))
        return true;
    const FetchingItem& item = start.m_item;
    switch (event.m_status)
    {
    case FetchingCompleteEvent::COPIED:
        m_in_progress.erase({item.x, item.y});
        m_completed.insert({item.x, item.y});
        break;
    case FetchingCompleteEvent::ACCEPTED:
        break;
    case FetchingCompleteEvent::RETRY:
        m_in_progress.erase({item.x, item.y});
        m_queue.push_back(item);
        break;
    default:
        throw Zelk::StateError(Zelk::Strings::format(
            L"Unexpected fetching result %i for queue item with origin (%i;%i) in fetching manager %p.", event.m_status,
            item.x, item.y, static_cast<const void*>(this)));
    }
    if (event.m_status == FetchingCompleteEvent::COPIED)
    {
        FetchCompleteEventArgs arguments(this, 0);
        on_fetch_complete.raise(arguments);
    }
    // A handler may have started or aborted the manager: only the same run goes on.
    if (!m_queue.empty() && is_current(start))
        post_next_item(*event.m_fetching_environment);
    return true;
}

bool FetchingManager::on_exception(Zelk::OS::Environment&, const FetchingExceptionEvent& event)
{
    if (!is_current(event.m_start))
        return true;
    // The cells this thread holds go before the report, as after every copy. The cell stays in progress: the
    // manager is busy until the next abort or start.
    FetchingTask::release_cells(m_sink, m_data_exchange);
    if (event.m_exception)
    {
        FetchExceptionEventArgs arguments(*event.m_exception.get());
        on_fetch_exception.raise(arguments);
    }
    return true;
}

bool FetchingManager::on_start(Zelk::OS::Environment& environment, const FetchingStartEvent& event)
{
    environment.add_task(FetchingTask(event), FetchingTask::NAME);
    return true;
}

bool FetchingManager::on_abort(Zelk::OS::Environment& environment, const FetchingAbortEvent&)
{
    if (environment.has_named_task(FetchingTask::NAME))
        environment.remove_named_task(FetchingTask::NAME);
    // The user-interface thread waits for this handler, so the manager's target cannot change meanwhile.
    try
    {
        FetchingTask::release_cells(m_sink, m_data_exchange);
    }
    catch (const Zelk::Exception&)
    {
    }
    return true;
}

bool FetchingManager::on_terminate(Zelk::OS::Environment& environment, const FetchingTerminateEvent&)
{
    const Handler<FetchingTerminateEvent> terminate(&FetchingManager::on_terminate, this);
    const Handler<FetchingAbortEvent> abort(&FetchingManager::on_abort, this);
    const Handler<FetchingStartEvent> start(&FetchingManager::on_start, this);
    if (environment.has_handler(terminate))
        environment.remove_handler(terminate);
    if (environment.has_handler(abort))
        environment.remove_handler(abort);
    if (environment.has_handler(start))
        environment.remove_handler(start);
    m_thread_stopped = true;
    environment.stop();
    return true;
}

} // namespace PVN
