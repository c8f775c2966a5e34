// Full-text search over the filters of the filter library: an in-memory text index kept in step
// with the library on a thread of its own, answering search requests with the keys of the best
// matching filters. The text engine stays inside FilterSearch.cpp.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "PVNLib/Library/FilterSearchRequests.h"

#include "Zelk_Core/Environment.h"
#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Object.h"
#include "Zelk_Core/Threading.h"

namespace PVNLib
{

class FilterInfo;
class FilterStorage;

namespace FilterSearch
{

class TextIndex;
// What an indexing run needs of the filter library, read on the requesting thread.
struct LibrarySnapshot;
using SharedSnapshot = std::shared_ptr<const LibrarySnapshot>;

// A request to bring the index in step: both sets absent is a full synchronisation, both present
// an incremental update (the keys of remove are dropped, then the keys of add are indexed anew).
class IndexingStartEvent : public Zelk::OS::Event, public Zelk::Features::NonAssignable
{
    ZELK_DECLARE_EVENT(IndexingStartEvent)
public:
    IndexingStartEvent(Zelk::OS::Environment* owner_environment, SharedKeySet remove_keys, SharedKeySet add_keys,
                       Zelk::Threading::ExecutionContext* context, SharedSnapshot snapshot = nullptr);
    IndexingStartEvent(const IndexingStartEvent& other) = default;

    Zelk::OS::Environment* get_owner_environment() const { return m_owner_environment; }
    const SharedKeySet& get_remove_keys() const { return m_remove_keys; }
    const SharedKeySet& get_add_keys() const { return m_add_keys; }
    Zelk::Threading::ExecutionContext* get_context() const { return m_context; }
    const SharedSnapshot& get_snapshot() const { return m_snapshot; }
    bool is_full_synchronization() const { return !m_remove_keys && !m_add_keys; }

private:
    Zelk::OS::Environment* m_owner_environment;
    SharedKeySet m_remove_keys;
    SharedKeySet m_add_keys;
    Zelk::Threading::ExecutionContext* m_context;
    SharedSnapshot m_snapshot;
};

// Drops a waiting indexing request.
class IndexingAbortEvent : public Zelk::OS::Event, public Zelk::Features::NonAssignable
{
    ZELK_DECLARE_EVENT(IndexingAbortEvent)
public:
    IndexingAbortEvent() = default;
    IndexingAbortEvent(const IndexingAbortEvent&) : Zelk::OS::Event(), Zelk::Features::NonAssignable() {}
};

// The failure that ended an indexing run, posted to the requester's environment.
class IndexingExceptionEvent : public Zelk::OS::Event, public Zelk::Features::NonAssignable
{
    ZELK_DECLARE_EVENT(IndexingExceptionEvent)
public:
    IndexingExceptionEvent(const Zelk::Exception& exception, Zelk::OS::Environment* indexer_environment);
    IndexingExceptionEvent(const IndexingExceptionEvent& other) = default;

    const Zelk::Exception& get_exception() const { return *m_exception; }
    Zelk::OS::Environment* get_indexer_environment() const { return m_indexer_environment; }

private:
    std::shared_ptr<const Zelk::Exception> m_exception;
    Zelk::OS::Environment* m_indexer_environment;
};

// Keeps the text index of every filter of one filter library. All index work runs on the
// indexer's own environment (thread "FilterSearchIndexer"); requests are posted to it and the
// caller does not wait. A request reads the documents it needs from the library on the calling
// thread, which owns the library. The index lives in memory and is stored in its folder on destruction.
class FilterSearchIndexer : public Zelk::Features::NonCopyable
{
public:
    // Opens the index stored in the folder (a damaged one is replaced by an empty index) and starts
    // the own environment.
    FilterSearchIndexer(Zelk::OS::Environment* owner_environment, const std::wstring& folder, FilterStorage* library);
    // Stops the own environment and stores the index in its folder.
    ~FilterSearchIndexer();

    // Removes and re-adds the filter's document.
    void update_filter(const FilterInfo& filter);
    void update_filter(const std::wstring& key);
    // An incremental update with the caller's sets.
    void update_filters(KeySet remove_keys, KeySet add_keys);
    // Brings the whole index in step with the library.
    void synchronize();
    void remove_filter(const FilterInfo& filter);
    // Final: later indexing runs do nothing; searches still answer. Waits until the own environment
    // has dropped a waiting indexing request.
    void abort_indexing();

    // Requesters post their SearchingStartEvents here.
    Zelk::OS::Environment* get_environment() const;

    // The decimal library id of a library filter, else the offline id. Zelk::TypeCastError for a
    // filter that is neither a user filter nor a library filter.
    static std::wstring get_filter_key(const FilterInfo& filter);
    // The library filter of a key that reads as a decimal integer, else the filter of that offline id.
    static FilterInfo* find_filter_by_key(FilterStorage& library, const wchar_t* key);
    static FilterInfo* find_filter_by_key(FilterStorage& library, const std::wstring& key);
    // A stored document's key: its id when present and not empty, else its offline id.
    static std::wstring select_document_key(const wchar_t* id, const wchar_t* offline_id);

    // The in-memory index.
    TextIndex& get_directory() const;

private:
    void post_request(SharedKeySet remove_keys, SharedKeySet add_keys);
    SharedSnapshot take_snapshot(const SharedKeySet& add_keys) const;
    bool on_indexing_start(Zelk::OS::Environment& environment, const IndexingStartEvent& event);
    bool on_indexing_abort(Zelk::OS::Environment& environment, const IndexingAbortEvent& event);
    bool on_browser_search(Zelk::OS::Environment& environment,
                           const SearchingStartEvent<SearchTargetType::Browser>& event);
    bool on_stored_search(Zelk::OS::Environment& environment,
                          const SearchingStartEvent<SearchTargetType::StoredSearches>& event);

    Zelk::OS::Environment* m_owner_environment;
    std::unique_ptr<Zelk::OS::Environment> m_environment;
    std::wstring m_folder;
    FilterStorage* m_library;
    std::unique_ptr<Zelk::Threading::ExecutionContext> m_context;
    std::unique_ptr<TextIndex> m_index;
};

} // namespace FilterSearch

} // namespace PVNLib
