// How the library client reports: the result record of every request, the result events posted to the
// requester's environment, the control events between the application's thread and the storage's thread, the
// items of the download queue, and the arguments of the storage's user-interface events.
#pragma once

#include "PVNLib/Core/Version.h"
#include "PVNLib/Online/DownloadCategory.h"

#include "Zelk_Core/Environment.h"
#include "Zelk_Core/Events.h"
#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Languages.h"

#include <cstdint>
#include <string>

namespace PVNLib
{

class DownloadStorage;
class LibraryFilterInfo;

// Status and message of a finished request.
class DownloadResult
{
public:
    static constexpr std::int32_t STATUS_OK = 1;
    static constexpr std::int32_t STATUS_CANCELED = 2;
    static constexpr std::int32_t STATUS_ERROR = 3;
    static constexpr std::int32_t STATUS_TCP_ERROR = 4;

    DownloadResult() = default;
    DownloadResult(std::int32_t status, const std::wstring& message) : m_status(status), m_message(message) {}

    // "OK", "canceled", "error", "TCP error"; empty for any other status.
    static std::wstring get_status_text(std::int32_t status);

    bool operator==(const DownloadResult& other) const = default;

    std::int32_t m_status = STATUS_OK;
    std::wstring m_message;
};

// The request types: the type of a start event, the body that runs it and the result event it posts.
namespace DownloadRequestType
{
constexpr std::int32_t UPDATE_PROLOG = 1;
constexpr std::int32_t UPDATE_EPILOG = 2;
constexpr std::int32_t CHECK_UPDATES = 3;
constexpr std::int32_t CHECK_UPDATES_SILENT = 4;
constexpr std::int32_t HANDSHAKE = 5;
constexpr std::int32_t HANDSHAKE_SILENT = 6;
constexpr std::int32_t SEND_USAGE_STATS = 7;
constexpr std::int32_t DOWNLOAD_XML = 8;
constexpr std::int32_t DOWNLOAD_PREVIEW = 9;
constexpr std::int32_t DOWNLOAD_SMALL_PREVIEW = 10;
constexpr std::int32_t INSTALL_PROLOG = 11;
constexpr std::int32_t INSTALL_EPILOG = 12;
constexpr std::int32_t SEARCH = 13;
constexpr std::int32_t PRE_SUBMIT = 14;
constexpr std::int32_t SUBMIT = 15;
} // namespace DownloadRequestType

// One queued download of a filter file, preview or small preview. The generation is that of the storage's
// records when the item was made: an item of an older generation names a record that a reset has deleted.
class DownloadQueueItem
{
public:
    static constexpr std::int32_t KIND_NONE = 1;
    static constexpr std::int32_t KIND_XML = 2;
    static constexpr std::int32_t KIND_PREVIEW = 3;
    static constexpr std::int32_t KIND_SMALL_PREVIEW = 4;

    static constexpr std::int32_t PRIORITY_URGENT = 1;
    static constexpr std::int32_t PRIORITY_HIGH = 2;
    static constexpr std::int32_t PRIORITY_BACKGROUND = 3;

    DownloadQueueItem() = default;
    DownloadQueueItem(std::int32_t kind, DownloadCategory::Position filter, std::int32_t priority,
                      std::uint32_t generation = 0)
        : m_kind(kind), m_filter(filter), m_priority(priority), m_generation(generation)
    {
    }

    std::int32_t get_kind() const { return m_kind; }
    DownloadCategory::Position get_filter() const { return m_filter; }
    FilterUpdateInfo& get_filter_record() const { return **m_filter; }
    std::int32_t get_priority() const { return m_priority; }
    std::uint32_t get_generation() const { return m_generation; }
    bool is_empty() const { return m_kind == KIND_NONE; }
    void set_empty() { m_kind = KIND_NONE; }

    // Same kind and same filter. StateError "Could not compare with empty queue item in download storage."
    // when either item is empty.
    bool operator==(const DownloadQueueItem& other) const;

private:
    std::int32_t m_kind = KIND_NONE;
    DownloadCategory::Position m_filter{};
    std::int32_t m_priority = PRIORITY_BACKGROUND;
    std::uint32_t m_generation = 0;
};

// ---- Result events ----

class HandshakeEvent : public Zelk::OS::Event, public Zelk::Features::NonAssignable
{
    ZELK_DECLARE_EVENT(HandshakeEvent)
public:
    HandshakeEvent(std::int32_t silent, const DownloadResult& result, bool offline, bool version_mismatch,
                   const Zelk::LocalizedString& offline_messages, const Version& service_version)
        : m_silent(silent), m_result(result), m_offline(offline), m_version_mismatch(version_mismatch),
          m_offline_messages(offline_messages), m_service_version(service_version)
    {
    }

