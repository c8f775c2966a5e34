// Copies the source image of a data exchange into a preview's source caches, cell by cell, on a thread of its
// own: visible cells first, the rest reordered when the view moves. Results come back to the user-interface
// thread as events; the manager's state lives on that thread only, and the fetching thread works on copies of
// the items and the pointers of its start event alone.
#pragma once

#include "Application/Documents/Fetching/FetchingEvents.h"

#include "PVNLib/Rendering/RenderingManager.h"

#include "Zelk_Core/Environment.h"
#include "Zelk_Core/Object.h"

#include <cstdint>
#include <list>
#include <memory>
#include <set>
#include <utility>

namespace PVNLib
{
class DataExchange;
}

namespace PVN
{

class IPreviewImageSink;

class FetchingManager : public Zelk::Object, public virtual Zelk::Features::NonCopyable
{
public:
    enum RefreshState : std::int32_t
    {
        REFRESH_NONE = 0,
        REFRESH_KEEP_COMPLETED = 1,
        REFRESH_ALL = 2,
    };

    // Results arrive through a slave of the given environment (the user-interface thread's).
    FetchingManager(Zelk::OS::Environment* environment, IPreviewImageSink* sink, PVNLib::DataExchange* data_exchange);
    ~FetchingManager() override;

    void release() override;
    void dispose() override;

    // A complete fetch from scratch.
    void start();
    // Drops the pending work and waits until the fetching thread has let go of it; keeps the completed cells.
    void abort();
    // While fetching, the rest of the queue is rebuilt around the new view when the next cell is taken;
    // otherwise a start.
    void request_refresh();
    bool is_idle() const { return m_queue.empty() && m_in_progress.empty(); }
    // StateError "Unable to set data exchange because fetching is in progress for the fetching manager %p"
    // unless idle.
    void set_data_exchange(PVNLib::DataExchange* data_exchange);
    PVNLib::DataExchange* get_data_exchange() const { return m_data_exchange; }

    PVNLib::UIEvent on_fetch_start;
    PVNLib::UIEvent on_fetch_complete;
    PVNLib::UIEvent on_fetch_exception;

    // State, for tests and the views.
    const std::list<FetchingItem>& get_queue() const { return m_queue; }
    std::size_t get_completed_count() const { return m_completed.size(); }
    bool is_aborted() const { return m_aborted; }
    std::uint64_t get_generation() const { return m_generation; }
    Zelk::OS::Environment& get_fetching_environment() { return m_fetching_environment; }

private:
    using Origin = std::pair<std::int32_t, std::int32_t>;

    void build_queue();
    FetchingItem take_next_item(std::int32_t refresh_state);
    void post_next_item(Zelk::OS::Environment& target);
    bool is_current(const FetchingStartEvent& start) const;

    bool on_complete(Zelk::OS::Environment& environment, const FetchingCompleteEvent& event);
    bool on_exception(Zelk::OS::Environment& environment, const FetchingExceptionEvent& event);
    // Fetching thread.
    bool on_start(Zelk::OS::Environment& environment, const FetchingStartEvent& event);
    bool on_abort(Zelk::OS::Environment& environment, const FetchingAbortEvent& event);
    bool on_terminate(Zelk::OS::Environment& environment, const FetchingTerminateEvent& event);

    Zelk::OS::Environment m_reply_environment;
    Zelk::OS::Environment m_fetching_environment;
    PVNLib::DataExchange* m_data_exchange;
    std::list<FetchingItem> m_queue;
    std::set<Origin> m_completed;
    std::set<Origin> m_in_progress;
    IPreviewImageSink* m_sink;
    std::int32_t m_refresh_state = REFRESH_NONE;
    bool m_aborted = false;
    // Raised by every start and abort; events of another generation are dropped.
    std::uint64_t m_generation = 0;
    // Set by the fetching thread as it stops, read after the terminate event it handled.
    bool m_thread_stopped = false;
};

} // namespace PVN
