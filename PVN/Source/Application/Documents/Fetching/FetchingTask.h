// The copy of one cell on a fetching thread: the task of one start event, which copies the cell once, posts
// the outcome to the manager's reply environment and removes itself.
#pragma once

#include "Application/Documents/Fetching/FetchingEvents.h"

#include "Zelk_Core/Environment.h"

#include <chrono>

namespace PVN
{

class FetchingTask : public Zelk::OS::Task, public Zelk::Features::NonAssignable
{
public:
    // A cell that failed this many times is reported instead of retried.
    static constexpr std::int32_t MAX_RETRIES = 5;
    // How long a copy that met a cell another thread fills waits before the cell goes back to the queue.
    static constexpr std::chrono::milliseconds SKIP_PAUSE{2};
    static constexpr const wchar_t* NAME = L"fetching";

    explicit FetchingTask(const FetchingStartEvent& event) : m_start(event) {}
    FetchingTask(const FetchingTask& other) : Zelk::OS::Task(), Zelk::Features::NonAssignable(), m_start(other.m_start)
    {
    }

    // Any two fetching tasks are equal: a fetching thread holds one at a time.
    bool equals(const Zelk::OS::Task& other) const override;
    bool process(Zelk::OS::Environment& environment) override;
    FetchingTask* clone() const override { return new FetchingTask(*this); }

    // Copies the cell of the event on the calling thread: a solid colour is filled, other images copied.
    static void copy_cell(const FetchingStartEvent& event);
    // Gives up the cells the calling thread holds in the target and in the source's image caches.
    static void release_cells(IPreviewImageSink* sink, PVNLib::DataExchange* data_exchange);

private:
    // Copies the cell, gives up the cells this thread holds and posts the result to the reply environment.
    static void post_outcome(Zelk::OS::Environment& environment, const FetchingStartEvent& start);

    FetchingStartEvent m_start;
};

} // namespace PVN
