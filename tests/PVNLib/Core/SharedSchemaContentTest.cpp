/*
 * Checks schema content that a callback builds on demand and that several schema items hold in
 * common. The tests wrap build_class_item in one SharedSchemaContent, give that pointer to schemas
 * with share_content and then read them, since the first read is what runs the builder. Two
 * globals link the tests to the builder: g_builds counts its runs and g_fail makes it throw, so
 * the fixture resets both before each test.
 */
#include "PVNLib/Core/SharedSchemaContent.h"

#include "PVNLib/Core/Serialization.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

using namespace PVNLib::Serialization;

namespace
{

// Atomic because the builder runs on whichever reader thread comes first.
std::atomic<int> g_builds{0};
std::atomic<bool> g_fail{false};

void build_class_item(Schema& item)
{
    // Counted before the failure check, so a run that throws counts too: one failure and one
    // success make 2.
    ++g_builds;
    if (g_fail)
        throw SchemaError(L"The class's item could not be built.");
    // One parameter, one unique item and one normal item: the readers therefore expect a parameter
    // order of 1, a unique item order of 1 (Input alone) and 2 items in all.
    item.add_parameter(L"name", TYPE_ID, PARAMETER_REQUIRED);
    item.add_item(L"Input", ITEM_UNIQUE).add_parameter(L"value", TYPE_REAL, PARAMETER_REQUIRED);
    item.add_item(L"Point", ITEM_NORMAL);
}

class SharedSchemaContentTest : public testing::Test
{
protected:
    void SetUp() override
    {
        g_builds = 0;
        g_fail = false;
    }
};

} // namespace

TEST_F(SharedSchemaContentTest, IsBuiltOnceOnTheFirstReadAndSharedByItemsAndCopies)
{
    const auto content = std::make_shared<const SharedSchemaContent>(&build_class_item);
    Schema top(L"Components", ITEM_REQUIRED_UNIQUE);
    Schema group(L"Components", ITEM_REQUIRED_UNIQUE);
    top.add_item(L"Perlin", ITEM_NORMAL).share_content(content);
    group.add_item(L"Perlin", ITEM_NORMAL).share_content(content);
    const Schema copy(top);
    EXPECT_EQ(g_builds, 0); // declaring and copying build nothing

    // Read from several threads at once: one build.
    std::vector<std::thread> readers;
    for (int i = 0; i < 4; ++i)
        readers.emplace_back([&] { EXPECT_TRUE(top.get_item(L"Perlin").has_item(L"Input")); });
    // Joined before the checks, as the lambdas hold top by reference and the build count is final
    // only once they end.
    for (std::thread& reader : readers)
        reader.join();
    for (const Schema* parent : std::vector<const Schema*>{&top, &group, &copy})
    {
        const Schema& item = parent->get_item(L"Perlin");
        EXPECT_EQ(item.get_name(), L"Perlin");
        EXPECT_EQ(item.get_mode(), ITEM_NORMAL);
        EXPECT_EQ(item.get_parameter(L"name").get_mode(), PARAMETER_REQUIRED);
        EXPECT_EQ(item.get_item(L"Input").get_parameter(L"value").get_type(), TYPE_REAL);
        EXPECT_EQ(item.get_unique_item_order().size(), 1u);
        EXPECT_EQ(item.get_parameter_order().size(), 1u);
        EXPECT_EQ(item.get_items().size(), 2u);
    }
    EXPECT_EQ(g_builds, 1);
    // Compares addresses, not values: both parents must hand out the very same container.
    EXPECT_EQ(&top.get_item(L"Perlin").get_items(), &group.get_item(L"Perlin").get_items());

    // The errors name the item that was asked.
    try
    {
        static_cast<const Schema&>(group).get_item(L"Perlin").get_item(L"Missing");
        ADD_FAILURE() << "no error";
    }
    catch (const SchemaItemNotFound& error)
    {
        EXPECT_EQ(error.get_message(), L"Schema item 'Missing' not found in schema 'Perlin'.");
    }
}

TEST_F(SharedSchemaContentTest, AChangedItemTakesItsOwnCopyAndTheOthersKeepTheShared)
{
    const auto content = std::make_shared<const SharedSchemaContent>(&build_class_item);
    Schema first(L"Perlin", ITEM_NORMAL);
    Schema second(L"Perlin", ITEM_NORMAL);
    first.share_content(content);
    second.share_content(content);

    first.add_parameter(L"extra", TYPE_BOOLEAN, PARAMETER_OPTIONAL);
    // Changes a nested item as well, so the copy must reach below the top level or second would
    // see the caption.
    first.get_item(L"Input").add_parameter(L"caption", TYPE_STRING, PARAMETER_OPTIONAL);
    EXPECT_TRUE(first.has_parameter(L"name")); // the shared content was copied, then changed
    EXPECT_TRUE(first.has_parameter(L"extra"));
    EXPECT_TRUE(first.get_item(L"Input").has_parameter(L"caption"));
    EXPECT_EQ(first.get_parameter_order().size(), 2u);
    EXPECT_FALSE(second.has_parameter(L"extra"));
    EXPECT_FALSE(second.get_item(L"Input").has_parameter(L"caption"));
    EXPECT_EQ(g_builds, 1);

    // An item that already has content refuses a shared one.
    EXPECT_THROW(first.share_content(content), SchemaError);
}

TEST_F(SharedSchemaContentTest, ABuilderThatFailsRaisesAtTheReadAndBuildsAgainNextTime)
{
    const auto content = std::make_shared<const SharedSchemaContent>(&build_class_item);
    Schema item(L"Perlin", ITEM_NORMAL);
    item.share_content(content);
    // Set after share_content, which does not build; the error comes out of has_parameter.
    g_fail = true;
    EXPECT_THROW(item.has_parameter(L"name"), SchemaError);
    g_fail = false;
    // The failure is not remembered: the same content object runs its builder again.
    EXPECT_TRUE(item.has_parameter(L"name"));
    EXPECT_EQ(g_builds, 2);
}
