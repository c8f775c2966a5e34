/*
 * Exercises the project and artboard model through its public calls: id and name allocation,
 * lookups and their error messages, the modified flag, image storages, thumbnail sizes and
 * per-filter sessions. The fixture supplies a fresh project for each test, and its helpers hand
 * new artboards to that project and return raw pointers for the checks. Several tests are
 * sequences in which a step relies on the state left by earlier ones, so reordering calls or table
 * rows changes the expected values. Where the modified flag matters, it is cleared first so that
 * setup does not count as a change.
 */
#include "Application/Documents/Model/DocumentServices.h"
#include "Application/Documents/Model/XProject.h"

#include "../DocumentTestServices.h"
#include "Application/Documents/Model/ProjectThumbnails.h"

#include "PVNLib/Core/Serialization.h"
#include "PVNLib/Core/Version.h"
#include "PVNLib/DataExchange/DataExchangeStorage.h"
#include "PVNLib/Filters/FilterInfo.h"
#include "Zelk_IO/MemoryStream.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{

using PVN::Artboard;
using PVN::XProject;

// GoogleTest constructs this fixture anew for each TEST_F, so ids and names start over and no test
// sees another's artboards.
class ProjectModelTest : public ::testing::Test
{
protected:
    // Runs before the members are destroyed, so release() is called while both the project and the
    // services still exist.
    ~ProjectModelTest() override { project->release(); }

    // The project takes ownership through the unique_ptr; the returned pointer is borrowed and
    // must not be deleted or used after the artboard is removed.
    Artboard* add_new() { return project->add_artboard(std::make_unique<Artboard>(project.get())); }
    Artboard* add_named(const std::wstring& name)
    {
        return project->add_artboard(std::make_unique<Artboard>(project.get(), name));
    }

    // Must stay declared before project: members are built in declaration order and destroyed in
    // reverse, so the services are in place when project's initialiser calls
    // DocumentServices::get() and outlive the project.
    ParvaneTest::DocumentTestServices services;
    std::unique_ptr<XProject> project = std::make_unique<XProject>(PVN::DocumentServices::get());
};

TEST_F(ProjectModelTest, NewArtboardsTakeTheFirstFreeIdAndNumber)
{
    Artboard* first = add_new();
    Artboard* second = add_new();
    EXPECT_EQ(first->get_id(), 0u);
    EXPECT_EQ(first->get_name(), L"Artboard 01");
    EXPECT_EQ(second->get_id(), 1u);
    EXPECT_EQ(second->get_name(), L"Artboard 02");
    first->set_name(L"Sky");
    // Renaming the first artboard freed the name "Artboard 01" but not its id, so the name is
    // reused while the id moves on to 2.
    Artboard* third = add_new();
    EXPECT_EQ(third->get_name(), L"Artboard 01");
    EXPECT_EQ(third->get_id(), 2u);
    // Ids skip the ones in use from the project's lower bound.
    project->set_next_artboard_id(0);
    // With the lower bound back at 0, ids 0, 1 and 2 are all taken, so the search stops at 3 and
    // leaves the bound at 4.
    EXPECT_EQ(add_new()->get_id(), 3u);
    EXPECT_EQ(project->get_next_artboard_id(), 4u);
}

TEST_F(ProjectModelTest, IdAllocationRescansFromTheFirstArtboard)
{
    for (int i = 0; i < 5; ++i)
        add_new();
    // Remove ids 0, 1, 2: artboards 3 and 4 remain.
    for (const wchar_t* name : {L"Artboard 01", L"Artboard 02", L"Artboard 03"})
        project->remove_artboard(name);
    // The search starts at 3, passes the surviving ids 3 and 4 and settles on 5. The freed ids 0
    // to 2 lie below the bound and are not handed out.
    project->set_next_artboard_id(3);
    EXPECT_EQ(add_new()->get_id(), 5u);
    EXPECT_EQ(project->get_next_artboard_id(), 6u);
}

