#include "Application/Panels/RandomizeHistory.h"

#include "Zelk_Core/Exception.h"

#include <algorithm>

namespace PVN
{

void RandomizeHistory::check_not_empty() const
{
    if (m_entries.empty())
        throw Zelk::StateError(L"The randomizer history is empty.");
}

std::size_t RandomizeHistory::get_current_index() const
{
    check_not_empty();
    return m_current;
}

const PVNLib::PresetState& RandomizeHistory::get_current() const
{
    check_not_empty();
    return m_entries[m_current];
}

void RandomizeHistory::clear()
{
    m_entries.clear();
    m_current = 0;
}

void RandomizeHistory::reset(const PVNLib::PresetState& state)
{
    m_entries.assign(1, state);
    m_current = 0;
}

void RandomizeHistory::validate(const PVNLib::PresetState& state)
{
    if (m_entries.empty())
        throw Zelk::LogicError(L"Cannot validate randomize preset for empty history list.");
    m_entries.erase(m_entries.begin() + static_cast<std::ptrdiff_t>(m_current) + 1, m_entries.end());
    m_entries[m_current] = state;
}

void RandomizeHistory::make_current(const PVNLib::PresetState& state)
{
    const auto found = std::find(m_entries.begin(), m_entries.end(), state);
    if (found != m_entries.end())
        m_current = static_cast<std::size_t>(found - m_entries.begin());
    else if (m_entries.empty())
        reset(state);
    else
        validate(state);
}

void RandomizeHistory::append(PVNLib::PresetState state)
{
    m_entries.push_back(std::move(state));
    m_current = m_entries.size() - 1;
    while (m_entries.size() > LIMIT)
    {
        m_entries.pop_front();
        --m_current;
    }
}

const PVNLib::PresetState& RandomizeHistory::next(const PVNLib::PresetState& base, const Randomizer& randomize)
{
    check_not_empty();
    if (m_current + 1 < m_entries.size())
        ++m_current;
    else
        append(randomize(base, m_entries[m_current]));
    return m_entries[m_current];
}

const PVNLib::PresetState& RandomizeHistory::back()
{
    check_not_empty();
    if (m_current == 0)
        throw Zelk::StateError(L"There is no earlier randomizer entry.");
    --m_current;
    return m_entries[m_current];
}

const PVNLib::PresetState& RandomizeHistory::add_variant(const PVNLib::PresetState& base, const Randomizer& randomize)
{
    check_not_empty();
    // The variant is made before anything is dropped, so that a failing randomizer leaves the history as it was.
    PVNLib::PresetState variant = randomize(base, m_entries[m_current]);
    m_entries.erase(m_entries.begin() + static_cast<std::ptrdiff_t>(m_current) + 1, m_entries.end());
    append(std::move(variant));
    return m_entries[m_current];
}

} // namespace PVN