    std::int32_t m_silent;
    DownloadResult m_result;
    bool m_offline;
    bool m_version_mismatch;
    Zelk::LocalizedString m_offline_messages;
    Version m_service_version;
};

// A result event that carries its result alone.
#define PVNLIB_DOWNLOAD_RESULT_EVENT(Name)                                    \
    class Name : public Zelk::OS::Event, public Zelk::Features::NonAssignable \
    {                                                                         \
        ZELK_DECLARE_EVENT(Name)                                              \
    public:                                                                   \
        explicit Name(const DownloadResult& result) : m_result(result) {}     \
        DownloadResult m_result;                                              \
    }

PVNLIB_DOWNLOAD_RESULT_EVENT(UsageStatsSentEvent);
PVNLIB_DOWNLOAD_RESULT_EVENT(SelectedToDownloadPrologReadyEvent);
PVNLIB_DOWNLOAD_RESULT_EVENT(SelectedToDownloadEpilogReadyEvent);
PVNLIB_DOWNLOAD_RESULT_EVENT(SearchReadyEvent);

#undef PVNLIB_DOWNLOAD_RESULT_EVENT

// A result event of the update prolog or epilog.
#define PVNLIB_DOWNLOAD_UPDATE_EVENT(Name)                                                                   \
    class Name : public Zelk::OS::Event, public Zelk::Features::NonAssignable                                \
    {                                                                                                        \
        ZELK_DECLARE_EVENT(Name)                                                                             \
    public:                                                                                                  \
        Name(const DownloadResult& result, bool categories_changed, bool filters_removed)                    \
            : m_result(result), m_categories_changed(categories_changed), m_filters_removed(filters_removed) \
        {                                                                                                    \
        }                                                                                                    \
        DownloadResult m_result;                                                                             \
        bool m_categories_changed;                                                                           \
        bool m_filters_removed;                                                                              \
    }

PVNLIB_DOWNLOAD_UPDATE_EVENT(InitialDownloadPrologReadyEvent);
PVNLIB_DOWNLOAD_UPDATE_EVENT(InitialDownloadEpilogReadyEvent);

#undef PVNLIB_DOWNLOAD_UPDATE_EVENT

class CheckUpdatesReadyEvent : public Zelk::OS::Event, public Zelk::Features::NonAssignable
{
    ZELK_DECLARE_EVENT(CheckUpdatesReadyEvent)
public:
    static constexpr std::int32_t CODE_REVISION_CHANGED = 1;
    static constexpr std::int32_t CODE_FILTER_WITHDRAWN = 2;
    static constexpr std::int32_t CODE_OFFERS_READY = 3;

    CheckUpdatesReadyEvent(const DownloadResult& result, std::int32_t code, std::int32_t silent)
        : m_result(result), m_code(code), m_silent(silent)
    {
    }

    DownloadResult m_result;
    std::int32_t m_code;
    std::int32_t m_silent;
};

// A result event of a queued download: the record's position and the generation of the queue item, by which
// the storage recognises a result that a reset made stale.
#define PVNLIB_DOWNLOAD_DATA_EVENT(Name)                                                                    \
    class Name : public Zelk::OS::Event, public Zelk::Features::NonAssignable                               \
    {                                                                                                       \
        ZELK_DECLARE_EVENT(Name)                                                                            \
    public:                                                                                                 \
        Name(const DownloadResult& result, DownloadCategory::Position filter, std::uint32_t generation = 0) \
            : m_result(result), m_filter(filter), m_generation(generation)                                  \
        {                                                                                                   \
        }                                                                                                   \
        DownloadResult m_result;                                                                            \
        DownloadCategory::Position m_filter;                                                                \
        std::uint32_t m_generation;                                                                         \
    }

PVNLIB_DOWNLOAD_DATA_EVENT(FilterXmlReadyEvent);
PVNLIB_DOWNLOAD_DATA_EVENT(FilterPreviewReadyEvent);
PVNLIB_DOWNLOAD_DATA_EVENT(FilterSmallPreviewReadyEvent);

#undef PVNLIB_DOWNLOAD_DATA_EVENT

class PreSubmitDataReadyEvent : public Zelk::OS::Event, public Zelk::Features::NonAssignable
{
    ZELK_DECLARE_EVENT(PreSubmitDataReadyEvent)
public:
    // Status 1 for a known user, 3 for an unknown one; submissions open.
    explicit PreSubmitDataReadyEvent(bool user_known)
        : m_result(user_known ? DownloadResult::STATUS_OK : DownloadResult::STATUS_ERROR, std::wstring()),
          m_submission_closed(false), m_user_known(user_known)
    {
    }
    // Submissions closed, with the notice.
    PreSubmitDataReadyEvent(const std::wstring& title, const std::wstring& message)
        : m_result(DownloadResult::STATUS_ERROR, std::wstring()), m_submission_closed(true), m_user_known(false),
          m_closed_title(title), m_closed_message(message)
    {
    }
    explicit PreSubmitDataReadyEvent(const DownloadResult& result)
        : m_result(result), m_submission_closed(false), m_user_known(false)
    {
    }

