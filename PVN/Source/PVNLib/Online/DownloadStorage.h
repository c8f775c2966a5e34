// The engine side of the online filter library: requests posted from the application's thread run one at a
// time as download tasks on the storage's own thread and answer with result events in the application's
// environment; the download categories and records for the windows; the download queue of filter files and
// previews; the request log.
#pragma once

#include "PVNLib/Core/Version.h"
#include "PVNLib/Library/LibraryStructure.h"
#include "PVNLib/Online/DownloadCategory.h"
#include "PVNLib/Online/DownloadEvents.h"
#include "PVNLib/Online/FilterSubmissionParameters.h"
#include "PVNLib/Online/LibraryServiceClient.h"
#include "PVNLib/Rendering/RenderingManager.h"

#include "Zelk_Core/Environment.h"
#include "Zelk_Core/Object.h"
#include "Zelk_Core/Threading.h"

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace PVNLib
{

class CurvePresetsCache;
class FilterInfo;
class FilterStorage;
class LibraryFilterInfo;

// One request running on the storage's thread. Any two download tasks are equal, so the storage's
// environment holds at most one.
class DownloadTask : public Zelk::OS::Task, public Zelk::Features::NonAssignable
{
public:
    explicit DownloadTask(const DownloadStartEvent& event) : m_event(event) {}
    DownloadTask(const DownloadTask& other) : Zelk::OS::Task(), Zelk::Features::NonAssignable(), m_event(other.m_event)
    {
    }

    bool equals(const Zelk::OS::Task& other) const override;
    bool process(Zelk::OS::Environment& environment) override;
    DownloadTask* clone() const override { return new DownloadTask(*this); }

    const DownloadStartEvent& get_event() const { return m_event; }

private:
    DownloadStartEvent m_event;
};

class DownloadStorage : public Zelk::Object, public Zelk::Features::NonCopyable
{
public:
    using Key = std::pair<std::int32_t, std::int32_t>;

    // Starts the storage's thread. The filter storage (the local library, whose "System/Cache" folder holds
    // downloaded filter files, and its library structure store) belongs to the caller and outlives the storage.
    DownloadStorage(Zelk::OS::Environment& reply_environment, CurvePresetsCache& curve_presets,
                    FilterStorage& filter_storage, std::int64_t voter_id);
    ~DownloadStorage() override;

    void release() override;
    void dispose() override;

    // ---- Requests (application's thread) ----
    void handshake(bool silent);
    void send_usage_stats();
    void initiate_update_prolog();
    void initiate_update_epilog();
    void check_filter_updates(bool silent);
    void download_selected_filters_prolog();
    void download_selected_filters_epilog();
    void initiate_search_filters(const std::wstring& query);
    void get_pre_submit_info(const std::wstring& login, const std::wstring& password);
    void submit_new_filter(const FilterInfo& filter, std::int32_t category_id, std::int32_t family_id,
                           const SubmitParams::RenderedImages& images, std::uint32_t main_image_checksum,
                           std::uint32_t main_image_size, std::uint32_t mask_image_checksum,
                           std::uint32_t mask_image_size, const std::set<std::wstring>& strings);
    void add_xml_to_download_queue(DownloadCategory::Position filter, std::int32_t priority);
    void add_preview_to_download_queue(DownloadCategory::Position filter, std::int32_t priority);
    void add_small_preview_to_download_queue(DownloadCategory::Position filter, std::int32_t priority);
    void clear_download_queue();
    // Breaks off the running request and waits until the storage's thread has caught up; requests queued
    // before it end as canceled.
    void abort();

    // ---- Categories and records (application's thread) ----
    std::uint32_t get_categories_count() const;
    std::uint32_t get_categories_count_with_search() const;
    std::uint32_t get_categories_count_with_downloads() const;
    std::uint32_t get_library_categories_count() const;
    // The library categories in display order, then "Downloads", "Search" and "Updates".
    DownloadCategory& get_category(std::uint32_t index);
    bool is_last_in_group(std::uint32_t index) const;
    bool add_to_downloads(FilterUpdateInfo& record);
    bool remove_from_downloads(FilterUpdateInfo& record);
    void clear_downloads();
    bool is_in_downloads(const FilterUpdateInfo& record) const;
    std::uint32_t get_downloads_count() const;
    FilterUpdateInfo& find_filter(std::int32_t family_id, std::int32_t version_id) const;
    double get_relevancy(const FilterUpdateInfo& record) const;
    void count_unseen(std::uint32_t& in_library, std::uint32_t& in_updates) const;
    const Version& get_service_version() const { return m_service_version; }
    const std::vector<UserFilterRecord>& get_user_filters() const { return m_user_filters; }
    void get_submission_closed_message(std::wstring& title, std::wstring& message) const;
    bool is_usage_stats_due() const;
    // As is_usage_stats_due, at a given time in 100-nanosecond ticks since 1601.
    bool is_usage_stats_due(std::uint64_t now) const;
    void set_send_usage_stats(bool send) { m_send_usage_stats = send; }
    bool get_send_usage_stats() const { return m_send_usage_stats; }

    // ---- Service settings ----
    void set_library_url(const std::wstring& url) { m_client->set_library_url(url); }
    void set_proxy(const std::wstring& host, std::uint32_t port) { m_client->set_proxy(host, port); }
    void clear_proxy() { m_client->clear_proxy(); }
    void set_soap_created_callback(LibraryServiceClient::SoapCreatedCallback callback, void* argument)
    {
        m_client->set_soap_created_callback(callback, argument);
    }
    void clear_soap_created_callback() { m_client->clear_soap_created_callback(); }
    LibraryServiceClient& get_client() { return *m_client; }

    // ---- Logs ----
    void open_logs();
    void write_log(const std::wstring& text);
    static std::wstring get_connection_error_text();

    // ---- For the request bodies (storage's thread) ----
    // Runs the body of the event's type.
    void run_request(const DownloadStartEvent& event);
    // The result of a failed service call: canceled when the client is aborted, else a connection failure
    // or an error, with the error's fixed message, which also goes to the request log.
    DownloadResult make_failure_result(const DownloadStorageError& error);
    // Whether a queue item still names a record of the current records: a download started before a reset
    // must not touch its record.
    bool is_current_generation(std::uint32_t generation) const
    {
        return generation == m_generation.load(std::memory_order_acquire);
    }
    LibraryStructure& get_store() { return m_store; }
    const std::wstring& get_data_folder() const { return m_data_folder; }
    bool is_aborted() const { return m_client->is_aborted(); }
    // The system time in whole seconds as 100-nanosecond ticks since 1601.
    static std::uint64_t get_current_ticks();

    // ---- Updates (storage's thread) ----
    // Refreshes the families' ratings when a day has passed since the last refresh, or when forced.
    void sync_ratings(bool force);
    // The records of the library categories and of "Updates" from the store's filters.
    void build_filter_offers();
    // ArgumentError when no library category has the id.
    DownloadCategory& get_library_category(std::int32_t id);
    // Library categories by group order, then by name without case.
    static bool compare_categories(const DownloadCategory& a, const DownloadCategory& b);
    // One family's versions: higher required client version first, then higher version id.
    static bool compare_versions(const LibraryStructure::Filter& a, const LibraryStructure::Filter& b);

    // ---- Downloads (storage's thread) ----
    // True once the record has its filter information, fetching the filter file when it is not cached.
    bool obtain_filter_info(FilterUpdateInfo& record);
    // True when the record got its information from the installed filter or from the cached filter file.
    bool load_local_filter_info(FilterUpdateInfo& record);
    bool load_cached_preview(FilterUpdateInfo& record);
    bool load_cached_small_preview(FilterUpdateInfo& record);
    // The cached filter file of a record, and the library file it is installed as.
    std::wstring get_cache_file_path(const FilterUpdateInfo& record) const;
    std::wstring get_library_file_path(const FilterUpdateInfo& record) const;
    // Copies a block of the source into the target, pixel by pixel; the resolution scales must agree.
    static void blend_bitmap(FilterUpdateInfo::Bitmap& target, const FilterUpdateInfo::Bitmap& source, int left,
                             int top, int right, int bottom, int source_x, int source_y);

    // ---- Search (storage's thread) ----
    // The words of a query: maximal runs of letters and digits, in order.
    static std::vector<std::wstring> split_search_words(const std::wstring& query);
    // How often the word occurs as a whole word in the text (both in lower case).
    static std::uint32_t count_whole_words(const std::wstring& text, const std::wstring& word);
    static bool compare_user_filters(const UserFilterRecord& a, const UserFilterRecord& b);

    UIEvent m_filter_data_ready;
    UIEvent m_install_started;
    UIEvent m_new_filter_installed;
    UIEvent m_filter_updated;

    std::wstring describe() const;

    // The queue state, for tests of its rules.
    const std::list<DownloadQueueItem>& get_urgent_queue() const { return m_urgent_queue; }
    const std::list<DownloadQueueItem>& get_background_queue() const { return m_background_queue; }
    const DownloadQueueItem& get_current_item() const { return m_current_item; }
    // Adds a record to the index (the update check's offers do so for every record it lists).
    void index_record(FilterUpdateInfo& record);
    // A new library category, appended in display order.
    DownloadCategory& add_library_category(const std::wstring& name, std::int32_t group_order,
                                           std::int32_t category_id);

private:
    void post_request(std::int32_t type, const wchar_t* log_line, const DownloadQueueItem& item = DownloadQueueItem());
    void queue_download(std::int32_t kind, DownloadCategory::Position filter, std::int32_t priority);
    void enqueue(const DownloadQueueItem& item);
    void start_next_download();
    // Before the handshake, the update prolog and the update check, on the application's thread: empties the
    // queue, drops the records, categories, fixed lists and loaded filter informations, and makes the results
    // of downloads already under way stale. The bodies then build the records anew on the storage's thread.
    void reset();
    void reset_records();

    bool on_start(Zelk::OS::Environment& environment, const DownloadStartEvent& event);
    bool on_abort(Zelk::OS::Environment& environment, const DownloadAbortEvent& event);
    bool on_terminate(Zelk::OS::Environment& environment, const DownloadTerminateEvent& event);
    bool on_filter_xml_ready(Zelk::OS::Environment& environment, const FilterXmlReadyEvent& event);
    bool on_filter_preview_ready(Zelk::OS::Environment& environment, const FilterPreviewReadyEvent& event);
    bool on_filter_small_preview_ready(Zelk::OS::Environment& environment, const FilterSmallPreviewReadyEvent& event);
    bool on_exception(Zelk::OS::Environment& environment, const DownloadExceptionEvent& event);
    bool on_filter_data(const DownloadResult& result, DownloadCategory::Position filter, std::uint32_t generation,
                        std::int32_t data_kind);

    void handshake_implementation(const DownloadStartEvent& event, bool silent);
    void send_usage_stats_implementation(const DownloadStartEvent& event);
    void send_usage_statistics();
    std::vector<std::int32_t> collect_popular_families(std::int32_t kind) const;
    void update_prolog_implementation(const DownloadStartEvent& event, bool check_only, bool silent);
    void initiate_update_epilog_implementation(const DownloadStartEvent& event);
    // Drops the library categories without records and sorts the others.
    void finish_library_categories();
    DownloadCategory* find_library_category(std::int32_t id);
    void download_filter_xml_implementation(const DownloadStartEvent& event);
    void download_filter_preview_implementation(const DownloadStartEvent& event, bool small);
    void download_selected_filters_prolog_implementation(const DownloadStartEvent& event);
    void download_selected_filters_epilog_implementation(const DownloadStartEvent& event);
    void install_filter(FilterUpdateInfo& record, std::vector<std::int32_t>& new_families);
    // The preview or the small preview of the record's preview cache entry, or none.
    std::unique_ptr<FilterUpdateInfo::Bitmap> read_cached_picture(const FilterUpdateInfo& record, bool small) const;
    void search_filters_implementation(const DownloadStartEvent& event);
    void get_pre_submit_info_implementation(const DownloadStartEvent& event);
    void submit_new_filter_implementation(const DownloadStartEvent& event);

    std::unique_ptr<SubmitParams> m_submit_params;
    std::vector<std::unique_ptr<DownloadCategory>> m_library_categories;
    DownloadCategory m_downloads;
    // Families installed by the last installation, marked new once the epilog has reloaded the library
    // (the information objects of the installation are gone by then).
    std::vector<std::int32_t> m_installed_families;
    DownloadCategory m_search;
    DownloadCategory m_updates;
    std::vector<std::unique_ptr<LibraryFilterInfo>> m_loaded_infos;
    std::map<Key, FilterUpdateInfo*> m_filters;
    std::set<Key> m_downloads_keys;
    std::list<DownloadQueueItem> m_urgent_queue;
    std::list<DownloadQueueItem> m_background_queue;
    DownloadQueueItem m_current_item;
    std::unique_ptr<LibraryServiceClient> m_client;
    Zelk::OS::Environment* m_reply_environment;
    CurvePresetsCache* m_curve_presets;
    Zelk::OS::Environment m_environment;
    FilterStorage& m_filter_storage;
    LibraryStructure& m_store;
    std::wstring m_data_folder;
    std::wstring m_search_query;
    std::wstring m_login;
    std::wstring m_password;
    bool m_categories_changed = false;
    bool m_filters_removed = false;
    DownloadResult m_last_result;
    std::map<const FilterUpdateInfo*, double> m_relevancy;
    std::vector<UserFilterRecord> m_user_filters;
    std::wstring m_submission_closed_title;
    std::wstring m_submission_closed_message;
    bool m_send_usage_stats = false;
    Version m_service_version;
    Zelk::Threading::Mutex m_log_mutex;
    std::FILE* m_download_log = nullptr;

    // Raised on the application's thread each time the queue is reset for new records.
    std::atomic<std::uint32_t> m_generation{1};
    bool m_released = false;
};

// A text in the current language.
inline std::wstring current_text(const Zelk::LocalizedString& text)
{
    return text.get_value(Zelk::Languages::get_current_language());
}

// Orderings of records for the windows.
// Two list positions: by the group order of the records' categories, then category id, then higher family id
// first. ArgumentError for a category or group the store does not know.
class FilterOrderByCategory
{
public:
    explicit FilterOrderByCategory(const LibraryStructure& store) : m_store(&store) {}
    bool operator()(DownloadCategory::Position a, DownloadCategory::Position b) const;

private:
    const LibraryStructure* m_store;
};

// By the group id of the records' categories, then higher family id first.
class FilterOrderByGroup
{
public:
    explicit FilterOrderByGroup(const LibraryStructure& store) : m_store(&store) {}
    bool operator()(const FilterUpdateInfo* a, const FilterUpdateInfo* b) const;

private:
    const LibraryStructure* m_store;
};

struct FilterOrderByFamily
{
    bool operator()(const FilterUpdateInfo* a, const FilterUpdateInfo* b) const
    {
        return a->get_family_id() > b->get_family_id();
    }
};

// Higher search relevancy first.
class FilterOrderByRelevancy
{
public:
    explicit FilterOrderByRelevancy(const DownloadStorage& storage) : m_storage(&storage) {}
    bool operator()(const FilterUpdateInfo* a, const FilterUpdateInfo* b) const
    {
        return m_storage->get_relevancy(*a) > m_storage->get_relevancy(*b);
    }

private:
    const DownloadStorage* m_storage;
};

} // namespace PVNLib
