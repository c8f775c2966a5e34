// The requests and answers by which the filter library and the full-text search talk, and the filter keys
// both sides use: a library filter's key is its decimal library id, any other filter's its offline id.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Zelk_Core/Environment.h"
#include "Zelk_Core/Object.h"

namespace PVNLib
{

class FilterInfo;
class FilterStorageBase;

namespace FilterSearch
{

// To whom a search answers.
enum class SearchTargetType : std::int32_t
{
    Browser = 0,        // the browser's search box
    StoredSearches = 1, // the stored searches of the filter library
};

// Sorted filter keys; shared by a request, its copies and the task made from it.
using KeySet = std::set<std::wstring>;
using SharedKeySet = std::shared_ptr<const KeySet>;

// A search request: every query text is answered by one SearchCompleteEvent of the same target,
// posted to the reply environment.
template <SearchTargetType Target>
class SearchingStartEvent : public Zelk::OS::Event, public Zelk::Features::NonAssignable
{
    ZELK_DECLARE_EVENT(SearchingStartEvent)
public:
    SearchingStartEvent(const std::vector<std::wstring>& queries, Zelk::OS::Environment* reply_environment,
                        std::int32_t flag)
        : m_queries(queries), m_reply_environment(reply_environment), m_flag(flag)
    {
    }
    SearchingStartEvent(const SearchingStartEvent& other) = default;

    const std::vector<std::wstring>& get_queries() const { return m_queries; }
    Zelk::OS::Environment* get_reply_environment() const { return m_reply_environment; }
    std::int32_t get_flag() const { return m_flag; }

private:
    std::vector<std::wstring> m_queries;
    Zelk::OS::Environment* m_reply_environment;
    std::int32_t m_flag;
};

// The answer to one query: the query text as requested, the keys of the matching filters (best
// first) and the requester's flag.
template <SearchTargetType Target>
class SearchCompleteEvent : public Zelk::OS::Event, public Zelk::Features::NonAssignable
{
    ZELK_DECLARE_EVENT(SearchCompleteEvent)
public:
    SearchCompleteEvent(const std::wstring& query, const std::vector<std::wstring>& results, std::uint8_t flag)
        : m_query(query), m_results(results), m_flag(flag)
    {
    }
    SearchCompleteEvent(const SearchCompleteEvent& other) = default;

    const std::wstring& get_query() const { return m_query; }
    const std::vector<std::wstring>& get_results() const { return m_results; }
    std::uint8_t get_flag() const { return m_flag; }

private:
    std::wstring m_query;
    std::vector<std::wstring> m_results;
    std::uint8_t m_flag;
};

// The library filter of a key that reads as a decimal integer, else the filter of that offline id.
FilterInfo* find_filter_of_key(const FilterStorageBase& library, const std::wstring& key);

} // namespace FilterSearch

} // namespace PVNLib
