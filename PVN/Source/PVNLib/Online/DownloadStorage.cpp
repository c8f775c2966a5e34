#include "PVNLib/Online/DownloadStorage.h"

#include "PVNLib/Filters/FilterInfo.h"
#include "PVNLib/Filters/LibraryFilterInfo.h"
#include "PVNLib/Library/FilterStorage.h"
#include "PVNLib/Library/LibraryStructure.h"

#include "Zelk_Core/Kernel.h"
#include "Zelk_Core/Strings.h"
#include "Zelk_Core/Threading.h"
#include "Zelk_IO/Utils.h"

#include <pthread.h>

#include <algorithm>
#include <ctime>
#include <exception>
#include <set>

namespace PVNLib
{

using Zelk::OS::Environment;
using Zelk::OS::MethodEventHandler;
using Zelk::Strings::format;

namespace
{

const wchar_t* const TASK_NAME = L"download_task";

// The storage's thread runs at the framework's lowest level: its requests give way to rendering and to the
// windows' own thread.
constexpr int STORAGE_PRIORITY = 0;
// The level of the thread while it runs a request other than the update's prolog and epilog. Without the
// privilege to lower its niceness the thread stays where it is, at the lowest level.
constexpr int REQUEST_PRIORITY = 2;

// 100-nanosecond ticks since 1601 of a time in seconds since 1970.
constexpr std::uint64_t TICKS_PER_SECOND = 10000000ull;
constexpr std::uint64_t TICKS_1601_TO_1970 = 116444736000000000ull;
// More than seven days.
constexpr std::uint64_t USAGE_STATS_PERIOD = 6048000000001ull;


// Runs the request of a task inside the framework's guarded call.
struct GuardedRequest
{
    const DownloadStartEvent* event;
};

void run_guarded_request(void* argument)
{
    const DownloadStartEvent& event = *static_cast<GuardedRequest*>(argument)->event;
    // The update's prolog and epilog run at the thread's own level.
    if (event.m_type == DownloadRequestType::UPDATE_PROLOG || event.m_type == DownloadRequestType::UPDATE_EPILOG)
    {
        event.m_storage->run_request(event);
        return;
    }
    const Zelk::Threading::ThreadHandle thread = Zelk::Threading::get_current_thread();
    Zelk::Threading::set_thread_priority(thread, REQUEST_PRIORITY);
    try
    {
        event.m_storage->run_request(event);
    }
    catch (...)
    {
        Zelk::Threading::set_thread_priority(thread, STORAGE_PRIORITY);
        throw;
    }
    Zelk::Threading::set_thread_priority(thread, STORAGE_PRIORITY);
}

// Keeps every exception in the slot without reporting it: the task answers it with an exception event.
bool keep_exception(Zelk::Exception*&)
{
    return false;
}

} // namespace

// ---- Queue items and results ----

bool DownloadQueueItem::operator==(const DownloadQueueItem& other) const
{
    if (is_empty() || other.is_empty())
        throw Zelk::StateError(L"Could not compare with empty queue item in download storage.");
    return m_kind == other.m_kind && m_filter == other.m_filter;
}

std::wstring DownloadResult::get_status_text(std::int32_t status)
{
    switch (status)
    {
    case STATUS_OK:
        return L"OK";
    case STATUS_CANCELED:
        return L"canceled";
    case STATUS_ERROR:
        return L"error";
    case STATUS_TCP_ERROR:
        return L"TCP error";
    default:
        return std::wstring();
    }
}

// ---- The task ----

bool DownloadTask::equals(const Zelk::OS::Task& other) const
{
    return &other == this || dynamic_cast<const DownloadTask*>(&other) != nullptr;
}

bool DownloadTask::process(Environment& environment)
{
    GuardedRequest request{&m_event};
    Zelk::Exception* failure = nullptr;
    if (!Zelk::Kernel::guarded_call(&run_guarded_request, &request, &failure, &keep_exception))
        m_event.m_reply_environment->post_event(DownloadExceptionEvent(m_event.m_type, m_event.m_item));
    delete failure;
    // Removing the task deletes this object: nothing of it is used afterwards.
    environment.remove_named_task(TASK_NAME);
    return true;
}

// ---- Construction and end of life ----

DownloadStorage::DownloadStorage(Environment& reply_environment, CurvePresetsCache& curve_presets,
                                 FilterStorage& filter_storage, std::int64_t voter_id)
    : m_downloads(L"Downloads"), m_search(L"Search"), m_updates(L"Updates"), m_reply_environment(&reply_environment),
      m_curve_presets(&curve_presets), m_filter_storage(filter_storage),
      m_store(filter_storage.get_library_structure()), m_data_folder(filter_storage.get_folder())
{
    try
    {
        Zelk::IO::create_directories(m_data_folder + L"/System/Cache");
        m_client = std::make_unique<LibraryServiceClient>(voter_id);
        reply_environment.add_handler(
            MethodEventHandler<FilterXmlReadyEvent, DownloadStorage>(&DownloadStorage::on_filter_xml_ready, this));
        reply_environment.add_handler(MethodEventHandler<FilterPreviewReadyEvent, DownloadStorage>(
            &DownloadStorage::on_filter_preview_ready, this));
        reply_environment.add_handler(MethodEventHandler<FilterSmallPreviewReadyEvent, DownloadStorage>(
            &DownloadStorage::on_filter_small_preview_ready, this));
        reply_environment.add_handler(
            MethodEventHandler<DownloadExceptionEvent, DownloadStorage>(&DownloadStorage::on_exception, this));
        m_environment.add_handler(
            MethodEventHandler<DownloadAbortEvent, DownloadStorage>(&DownloadStorage::on_abort, this));
        m_environment.add_handler(
            MethodEventHandler<DownloadStartEvent, DownloadStorage>(&DownloadStorage::on_start, this));
        m_environment.add_handler(
            MethodEventHandler<DownloadTerminateEvent, DownloadStorage>(&DownloadStorage::on_terminate, this));
        m_environment.start(STORAGE_PRIORITY, format("DownloadStg %p", static_cast<void*>(this)));
    }
    catch (...)
    {
        release();
        throw;
    }
}

DownloadStorage::~DownloadStorage()
{
    prepare_destruction();
}

void DownloadStorage::release()
{
    std::exception_ptr first;
    const auto attempt = [&first](auto&& step) {
        try
        {
            step();
        }
        catch (...)
        {
            if (!first)
                first = std::current_exception();
        }
    };
    attempt([this] {
        m_filter_data_ready.subscribe(nullptr);
        m_install_started.subscribe(nullptr);
        m_new_filter_installed.subscribe(nullptr);
        m_filter_updated.subscribe(nullptr);
    });
    attempt([this] {
        if (!m_environment.is_processing())
            return;
        const Zelk::Threading::ThreadHandle thread = m_environment.get_owner_thread();
        DownloadTerminateEvent terminate;
        m_environment.send_event(terminate);
        Zelk::Threading::wait_thread(thread);
    });
    // Each handler is removed when it is there: a construction that failed midway registered only some.
    attempt([this] {
        const MethodEventHandler<FilterXmlReadyEvent, DownloadStorage> xml(&DownloadStorage::on_filter_xml_ready, this);
        const MethodEventHandler<FilterPreviewReadyEvent, DownloadStorage> preview(
            &DownloadStorage::on_filter_preview_ready, this);
        const MethodEventHandler<FilterSmallPreviewReadyEvent, DownloadStorage> small(
            &DownloadStorage::on_filter_small_preview_ready, this);
        if (m_reply_environment->has_handler(xml))
            m_reply_environment->remove_handler(xml);
        if (m_reply_environment->has_handler(preview))
            m_reply_environment->remove_handler(preview);
        if (m_reply_environment->has_handler(small))
            m_reply_environment->remove_handler(small);
        const MethodEventHandler<DownloadExceptionEvent, DownloadStorage> exception(&DownloadStorage::on_exception,
                                                                                    this);
        if (m_reply_environment->has_handler(exception))
            m_reply_environment->remove_handler(exception);
    });
    attempt([this] { reset_records(); });
    attempt([this] {
        Zelk::Threading::Mutex::Guard guard(m_log_mutex);
        if (m_download_log != nullptr)
            std::fclose(m_download_log);
        m_download_log = nullptr;
    });
    attempt([this] { Zelk::Object::release(); });
    if (first)
        std::rethrow_exception(first);
}

void DownloadStorage::dispose()
{
    m_filter_data_ready.subscribe(nullptr);
    m_install_started.subscribe(nullptr);
    m_new_filter_installed.subscribe(nullptr);
    m_filter_updated.subscribe(nullptr);
    m_client.reset();
    reset_records();
    Zelk::Object::dispose();
}

std::wstring DownloadStorage::describe() const
{
    return Zelk::describe_object(this);
}

// ---- Handlers of the storage's own environment (storage's thread) ----

bool DownloadStorage::on_start(Environment& environment, const DownloadStartEvent& event)
{
    environment.add_task(DownloadTask(event), TASK_NAME);
    return false;
}

bool DownloadStorage::on_abort(Environment& environment, const DownloadAbortEvent&)
{
    if (environment.has_named_task(TASK_NAME))
        environment.remove_named_task(TASK_NAME);
    return false;
}

bool DownloadStorage::on_terminate(Environment& environment, const DownloadTerminateEvent&)
{
    const MethodEventHandler<DownloadAbortEvent, DownloadStorage> abort(&DownloadStorage::on_abort, this);
    const MethodEventHandler<DownloadStartEvent, DownloadStorage> start(&DownloadStorage::on_start, this);
    const MethodEventHandler<DownloadTerminateEvent, DownloadStorage> terminate(&DownloadStorage::on_terminate, this);
    if (environment.has_handler(abort))
        environment.remove_handler(abort);
    if (environment.has_handler(start))
        environment.remove_handler(start);
    if (environment.has_handler(terminate))
        environment.remove_handler(terminate);
    environment.stop();
    return false;
}

void DownloadStorage::run_request(const DownloadStartEvent& event)
{
    switch (event.m_type)
    {
    case DownloadRequestType::HANDSHAKE:
    case DownloadRequestType::HANDSHAKE_SILENT:
        handshake_implementation(event, event.m_type == DownloadRequestType::HANDSHAKE_SILENT);
        return;
    case DownloadRequestType::SEND_USAGE_STATS:
        send_usage_stats_implementation(event);
        return;
    case DownloadRequestType::UPDATE_PROLOG:
        update_prolog_implementation(event, false, false);
        return;
    case DownloadRequestType::UPDATE_EPILOG:
        initiate_update_epilog_implementation(event);
        return;
    case DownloadRequestType::CHECK_UPDATES:
    case DownloadRequestType::CHECK_UPDATES_SILENT:
        update_prolog_implementation(event, true, event.m_type == DownloadRequestType::CHECK_UPDATES_SILENT);
        return;
    case DownloadRequestType::DOWNLOAD_XML:
        download_filter_xml_implementation(event);
        return;
    case DownloadRequestType::DOWNLOAD_PREVIEW:
    case DownloadRequestType::DOWNLOAD_SMALL_PREVIEW:
        download_filter_preview_implementation(event, event.m_type == DownloadRequestType::DOWNLOAD_SMALL_PREVIEW);
        return;
    case DownloadRequestType::INSTALL_PROLOG:
        download_selected_filters_prolog_implementation(event);
        return;
    case DownloadRequestType::INSTALL_EPILOG:
        download_selected_filters_epilog_implementation(event);
        return;
    case DownloadRequestType::SEARCH:
        search_filters_implementation(event);
        return;
    case DownloadRequestType::PRE_SUBMIT:
        get_pre_submit_info_implementation(event);
        return;
    case DownloadRequestType::SUBMIT:
        submit_new_filter_implementation(event);
        return;
    default:
        break;
    }
    throw Zelk::LogicError(format(L"Unexpected type (%i) of download start event at download storage '%ls'.",
                                  event.m_type, describe().c_str()));
}

DownloadResult DownloadStorage::make_failure_result(const DownloadStorageError& error)
{
    // The operation's fixed text goes to the request log and is the result's message.
    write_log(L"failure: " + error.get_message());
    if (m_client->is_aborted())
        return DownloadResult(DownloadResult::STATUS_CANCELED, std::wstring());
    return DownloadResult(error.is_connection_error() ? DownloadResult::STATUS_TCP_ERROR : DownloadResult::STATUS_ERROR,
                          error.get_message());
}

// ---- Requests (application's thread) ----

void DownloadStorage::post_request(std::int32_t type, const wchar_t* log_line, const DownloadQueueItem& item)
{
    if (log_line != nullptr)
        write_log(log_line);
    m_environment.post_event(DownloadStartEvent(type, *this, *m_reply_environment, item));
}

void DownloadStorage::handshake(bool silent)
{
    reset();
    post_request(silent ? DownloadRequestType::HANDSHAKE_SILENT : DownloadRequestType::HANDSHAKE,
                 silent ? L"request: handshake (silent)" : L"request: handshake");
}

void DownloadStorage::send_usage_stats()
{
    post_request(DownloadRequestType::SEND_USAGE_STATS, L"request: send usage stats");
}

void DownloadStorage::initiate_update_prolog()
{
    m_categories_changed = false;
    m_filters_removed = false;
    reset();
    post_request(DownloadRequestType::UPDATE_PROLOG, L"request: initiate_update_prolog");
}

void DownloadStorage::initiate_update_epilog()
{
    post_request(DownloadRequestType::UPDATE_EPILOG, L"request: initiate_update_epilog");
}

void DownloadStorage::check_filter_updates(bool silent)
{
    // A check reports on this check's findings alone, never on those of an earlier update.
    m_categories_changed = false;
    m_filters_removed = false;
    reset();
    post_request(silent ? DownloadRequestType::CHECK_UPDATES_SILENT : DownloadRequestType::CHECK_UPDATES,
                 silent ? L"request: check_filter_updates (silent)" : L"request: check_filter_updates");
}

void DownloadStorage::download_selected_filters_prolog()
{
    m_last_result = DownloadResult(DownloadResult::STATUS_OK, std::wstring());
    post_request(DownloadRequestType::INSTALL_PROLOG, L"request: download selected filters prolog");
}

void DownloadStorage::download_selected_filters_epilog()
{
    post_request(DownloadRequestType::INSTALL_EPILOG, L"request: download selected filters epilog");
}

void DownloadStorage::initiate_search_filters(const std::wstring& query)
{
    if (query.empty())
        throw Zelk::ArgumentError(L"Could not initiate search of empty string.");
    m_search_query = query;
    post_request(DownloadRequestType::SEARCH, L"request: initiate search filters");
}

void DownloadStorage::get_pre_submit_info(const std::wstring& login, const std::wstring& password)
{
    m_login = login;
    m_password = password;
    post_request(DownloadRequestType::PRE_SUBMIT, L"request: get_pre_submit_info");
}

void DownloadStorage::submit_new_filter(const FilterInfo& filter, std::int32_t category_id, std::int32_t family_id,
                                        const SubmitParams::RenderedImages& images, std::uint32_t main_image_checksum,
                                        std::uint32_t main_image_size, std::uint32_t mask_image_checksum,
                                        std::uint32_t mask_image_size, const std::set<std::wstring>& strings)
{
    m_submit_params = std::make_unique<SubmitParams>(&filter, category_id, family_id, &images, main_image_checksum,
                                                     main_image_size, mask_image_checksum, mask_image_size, strings);
    post_request(DownloadRequestType::SUBMIT, L"request: submit new filter");
}

void DownloadStorage::add_xml_to_download_queue(DownloadCategory::Position filter, std::int32_t priority)
{
    queue_download(DownloadQueueItem::KIND_XML, filter, priority);
}

void DownloadStorage::add_preview_to_download_queue(DownloadCategory::Position filter, std::int32_t priority)
{
    queue_download(DownloadQueueItem::KIND_PREVIEW, filter, priority);
}

void DownloadStorage::add_small_preview_to_download_queue(DownloadCategory::Position filter, std::int32_t priority)
{
    queue_download(DownloadQueueItem::KIND_SMALL_PREVIEW, filter, priority);
}

void DownloadStorage::queue_download(std::int32_t kind, DownloadCategory::Position filter, std::int32_t priority)
{
    // What the record already has is not downloaded again.
    const FilterUpdateInfo& record = **filter;
    const wchar_t* what = nullptr;
    switch (kind)
    {
    case DownloadQueueItem::KIND_XML:
        if (record.has_info())
            return;
        what = L"XML";
        break;
    case DownloadQueueItem::KIND_PREVIEW:
        if (record.has_preview())
            return;
        what = L"preview";
        break;
    default:
        if (record.has_small_preview())
            return;
        what = L"small preview";
        break;
    }
    write_log(format(L"request: add %ls to download queue family_id (%i) version (%i)", what, record.get_family_id(),
                     record.get_version_id()));
    enqueue(DownloadQueueItem(kind, filter, priority, m_generation.load(std::memory_order_acquire)));
    start_next_download();
}

void DownloadStorage::enqueue(const DownloadQueueItem& item)
{
    const auto find_in = [&item](std::list<DownloadQueueItem>& queue) {
        return std::find(queue.begin(), queue.end(), item);
    };
    switch (item.get_priority())
    {
    case DownloadQueueItem::PRIORITY_BACKGROUND:
        if (find_in(m_urgent_queue) != m_urgent_queue.end())
            return;
        if (const auto found = find_in(m_background_queue); found != m_background_queue.end())
            m_background_queue.erase(found);
        m_background_queue.push_back(item);
        return;
    case DownloadQueueItem::PRIORITY_HIGH:
        if (const auto found = find_in(m_urgent_queue); found != m_urgent_queue.end())
        {
            if (found->get_priority() == DownloadQueueItem::PRIORITY_URGENT)
                return;
            m_urgent_queue.erase(found);
        }
        if (const auto found = find_in(m_background_queue); found != m_background_queue.end())
            m_background_queue.erase(found);
        m_urgent_queue.push_back(item);
        return;
    case DownloadQueueItem::PRIORITY_URGENT:
        if (const auto found = find_in(m_urgent_queue); found != m_urgent_queue.end())
            m_urgent_queue.erase(found);
        if (const auto found = find_in(m_background_queue); found != m_background_queue.end())
            m_background_queue.erase(found);
        m_urgent_queue.push_front(item);
        return;
    default:
        return;
    }
}

void DownloadStorage::start_next_download()
{
    if (!m_current_item.is_empty())
        return;
    std::list<DownloadQueueItem>& queue = m_urgent_queue.empty() ? m_background_queue : m_urgent_queue;
    if (queue.empty())
        return;
    m_current_item = queue.front();
    queue.pop_front();
    std::int32_t type = 0;
    switch (m_current_item.get_kind())
    {
    case DownloadQueueItem::KIND_XML:
        type = DownloadRequestType::DOWNLOAD_XML;
        break;
    case DownloadQueueItem::KIND_PREVIEW:
        type = DownloadRequestType::DOWNLOAD_PREVIEW;
        break;
    case DownloadQueueItem::KIND_SMALL_PREVIEW:
        type = DownloadRequestType::DOWNLOAD_SMALL_PREVIEW;
        break;
    default:
        throw Zelk::StateError(
            format(L"Unexpected empty item in download queue in storage (%ls).", describe().c_str()));
    }
    post_request(type, nullptr, m_current_item);
}

void DownloadStorage::clear_download_queue()
{
    m_urgent_queue.clear();
    m_background_queue.clear();
}

void DownloadStorage::reset()
{
    // The handshake, the update prolog and the check reset here, on the application's thread, when they are
    // requested, not as the first step of their bodies on the storage's thread: the application's thread fills
    // the queues and its windows read the records until the result arrives, so the storage's thread emptying
    // the queues or deleting the records at the same time would race with them.
    clear_download_queue();
    m_current_item.set_empty();
    m_generation.fetch_add(1, std::memory_order_acq_rel);
    // Requests already posted run to their end first: their bodies may still use the records dropped here.
    if (m_environment.is_processing() &&
        !pthread_equal(m_environment.get_owner_thread(), Zelk::Threading::get_current_thread()))
    {
        DownloadSyncEvent sync;
        m_environment.send_event(sync);
    }
    reset_records();
}

void DownloadStorage::abort()
{
    m_client->set_aborted(true);
    try
    {
        DownloadAbortEvent event;
        m_environment.send_event(event);
    }
    catch (...)
    {
        m_client->set_aborted(false);
        throw;
    }
    m_client->set_aborted(false);
}

// ---- Results of queued downloads (application's thread) ----

bool DownloadStorage::on_filter_xml_ready(Environment&, const FilterXmlReadyEvent& event)
{
    return on_filter_data(event.m_result, event.m_filter, event.m_generation, FilterDataReadyEventArgs::DATA_XML);
}

bool DownloadStorage::on_filter_preview_ready(Environment&, const FilterPreviewReadyEvent& event)
{
    return on_filter_data(event.m_result, event.m_filter, event.m_generation, FilterDataReadyEventArgs::DATA_PREVIEW);
}

bool DownloadStorage::on_filter_small_preview_ready(Environment&, const FilterSmallPreviewReadyEvent& event)
{
    return on_filter_data(event.m_result, event.m_filter, event.m_generation,
                          FilterDataReadyEventArgs::DATA_SMALL_PREVIEW);
}

bool DownloadStorage::on_exception(Environment&, const DownloadExceptionEvent& event)
{
    // A queued download that failed has ended too: the queue goes on with the next one.
    if (!event.m_item.is_empty() && is_current_generation(event.m_item.get_generation()))
    {
        m_current_item.set_empty();
        start_next_download();
    }
    return true;
}

bool DownloadStorage::on_filter_data(const DownloadResult& result, DownloadCategory::Position filter,
                                     std::uint32_t generation, std::int32_t data_kind)
{
    // The result of a download whose records a reset dropped names nothing any more.
    if (!is_current_generation(generation))
        return true;
    m_current_item.set_empty();
    FilterDataReadyEventArgs arguments(result.m_status, result.m_message, data_kind, filter);
    m_filter_data_ready.raise(arguments);
    if (result.m_status == DownloadResult::STATUS_CANCELED)
        clear_download_queue();
    else
        start_next_download();
    return true;
}

// ---- Categories and records ----

std::uint32_t DownloadStorage::get_library_categories_count() const
{
    return static_cast<std::uint32_t>(m_library_categories.size());
}

std::uint32_t DownloadStorage::get_categories_count_with_downloads() const
{
    return get_library_categories_count() + 1;
}

std::uint32_t DownloadStorage::get_categories_count_with_search() const
{
    return get_library_categories_count() + 2;
}

std::uint32_t DownloadStorage::get_categories_count() const
{
    return get_library_categories_count() + 3;
}

DownloadCategory& DownloadStorage::get_category(std::uint32_t index)
{
    const std::uint32_t count = get_library_categories_count();
    if (index < count)
        return *m_library_categories[index];
    if (index == count)
        return m_downloads;
    if (index == count + 1)
        return m_search;
    if (index == count + 2)
        return m_updates;
    throw Zelk::ArgumentError(
        format(L"Category index (%u) out of range for download storage (%ls).", index, describe().c_str()));
}

bool DownloadStorage::is_last_in_group(std::uint32_t index) const
{
    const std::size_t count = m_library_categories.size();
    if (count == 0 || index >= count)
        return false;
    if (index + 1 == count)
        return true;
    return m_library_categories[index + 1]->get_group_order() != m_library_categories[index]->get_group_order();
}

DownloadCategory& DownloadStorage::add_library_category(const std::wstring& name, std::int32_t group_order,
                                                        std::int32_t category_id)
{
    m_library_categories.push_back(std::make_unique<DownloadCategory>(name, group_order, category_id));
    return *m_library_categories.back();
}

void DownloadStorage::index_record(FilterUpdateInfo& record)
{
    m_filters[{record.get_family_id(), record.get_version_id()}] = &record;
}

bool DownloadStorage::add_to_downloads(FilterUpdateInfo& record)
{
    if (record.get_state() == FilterUpdateInfo::STATE_INSTALLED ||
        record.get_state() == FilterUpdateInfo::STATE_REQUIRES_NEWER_CLIENT)
        return false;
    if (!m_downloads_keys.insert({record.get_family_id(), record.get_version_id()}).second)
        return false;
    m_downloads.push_back(&record);
    return true;
}

bool DownloadStorage::remove_from_downloads(FilterUpdateInfo& record)
{
    const Key key{record.get_family_id(), record.get_version_id()};
    if (m_downloads_keys.erase(key) == 0)
        return false;
    m_downloads.remove(&find_filter(key.first, key.second));
    return true;
}

void DownloadStorage::clear_downloads()
{
    m_downloads_keys.clear();
    m_downloads.clear();
}

bool DownloadStorage::is_in_downloads(const FilterUpdateInfo& record) const
{
    return m_downloads_keys.count({record.get_family_id(), record.get_version_id()}) != 0;
}

std::uint32_t DownloadStorage::get_downloads_count() const
{
    return static_cast<std::uint32_t>(m_downloads.get_count());
}

FilterUpdateInfo& DownloadStorage::find_filter(std::int32_t family_id, std::int32_t version_id) const
{
    const auto found = m_filters.find({family_id, version_id});
    if (found == m_filters.end())
        throw Zelk::ArgumentError(format(L"Filter (family %i, version %i) could not be found in storage (%ls).",
                                         family_id, version_id, describe().c_str()));
    return *found->second;
}

double DownloadStorage::get_relevancy(const FilterUpdateInfo& record) const
{
    const auto found = m_relevancy.find(&record);
    if (found == m_relevancy.end())
        throw Zelk::ArgumentError(format(L"Unexpected filter (%u, %u), could not get it's relevancy.",
                                         static_cast<unsigned>(record.get_family_id()),
                                         static_cast<unsigned>(record.get_version_id())));
    return found->second;
}

void DownloadStorage::count_unseen(std::uint32_t& in_library, std::uint32_t& in_updates) const
{
    const auto unseen = [this](const FilterUpdateInfo* record) {
        return !m_store.get_view_state(record->get_family_id(), record->get_version_id(),
                                       static_cast<std::uint32_t>(record->get_state()));
    };
    in_library = 0;
    in_updates = 0;
    for (const auto& category : m_library_categories)
        for (auto entry = category->begin(); entry != category->end(); ++entry)
            in_library += unseen(*entry) ? 1 : 0;
    auto& updates = const_cast<DownloadCategory&>(m_updates);
    for (auto entry = updates.begin(); entry != updates.end(); ++entry)
        in_updates += unseen(*entry) ? 1 : 0;
}

void DownloadStorage::get_submission_closed_message(std::wstring& title, std::wstring& message) const
{
    title = m_submission_closed_title;
    message = m_submission_closed_message;
}

std::uint64_t DownloadStorage::get_current_ticks()
{
    return static_cast<std::uint64_t>(std::time(nullptr)) * TICKS_PER_SECOND + TICKS_1601_TO_1970;
}

bool DownloadStorage::is_usage_stats_due() const
{
    return is_usage_stats_due(get_current_ticks());
}

bool DownloadStorage::is_usage_stats_due(std::uint64_t now) const
{
    // Unsigned difference: a clock set back before the last sending makes the statistics due.
    return now - m_store.get_last_vote_sync_time() >= USAGE_STATS_PERIOD && !m_store.are_stats_empty();
}

void DownloadStorage::reset_records()
{
    m_filters.clear();
    m_library_categories.clear();
    m_downloads_keys.clear();
    // The records of "Updates" belong to the storage.
    for (auto entry = m_updates.begin(); entry != m_updates.end(); ++entry)
        delete *entry;
    m_updates.clear();
    m_downloads.clear();
    m_search.clear();
    m_relevancy.clear();
    m_loaded_infos.clear();
}

// ---- Logs ----

void DownloadStorage::open_logs()
{
    std::FILE* log = open_library_log(L"pv_download.log");
    {
        Zelk::Threading::Mutex::Guard guard(m_log_mutex);
        if (m_download_log != nullptr)
            std::fclose(m_download_log);
        m_download_log = log;
    }
    m_client->open_soap_log();
}

void DownloadStorage::write_log(const std::wstring& text)
{
    Zelk::Threading::Mutex::Guard guard(m_log_mutex);
    if (m_download_log == nullptr)
        return;
    const std::string line = Zelk::Strings::narrow(text) + "\n";
    std::fwrite(line.data(), 1, line.size(), m_download_log);
    std::fflush(m_download_log);
}

std::wstring DownloadStorage::get_connection_error_text()
{
    return L"Unable to connect to the server. Please make sure you are connected to the Internet.";
}

// ---- Bodies: handshake and usage statistics (storage's thread) ----

void DownloadStorage::handshake_implementation(const DownloadStartEvent& event, bool silent)
{
    const std::int32_t silent_flag = silent ? 1 : 0;
    try
    {
        Zelk::LocalizedString offline_messages;
        if (!m_client->is_filter_library_online(offline_messages))
        {
            event.m_reply_environment->post_event(HandshakeEvent(silent_flag,
                                                                 DownloadResult(DownloadResult::STATUS_ERROR, L""),
                                                                 true, false, offline_messages, Version()));
            return;
        }
        m_service_version = m_client->get_service_version();
        const Version& application = get_application_version();
        const bool matches = m_service_version.get_major() == application.get_major() &&
                             m_service_version.get_minor() == application.get_minor();
        event.m_reply_environment->post_event(HandshakeEvent(
            silent_flag,
            DownloadResult(matches ? DownloadResult::STATUS_OK : DownloadResult::STATUS_ERROR, std::wstring()), false,
            !matches, Zelk::LocalizedString(), m_service_version));
    }
    catch (const DownloadStorageError& error)
    {
        event.m_reply_environment->post_event(
            HandshakeEvent(silent_flag, make_failure_result(error), false, false, Zelk::LocalizedString(), Version()));
    }
}

void DownloadStorage::send_usage_stats_implementation(const DownloadStartEvent& event)
{
    try
    {
        send_usage_statistics();
        event.m_reply_environment->post_event(
            UsageStatsSentEvent(DownloadResult(DownloadResult::STATUS_OK, std::wstring())));
    }
    catch (const DownloadStorageError& error)
    {
        event.m_reply_environment->post_event(UsageStatsSentEvent(make_failure_result(error)));
    }
}

void DownloadStorage::send_usage_statistics()
{
    const std::uint64_t now = get_current_ticks();
    m_client->vote(collect_popular_families(LibraryStructure::STAT_USAGE), 1);
    m_client->vote(collect_popular_families(LibraryStructure::STAT_EYE), 2);
    m_client->search_server_notify(m_store.get_search_requests());
    m_store.clear_stats();
    m_store.set_last_vote_sync_time(now);
    m_store.save_library();
}

std::vector<std::int32_t> DownloadStorage::collect_popular_families(std::int32_t kind) const
{
    struct Sum
    {
        std::uint32_t total = 0;
        std::uint32_t count = 0;
    };
    std::map<std::int32_t, Sum> categories;
    for (const auto& [id, family] : m_store.get_families())
    {
        Sum& sum = categories[family.m_category];
        sum.total += m_store.get_stat_counter(id, kind);
        ++sum.count;
    }
    std::vector<std::int32_t> popular;
    for (const auto& [id, family] : m_store.get_families())
    {
        const Sum& sum = categories[family.m_category];
        if (m_store.get_stat_counter(id, kind) > sum.total / sum.count)
            popular.push_back(id);
    }
    return popular;
}

} // namespace PVNLib