TEST_F(ProjectModelTest, DuplicatesAndNamedArtboardsGetUniqueNames)
{
    add_named(L"Sky");
    struct Case
    {
        const wchar_t* action;
        const wchar_t* source;
        const wchar_t* expected;
    };
    // The rows build on one another. The second duplicate of "Sky" gets (2) because (1) exists by
    // then, and a taken name that already ends in a suffix gets a further one: "Sky (1)" becomes
    // "Sky (1) (1)".
    const Case cases[] = {{L"duplicate", L"Sky", L"Sky (1)"},
                          {L"duplicate", L"Sky", L"Sky (2)"},
                          {L"named", L"Sky (1)", L"Sky (1) (1)"},
                          {L"named", L"Sea", L"Sea"},
                          {L"duplicate", L"Sea", L"Sea (1)"}};
    for (const Case& c : cases)
    {
        // The action is wrapped in a wstring so that the text is compared; comparing the two
        // pointers would compare addresses.
        const Artboard* made =
            std::wstring(c.action) == L"duplicate" ? project->duplicate_artboard(c.source) : add_named(c.source);
        EXPECT_EQ(made->get_name(), c.expected) << c.action << " " << c.source;
    }
    // A duplicate goes right after its original.
    std::vector<std::wstring> names;
    for (const auto& artboard : project->get_artboards())
        names.push_back(artboard->get_name());
    // The later duplicate "Sky (2)" stands before "Sky (1)" because it was inserted directly
    // behind "Sky". Artboards added by name go to the end.
    EXPECT_EQ(names, (std::vector<std::wstring>{L"Sky", L"Sky (2)", L"Sky (1)", L"Sky (1) (1)", L"Sea", L"Sea (1)"}));
    EXPECT_THROW(project->duplicate_artboard(L"Nothing"), Zelk::StateError);
    EXPECT_THROW(project->remove_artboard(L"Nothing"), Zelk::StateError);
}

TEST_F(ProjectModelTest, LookupsReportTheirMessages)
{
    project->add_image(7, L"photo.png", 10, 20, 300);
    using ParvaneTest::message_of;
    // One image is stored, so index 1 is the first one out of range. The texts are compared in
    // full, so any rewording in the model has to be matched here.
    EXPECT_EQ(message_of([&] { project->get_image_at(1); }), L"Index our bounds in Project images storage.");
    EXPECT_EQ(message_of([&] { project->get_artboard(9); }), L"Artboard with id 9 not found in project.");
    EXPECT_EQ(message_of([&] { project->get_image_by_hash(8); }), L"Image with hash 8 not found.");
    EXPECT_EQ(message_of([&] { project->remove_image(8); }), L"Image with id 8 not found in Project");
    EXPECT_EQ(project->get_image_at(0).get_file_ext(), L"png");
    EXPECT_EQ(project->get_image_at(0).get_display_name(), L"photo.png");
    std::vector<std::wstring> names;
    project->get_image_file_names(names);
    // The file name joins the image's id and its extension; the display name "photo.png"
    // contributes only "png".
    EXPECT_EQ(names, std::vector<std::wstring>{L"7.png"});
}

TEST_F(ProjectModelTest, AnOpenUpdateBracketKeepsTheProjectUnmodified)
{
    Artboard* artboard = add_new();
    project->set_modified(false);
    project->begin_update();
    // While the bracket is open, the selection and the order are dropped, not deferred: the checks
    // below still find their initial values. The artboard's own rename does take effect, but
    // without marking the project.
    project->set_selected_artboard_id(artboard->get_id());
    project->set_artboards_ui_order({artboard->get_id()});
    artboard->set_name(L"Renamed");
    EXPECT_EQ(project->get_selected_artboard_id(), XProject::NO_ARTBOARD);
    EXPECT_TRUE(project->get_artboards_ui_order().empty());
    EXPECT_EQ(artboard->get_name(), L"Renamed");
    EXPECT_FALSE(project->is_modified());
    project->end_update();
    project->end_update(); // one too many: the counter stays at 0
    // The earlier attempt was dropped, so this id still differs from NO_ARTBOARD and counts as a
    // change. It also shows that the surplus end_update() has not left the project blocked.
    project->set_selected_artboard_id(artboard->get_id());
    EXPECT_TRUE(project->is_modified());
}

