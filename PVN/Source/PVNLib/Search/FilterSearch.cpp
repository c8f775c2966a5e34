#include "PVNLib/Search/FilterSearch.h"

#include <climits>
#include <cstdint>
#include <cwchar>
#include <cwctype>
#include <map>
#include <utility>

#include "PVNLib/Filters/LibraryFilterInfo.h"
#include "PVNLib/Library/FilterStorage.h"
#include "PVNLib/Library/LibraryStructure.h"
#include "PVNLib/Search/FilterSearchIndex.h"
#include "Zelk_Core/Kernel.h"
#include "Zelk_Core/Strings.h"

namespace PVNLib
{

namespace FilterSearch
{

IndexingStartEvent::IndexingStartEvent(Zelk::OS::Environment* owner_environment, SharedKeySet remove_keys,
                                       SharedKeySet add_keys, Zelk::Threading::ExecutionContext* context,
                                       SharedSnapshot snapshot)
    : m_owner_environment(owner_environment), m_remove_keys(std::move(remove_keys)), m_add_keys(std::move(add_keys)),
      m_context(context), m_snapshot(std::move(snapshot))
{
}

// What the snapshot holds of one filter: its modification stamp and its document, or the failure that
// building the document met (the run raises it when it comes to add that key).
struct SnapshotEntry
{
    std::uint64_t last_modified = 0;
    IndexDocument document;
    std::shared_ptr<const Zelk::Exception> error;
};

// The filter library belongs to the application's thread, which may change or reload it at any time:
// the documents are read there when a request is made, and the indexing run works on them alone.
struct LibrarySnapshot
{
    // Every filter of the library (full synchronisation) or the keys to add that name a filter, by key.
    std::map<std::wstring, SnapshotEntry> documents;
    // The failure that stopped the reading of the library's keys; it ends the run before any change.
    std::shared_ptr<const Zelk::Exception> error;
};

IndexingExceptionEvent::IndexingExceptionEvent(const Zelk::Exception& exception,
                                               Zelk::OS::Environment* indexer_environment)
    : m_exception(exception.clone()), m_indexer_environment(indexer_environment)
{
}

namespace
{

using Zelk::OS::Environment;
using Zelk::OS::MethodEventHandler;

const wchar_t* const indexing_task_name = L"filter_indexing_task";

// Each target waits in a slot of its own: a newer request replaces a waiting one of its own target
// only, so the stored searches re-run after every indexing request never drop the browser's search.
template <SearchTargetType Target>
const wchar_t* searching_task_name();
template <>
const wchar_t* searching_task_name<SearchTargetType::Browser>()
{
    return L"filter_searching_task";
}
template <>
const wchar_t* searching_task_name<SearchTargetType::StoredSearches>()
{
    return L"filter_stored_searching_task";
}

// Editor's picks weigh twice as much as the other filters.
constexpr float editor_pick_boost = 2.0f;

IndexDocument make_document(const FilterStorage& library, const FilterInfo& filter)
{
    IndexDocument document;
    if (!filter.is_user_filter())
    {
        const std::int32_t library_id = Zelk::checked_cast<LibraryFilterInfo>(&filter)->get_library_id();
        document.id = Zelk::Strings::format(L"%d", library_id);
        if (library.get_library_structure().get_family(library_id).m_editor_pick)
            document.boost = editor_pick_boost;
    }
    document.offline_id = filter.get_offline_id();
    document.name = filter.get_localized_name().get_value();
    document.author = filter.get_author();
    document.keywords = filter.get_keywords().get_value();
    document.description = filter.get_description().get_value();
    document.last_modified = static_cast<std::uint64_t>(filter.get_time());
    return document;
}

// One indexing run: a full synchronisation without key sets, else the removal and re-adding of the keys.
void run_indexing(const IndexingStartEvent& request, TextIndex& index)
{
    Zelk::Threading::ExecutionContext* context = request.get_context();
    const KeepGoing keep_going = [context] { return context == nullptr || context->is_active(); };
    if (!keep_going())
        return;
    static const LibrarySnapshot empty_snapshot;
    const LibrarySnapshot& snapshot = request.get_snapshot() ? *request.get_snapshot() : empty_snapshot;
    if (snapshot.error)
        snapshot.error->raise();

    KeySet remove_keys;
    KeySet add_keys;
    if (request.is_full_synchronization())
    {
        std::map<std::wstring, std::uint64_t> stamps;
        // Documents come highest number first, so a lower document's stamp wins for a shared key.
        index.for_each_document(keep_going, [&](const std::wstring& key, std::uint64_t stamp) {
            if (snapshot.documents.count(key) == 0)
                remove_keys.insert(key);
            stamps[key] = stamp;
        });
        for (auto document = snapshot.documents.begin(); document != snapshot.documents.end() && keep_going();
             ++document)
        {
            const auto noted = stamps.find(document->first);
            if (noted == stamps.end())
                add_keys.insert(document->first);
            else if (noted->second < document->second.last_modified)
            {
                remove_keys.insert(document->first);
                add_keys.insert(document->first);
            }
        }
    }
    else
    {
        if (request.get_remove_keys())
            remove_keys = *request.get_remove_keys();
        if (request.get_add_keys())
            add_keys = *request.get_add_keys();
    }

    if (!remove_keys.empty())
        index.remove_documents(remove_keys, keep_going);
    if (!add_keys.empty())
    {
        TextIndex::Writer writer(index);
        for (auto key = add_keys.begin(); key != add_keys.end() && keep_going(); ++key)
        {
            const auto entry = snapshot.documents.find(*key);
            if (entry == snapshot.documents.end())
                continue;
            // The documents added before a failing key stay: the writer closes with them.
            if (entry->second.error)
                entry->second.error->raise();
            writer.add(entry->second.document);
        }
        if (keep_going())
            writer.optimize();
        writer.close();
    }
}

class IndexingTask : public Zelk::OS::Task, public Zelk::Features::NonAssignable
{
public:
    IndexingTask(const IndexingStartEvent& request, TextIndex* index) : m_request(request), m_index(index) {}
    IndexingTask(const IndexingTask& other)
        : Zelk::OS::Task(), Zelk::Features::NonAssignable(), m_request(other.m_request), m_index(other.m_index)
    {
    }