    DownloadResult m_result;
    bool m_submission_closed;
    bool m_user_known;
    std::wstring m_closed_title;
    std::wstring m_closed_message;
};

class SubmitReadyEvent : public Zelk::OS::Event, public Zelk::Features::NonAssignable
{
    ZELK_DECLARE_EVENT(SubmitReadyEvent)
public:
    SubmitReadyEvent(const DownloadResult& result, std::int32_t limit_reached)
        : m_result(result), m_limit_reached(limit_reached)
    {
    }

    DownloadResult m_result;
    std::int32_t m_limit_reached;
};

// ---- Control events ----

// Starts one request on the storage's thread. A download carries its queue item, so that its body never
// reads the queue state of the application's thread.
class DownloadStartEvent : public Zelk::OS::Event, public Zelk::Features::NonAssignable
{
    ZELK_DECLARE_EVENT(DownloadStartEvent)
public:
    DownloadStartEvent(std::int32_t type, DownloadStorage& storage, Zelk::OS::Environment& reply_environment,
                       const DownloadQueueItem& item = DownloadQueueItem())
        : m_type(type), m_storage(&storage), m_reply_environment(&reply_environment), m_item(item)
    {
    }

    std::int32_t m_type;
    DownloadStorage* m_storage;
    Zelk::OS::Environment* m_reply_environment;
    DownloadQueueItem m_item;
};

#define PVNLIB_DOWNLOAD_CONTROL_EVENT(Name)                                   \
    class Name : public Zelk::OS::Event, public Zelk::Features::NonAssignable \
    {                                                                         \
        ZELK_DECLARE_EVENT(Name)                                              \
    public:                                                                   \
        Name() = default;                                                     \
    }

PVNLIB_DOWNLOAD_CONTROL_EVENT(DownloadAbortEvent);
PVNLIB_DOWNLOAD_CONTROL_EVENT(DownloadTerminateEvent);
// Sent to the storage's environment to wait until the requests posted before it have run.
PVNLIB_DOWNLOAD_CONTROL_EVENT(DownloadSyncEvent);

// Posted to the requester instead of a result event when a request's body failed with an unexpected error.
// The request's type and queue item tell the storage that a queued download has ended.
class DownloadExceptionEvent : public Zelk::OS::Event, public Zelk::Features::NonAssignable
{
    ZELK_DECLARE_EVENT(DownloadExceptionEvent)
public:
    DownloadExceptionEvent() = default;
    // The failure's text does not go with the event.
    DownloadExceptionEvent(std::int32_t type, const DownloadQueueItem& item) : m_type(type), m_item(item) {}

    std::int32_t m_type = 0;
    DownloadQueueItem m_item;
};

#undef PVNLIB_DOWNLOAD_CONTROL_EVENT

// ---- Arguments of the storage's user-interface events ----

class FilterDataReadyEventArgs : public Zelk::Events::BaseEventArgs, public Zelk::Features::NonAssignable
{
public:
    static constexpr std::int32_t DATA_XML = 1;
    static constexpr std::int32_t DATA_PREVIEW = 2;
    static constexpr std::int32_t DATA_SMALL_PREVIEW = 3;

    FilterDataReadyEventArgs(std::int32_t status, const std::wstring& message, std::int32_t data_kind,
                             DownloadCategory::Position filter)
        : m_result(status, message), m_data_kind(data_kind), m_filter(filter)
    {
    }

    DownloadResult m_result;
    std::int32_t m_data_kind;
    DownloadCategory::Position m_filter;
};

// The references are valid during the call only.
class DownloadNewFilterEventArgs : public Zelk::Events::BaseEventArgs
{
public:
    explicit DownloadNewFilterEventArgs(LibraryFilterInfo& new_info) : m_new_info(&new_info) {}

    LibraryFilterInfo* m_new_info;
};

class DownloadUpdateFilterEventArgs : public Zelk::Events::BaseEventArgs
{
public:
    DownloadUpdateFilterEventArgs(LibraryFilterInfo& old_info, LibraryFilterInfo& new_info)
        : m_old_info(&old_info), m_new_info(&new_info)
    {
    }

    LibraryFilterInfo* m_old_info;
    LibraryFilterInfo* m_new_info;
};

} // namespace PVNLib