TEST_F(ProjectModelTest, WhatMarksTheProjectModified)
{
    Artboard* colour = add_new();
    Artboard* image = add_new();
    // Gives this artboard an image, so that the first row can contrast its resizing with that of a
    // colour artboard.
    image->set_image(5);
    const double red[4] = {1, 0, 0, 1};
    struct Case
    {
        const char* change;
        std::function<void()> run;
        bool modified;
    };
    // Row order matters: "same size again" and "same colour" repeat the row before them, and "same
    // settings" relies on the artboard still having its defaults, so it must come ahead of
    // "gamma".
    const std::vector<Case> cases = {
        {"size of an image artboard", [&] { image->set_size(30, 40); }, false},
        {"size of a colour artboard", [&] { colour->set_size(30, 40); }, true},
        {"same size again", [&] { colour->set_size(30, 40); }, false},
        {"colour", [&] { colour->set_color(red); }, true},
        {"same colour", [&] { colour->set_color(red); }, false},
        {"same settings", [&] { colour->set_settings(PVN::ArtboardSettings()); }, false},
        {"gamma",
         [&] {
             colour->set_settings({true, true, 1.8});
         },
         true},
        {"zoom", [&] { colour->set_ui_settings(4); }, true},
        {"thumbnail hold", [&] { colour->set_thumbnail_hold(true); }, false},
        {"tab settings index", [&] { project->set_filter_settings_tab_index(3); }, false},
        {"image removal",
         [&] {
             project->add_image(9, L"a.jpg", 1, 1, 1);
             // Clears the flag again after the image is added, so that the row measures the
             // removal alone.
             project->set_modified(false);
             project->remove_image(9);
         },
         false},
    };
    for (const Case& c : cases)
    {
        project->set_modified(false);
        c.run();
        EXPECT_EQ(project->is_modified(), c.modified) << c.change;
    }
    // The resize was applied even though it did not mark the project modified.
    EXPECT_EQ(image->get_width(), 30);
}

// Each artboard has an image storage of its own with the artboard's gamma; a change of the artboard's settings
// reaches a storage already in use, so that its images do not keep the gamma they were first loaded with.
TEST_F(ProjectModelTest, AnArtboardsImageStorageFollowsItsGamma)
{
    Artboard* made = add_new();
    Artboard* copy = project->duplicate_artboard(made->get_name());
    for (Artboard* artboard : {made, copy})
    {
        PVNLib::DataExchangeStorage* storage = artboard->get_data_exchange_storage();
        ASSERT_NE(storage, nullptr);
        EXPECT_TRUE(storage->get_gamma_correction());
        EXPECT_DOUBLE_EQ(storage->get_gamma(), 2.2);
    }
    EXPECT_NE(made->get_data_exchange_storage(), copy->get_data_exchange_storage());
    PVNLib::DataExchangeStorage* storage = made->get_data_exchange_storage();
    made->set_settings({true, false, 1.8});
    // The storage is updated in place, not replaced, so a pointer obtained before the settings
    // changed still refers to the artboard's storage.
    EXPECT_EQ(made->get_data_exchange_storage(), storage);
    EXPECT_FALSE(storage->get_gamma_correction());
    EXPECT_DOUBLE_EQ(storage->get_gamma(), 1.8);
}