    // One waiting indexing request at a time, whatever it holds.
    bool equals(const Zelk::OS::Task& other) const override
    {
        return dynamic_cast<const IndexingTask*>(&other) != nullptr;
    }
    IndexingTask* clone() const override { return new IndexingTask(*this); }

    bool process(Environment& environment) override
    {
        struct Call
        {
            const IndexingTask* task;
            static void run(void* argument)
            {
                const IndexingTask& task = *static_cast<Call*>(argument)->task;
                run_indexing(task.m_request, *task.m_index);
            }
        } call{this};
        Zelk::Exception* error = nullptr;
        if (!Zelk::Kernel::guarded_call(&Call::run, &call, &error) && error != nullptr)
        {
            std::unique_ptr<Zelk::Exception> kept(error);
            if (Environment* owner = m_request.get_owner_environment())
                owner->post_event(IndexingExceptionEvent(*kept, &environment));
        }
        environment.remove_task(*this);
        return true;
    }

private:
    IndexingStartEvent m_request;
    TextIndex* m_index;
};

template <SearchTargetType Target>
class SearchingTask : public Zelk::OS::Task, public Zelk::Features::NonAssignable
{
public:
    SearchingTask(const SearchingStartEvent<Target>& request, TextIndex* index, std::int32_t flag)
        : m_request(request), m_index(index), m_flag(flag)
    {
    }
    SearchingTask(const SearchingTask& other)
        : Zelk::OS::Task(), Zelk::Features::NonAssignable(), m_request(other.m_request), m_index(other.m_index),
          m_flag(other.m_flag)
    {
    }

