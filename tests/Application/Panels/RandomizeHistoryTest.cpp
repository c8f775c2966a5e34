// The randomizer's history over a counting fake randomizer: each variant's size is the next count, so every
// entry says which call made it.
#include "Application/Panels/RandomizeHistory.h"

#include "support/ExceptionMessage.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

using ParvaneTest::message_of;

PVNLib::PresetState state(double size)
{
    PVNLib::PresetState s;
    s.size = size;
    return s;
}

struct CountingRandomizer
{
    int calls = 0;
    std::vector<double> currents;
    PVN::RandomizeHistory::Randomizer get()
    {
        return [this](const PVNLib::PresetState& base, const PVNLib::PresetState& current) {
            EXPECT_EQ(base.size, 0.5);
            currents.push_back(current.size);
            return state(++calls);
        };
    }
};

std::vector<double> sizes(const PVN::RandomizeHistory& history)
{
    std::vector<double> result;
    for (std::size_t i = 0; i < history.size(); ++i)
        result.push_back(history.get_entry(i).size);
    return result;
}

TEST(RandomizeHistory, NextAfterBackWalksTheKeptEntriesBeforeMakingOne)
{
    PVN::RandomizeHistory history;
    CountingRandomizer randomizer;
    const PVNLib::PresetState base = state(0.5);
    history.reset(base);
    EXPECT_FALSE(history.can_go_back());
    EXPECT_FALSE(history.has_forward());
    for (int i = 0; i < 3; ++i)
        history.next(base, randomizer.get());
    EXPECT_EQ(sizes(history), (std::vector<double>{0.5, 1, 2, 3}));
    EXPECT_EQ(history.back().size, 2);
    EXPECT_EQ(history.back().size, 1);
    EXPECT_TRUE(history.has_forward());
    // Forward again: the second variant is current, nothing made, nothing dropped.
    EXPECT_EQ(history.next(base, randomizer.get()).size, 2);
    EXPECT_EQ(randomizer.calls, 3);
    EXPECT_EQ(sizes(history), (std::vector<double>{0.5, 1, 2, 3}));
    // Each variant was made from the entry that was current.
    EXPECT_EQ(randomizer.currents, (std::vector<double>{0.5, 1, 2}));

    // A single-item variant from the middle drops the later entries and starts from the current one.
    EXPECT_EQ(history.add_variant(base, randomizer.get()).size, 4);
    EXPECT_EQ(randomizer.currents.back(), 2);
    EXPECT_EQ(sizes(history), (std::vector<double>{0.5, 1, 2, 4}));

    // A hand change after going back replaces the current entry and drops what followed.
    history.back();
    history.validate(state(7));
    EXPECT_EQ(sizes(history), (std::vector<double>{0.5, 1, 7}));
    EXPECT_EQ(history.get_current_index(), 2u);
    EXPECT_FALSE(history.has_forward());
    EXPECT_EQ(history.next(base, randomizer.get()).size, 5);
    EXPECT_EQ(randomizer.currents.back(), 7);
}

TEST(RandomizeHistory, KeepsTheLastHundredEntries)
{
    PVN::RandomizeHistory history;
    CountingRandomizer randomizer;
    const PVNLib::PresetState base = state(0.5);
    history.reset(base);
    for (int i = 0; i < 100; ++i)
        history.next(base, randomizer.get());
    ASSERT_EQ(history.size(), 100u);
    // The reset state is gone; "Back" stops at the first variant.
    EXPECT_EQ(history.get_entry(0).size, 1);
    EXPECT_EQ(history.get_current_index(), 99u);
    for (int i = 0; i < 99; ++i)
        history.back();
    EXPECT_EQ(history.get_current().size, 1);
    EXPECT_FALSE(history.can_go_back());
    EXPECT_EQ(message_of([&] { history.back(); }), L"There is no earlier randomizer entry.");
    // A variant from the first entry drops the 99 after it.
    history.add_variant(base, randomizer.get());
    EXPECT_EQ(sizes(history), (std::vector<double>{1, 101}));
}

TEST(RandomizeHistory, EmptyHistoryAndFailingRandomizer)
{
    PVN::RandomizeHistory history;
    CountingRandomizer randomizer;
    const PVNLib::PresetState base = state(0.5);
    EXPECT_EQ(message_of([&] { history.validate(base); }), L"Cannot validate randomize preset for empty history list.");
    EXPECT_EQ(message_of([&] { history.next(base, randomizer.get()); }), L"The randomizer history is empty.");
    EXPECT_EQ(message_of([&] { history.add_variant(base, randomizer.get()); }), L"The randomizer history is empty.");
    EXPECT_EQ(randomizer.calls, 0);

    // A randomizer that fails leaves the history as it was, also from the middle.
    history.reset(base);
    history.next(base, randomizer.get());
    history.next(base, randomizer.get());
    history.back();
    const auto failing = [](const PVNLib::PresetState&, const PVNLib::PresetState&) -> PVNLib::PresetState {
        throw Zelk::ArgumentError(L"Invalid randomization level 7.");
    };
    EXPECT_EQ(message_of([&] { history.add_variant(base, failing); }), L"Invalid randomization level 7.");
    EXPECT_EQ(sizes(history), (std::vector<double>{0.5, 1, 2}));
    EXPECT_EQ(history.get_current_index(), 1u);
    history.clear();
    EXPECT_TRUE(history.empty());
    EXPECT_FALSE(history.can_go_back());
}

// An entry equal to the state becomes current and every entry stays; a state the history lacks replaces the
// current entry and drops those after it; an empty history starts with it.
TEST(RandomizeHistory, MakingAStateCurrentFindsItsEntryOrTakesTheCurrentOnesPlace)
{
    PVN::RandomizeHistory history;
    CountingRandomizer randomizer;
    const PVNLib::PresetState base = state(0.5);
    history.make_current(state(7));
    EXPECT_EQ(sizes(history), (std::vector<double>{7}));
    history.reset(base);
    for (int i = 0; i < 3; ++i)
        history.next(base, randomizer.get());
    history.make_current(state(1));
    EXPECT_EQ(history.get_current_index(), 1u);
    EXPECT_EQ(sizes(history), (std::vector<double>{0.5, 1, 2, 3}));
    EXPECT_TRUE(history.has_forward());
    history.make_current(state(9));
    EXPECT_EQ(sizes(history), (std::vector<double>{0.5, 9}));
    EXPECT_EQ(history.get_current().size, 9);
}

} // namespace
