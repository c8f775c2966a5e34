// Shared values of 4 and 8 bytes on the dependency stack, and the sample cache states that compare them.
#include "PVNLib/Graph/Map.h"
#include "PVNLib/Graph/Renderer.h"

#include <gtest/gtest.h>

#include <cstring>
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
