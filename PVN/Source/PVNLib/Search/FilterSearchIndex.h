// The text index behind the filter search: an in-memory index of one document per filter,
// loaded from and stored to a folder, searched with the English stemming analyser. The text
// engine (CLucene) stays inside FilterSearchIndex.cpp.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "PVNLib/Search/FilterSearch.h"

namespace PVNLib
{

namespace FilterSearch
{

// What is indexed of one filter.
struct IndexDocument
{
    std::wstring id;         // decimal library id; empty for a user filter
    std::wstring offline_id; // stored only
    std::wstring name;
    std::wstring author;
    std::wstring keywords;
    std::wstring description;
    std::uint64_t last_modified = 0; // stored only
    float boost = 1.0f;
};

// Polled by the long loops: false stops them. An empty function never stops.
using KeepGoing = std::function<bool()>;

class TextIndex
{
public:
    // At most this many keys answer one query; longer query texts are cut to the query length.
    static constexpr std::size_t max_results = 50;
    static constexpr std::size_t max_query_length = 128;

    // Loads the index stored in the folder (locks left by a crash are removed); an empty folder
    // path, a folder without an index or a damaged index gives an empty index.
    explicit TextIndex(const std::wstring& folder = std::wstring());
    ~TextIndex();
    TextIndex(const TextIndex&) = delete;
    TextIndex& operator=(const TextIndex&) = delete;

    // Replaces the index files in the folder (created when missing) by the in-memory index. The first
    // failure ends the storing and is logged; the files written before it stay.
    void store(const std::wstring& folder);

    // Calls visit with the key and stamp of every live document, highest document number first.
    void for_each_document(const KeepGoing& keep_going,
                           const std::function<void(const std::wstring& key, std::uint64_t last_modified)>& visit);
    // Deletes every document whose key is in keys.
    void remove_documents(const KeySet& keys, const KeepGoing& keep_going);

    // Adds documents; close writes them.
    class Writer
    {
    public:
        explicit Writer(TextIndex& index);
        ~Writer();
        Writer(const Writer&) = delete;
        Writer& operator=(const Writer&) = delete;

        void add(const IndexDocument& document);
        // Merges the index into one segment.
        void optimize();
        // Writes the index; the writer takes no more documents.
        void close();

    private:
        struct State;
        std::unique_ptr<State> m_state;
    };

    // The keys of the best matching documents for the trimmed query, best first. A failure is
    // logged (except the parser's complaint about a character it cannot read) and answers with
    // the keys collected before it.
    std::vector<std::wstring> search(const std::wstring& query);

    std::size_t get_document_count();

private:
    void write_files(const std::wstring& folder);

    struct State;
    std::unique_ptr<State> m_state;
};

} // namespace FilterSearch

} // namespace PVNLib
