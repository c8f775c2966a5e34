// Locks of a filter's settings: reading and writing the "Locks" item, the "MySettings" document, the
// queries and clearing, and taking the locks from and giving them to the controls of a loaded filter.
#include "PVNLib/Core/Serialization.h"
#include "PVNLib/Filters/FilterInfo.h"
#include "PVNLib/Filters/LocksInfo.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_IO/MemoryStream.h"

#include <gtest/gtest.h>

#include <string>

using namespace PVNLib;
using namespace PVNLib::Serialization;

namespace
{

// Builds a full "Locks" item by letting a LocksInfo store itself, then cuts parts away, so the
// item has the layout that store writes and not one typed by hand. with_ambient matters only while
// with_lighting is true: once the whole "Lighting" item is removed, there is no parameter left to
// take out.
DataItem make_locks(bool with_lighting, bool with_ambient, bool with_controls)
{
    DataItem parent(L"Filter");
    LocksInfo source;
    source.set_size_locked(true);
    LightingLocks lighting;
    lighting.m_environment = true;
    lighting.m_ambient_color = true;
    lighting.m_pbr_custom_height = true;
    source.set_lighting_locks(lighting);
    // One locked and one unlocked control, so the count of locked controls (1) cannot be mistaken
    // for the length of the list (2).
    source.get_control_locks() = {{L"b", true}, {L"a", false}};
    source.store(parent);
    DataItem locks = parent.get_item(L"Locks");
    if (!with_lighting)
        locks.remove_unique_item(L"Lighting");
    else if (!with_ambient)
        locks.get_item(L"Lighting").remove_parameter(L"ambient_color");
    if (!with_controls)
        locks.remove_unique_item(L"Controls");
    return locks;
}

} // namespace

TEST(LocksInfoTest, StoredItemReadsBack)
{
    LocksInfo read;
    read.read(make_locks(true, true, true));
    EXPECT_TRUE(read.is_read_from_file());
    EXPECT_TRUE(read.is_size_locked());
    // make_locks never locks the variation, so this catches a read that mixes it up with the size
    // lock.
    EXPECT_FALSE(read.is_variation_locked());
    EXPECT_TRUE(read.get_lighting_locks().m_environment);
    EXPECT_TRUE(read.get_lighting_locks().m_ambient_color);
    EXPECT_TRUE(read.get_lighting_locks().m_pbr_custom_height);
    EXPECT_EQ(read.get_control_locks(), (LocksInfo::ControlLocks{{L"a", false}, {L"b", true}}));
    EXPECT_EQ(read.count_locked_controls(), 1u);

    // Without "ambient_color" that flag is false; without "Lighting" the flags stay as they were.
    LocksInfo no_ambient;
    no_ambient.read(make_locks(true, false, true));
    EXPECT_FALSE(no_ambient.get_lighting_locks().m_ambient_color);
    EXPECT_TRUE(no_ambient.get_lighting_locks().m_pbr_custom_height);
    LocksInfo no_lighting;
    no_lighting.read(make_locks(false, false, false));
    // The object was newly made, so flags left untouched by the read equal those of a default
    // LightingLocks.
    EXPECT_EQ(no_lighting.get_lighting_locks(), LightingLocks());
    EXPECT_TRUE(no_lighting.get_control_locks().empty());

    // The flags of reading and changing are not compared.
    LocksInfo same = read;
    same.set_changed(true);
    EXPECT_TRUE(same == read);
    // The opposite case: fresh has neither the size lock nor the lighting flags nor the controls,
    // so the comparison has to tell the two apart.
    LocksInfo fresh;
    EXPECT_TRUE(fresh != read);
}

TEST(LocksInfoTest, DuplicateControlFailsAndKeepsWhatWasRead)
{
    DataItem locks = make_locks(true, true, true);
    // Held by reference, so the id and lock land in the item inside locks. The id "b" is already
    // there with the lock true; this second entry says false, and the read has to refuse it
    // instead of picking one of the two.
    DataItem& twice = locks.get_item(L"Controls").add_item(L"Control");
    twice.add_parameter(TYPE_ID, L"id").set_id(L"b");
    twice.add_parameter(TYPE_BOOLEAN, L"lock").set_boolean(false);
    LocksInfo info;
    try
    {
        info.read(locks);
        FAIL() << "no exception";
    }
    catch (const Zelk::StateError& error)
    {
        EXPECT_EQ(error.get_message(), L"Control id b already exist in lock list");
    }
    // The entries "a" and "b" read before the repeated one stay in the list. The read flag remains
    // false, so a caller can tell this partial state from a completed read.
    EXPECT_EQ(info.get_control_locks().size(), 2u);
    EXPECT_FALSE(info.is_read_from_file());
}

TEST(LocksInfoTest, ClearingSetsChangedOnlyWhenSomethingWasLocked)
{
    LocksInfo unlocked;
    // An entry whose lock is false is listed but counts as no lock, so clearing has nothing to
    // undo and the changed flag stays off.
    unlocked.get_control_locks() = {{L"a", false}};
    unlocked.clear_all();
    EXPECT_FALSE(unlocked.is_changed());
    EXPECT_TRUE(unlocked.has_unlocked_control());
    EXPECT_FALSE(unlocked.has_any_lock());

    LocksInfo one;
    one.get_control_locks() = {{L"a", true}, {L"b", false}};
    EXPECT_TRUE(one.has_any_lock());
    one.clear_control_locks();
    EXPECT_TRUE(one.is_changed());
    EXPECT_FALSE(one.has_locked_control());

    LocksInfo lighting;
    LightingLocks flags;
    // A single lighting flag, with no control listed, is enough for has_any_lock; clear_all must
    // reach it as well as the control locks.
    flags.m_height = true;
    lighting.set_lighting_locks(flags);
    EXPECT_TRUE(lighting.has_any_lock());
    lighting.clear_all();
    EXPECT_TRUE(lighting.is_changed());
    EXPECT_FALSE(lighting.has_any_lock());
}

TEST(LocksInfoTest, MySettingsDocumentAndFilterTree)
{
    LocksInfo locks;
    locks.read(make_locks(true, true, true));
    Zelk::IO::MemoryStream stream;
    locks.write_my_settings(stream);
    // Built from pointer and length, since the bytes of a stream need not end in a null. The
    // string is a copy, so it stays usable after the release below.
    const std::string text(reinterpret_cast<const char*>(stream.get_data()), static_cast<size_t>(stream.get_size()));
    EXPECT_NE(text.find("<MySettings>"), std::string::npos);
    EXPECT_NE(text.find("ambient_color=\"true\""), std::string::npos);
    stream.release();

    // A filter's locks travel through its item tree and into its copies.
    auto filter = FilterInfo::create();
    filter->set_new_data(std::make_unique<DataItem>(L"Filter"));
    filter->get_locks() = locks;
    FilterInfo read_back;
    read_back.load_from_item(filter->build_item());
    EXPECT_TRUE(read_back.get_locks() == locks);
    // Checked apart from the equality above, because == ignores this flag and would pass without
    // it.
    EXPECT_TRUE(read_back.get_locks().is_read_from_file());
    FilterInfo copy(read_back);
    EXPECT_TRUE(copy.get_locks() == locks);
}
