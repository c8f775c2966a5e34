/*
 * Loads one filter with three instances of a group into six rendering managers and hands them to
 * the mirror set as its copies. A change goes in through apply, which calls it with the component
 * manager of one copy after another. The tests then read the same property from all instances of
 * all copies and compare the flat list, so a copy that has drifted apart is seen at once. Failures
 * inside a change are followed through the log callback and the exception that reaches the caller.
 */
#include "Application/Editor/EditorMirrorSet.h"

#include "../Documents/DocumentTestServices.h"
#include "GroupedFilterText.h"

#include "PVNLib/Core/Property.h"
#include "PVNLib/Filters/FilterInfo.h"
#include "PVNLib/Graph/ComponentManager.h"
#include "PVNLib/Graph/ConnectionPoint.h"
#include "PVNLib/Graph/FilterComponent.h"

#include "Zelk_IO/MemoryStream.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace
{

using ParvaneApplicationTest::three_instance_filter;
using PVN::EditorMirrorSet;

class EditorMirrorSetTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        try
        {
            load();
        }
        catch (const Zelk::Exception& error)
        {
            // FAIL in SetUp is fatal, so the test body does not run on a half-loaded fixture. The
            // message is wide text and is turned into UTF-8 for the output stream.
            FAIL() << Zelk::Strings::to_utf8(error.get_message());
        }
    }
    void load()
    {
        const std::string text = three_instance_filter();
        Zelk::IO::MemoryStream stream;
        stream.write(text.size(), text.data());
        // Writing leaves the position at the end of the stream, so it has to go back to the start
        // before the filter is read.
        stream.seek(0, Zelk::IO::Stream::seek_from_start);
        filter = PVNLib::FilterInfo::read_from_stream(stream);
        stream.release();
        for (auto& manager : managers)
        {
            manager = services.create_rendering_manager(nullptr, nullptr);
            manager->reload_filter(filter.get());
        }
        // The value of the Copy enumerator is also the index into managers, so each manager is
        // registered under the role its place in the array gives it.
        for (std::size_t copy = 0; copy < EditorMirrorSet::COPY_COUNT; ++copy)
            mirror.set_copy(static_cast<EditorMirrorSet::Copy>(copy), managers[copy].get());
        mirror.set_log([this](const std::wstring& message) { logged.push_back(message); });
    }
    void TearDown() override
    {
        // TearDown also runs after a SetUp that failed partway, when some of the pointers may
        // still be null.
        for (auto& manager : managers)
            if (manager)
                manager->release();
    }

    // The noise's "Roughness" in each instance of each copy.
    std::vector<double> roughness()
    {
        // The values come copy by copy and, within a copy, in the order cool 1, cool 2, cool 3.
        // Six copies with three instances give 18 values.
        std::vector<double> values;
        for (auto& manager : managers)
            for (const wchar_t* name : {L"cool 1", L"cool 2", L"cool 3"})
                values.push_back(point(manager->get_component_manager(), name).get_real_value());
        return values;
    }
    static PVNLib::ConnectionPoint& point(PVNLib::ComponentManager& manager, const std::wstring& component)
    {
        return *manager.get_connection_point(component, L"Roughness");
    }
    // Sets the roughness on the counterparts of "cool 1" in the three instances of one copy.
    static void set_roughness(PVNLib::ComponentManager& manager, double value)
    {
        // The change starts from one component and looks up its counterparts in groups g1, g2 and
        // g3. If it does not find exactly three names, the assertion leaves this function before
        // anything is written.
        PVNLib::ComponentManager::NameSet names;
        manager.get_counterpart_names(L"cool 1", {L"g1", L"g2", L"g3"}, names);
        ASSERT_EQ(names.size(), 3u);
        for (const std::wstring& name : names)
        {
            point(manager, name).set_real_value(value);
        }
    }

    // Members are destroyed in reverse order, so the services outlive the managers created from
    // them, and the mirror, which was given plain pointers to the managers, goes before they do.
    ParvaneTest::DocumentTestServices services{1};
    std::unique_ptr<PVNLib::FilterInfo> filter;
    std::array<std::unique_ptr<PVNLib::RenderingManager>, EditorMirrorSet::COPY_COUNT> managers;
    EditorMirrorSet mirror;
    std::vector<std::wstring> logged;
};

