// The editor's questions to a workspace selection set, over items of an example filter.
#include "WorkspaceTestSupport.h"

#include "support/ExceptionMessage.h"

#include "Controls/Workspace/ComponentInfo.h"
#include "Controls/Workspace/ConnectionPointInfo.h"
#include "Controls/Workspace/SelectionQueries.h"

#include "PVNLib/Graph/ConnectionPoint.h"

namespace
{

using namespace WorkspaceTests;
using Entry = Controls::FilterEditor::SelectionEntry;

// Runs four queries over hand-made selections: whether one item is selected, how many entries are,
// how many distinct items those belong to, and which item comes first.
TEST_F(WorkspaceFixture, SelectionQueriesCountOnlySelectedEntries)
{
    open("blends/BlendMultiply.pvxml");
    auto& blend_info = dynamic_cast<Controls::ComponentInfo&>(editor->find_item_info(L"blend"));
    PVNLib::FilterItem* warm = editor->find_item_info(L"warm").get_filter_item();
    PVNLib::FilterItem* blend = blend_info.get_filter_item();
    PVNLib::FilterItem* point = &blend_info.get_connection_point_infos().front()->get_connection_point();

    struct Case
    {
        const char* name;
        std::vector<Entry> entries;
        bool warm_selected;
        // Counts selected entries, while items counts each item once: three selected entries of
        // warm give 3 and 1.
        std::uint64_t count;
        std::uint64_t items;
        const PVNLib::FilterItem* first;
    };
    // In an entry the second value is the selected flag. The third stays the same for an item
    // throughout the table, and the last tells entries of one item apart. An item counts as
    // selected when any of its entries is, even if the entry ending in 0 is not, as in "area
    // only". The connection point is returned first although it is listed last.
    const std::vector<Case> cases = {
        {"empty", {}, false, 0, 0, nullptr},
        {"nothing selected", {{warm, false, 1, 0}, {blend, false, 2, 0}, {point, false, 3, 0}}, false, 0, 0, nullptr},
        {"whole and two areas", {{warm, true, 1, 0}, {warm, true, 1, 1}, {warm, true, 1, 2}}, true, 3, 1, warm},
        {"area only", {{warm, false, 1, 0}, {warm, true, 1, 1}, {blend, false, 2, 0}}, true, 1, 1, warm},
        {"point before components", {{blend, true, 2, 0}, {warm, true, 1, 0}, {point, true, 3, 0}}, true, 3, 3, point},
        {"other item only", {{warm, false, 1, 0}, {blend, true, 2, 0}}, false, 1, 1, blend},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        const PVN::FilterEditorSelection selection(test.entries.begin(), test.entries.end());
        EXPECT_EQ(PVN::is_selected(selection, warm), test.warm_selected);
        EXPECT_EQ(PVN::get_selected_count(selection), test.count);
        EXPECT_EQ(PVN::get_selected_item_count(selection), test.items);
        // A null first item stands for an expected exception: the query throws instead of
        // returning null, both for no entries and for entries of which none is selected.
        if (test.first == nullptr)
            EXPECT_EQ(ParvaneTest::message_of([&] { PVN::get_first_selected(selection); }),
                      L"Cannot get first selected item because the selection is empty.");
        else
            EXPECT_EQ(PVN::get_first_selected(selection).item, test.first);
    }
}

} // namespace
