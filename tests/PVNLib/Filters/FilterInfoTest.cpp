// Filter information: the item tree it writes and reads back, preset numbering, offline ids and the
// copies it hands out.
#include "PVNLib/Filters/FilterInfo.h"

#include "PVNLib/Core/Serialization.h"
#include "PVNLib/Filters/Preset.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_IO/MemoryStream.h"

#include <gtest/gtest.h>

#include <functional>
#include "support/ExceptionMessage.h"

using namespace PVNLib;
using namespace PVNLib::Serialization;

namespace
{

// Uses EXPECT because gtest's ASSERT macros return without a value and so cannot stand in a
// function that returns one. After a failure the caller still gets a filter, just not a loaded
// one.
std::unique_ptr<FilterInfo> load_fixture()
{
    auto info = std::make_unique<FilterInfo>();
    Version version;
    EXPECT_EQ(info->load(std::wstring(PARVANE_TEST_DATA_DIR L"/PVNLib/filters/minimal_filter.pvxml"), version),
              FILTER_READ_OK);
    return info;
}

using ParvaneTest::message_of;

} // namespace

TEST(FilterInfoTest, BuiltTreeReadsBack)
{
    std::unique_ptr<FilterInfo> info = load_fixture();
    // Changed after loading, so the built tree shows whether it was made from the live presets or
    // from what the file held.
    info->get_preset(1).set_notes(L"changed");
    std::unique_ptr<DataItem> tree = info->build_item();
    const DataItem& information = tree->get_item(L"Information");
    EXPECT_EQ(information.get_parameter(L"major_version").get_unsigned(), 10u);
    EXPECT_EQ(information.get_parameter(L"minor_version").get_unsigned(), 8u);
    // The loaded filter's data no longer has this item, so build_item has to put it back for the
    // tree to be complete.
    EXPECT_TRUE(tree->has_item(L"Locks"));

    FilterInfo copy;
    // The tree is handed over to the filter; the variable is empty until a new tree is assigned to
    // it below.
    copy.load_from_item(std::move(tree));
    EXPECT_EQ(copy.get_settings_overrides(), info->get_settings_overrides());
    EXPECT_EQ(copy.get_controls_order(), info->get_controls_order());
    ASSERT_EQ(copy.get_presets_count(), 2u);
    EXPECT_EQ(copy.get_preset(1).get_notes(), L"changed");
    EXPECT_TRUE(copy.get_preset(0) == info->get_preset(0));

    // An automatic order writes no "Items" and reads back empty.
    copy.set_controls_order_automatic(true);
    tree = copy.build_item();
    EXPECT_FALSE(tree->get_item(L"ControlsOrder").has_item(L"Items"));
    FilterInfo automatic;
    automatic.load_from_item(std::move(tree));
    EXPECT_TRUE(automatic.is_controls_order_automatic());
    EXPECT_TRUE(automatic.get_controls_order().empty());
}

TEST(FilterInfoTest, ControlsOrderAndOverridesFromTrees)
{
    std::unique_ptr<FilterInfo> info = load_fixture();
    // Builds a new tree from the loaded filter on each call, so a change made for one case cannot
    // reach the next.
    auto tree_with = [&](const std::function<void(DataItem&)>& change) {
        std::unique_ptr<DataItem> tree = info->build_item();
        change(*tree);
        return tree;
    };
    // "Automatic" false without "Items" reads as automatic; an item without an id is skipped.
    FilterInfo no_items;
    no_items.load_from_item(
        tree_with([](DataItem& root) { root.get_item(L"ControlsOrder").remove_unique_item(L"Items"); }));
    EXPECT_TRUE(no_items.is_controls_order_automatic());
    FilterInfo skipped;
    // Adds a fourth item with order 0 but no id. Were it not skipped, the order read back would
    // have a fourth entry.
    skipped.load_from_item(tree_with([](DataItem& root) {
        root.get_item(L"ControlsOrder")
            .get_item(L"Items")
            .add_item(L"Item")
            .add_parameter(TYPE_UNSIGNED, L"order")
            .set_unsigned(0);
    }));
    EXPECT_EQ(skipped.get_controls_order(), (std::vector<std::wstring>{L"first", L"second", L"third"}));

    struct Case
    {
        int32_t seamless;
        const wchar_t* error;
    };
    // 2 is the highest mode accepted here, and 3 and -1 lie just outside. The value is stored as a
    // signed integer, so -1 reaches the check as it is.
    for (const Case c : {Case{2, L"<no exception>"}, Case{3, L"Invalid seamless override mode."},
                         Case{-1, L"Invalid seamless override mode."}})
    {
        FilterInfo target;
        std::unique_ptr<DataItem> tree = tree_with([&](DataItem& root) {
            root.get_item(L"SettingsOverride").get_item(L"Seamless").get_parameter(L"value").set_integer(c.seamless);
        });
        EXPECT_EQ(message_of([&] { target.load_from_item(std::move(tree)); }), c.error) << c.seamless;
    }
}

