// The events between the rendering manager and its worker environments.
#pragma once

#include "PVNLib/Graph/RenderResult.h"
#include "PVNLib/Rendering/ExceptionCopy.h"
#include "PVNLib/Rendering/RenderingStorage.h"

#include "Zelk_Core/Environment.h"
#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Object.h"

#include <cstdint>
#include <optional>
#include <set>
#include <string>

namespace PVNLib
{

class Renderer;
class RenderingManager;

class RenderingStartEvent : public Zelk::OS::Event, public Zelk::Features::NonAssignable
{
    ZELK_DECLARE_EVENT(RenderingStartEvent)
public:
    RenderingStartEvent(Zelk::OS::Environment* reply_environment, RenderingManager* manager, Renderer* renderer,
                        const RenderingStorage::QueueItem& item)
        : m_reply_environment(reply_environment), m_manager(manager), m_renderer(renderer), m_item(item)
    {
    }
    RenderingStartEvent(const RenderingStartEvent& other)
        : Zelk::OS::Event(), Zelk::Features::NonAssignable(), m_reply_environment(other.m_reply_environment),
          m_manager(other.m_manager), m_renderer(other.m_renderer), m_item(other.m_item)
    {
    }

    Zelk::OS::Environment* m_reply_environment;
    RenderingManager* m_manager;
    Renderer* m_renderer;
    RenderingStorage::QueueItem m_item;
};

class RenderingCompleteEvent : public Zelk::OS::Event, public Zelk::Features::NonAssignable
{
    ZELK_DECLARE_EVENT(RenderingCompleteEvent)
public:
    RenderingCompleteEvent(Zelk::OS::Environment* worker_environment, const RenderingStartEvent& start,
                           RenderResult result, const Zelk::Exception* exception = nullptr)
        : m_worker_environment(worker_environment), m_start(start), m_result(result), m_exception(exception)
    {
    }
    RenderingCompleteEvent(const RenderingCompleteEvent& other)
        : Zelk::OS::Event(), Zelk::Features::NonAssignable(), m_worker_environment(other.m_worker_environment),
          m_start(other.m_start), m_result(other.m_result), m_exception(other.m_exception)
    {
    }

    Zelk::OS::Environment* m_worker_environment;
    RenderingStartEvent m_start;
    RenderResult m_result;
    ExceptionCopy m_exception;
};

class RenderingExceptionEvent : public Zelk::OS::Event, public Zelk::Features::NonAssignable
{
    ZELK_DECLARE_EVENT(RenderingExceptionEvent)
public:
    RenderingExceptionEvent(const Zelk::Exception& exception, Zelk::OS::Environment* worker_environment,
                            const RenderingStartEvent& start)
        : m_exception(&exception), m_worker_environment(worker_environment), m_start(start)
    {
    }
    RenderingExceptionEvent(const RenderingExceptionEvent& other)
        : Zelk::OS::Event(), Zelk::Features::NonAssignable(), m_exception(other.m_exception),
          m_worker_environment(other.m_worker_environment), m_start(other.m_start)
    {
    }

    ExceptionCopy m_exception;
    Zelk::OS::Environment* m_worker_environment;
    RenderingStartEvent m_start;
};

class MissingInputImagesEvent : public Zelk::OS::Event, public Zelk::Features::NonAssignable
{
    ZELK_DECLARE_EVENT(MissingInputImagesEvent)
public:
    MissingInputImagesEvent(Zelk::OS::Environment* worker_environment, const RenderingStartEvent& start,
                            const std::set<std::wstring>& images)
        : m_worker_environment(worker_environment), m_start(start), m_images(images)
    {
    }
    MissingInputImagesEvent(const MissingInputImagesEvent& other)
        : Zelk::OS::Event(), Zelk::Features::NonAssignable(), m_worker_environment(other.m_worker_environment),
          m_start(other.m_start), m_images(other.m_images)
    {
    }

    Zelk::OS::Environment* m_worker_environment;
    RenderingStartEvent m_start;
    std::set<std::wstring> m_images;
};

// Sent to a worker; comes back with the item of a task the worker had not run yet.
class RenderingAbortEvent : public Zelk::OS::Event
{
    ZELK_DECLARE_EVENT(RenderingAbortEvent)
public:
    bool has_aborted_item() const { return m_item.has_value(); }
    // The item the worker handed back; StateError when its task had already run (nothing was aborted).
    const RenderingStorage::QueueItem& get_aborted_item() const
    {
        if (!m_item)
            throw Zelk::StateError(L"Cannot return aborted queue item because of rendering task was not aborted.");
        return *m_item;
    }

    // The answer field: the worker writes it while handling the sent event, which it receives read-only.
    mutable std::optional<RenderingStorage::QueueItem> m_item;
};

class RenderingTerminateEvent : public Zelk::OS::Event
{
    ZELK_DECLARE_EVENT(RenderingTerminateEvent)
};

} // namespace PVNLib
