// The events between the environment import manager on the user-interface thread and its worker thread,
// and the argument records of the manager's own notifications.
#pragma once

#include "PVNLib/Rendering/RenderingManager.h"

#include "Zelk_Core/Environment.h"
#include "Zelk_Core/Events.h"

#include <cstdint>

namespace PVN
{

class ImportManager;

class ImportStartEvent : public Zelk::OS::Event, public Zelk::Features::NonAssignable
{
    ZELK_DECLARE_EVENT(ImportStartEvent)
public:
    ImportStartEvent(Zelk::OS::Environment* application_environment, ImportManager* manager)
        : m_application_environment(application_environment), m_manager(manager)
    {
    }
    ImportStartEvent(const ImportStartEvent& other) = default;

    Zelk::OS::Environment* m_application_environment;
    ImportManager* m_manager;
};

class ImportProgressEvent : public Zelk::OS::Event, public Zelk::Features::NonAssignable
{
    ZELK_DECLARE_EVENT(ImportProgressEvent)
public:
    ImportProgressEvent(std::uint32_t total, std::uint32_t done) : m_total(total), m_done(done) {}
    ImportProgressEvent(const ImportProgressEvent& other) = default;

    std::uint32_t m_total;
    std::uint32_t m_done;
};

class ImportCompleteEvent : public Zelk::OS::Event, public Zelk::Features::NonAssignable
{
    ZELK_DECLARE_EVENT(ImportCompleteEvent)
public:
    ImportCompleteEvent(const ImportStartEvent& start, std::uint32_t cancelled) : m_start(start), m_cancelled(cancelled)
    {
    }
    ImportCompleteEvent(const ImportCompleteEvent& other) = default;

    ImportStartEvent m_start;
    std::uint32_t m_cancelled;
};

class ImportExceptionEvent : public Zelk::OS::Event, public Zelk::Features::NonAssignable
{
    ZELK_DECLARE_EVENT(ImportExceptionEvent)
public:
    ImportExceptionEvent(const Zelk::Exception& exception, Zelk::OS::Environment* worker_environment)
        : m_exception(&exception), m_worker_environment(worker_environment)
    {
    }
    ImportExceptionEvent(const ImportExceptionEvent& other) = default;

    PVNLib::ExceptionCopy m_exception;
    Zelk::OS::Environment* m_worker_environment;
};

class ImportTerminateEvent : public Zelk::OS::Event
{
    ZELK_DECLARE_EVENT(ImportTerminateEvent)
};

struct ImportCompleteEventArgs : public Zelk::Events::BaseEventArgs, public Zelk::Features::NonAssignable
{
    ImportCompleteEventArgs(ImportManager* sender, bool cancelled) : sender(sender), cancelled(cancelled) {}
    ImportManager* sender;
    bool cancelled;
};

struct ImportProgressEventArgs : public Zelk::Events::BaseEventArgs, public Zelk::Features::NonAssignable
{
    explicit ImportProgressEventArgs(const ImportProgressEvent& event) : event(event) {}
    // Valid during the call only.
    const ImportProgressEvent& event;
};

struct ImportExceptionEventArgs : public Zelk::Events::BaseEventArgs, public Zelk::Features::NonAssignable
{
    explicit ImportExceptionEventArgs(const Zelk::Exception& exception) : exception(exception) {}
    // Valid during the call only.
    const Zelk::Exception& exception;
};

} // namespace PVN
