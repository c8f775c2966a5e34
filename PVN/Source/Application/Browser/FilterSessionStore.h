// The state in which the user left each filter since the program started (outside a project): the preset, the
// chosen channels and the lighting selection, keyed by the filter's identifier. A project's filter on an artboard
// keeps its state in the artboard's own records instead, which the project file stores.
#pragma once

#include "Application/Documents/Model/ArtboardFilterState.h"

#include <cstdint>
#include <map>
#include <string>

namespace PVNLib
{
class FilterStorage;
class Preset;
} // namespace PVNLib

namespace Controls
{
struct LightingSelectionInfo;
}

namespace PVN
{

class Document;

class FilterSessionStore
{
public:
    // The record a filter handed over by the host starts with: its preset, the first default channel of the
    // preset's channels type and set (the engine's ArgumentError when the set does not belong to the type), no
    // lighting selection.
    static ArtboardFilterState result_filter_record(const PVNLib::Preset& preset);

    // Inserts or overwrites the record of the filter.
    void store(const std::wstring& filter_id, const ArtboardFilterState& record);
    // The first record of the filter whose result goes back to the host editor; RuntimeError "Cannot store session
    // info for result filter." (the store unchanged) when the filter already has one.
    void store_result_filter(const std::wstring& filter_id, const ArtboardFilterState& record);
    // The filter's record, or null.
    const ArtboardFilterState* find(const std::wstring& filter_id) const;
    void clear() { m_records.clear(); }
    void erase(const std::wstring& filter_id) { m_records.erase(filter_id); }
    std::size_t size() const { return m_records.size(); }

private:
    std::map<std::wstring, ArtboardFilterState> m_records;
};

// The records a document's filter keeps its state in: the artboard's own when the document shows an artboard and
// its filter is one of the project's, else none (the window's store).
std::map<std::wstring, ArtboardFilterState>* artboard_filter_sessions(const Document& document,
                                                                      const PVNLib::FilterStorage& storage);
// The state the document's filter was left in, from its own store (the artboard's or the window's); null when
// there is none.
const ArtboardFilterState* find_filter_session(const Document& document, const PVNLib::FilterStorage& storage,
                                               const FilterSessionStore& window_store);
// The state the render-ready document's filter is in now, without a lighting selection: its preset with the
// channel shown, and the channels its current channels set offers.
ArtboardFilterState current_filter_state(Document& document);
// Stores the state the render-ready document's filter is in now (its preset, its channels and the lighting page's
// selection) into its store. Without a lighting selection (the lighting page shows another document) the record
// keeps the one stored before for the filter, or none. True when that store is its artboard's.
bool store_filter_session(Document& document, const PVNLib::FilterStorage& storage, FilterSessionStore& window_store,
                          const Controls::LightingSelectionInfo* lighting);
// Stores the state the render-ready document's project filter is in now into its artboard's records when its
// preset or its channel differs from the one kept there (the user changed a setting since); true when it did. The
// lighting selection kept there stays.
bool store_changed_artboard_session(Document& document, const PVNLib::FilterStorage& storage);

} // namespace PVN