// For 600 x 300 the thumbnail's longer side becomes 128 and the other 300 * 128 / 600 = 64. The
// working size is an eighth, 75 by 37.5, with the fraction dropped to 37. At 601 x 300 the
// thumbnail height works out near 63.9 and is expected as 64. A 100 x 50 artboard keeps its size
// in both bitmaps.
TEST_F(ProjectModelTest, ThumbnailAndWorkingSizesFollowTheArtboard)
{
    struct Case
    {
        std::int32_t width;
        std::int32_t height;
        int thumbnail_width;
        int thumbnail_height;
        int working_width;
        int working_height;
    };
    // A side below 16 keeps the thumbnail as it was (here the 600 × 600 placeholder of a new artboard).
    const Case cases[] = {{600, 300, 128, 64, 75, 37},  {300, 600, 64, 128, 37, 75},  {100, 50, 100, 50, 100, 50},
                          {10, 400, 128, 128, 10, 400}, {128, 128, 128, 128, 64, 64}, {601, 300, 128, 64, 75, 37}};
    for (const Case& c : cases)
    {
        // A new artboard per case matters for 10 x 400, which must show the thumbnail of the
        // initial placeholder and not one left by the previous case.
        Artboard* artboard = add_new();
        artboard->set_size(c.width, c.height);
        const auto& thumbnail = artboard->get_thumbnail().get_bitmap();
        const auto& working = artboard->get_working_bitmap().get_bitmap();
        EXPECT_EQ(thumbnail.get_width(), c.thumbnail_width) << c.width << "x" << c.height;
        EXPECT_EQ(thumbnail.get_height(), c.thumbnail_height) << c.width << "x" << c.height;
        EXPECT_EQ(working.get_width(), c.working_width) << c.width << "x" << c.height;
        EXPECT_EQ(working.get_height(), c.working_height) << c.width << "x" << c.height;
        // Filled with the placeholder colour, top byte 0.
        const std::uint32_t pixel = PVN::ProjectThumbnails::get_placeholder_pixel();
        const std::uint8_t* first = thumbnail.get_row_data(0);
        // Joins three bytes with the lowest first. Comparing them with the whole pixel value also
        // requires that value's top byte to be 0.
        EXPECT_EQ(first[0] | (first[1] << 8) | (first[2] << 16), static_cast<int>(pixel));
        EXPECT_EQ(first[3], 0);
    }
}