    bool equals(const Zelk::OS::Task& other) const override
    {
        return dynamic_cast<const SearchingTask*>(&other) != nullptr;
    }
    SearchingTask* clone() const override { return new SearchingTask(*this); }

    bool process(Environment& environment) override
    {
        for (const std::wstring& query : m_request.get_queries())
        {
            const std::vector<std::wstring> keys = m_index->search(query);
            if (Environment* reply = m_request.get_reply_environment())
                reply->post_event(SearchCompleteEvent<Target>(query, keys, static_cast<std::uint8_t>(m_flag)));
        }
        environment.remove_task(*this);
        return true;
    }

private:
    SearchingStartEvent<Target> m_request;
    TextIndex* m_index;
    std::int32_t m_flag;
};

template <SearchTargetType Target>
void queue_search(Environment& environment, const SearchingStartEvent<Target>& request, TextIndex* index,
                  std::int32_t flag)
{
    const std::wstring name = searching_task_name<Target>();
    if (environment.has_named_task(name))
        environment.remove_named_task(name);
    environment.add_task(SearchingTask<Target>(request, index, flag), name);
}

} // namespace

FilterSearchIndexer::FilterSearchIndexer(Zelk::OS::Environment* owner_environment, const std::wstring& folder,
                                         FilterStorage* library)
    : m_owner_environment(owner_environment), m_environment(std::make_unique<Environment>()), m_folder(folder),
      m_library(library), m_context(std::make_unique<Zelk::Threading::ExecutionContext>()),
      m_index(std::make_unique<TextIndex>(folder))
{
    m_environment->add_handler(
        MethodEventHandler<IndexingStartEvent, FilterSearchIndexer>(&FilterSearchIndexer::on_indexing_start, this));
    m_environment->add_handler(
        MethodEventHandler<IndexingAbortEvent, FilterSearchIndexer>(&FilterSearchIndexer::on_indexing_abort, this));
    m_environment->add_handler(MethodEventHandler<SearchingStartEvent<SearchTargetType::Browser>, FilterSearchIndexer>(
        &FilterSearchIndexer::on_browser_search, this));
    m_environment->add_handler(
        MethodEventHandler<SearchingStartEvent<SearchTargetType::StoredSearches>, FilterSearchIndexer>(
            &FilterSearchIndexer::on_stored_search, this));
    m_environment->start(1, "FilterSearchIndexer");
}

FilterSearchIndexer::~FilterSearchIndexer()
{
    // No step may run while the index is stored.
    m_environment->stop();
    if (!m_folder.empty())
        m_index->store(m_folder);
}

void FilterSearchIndexer::update_filter(const FilterInfo& filter)
{
    update_filter(get_filter_key(filter));
}

void FilterSearchIndexer::update_filter(const std::wstring& key)
{
    auto keys = std::make_shared<const KeySet>(KeySet{key});
    post_request(keys, keys);
}

void FilterSearchIndexer::update_filters(KeySet remove_keys, KeySet add_keys)
{
    post_request(std::make_shared<const KeySet>(std::move(remove_keys)),
                 std::make_shared<const KeySet>(std::move(add_keys)));
}

void FilterSearchIndexer::synchronize()
{
    post_request(nullptr, nullptr);
}

void FilterSearchIndexer::remove_filter(const FilterInfo& filter)
{
    post_request(std::make_shared<const KeySet>(KeySet{get_filter_key(filter)}), std::make_shared<const KeySet>());
}

void FilterSearchIndexer::abort_indexing()
{
    m_context->abort();
    IndexingAbortEvent event;
    m_environment->send_event(event);
}

Zelk::OS::Environment* FilterSearchIndexer::get_environment() const
{
    return m_environment.get();
}

TextIndex& FilterSearchIndexer::get_directory() const
{
    return *m_index;
}

std::wstring FilterSearchIndexer::get_filter_key(const FilterInfo& filter)
{
    if (filter.is_user_filter())
        return filter.get_offline_id();
    return Zelk::Strings::format(L"%d", Zelk::checked_cast<LibraryFilterInfo>(&filter)->get_library_id());
}

FilterInfo* FilterSearchIndexer::find_filter_by_key(FilterStorage& library, const wchar_t* key)
{
    return find_filter_by_key(library, std::wstring(key != nullptr ? key : L""));
}

FilterInfo* FilterSearchIndexer::find_filter_by_key(FilterStorage& library, const std::wstring& key)
{
    return find_filter_of_key(library, key);
}

SharedSnapshot FilterSearchIndexer::take_snapshot(const SharedKeySet& add_keys) const
{
    auto snapshot = std::make_shared<LibrarySnapshot>();
    if (m_library == nullptr || !m_context->is_active())
        return snapshot;
    // A document that cannot be built fails the run only when its key is to be added.
    const auto read_entry = [&](const std::wstring& key, const FilterInfo& filter) {
        const auto [place, inserted] = snapshot->documents.try_emplace(key);
        if (!inserted)
            return;
        SnapshotEntry& entry = place->second;
        try
        {
            entry.last_modified = static_cast<std::uint64_t>(filter.get_time());
            entry.document = make_document(*m_library, filter);
        }
        catch (const Zelk::Exception& error)
        {
            entry.error.reset(error.clone());
        }
    };
    try
    {
        if (!add_keys)
        {
            const std::uint32_t count = m_library->get_filters_count();
            for (std::uint32_t i = 0; i < count; ++i)
            {
                const FilterInfo& filter = *m_library->get_filter(i);
                read_entry(get_filter_key(filter), filter);
            }
        }
        else
        {
            for (const std::wstring& key : *add_keys)
            {
                try
                {
                    if (const FilterInfo* filter = find_filter_by_key(*m_library, key))
                        read_entry(key, *filter);
                }
                catch (const Zelk::Exception& error)
                {
                    snapshot->documents[key].error.reset(error.clone());
                }
            }
        }
    }
    catch (const Zelk::Exception& error)
    {
        snapshot->error.reset(error.clone());
    }
    return snapshot;
}

void FilterSearchIndexer::post_request(SharedKeySet remove_keys, SharedKeySet add_keys)
{
    SharedSnapshot snapshot = take_snapshot(add_keys);
    m_environment->post_event(IndexingStartEvent(m_owner_environment, std::move(remove_keys), std::move(add_keys),
                                                 m_context.get(), std::move(snapshot)));
    if (m_library != nullptr)
        m_library->start_search(*m_environment);
}

bool FilterSearchIndexer::on_indexing_start(Zelk::OS::Environment& environment, const IndexingStartEvent& event)
{
    if (environment.has_named_task(indexing_task_name))
        environment.remove_named_task(indexing_task_name);
    environment.add_task(IndexingTask(event, m_index.get()), indexing_task_name);
    return true;
}

bool FilterSearchIndexer::on_indexing_abort(Zelk::OS::Environment& environment, const IndexingAbortEvent& /*event*/)
{
    if (environment.has_named_task(indexing_task_name))
        environment.remove_named_task(indexing_task_name);
    return true;
}

bool FilterSearchIndexer::on_browser_search(Zelk::OS::Environment& environment,
                                            const SearchingStartEvent<SearchTargetType::Browser>& event)
{
    queue_search(environment, event, m_index.get(), event.get_flag());
    return true;
}

bool FilterSearchIndexer::on_stored_search(Zelk::OS::Environment& environment,
                                           const SearchingStartEvent<SearchTargetType::StoredSearches>& event)
{
    queue_search(environment, event, m_index.get(), 0);
    return true;
}

} // namespace FilterSearch

} // namespace PVNLib