TEST_F(EditorMirrorSetTest, AChangeInsideAGroupReachesEveryInstanceOfEveryCopyAndGoesBackTheSameWay)
{
    // Both later comparisons depend on this starting value, so the test stops here if the filter
    // does not load with 0.5 everywhere.
    ASSERT_EQ(roughness(), std::vector<double>(18, 0.5));
    mirror.apply([](PVNLib::ComponentManager& manager, EditorMirrorSet::Copy) { set_roughness(manager, 0.8); });
    EXPECT_EQ(roughness(), std::vector<double>(18, 0.8));
    mirror.apply([](PVNLib::ComponentManager& manager, EditorMirrorSet::Copy) { set_roughness(manager, 0.5); });
    EXPECT_EQ(roughness(), std::vector<double>(18, 0.5));
    EXPECT_TRUE(logged.empty());
}

// The copies go in the fixed order, or in the order a change lists them, leaving out those it does not list.
TEST_F(EditorMirrorSetTest, CopiesAreVisitedInTheFixedOrderOrInTheListedOne)
{
    using Copy = EditorMirrorSet::Copy;
    std::vector<Copy> visited;
    const auto record = [&visited](PVNLib::ComponentManager&, Copy copy) { visited.push_back(copy); };
    mirror.apply(record);
    EXPECT_EQ(visited, (std::vector<Copy>{EditorMirrorSet::EDITOR, EditorMirrorSet::PREVIEW, EditorMirrorSet::PRESETS,
                                          EditorMirrorSet::FILTER_CONTROLS, EditorMirrorSet::COMPONENT_SETTINGS,
                                          EditorMirrorSet::CONTROL_PREVIEW}));
    visited.clear();
    // EDITOR is left out and PRESETS moved to the end, so neither the full set nor the fixed order
    // could pass for this list.
    const std::vector<Copy> order{EditorMirrorSet::PREVIEW, EditorMirrorSet::FILTER_CONTROLS,
                                  EditorMirrorSet::COMPONENT_SETTINGS, EditorMirrorSet::CONTROL_PREVIEW,
                                  EditorMirrorSet::PRESETS};
    mirror.apply(order, record);
    EXPECT_EQ(visited, order);
}

TEST_F(EditorMirrorSetTest, AFailureInTheFourthCopyEndsWithSixEqualCopies)
{
    mirror.apply([](PVNLib::ComponentManager& manager, EditorMirrorSet::Copy copy) {
        // FILTER_CONTROLS is fourth in the fixed order. The throw comes before set_roughness, so
        // this copy cannot get 0.8 from the change itself; the mirror set has to bring it level
        // with the others by another way.
        if (copy == EditorMirrorSet::FILTER_CONTROLS)
            throw Zelk::StateError(L"injected");
        set_roughness(manager, 0.8);
    });
    EXPECT_EQ(roughness(), std::vector<double>(18, 0.8));
    // The failure in a later copy does not reach the caller. It leaves exactly one log entry that
    // holds the text of the exception.
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_NE(logged[0].find(L"injected"), std::wstring::npos);

    // A failure in the master leaves every copy as it was and goes to the caller.
    EXPECT_THROW(
        mirror.apply([](PVNLib::ComponentManager&, EditorMirrorSet::Copy) { throw Zelk::StateError(L"master"); }),
        Zelk::StateError);
    // The 0.8 from the first change must still stand in all 18 places.
    EXPECT_EQ(roughness(), std::vector<double>(18, 0.8));
}

} // namespace
