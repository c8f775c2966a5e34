// The events between the custom filter storage dialog on the user-interface thread and its two worker threads:
// the start of a migration or an addition, its progress, its failure, its end, and the stop of the worker.
#pragma once

#include "PVNLib/Rendering/ExceptionCopy.h"

#include "Zelk_Core/Environment.h"

#include <cstdint>

namespace PVN
{

class UserFolderPreferencesForm;

class MigrateStartEvent : public Zelk::OS::Event, public virtual Zelk::Features::NonAssignable
{
    ZELK_DECLARE_EVENT(MigrateStartEvent)
public:
    MigrateStartEvent(Zelk::OS::Environment* reply_environment, UserFolderPreferencesForm* dialog)
        : m_reply_environment(reply_environment), m_dialog(dialog)
    {
    }
    MigrateStartEvent(const MigrateStartEvent& other) = default;

    Zelk::OS::Environment* m_reply_environment;
    UserFolderPreferencesForm* m_dialog;
};

class MigrateProgressEvent : public Zelk::OS::Event, public virtual Zelk::Features::NonAssignable
{
    ZELK_DECLARE_EVENT(MigrateProgressEvent)
public:
    MigrateProgressEvent(std::uint32_t total, std::uint32_t done) : m_total(total), m_done(done) {}
    MigrateProgressEvent(const MigrateProgressEvent& other) = default;

    std::uint32_t m_total;
    std::uint32_t m_done;
};

class MigrateExceptionEvent : public Zelk::OS::Event, public virtual Zelk::Features::NonAssignable
{
    ZELK_DECLARE_EVENT(MigrateExceptionEvent)
public:
    MigrateExceptionEvent(const Zelk::Exception& exception, Zelk::OS::Environment* worker_environment)
        : m_exception(&exception), m_worker_environment(worker_environment)
    {
    }
    MigrateExceptionEvent(const MigrateExceptionEvent& other) = default;

    PVNLib::ExceptionCopy m_exception;
    Zelk::OS::Environment* m_worker_environment;
};

class MigrateCompleteEvent : public Zelk::OS::Event, public virtual Zelk::Features::NonAssignable
{
    ZELK_DECLARE_EVENT(MigrateCompleteEvent)
public:
    MigrateCompleteEvent(const MigrateStartEvent& start, std::int32_t not_completed)
        : m_start(start), m_not_completed(not_completed)
    {
    }
    MigrateCompleteEvent(const MigrateCompleteEvent& other) = default;

    MigrateStartEvent m_start;
    std::int32_t m_not_completed;
};

class MigrateTerminateEvent : public Zelk::OS::Event
{
    ZELK_DECLARE_EVENT(MigrateTerminateEvent)
};

class AddStorageStartEvent : public Zelk::OS::Event, public virtual Zelk::Features::NonAssignable
{
    ZELK_DECLARE_EVENT(AddStorageStartEvent)
public:
    AddStorageStartEvent(Zelk::OS::Environment* reply_environment, UserFolderPreferencesForm* dialog)
        : m_reply_environment(reply_environment), m_dialog(dialog)
    {
    }
    AddStorageStartEvent(const AddStorageStartEvent& other) = default;

    Zelk::OS::Environment* m_reply_environment;
    UserFolderPreferencesForm* m_dialog;
};

class AddStorageProgressEvent : public Zelk::OS::Event, public virtual Zelk::Features::NonAssignable
{
    ZELK_DECLARE_EVENT(AddStorageProgressEvent)
public:
    AddStorageProgressEvent(std::uint32_t total, std::uint32_t done) : m_total(total), m_done(done) {}
    AddStorageProgressEvent(const AddStorageProgressEvent& other) = default;

    std::uint32_t m_total;
    std::uint32_t m_done;
};

class AddStorageExceptionEvent : public Zelk::OS::Event, public virtual Zelk::Features::NonAssignable
{
    ZELK_DECLARE_EVENT(AddStorageExceptionEvent)
public:
    AddStorageExceptionEvent(const Zelk::Exception& exception, Zelk::OS::Environment* worker_environment)
        : m_exception(&exception), m_worker_environment(worker_environment)
    {
    }
    AddStorageExceptionEvent(const AddStorageExceptionEvent& other) = default;

    PVNLib::ExceptionCopy m_exception;
    Zelk::OS::Environment* m_worker_environment;
};

class AddStorageCompleteEvent : public Zelk::OS::Event, public virtual Zelk::Features::NonAssignable
{
    ZELK_DECLARE_EVENT(AddStorageCompleteEvent)
public:
    AddStorageCompleteEvent(const AddStorageStartEvent& start, std::int32_t not_completed)
        : m_start(start), m_not_completed(not_completed)
    {
    }
    AddStorageCompleteEvent(const AddStorageCompleteEvent& other) = default;

    AddStorageStartEvent m_start;
    std::int32_t m_not_completed;
};

class AddStorageTerminateEvent : public Zelk::OS::Event
{
    ZELK_DECLARE_EVENT(AddStorageTerminateEvent)
};

} // namespace PVN
