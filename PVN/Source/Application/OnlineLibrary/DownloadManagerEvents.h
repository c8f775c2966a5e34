// The events of a program update download: those the manager's thread handles (start, terminate), those it
// posts back to the result environment (progress, completion, exception), and the arguments of the manager's
// two user-interface events. Every posted event carries the number of its download, so that a late event of an
// earlier download is recognised and left alone.
#pragma once

#include "Zelk_Core/Environment.h"
#include "Zelk_Core/Events.h"
#include "Zelk_Core/Exception.h"

#include <cstdint>
#include <memory>
#include <string>

namespace PVN
{

class DownloadManager;

class DownloadStartEvent : public Zelk::OS::Event
{
    ZELK_DECLARE_EVENT(DownloadStartEvent)
public:
    DownloadStartEvent(DownloadManager* manager, std::uint32_t serial, const std::wstring& url)
        : m_manager(manager), m_serial(serial), m_url(url)
    {
    }

    DownloadManager* m_manager;
    std::uint32_t m_serial;
    std::wstring m_url;
};

class DownloadProgressEvent : public Zelk::OS::Event
{
    ZELK_DECLARE_EVENT(DownloadProgressEvent)
public:
    DownloadProgressEvent(std::uint32_t serial, std::uint64_t total, std::uint64_t received)
        : m_serial(serial), m_total(total), m_received(received)
    {
    }

    std::uint32_t m_serial;
    std::uint64_t m_total;
    std::uint64_t m_received;
};

class DownloadCompleteEvent : public Zelk::OS::Event
{
    ZELK_DECLARE_EVENT(DownloadCompleteEvent)
public:
    static constexpr std::int32_t COMPLETED = 0;
    static constexpr std::int32_t CANCELLED = 1;

    DownloadCompleteEvent(std::uint32_t serial, std::int32_t status) : m_serial(serial), m_status(status) {}

    std::uint32_t m_serial;
    std::int32_t m_status;
};

class DownloadExceptionEvent : public Zelk::OS::Event
{
    ZELK_DECLARE_EVENT(DownloadExceptionEvent)
public:
    DownloadExceptionEvent(std::uint32_t serial, const Zelk::Exception& exception)
        : m_serial(serial), m_exception(exception.clone())
    {
    }
    DownloadExceptionEvent(const DownloadExceptionEvent& other)
        : Zelk::Mixins::Identifiable(other), Zelk::Mixins::Clonable<Zelk::OS::Event>(other), Zelk::OS::Event(other),
          m_serial(other.m_serial), m_exception(other.m_exception->clone())
    {
    }

    std::uint32_t m_serial;
    std::unique_ptr<Zelk::Exception> m_exception;
};

class DownloadTerminateEvent : public Zelk::OS::Event
{
    ZELK_DECLARE_EVENT(DownloadTerminateEvent)
};

class DownloadCompleteEventArgs : public Zelk::Events::BaseEventArgs, public Zelk::Features::NonAssignable
{
public:
    DownloadCompleteEventArgs(DownloadManager* manager, std::int32_t status, const std::wstring& path)
        : m_manager(manager), m_status(status), m_path(path)
    {
    }

    DownloadManager* m_manager;
    // 0 completed, 1 cancelled.
    std::int32_t m_status;
    // The downloaded file after a completed download; empty otherwise.
    std::wstring m_path;
};

class DownloadExceptionEventArgs : public Zelk::Events::BaseEventArgs, public Zelk::Features::NonAssignable
{
public:
    DownloadExceptionEventArgs(DownloadManager* manager, const Zelk::Exception* exception)
        : m_manager(manager), m_exception(exception)
    {
    }

    DownloadManager* m_manager;
    // Valid only during the call.
    const Zelk::Exception* m_exception;
};

} // namespace PVN
