// Shared values of 4 and 8 bytes on the dependency stack, and the sample cache states that compare them.
#include "PVNLib/Graph/Map.h"
#include "PVNLib/Graph/Renderer.h"

#include "Zelk_Core/Exception.h"

#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <vector>

using namespace PVNLib;

TEST(SharedValues, EightByteValuesFollowTheInsertionRuleAndCompareWhole)
{
    MetadataStack stack{};
    const double first = 1.0;
    const int32_t word = 7;
    push_shared_value(stack, 10, &first);
    push_metadata(stack, 11, &word);
    EXPECT_EQ(stack.entries[0].size, 8u);
    EXPECT_EQ(stack.entries[1].size, 4u);
    // A repeated key is overwritten in place.
    const double second = 2.0;
    push_shared_value(stack, 10, &second);
    EXPECT_EQ(stack.entries[0].value, &second);
    EXPECT_EQ(stack.entries[2].key, 0u);

    // Two doubles with the same low four bytes: a cached sample computed under one must not serve the other.
    double a = 0.0;
    double b = 0.0;
    const uint64_t bits_a = 0x3FF0000012345678ull;
    const uint64_t bits_b = 0x4000000012345678ull;
    std::memcpy(&a, &bits_a, 8);
    std::memcpy(&b, &bits_b, 8);
    const std::vector<uint64_t> keys{10};
    SampleCacheStates states;
    states.setup(&keys, 8);
    MetadataStack with_a{};
    push_shared_value(with_a, 10, &a);
    ASSERT_TRUE(states.save(&with_a));
    EXPECT_TRUE(states.matches(&with_a));
    MetadataStack with_b{};
    push_shared_value(with_b, 10, &b);
    EXPECT_FALSE(states.matches(&with_b));

    MetadataStack full{};
    for (uint64_t key = 1; key <= METADATA_STACK_SIZE; ++key)
        push_shared_value(full, key, &first);
    EXPECT_THROW(push_shared_value(full, 99, &first), MetadataStackOverflow);
}

// A stack copied for one sampling call copies only the used entries; whatever lies after them must never be
// read as an entry, also after pushes onto the copy.
TEST(SharedValues, ACopiedStackEndsAfterItsEntriesWhateverLiesBeyond)
{
    const int32_t x = 1;
    const int32_t y = 2;
    const int32_t z = 3;
    MetadataStack source{};
    push_metadata(source, 10, &x);
    push_metadata(source, 11, &y);

    // The copy is made over bytes that would read as entries of a key that was never pushed.
    constexpr unsigned char STALE_BYTE = 0xAB;
    uint64_t stale_key = 0;
    std::memset(&stale_key, STALE_BYTE, sizeof stale_key);
    alignas(MetadataStack) unsigned char raw[sizeof(MetadataStack)];
    for (const MetadataStack* from :
         {static_cast<const MetadataStack*>(&source), static_cast<const MetadataStack*>(nullptr)})
    {
        std::memset(raw, STALE_BYTE, sizeof raw);
        MetadataStack& copy = *new (raw) MetadataStack(from);
        EXPECT_EQ(find_metadata(copy, 10), from != nullptr ? &x : nullptr);
        EXPECT_EQ(find_metadata(copy, 11), from != nullptr ? &y : nullptr);
        EXPECT_EQ(find_metadata(copy, stale_key), nullptr);
        push_metadata(copy, 12, &z);
        push_shared_value(copy, 13, &z, 4);
        push_metadata(copy, 11, &z);
        EXPECT_EQ(find_metadata(copy, 12), &z);
        EXPECT_EQ(find_metadata(copy, 13), &z);
        EXPECT_EQ(find_metadata(copy, 11), &z);
        EXPECT_EQ(find_metadata(copy, stale_key), nullptr);
        EXPECT_THROW(replace_metadata(copy, stale_key, &z), Zelk::RuntimeError);
    }
    // The source is left as it was.
    EXPECT_EQ(find_metadata(source, 11), &y);
    EXPECT_EQ(find_metadata(source, 12), nullptr);

    // A full stack copies whole and has no room for another key.
    MetadataStack full{};
    for (uint64_t key = 1; key <= METADATA_STACK_SIZE; ++key)
        push_metadata(full, key, &x);
    std::memset(raw, STALE_BYTE, sizeof raw);
    MetadataStack& copy = *new (raw) MetadataStack(&full);
    EXPECT_EQ(find_metadata(copy, METADATA_STACK_SIZE), &x);
    EXPECT_THROW(push_metadata(copy, 99, &x), MetadataStackOverflow);
}

// Only the states a cached sample depends on decide whether it serves again, with few dependency keys and
// with many.
TEST(SharedValues, OnlyDependencyStatesDecideAMatch)
{
    const std::vector<std::vector<uint64_t>> key_sets{{3, 9, 20}, {1, 2, 3, 5, 6, 7, 8, 9, 10, 11, 12, 20}};
    for (const std::vector<uint64_t>& keys : key_sets)
    {
        SCOPED_TRACE(keys.size());
        SampleCacheStates states;
        states.setup(&keys, 4 * keys.size());
        int32_t other = 1;
        int32_t pass = 2;
        int32_t last = 3;
        MetadataStack stack{};
        push_metadata(stack, 4, &other);
        push_metadata(stack, 9, &pass);
        push_metadata(stack, 21, &other);
        push_metadata(stack, 20, &last);
        ASSERT_TRUE(states.save(&stack));
        EXPECT_TRUE(states.matches(&stack));
        other = 5;
        EXPECT_TRUE(states.matches(&stack)) << "keys 4 and 21 are no dependencies";
        pass = 6;
        EXPECT_FALSE(states.matches(&stack));
        pass = 2;
        last = 7;
        EXPECT_FALSE(states.matches(&stack));
        last = 3;
        MetadataStack fewer{};
        push_metadata(fewer, 9, &pass);
        EXPECT_FALSE(states.matches(&fewer));
    }
}