TEST(FilterInfoTest, PresetNumbersAndOfflineIds)
{
    std::unique_ptr<FilterInfo> info = FilterInfo::create();
    info->set_localized_name(Zelk::LocalizedString(L"New"));
    // A newly created filter already has its default preset as number 0, and removing that one is
    // silently ignored, while a number out of range throws.
    ASSERT_EQ(info->get_presets_count(), 1u);
    info->remove_preset(0);
    EXPECT_EQ(info->get_presets_count(), 1u) << "the default preset stays";
    EXPECT_EQ(message_of([&] { info->remove_preset(1); }),
              L"Preset number (1) out of range for presets for filter 'New'.");
    // Inserting accepts the count itself as the number and appends: with one preset, 1 is valid.
    // With two presets, 3 is refused for inserting and 2 is already refused for reading.
    Preset* appended = &info->insert_preset(1);
    EXPECT_EQ(&info->get_preset(1), appended);
    EXPECT_EQ(message_of([&] { info->insert_preset(3); }),
              L"Preset number (3) out of range for presets for filter 'New'.");
    EXPECT_EQ(message_of([&] { info->get_preset(2); }),
              L"Preset number (2) out of range for factory presets for filter 'New'.");
    // Keeps the address, because reordering has to move the existing presets and not copy them:
    // pointers to them stay valid and only their numbers change.
    Preset* first = &info->get_preset(0);
    info->reorder_presets({1, 0});
    EXPECT_EQ(&info->get_preset(0), appended);
    EXPECT_EQ(&info->get_preset(1), first);
    // The new order has to name each preset exactly once; {0, 0} names the first twice and leaves
    // out the second.
    EXPECT_THROW(info->reorder_presets({0, 0}), Zelk::ArgumentError);

    // Setting an id on a filter made by create() goes through, and it is the reading that throws.
    // A filter loaded from a file throws as well until an id is set, with a different message.
    // Just the start of each message is compared.
    info->set_offline_id(L"somewhere");
    EXPECT_EQ(message_of([&] { info->get_offline_id(); }).rfind(L"Unexpected offline id getting for filter 'New' (", 0),
              0u);
    std::unique_ptr<FilterInfo> loaded = load_fixture();
    EXPECT_EQ(message_of([&] { loaded->get_offline_id(); }).rfind(L"Uninitilized offline id for filter 'Minimal' (", 0),
              0u);
    loaded->set_offline_id(L"User_1");
    EXPECT_EQ(loaded->get_offline_id(), L"User_1");

    // A copy owns copies of the presets and has no identity yet.
    std::unique_ptr<FilterInfo> copy(loaded->clone());
    EXPECT_EQ(message_of([&] { copy->get_offline_id(); }).rfind(L"Uninitilized", 0), 0u);
    EXPECT_TRUE(copy->get_preset(1) == loaded->get_preset(1));
    EXPECT_NE(&copy->get_preset(1), &loaded->get_preset(1));
    // The presets are equal in content, as shown above, yet they are different objects, and that
    // is enough to make the two filters unequal.
    EXPECT_FALSE(*copy == *loaded) << "presets compare by identity";
    EXPECT_TRUE(*loaded == *loaded);
}

TEST(FilterInfoTest, UploadCopiesLeaveOutTheLockPreview)
{
    // The editor part as the editor leaves it (with a locked preview), and none at all: a filter written by hand
    // or by another program was never opened in the editor, and is still a filter that can be submitted.
    const struct
    {
        const char* name;
        bool editor;
    } cases[] = {{"with the editor's part", true}, {"without an editor part", false}};
    for (const auto& each : cases)
    {
        SCOPED_TRACE(each.name);
        std::unique_ptr<FilterInfo> info = load_fixture();
        DataItem& root = info->get_data_item();
        // Takes out the fixture's own editor part, so that each case has exactly the editor part
        // it builds here, or none.
        root.remove_unique_item(L"FilterEditor");
        if (each.editor)
        {
            DataItem& lock = root.add_unique_item(L"FilterEditor").add_unique_item(L"LockPreview");
            lock.add_unique_item(L"Locked").add_parameter(TYPE_BOOLEAN, L"value").set_boolean(true);
            lock.add_unique_item(L"LockedComponent").add_parameter(TYPE_ID, L"name").set_id(L"result");
        }
        // Writes the filter to memory, with or without the upload flag, and copies the bytes into
        // a string before the stream is released, since they belong to the stream.
        const auto written = [&](bool upload) {
            Zelk::IO::MemoryStream stream;
            info->write(stream, upload);
            std::string text(reinterpret_cast<const char*>(stream.get_data()),
                             static_cast<std::size_t>(stream.get_size()));
            stream.release();
            return text;
        };
        std::string text;
        // Without an editor part there is no preview to leave out, and writing must not fail over
        // that.
        ASSERT_NO_THROW(text = written(true));
        EXPECT_NE(text.find("<Information "), std::string::npos);
        EXPECT_EQ(text.find("LockPreview"), std::string::npos);
        // An ordinary write keeps the preview, so it is found exactly when the case has put one
        // in.
        EXPECT_EQ(written(false).find("LockPreview") != std::string::npos, each.editor);
        // Only the upload copy leaves it out: the filter keeps its editor part.
        EXPECT_EQ(root.has_item(L"FilterEditor"), each.editor);
    }
}
