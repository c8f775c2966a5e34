// Events by which file-processing work reports progress, per-file errors and completion to the party that asked
// for it; the source, tag and context let the receiver recognise its own request.
#pragma once

#include "Zelk_Core/Environment.h"
#include "Zelk_Core/Exception.h"

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>

namespace PVNLib
{

class FileProcessingBaseEvent : public Zelk::OS::Event, public virtual Zelk::Features::NonAssignable
{
public:
    FileProcessingBaseEvent(const void* source, std::int32_t tag, std::uintptr_t context)
        : m_source(source), m_tag(tag), m_context(context)
    {
    }
    FileProcessingBaseEvent(const FileProcessingBaseEvent& other)
        : Zelk::Features::NonAssignable(), Zelk::OS::Event(), m_source(other.m_source), m_tag(other.m_tag),
          m_context(other.m_context)
    {
    }

    // The object that started the work; a receiver that serves one object ignores the events of another.
    const void* m_source;
    // Both copied unchanged from the work item that reports.
    std::int32_t m_tag;
    std::uintptr_t m_context;
};

class FileProcessingProcessEvent : public FileProcessingBaseEvent
{
    ZELK_DECLARE_EVENT(FileProcessingProcessEvent)
public:
    // Step is the zero-based step just reached of step_count; work done in stages also tells the zero-based stage
    // of stage_count (0 and 0 otherwise).
    FileProcessingProcessEvent(const void* source, std::int32_t tag, std::uintptr_t context, std::uint32_t step,
                               std::uint32_t step_count, const std::wstring& id, const std::wstring& path,
                               std::uint64_t stage = 0, std::uint64_t stage_count = 0)
        : FileProcessingBaseEvent(source, tag, context), m_step(step), m_step_count(step_count), m_id(id), m_path(path),
          m_stage(stage), m_stage_count(stage_count)
    {
    }

    std::uint32_t m_step;
    std::uint32_t m_step_count;
    std::wstring m_id;
    std::wstring m_path;
    std::uint64_t m_stage;
    std::uint64_t m_stage_count;
};

class FileProcessingErrorEvent : public FileProcessingBaseEvent
{
    ZELK_DECLARE_EVENT(FileProcessingErrorEvent)
public:
    FileProcessingErrorEvent(const void* source, std::int32_t tag, std::uintptr_t context,
                             const Zelk::Exception& exception, const std::wstring& id, const std::wstring& path)
        : FileProcessingBaseEvent(source, tag, context), m_exception(exception.clone()), m_id(id), m_path(path)
    {
    }
    // Every copy (each queued one included) owns a clone of its own, which goes with the copy.
    FileProcessingErrorEvent(const FileProcessingErrorEvent& other)
        : FileProcessingBaseEvent(other), m_exception(other.m_exception ? other.m_exception->clone() : nullptr),
          m_id(other.m_id), m_path(other.m_path)
    {
    }

    std::unique_ptr<Zelk::Exception> m_exception;
    std::wstring m_id;
    std::wstring m_path;
};

// A file that the processing refused to take, with a code saying why.
class FileProcessingLimitationEvent : public FileProcessingBaseEvent
{
    ZELK_DECLARE_EVENT(FileProcessingLimitationEvent)
public:
    FileProcessingLimitationEvent(const void* source, std::int32_t tag, std::uintptr_t context, std::int32_t code,
                                  const std::wstring& id, const std::wstring& path)
        : FileProcessingBaseEvent(source, tag, context), m_code(code), m_id(id), m_path(path)
    {
    }

    std::int32_t m_code;
    std::wstring m_id;
    std::wstring m_path;
};

class FileProcessingCompleteEvent : public FileProcessingBaseEvent
{
    ZELK_DECLARE_EVENT(FileProcessingCompleteEvent)
public:
    FileProcessingCompleteEvent(const void* source, std::int32_t tag, std::uintptr_t context, bool succeeded,
                                const std::set<std::wstring>& names,
                                const std::map<std::wstring, std::wstring>& files = {})
        : FileProcessingBaseEvent(source, tag, context), m_succeeded(succeeded), m_names(names), m_files(files)
    {
    }

    bool m_succeeded;
    // The names the work could not handle (for image loading: the files that failed to load).
    std::set<std::wstring> m_names;
    // The request's image ids with the files they name.
    std::map<std::wstring, std::wstring> m_files;
};

} // namespace PVNLib