TEST_F(ProjectModelTest, FilterSessionsKeepWhatTheArtboardsHave)
{
    Artboard* first = add_new();
    Artboard* second = add_new();
    Artboard* third = add_new();
    // The masks 4, 2, 8 and 32 differ so that later checks can tell which entry survived. The
    // first artboard has a session for lib:1 without being bound to it here, while the second is
    // bound to lib:1 and has entries for both ids.
    first->get_filters_data().emplace(L"lib:1", PVN::ArtboardFilterState(PVNLib::Preset(), 4));
    second->replace_filter_id(L"lib:1");
    second->get_filters_data().emplace(L"lib:1", PVN::ArtboardFilterState(PVNLib::Preset(), 2));
    second->get_filters_data().emplace(L"lib:2", PVN::ArtboardFilterState(PVNLib::Preset(), 8));
    third->replace_filter_id(L"lib:3");
    third->get_filters_data().emplace(L"lib:3", PVN::ArtboardFilterState(PVNLib::Preset(), 32));

    // A move that keeps the id changes nothing and loses nothing.
    project->set_modified(false);
    project->rename_filter_id(L"lib:1", L"lib:1");
    EXPECT_EQ(first->get_filters_data().count(L"lib:1"), 1u);
    EXPECT_EQ(second->get_filters_data().count(L"lib:1"), 1u);
    EXPECT_FALSE(project->is_modified());

    // The second artboard has entries under both ids, so mask 8 stays and mask 2 is lost. The
    // first has only the old one, so its mask 4 moves to lib:2.
    project->rename_filter_id(L"lib:1", L"lib:2");
    EXPECT_EQ(second->get_filter_id(), L"lib:2");
    // The entry under the new id stays; the old one goes.
    EXPECT_EQ(second->get_filters_data().at(L"lib:2").get_channels_mask(), 8u);
    EXPECT_EQ(second->get_filters_data().count(L"lib:1"), 0u);
    // An artboard not bound to the filter keeps its settings for it under the new id, where the filter finds them.
    EXPECT_EQ(first->get_filters_data().count(L"lib:1"), 0u);
    // An assertion that stops the test here, because at() on the next line would throw if the
    // entry were absent.
    ASSERT_EQ(first->get_filters_data().count(L"lib:2"), 1u);
    EXPECT_EQ(first->get_filters_data().at(L"lib:2").get_channels_mask(), 4u);
    // One with nothing of the filter is left alone.
    EXPECT_EQ(third->get_filter_id(), L"lib:3");
    EXPECT_EQ(third->get_filters_data().size(), 1u);
    EXPECT_TRUE(project->is_modified());

    // A new session goes only where the artboard has none for the filter.
    PVNLib::FilterInfo filter;
    PVNLib::Version version;
    ASSERT_EQ(filter.load(std::wstring(PARVANE_EXAMPLES_DIR) + L"/filters/gradients/FreeGradientLinear.pvxml", version),
              PVNLib::FILTER_READ_OK);
    filter.set_offline_id(L"lib:2");
    // Mask 16 reaches only the third artboard, which had no lib:2 entry; the others keep 4 and 8.
    project->add_filter_session(filter, PVN::ArtboardFilterState(PVNLib::Preset(), 16));
    EXPECT_EQ(first->get_filters_data().at(L"lib:2").get_channels_mask(), 4u);
    EXPECT_EQ(second->get_filters_data().at(L"lib:2").get_channels_mask(), 8u);
    EXPECT_EQ(third->get_filters_data().at(L"lib:2").get_channels_mask(), 16u);

    // With true, the session is dropped but the artboard stays bound to the filter; with false, as
    // below, the binding is cleared as well. Artboards bound to another filter keep their binding
    // either way.
    project->forget_filter(L"lib:3", true);
    EXPECT_EQ(third->get_filter_id(), L"lib:3");
    EXPECT_EQ(third->get_filters_data().count(L"lib:3"), 0u);
    project->forget_filter(L"lib:2", false);
    EXPECT_EQ(second->get_filter_id(), L"");
    EXPECT_EQ(third->get_filter_id(), L"lib:3");
    for (const Artboard* artboard : {first, second, third})
        EXPECT_TRUE(artboard->get_filters_data().empty()) << artboard->get_id();
}

TEST_F(ProjectModelTest, AFilterStateReadsBackWithTheDefaultLightingSelection)
{
    PVNLib::Preset preset;
    preset.get_settings().m_variation = 17;
    PVN::ArtboardFilterState state(preset, 5);
    PVNLib::Serialization::DataItem filter_data(L"FilterData");
    // The filter id is passed in by the caller and written beside the state. save() adds a
    // SessionInfo item under the given parent, whereas load() below takes that inner item itself.
    state.save(filter_data, L"lib:42");
    const PVNLib::Serialization::DataItem& session = filter_data.get_item(L"SessionInfo");
    EXPECT_EQ(session.get_item(L"FilterID").get_parameter(L"value").get_id(), L"lib:42");

    PVN::ArtboardFilterState read;
    read.load(session);
    EXPECT_EQ(read.get_channels_mask(), 5u);
    EXPECT_EQ(read.get_settings().m_variation, 17u);
    // The cast selects the comparison of the Preset part, so the mask and the lighting selection
    // need their own checks.
    EXPECT_TRUE(static_cast<const PVNLib::Preset&>(read) == preset);
    EXPECT_EQ(read.get_selected_lighting_item(), 3);
    EXPECT_EQ(read.get_selected_light_index(), -1);

    // A record without its mask is refused with the serialiser's error.
    PVNLib::Serialization::DataItem broken(L"SessionInfo");
    // The record holds nothing but the preset, so load() has a valid preset to read and must still
    // throw.
    preset.store(broken.add_unique_item(L"Preset"));
    PVN::ArtboardFilterState refused;
    EXPECT_THROW(refused.load(broken), Zelk::Exception);
}

} // namespace
