// The randomizer's history: the states the user stepped through, oldest first, with a current position.
// Variants are appended only at the end; going back and then forward walks the kept entries, and only a new
// variant, a single-item randomization or a hand-made change discards the entries after the current one. At
// most LIMIT entries are kept: an addition beyond drops the oldest.
#pragma once

#include "PVNLib/Rendering/PresetRandomization.h"

#include <cstddef>
#include <deque>
#include <functional>

namespace PVN
{

class RandomizeHistory
{
public:
    static constexpr std::size_t LIMIT = 100;
    // Makes a variant from the base state and the current entry.
    using Randomizer =
        std::function<PVNLib::PresetState(const PVNLib::PresetState& base, const PVNLib::PresetState& current)>;

    bool empty() const { return m_entries.empty(); }
    std::size_t size() const { return m_entries.size(); }
    // StateError "The randomizer history is empty." while empty.
    std::size_t get_current_index() const;
    const PVNLib::PresetState& get_current() const;
    const PVNLib::PresetState& get_entry(std::size_t index) const { return m_entries.at(index); }

    // Not at the first entry.
    bool can_go_back() const { return m_entries.size() > 1 && m_current > 0; }
    // Entries after the current one.
    bool has_forward() const { return m_entries.size() > 1 && m_current + 1 < m_entries.size(); }

    void clear();
    // The history becomes the one state.
    void reset(const PVNLib::PresetState& state);
    // The current entry becomes the hand-made state and the entries after it go. LogicError "Cannot validate
    // randomize preset for empty history list." while empty.
    void validate(const PVNLib::PresetState& state);
    // An entry equal to the state becomes current, the others kept; without one the current entry becomes the
    // state as validate does (an empty history starts with it).
    void make_current(const PVNLib::PresetState& state);
    // Forward to the entry after the current one; at the last entry a new variant is made first and appended.
    const PVNLib::PresetState& next(const PVNLib::PresetState& base, const Randomizer& randomize);
    // Back to the previous entry; StateError "There is no earlier randomizer entry." at the first.
    const PVNLib::PresetState& back();
    // Drops the entries after the current one, appends a variant of the current entry and makes it current.
    const PVNLib::PresetState& add_variant(const PVNLib::PresetState& base, const Randomizer& randomize);

private:
    void check_not_empty() const;
    void append(PVNLib::PresetState state);

    std::deque<PVNLib::PresetState> m_entries;
    std::size_t m_current = 0;
};

} // namespace PVN
