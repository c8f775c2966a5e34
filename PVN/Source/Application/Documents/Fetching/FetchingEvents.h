// The events between a fetching manager on the user-interface thread and its fetching thread, and the
// argument records of the manager's own notifications. Every event of a run carries the run's generation, so
// that a result of an aborted run that arrives after a new start is recognised and dropped.
#pragma once

#include "PVNLib/Rendering/RenderingManager.h"

#include "Zelk_Core/Environment.h"
#include "Zelk_Core/Events.h"

#include <cstdint>

namespace PVNLib
{
class DataExchange;
}

namespace PVN
{

class FetchingManager;
class IPreviewImageSink;

// One cell of the source image to copy: its top-left pixel and how often its copy failed since it was queued.
struct FetchingItem
{
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t failures = 0;
};

class FetchingStartEvent : public Zelk::OS::Event, public Zelk::Features::NonAssignable
{
    ZELK_DECLARE_EVENT(FetchingStartEvent)
public:
    FetchingStartEvent(Zelk::OS::Environment* reply_environment, FetchingManager* manager,
                       PVNLib::DataExchange* data_exchange, IPreviewImageSink* sink, const FetchingItem& item,
                       std::uint64_t generation)
        : m_reply_environment(reply_environment), m_manager(manager), m_data_exchange(data_exchange), m_sink(sink),
          m_item(item), m_generation(generation)
    {
    }
    FetchingStartEvent(const FetchingStartEvent& other) = default;

    Zelk::OS::Environment* m_reply_environment;
    // Identifies the manager; the fetching thread reads only its description, for a message (the manager
    // outlives its thread).
    FetchingManager* m_manager;
    PVNLib::DataExchange* m_data_exchange;
    IPreviewImageSink* m_sink;
    FetchingItem m_item;
    std::uint64_t m_generation;
};

class FetchingCompleteEvent : public Zelk::OS::Event, public Zelk::Features::NonAssignable
{
    ZELK_DECLARE_EVENT(FetchingCompleteEvent)
public:
    // The statuses: the cell was copied; accepted, nothing to record; the copy failed and is to be retried.
    static constexpr std::int32_t COPIED = 0;
    static constexpr std::int32_t ACCEPTED = 1;
    static constexpr std::int32_t RETRY = 2;

    FetchingCompleteEvent(Zelk::OS::Environment* fetching_environment, const FetchingStartEvent& start,
                          std::int32_t status)
        : m_fetching_environment(fetching_environment), m_start(start), m_status(status)
    {
    }
    FetchingCompleteEvent(const FetchingCompleteEvent& other) = default;

    Zelk::OS::Environment* m_fetching_environment;
    FetchingStartEvent m_start;
    std::int32_t m_status;
};

class FetchingExceptionEvent : public Zelk::OS::Event, public Zelk::Features::NonAssignable
{
    ZELK_DECLARE_EVENT(FetchingExceptionEvent)
public:
    FetchingExceptionEvent(const Zelk::Exception& exception, Zelk::OS::Environment* fetching_environment,
                           const FetchingStartEvent& start)
        : m_exception(&exception), m_fetching_environment(fetching_environment), m_start(start)
    {
    }
    FetchingExceptionEvent(const FetchingExceptionEvent& other) = default;

    PVNLib::ExceptionCopy m_exception;
    Zelk::OS::Environment* m_fetching_environment;
    FetchingStartEvent m_start;
};

class FetchingAbortEvent : public Zelk::OS::Event
{
    ZELK_DECLARE_EVENT(FetchingAbortEvent)
};

class FetchingTerminateEvent : public Zelk::OS::Event
{
    ZELK_DECLARE_EVENT(FetchingTerminateEvent)
};

struct FetchStartEventArgs : public Zelk::Events::BaseEventArgs, public Zelk::Features::NonAssignable
{
    explicit FetchStartEventArgs(FetchingManager* manager) : manager(manager) {}
    FetchingManager* manager;
};

struct FetchCompleteEventArgs : public Zelk::Events::BaseEventArgs, public Zelk::Features::NonAssignable
{
    FetchCompleteEventArgs(FetchingManager* manager, std::int32_t status) : manager(manager), status(status) {}
    FetchingManager* manager;
    std::int32_t status;
};

struct FetchExceptionEventArgs : public Zelk::Events::BaseEventArgs, public Zelk::Features::NonAssignable
{
    explicit FetchExceptionEventArgs(const Zelk::Exception& exception) : exception(exception) {}
    // Valid during the call only.
    const Zelk::Exception& exception;
};

} // namespace PVN
