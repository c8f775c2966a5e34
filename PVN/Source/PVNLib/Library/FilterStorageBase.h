// The common interface of the filter libraries: the events that the application binds, the event environment
// the storage lives in, and the operations every category of the browser's trees asks of its storage.
#pragma once

#include "PVNLib/Core/Version.h"
#include "PVNLib/Library/FilterSearchRequests.h"

#include "Zelk_Core/Events.h"
#include "Zelk_Core/Object.h"

#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

namespace Zelk::OS
{
class Environment;
}

namespace PVNLib
{

class FilterCategoryItem;
class FilterInfo;
class LibraryFilterInfo;
class LibraryStructure;

// An event of the storage: one bound handler, called synchronously unless the event is blocked.
template <class Arguments>
class FilterStorageEvent
{
public:
    // Takes the adapter; the previous one is deleted.
    void bind(Zelk::Events::BaseEventInvokeAdapter* adapter) { m_adapter.reset(adapter); }
    void unbind() { m_adapter.reset(); }
    bool is_bound() const { return m_adapter != nullptr; }
    void set_blocked(bool blocked) { m_blocked = blocked; }
    bool is_blocked() const { return m_blocked; }
    void raise(Arguments& arguments) const
    {
        if (!m_blocked && m_adapter)
            Zelk::Events::invoke_as_raised(*m_adapter, arguments);
    }

private:
    std::unique_ptr<Zelk::Events::BaseEventInvokeAdapter> m_adapter;
    bool m_blocked = false;
};

class ShowMessageEventArgs : public Zelk::Events::BaseEventArgs, public Zelk::Features::NonCopyable
{
public:
    explicit ShowMessageEventArgs(const std::wstring& message) : m_message(message) {}
    const std::wstring& get_message() const { return m_message; }

private:
    std::wstring m_message;
};

class FilterStorageBase : public Zelk::Object
{
public:
    // A filter of the open project got a new offline id.
    class MoveFilterEventArgs : public Zelk::Events::BaseEventArgs, public Zelk::Features::NonCopyable
    {
    public:
        MoveFilterEventArgs(const std::wstring& old_id, const std::wstring& new_id, FilterInfo* filter)
            : m_old_id(old_id), m_new_id(new_id), m_filter(filter)
        {
        }
        const std::wstring& get_old_id() const { return m_old_id; }
        const std::wstring& get_new_id() const { return m_new_id; }
        FilterInfo* get_filter() const { return m_filter; }

    private:
        std::wstring m_old_id;
        std::wstring m_new_id;
        FilterInfo* m_filter;
    };

    // A filter of the open project is being removed; it is alive while the handler runs.
    class RemoveFilterEventArgs : public Zelk::Events::BaseEventArgs, public Zelk::Features::NonCopyable
    {
    public:
        explicit RemoveFilterEventArgs(FilterInfo* filter) : m_filter(filter) {}
        FilterInfo* get_filter() const { return m_filter; }

    private:
        FilterInfo* m_filter;
    };

    using SearchCompleteEvent = FilterSearch::SearchCompleteEvent<FilterSearch::SearchTargetType::StoredSearches>;
    using SearchingStartEvent = FilterSearch::SearchingStartEvent<FilterSearch::SearchTargetType::StoredSearches>;

    // Registers the handler of the answers to saved searches in the environment.
    explicit FilterStorageBase(Zelk::OS::Environment& environment);
    ~FilterStorageBase() override;

    // Unbinds every event; the object release last.
    void release() override;
    // Unbinds every event except the reloaded one.
    void dispose() override;

    // ---- Lookups ----
    virtual LibraryFilterInfo* get_library_filter(int32_t library_id) const = 0;
    virtual FilterInfo* find_filter(const std::wstring& offline_id) const = 0;
    virtual const std::wstring& get_folder() const = 0;
    // Library filters first, then user filters.
    virtual FilterInfo* get_filter(uint32_t index) const = 0;
    virtual uint32_t get_filters_count() const = 0;
    virtual bool is_new_filter(const FilterInfo* filter) const = 0;
    virtual LibraryStructure& get_library_structure() = 0;
    virtual const LibraryStructure& get_library_structure() const = 0;
    // Keeps the most severe load problem since the last reset.
    virtual void report_problem(int32_t level, const Version& version, const std::wstring& path) = 0;
    // Drops every remembered position that names the item.
    virtual void forget_item(const FilterCategoryItem* item) = 0;
    // Posts the texts of the saved searches to the indexer's environment; the answers come back to this
    // storage's environment.
    virtual void start_search(Zelk::OS::Environment& indexer_environment) = 0;
    // Fills the saved search of exactly this text with the filters of the hits; a hit that reads as a decimal
    // integer is a library id, any other an offline id.
    virtual void on_search_complete(const std::wstring& text, const std::vector<std::wstring>& hits) = 0;

    // Raises the show-message event with the text.
    void show_message(const std::wstring& text);

    Zelk::OS::Environment& get_environment() const { return m_environment; }

    FilterStorageEvent<const ShowMessageEventArgs>& get_show_message_event() { return m_show_message; }
    FilterStorageEvent<const MoveFilterEventArgs>& get_move_filter_event() { return m_move_filter; }
    FilterStorageEvent<const RemoveFilterEventArgs>& get_remove_filter_event() { return m_remove_filter; }
    FilterStorageEvent<const Zelk::Events::BaseEventArgs>& get_reloaded_event() { return m_reloaded; }

protected:
    void raise_move_filter(const std::wstring& old_id, const std::wstring& new_id, FilterInfo* filter);
    void raise_remove_filter(FilterInfo* filter);
    void raise_reloaded();

private:
    using SearchCompleteHandler = Zelk::OS::MethodEventHandler<SearchCompleteEvent, FilterStorageBase>;

    bool handle_search_complete(Zelk::OS::Environment& environment, const SearchCompleteEvent& event);
    void unregister_search_handler();

    FilterStorageEvent<const ShowMessageEventArgs> m_show_message;
    FilterStorageEvent<const MoveFilterEventArgs> m_move_filter;
    FilterStorageEvent<const RemoveFilterEventArgs> m_remove_filter;
    FilterStorageEvent<const Zelk::Events::BaseEventArgs> m_reloaded;
    Zelk::OS::Environment& m_environment;
};

} // namespace PVNLib
