#include "Controls/Lists/TreeModel.h"
#include "FakeListHost.h"

#include "support/ExceptionMessage.h"

#include <gtest/gtest.h>

using namespace Controls;
using ListsTests::FakeHost;
using ParvaneTest::message_of;
using Item = TreeModel::Item;

namespace
{

constexpr std::int32_t UP = 0xF700, DOWN = 0xF701, LEFT = 0xF702, RIGHT = 0xF703;
constexpr std::uint32_t OPTION = 1, SHIFT = 4;

class Host : public FakeHost<TreeModel::Host>
{
public:
    bool measure_item(Item*, double&) override { return false; }
    void raise_expand_state_change(Item* item, bool expanded) override
    {
        journal.push_back((expanded ? "expand " : "collapse ") + std::string(item->text.begin(), item->text.end()));
    }
    void update_hot_item() override {}
};

class TreeModelTest : public ::testing::Test
{
protected:
    TreeModel& make(double line = 20)
    {
        tree = std::make_unique<TreeModel>(host, TreeModel::STYLE_MEASURED, line);
        host.content_height = [this] { return tree->get_content_height(); };
        return *tree;
    }
    Item* add(const wchar_t* text, Item* parent = nullptr, bool expanded = false)
    {
        return tree->add_item_with_data(text, parent, expanded, nullptr, false, false);
    }
    // The events with the selected item's text after each change.
    std::vector<std::string> events() const { return host.events(); }

    Host host;
    std::unique_ptr<TreeModel> tree;
};

} // namespace

// In a view lower than one row, the last row partly hidden at the top is still the first visible item (there is
// no next one to take its place), so Page Up still finds where to go.
TEST_F(TreeModelTest, APartlyHiddenLastRowIsTheFirstVisibleItem)
{
    make();
    add(L"a");
    Item* b = add(L"b");
    host.view_height = host.client_height = 10;
    host.set_scroll_y(25);
    ASSERT_EQ(host.scroll_y, 25);
    EXPECT_EQ(tree->get_first_visible_item(), b);
}

TEST_F(TreeModelTest, SeparatorsAndMessages)
{
    TreeModel& model = make(14);
    Item* item = model.add_item_with_data(L"a", nullptr, false, nullptr, true, true);
    EXPECT_EQ(item->height, 28);
    EXPECT_EQ(model.get_separator_height(true), 7);
    EXPECT_EQ(message_of([&] { model.remove_item(nullptr); }), L"Invalid item for treeview <list>.");
    EXPECT_EQ(message_of([&] { model.center_item(nullptr, false); }), L"Cannot center item for control <list>.");
    EXPECT_EQ(message_of([&] { model.end_update(); }), L"Update count underflow in list box control <list>.");
}

TEST_F(TreeModelTest, SelectingInsideCollapsedAncestorsSelectsEachOutermostFirst)
{
    make();
    Item* a = add(L"A");
    Item* b = add(L"B", a);
    Item* c = add(L"C", b);
    host.journal.clear();
    tree->select_item(c);
    EXPECT_EQ(events(), (std::vector<std::string>{"changing", "changing", "changing", "changed", "expand A", "changed",
                                                  "expand B", "changed"}));
    EXPECT_EQ(tree->get_history(), (std::vector<Item*>{a, b, c}));
    EXPECT_EQ(tree->get_selected_item(), c);
}

TEST_F(TreeModelTest, HistoryKeepsTheLastHundredAndOneAndDropsWhatFollowsAStepBack)
{
    make();
    std::vector<Item*> items;
    for (int i = 0; i < 150; ++i)
        items.push_back(add(L"x"));
    for (Item* item : items)
        tree->select_item(item);
    EXPECT_EQ(tree->get_history().size(), 101u);

    tree->go_back();
    EXPECT_TRUE(tree->can_go_forward());
    tree->select_item(items[3]);
    EXPECT_FALSE(tree->can_go_forward());
}

TEST_F(TreeModelTest, DroppingTheOldestEntryWhileItIsCurrentKeepsAValidPosition)
{
    make();
    std::vector<Item*> items;
    for (int i = 0; i < 102; ++i)
        items.push_back(add(L"x"));
    for (int i = 0; i < 101; ++i)
        tree->select_item(items[static_cast<std::size_t>(i)]);
    while (tree->can_go_back())
        tree->go_back();
    ASSERT_EQ(tree->get_history_position(), 0u);
    tree->select_item(items[101]);
    // The oldest entry went; the next one took its place and what followed it was dropped.
    EXPECT_EQ(tree->get_history(), (std::vector<Item*>{items[1], items[101]}));
    EXPECT_EQ(tree->get_history_position(), 1u);
    tree->go_back();
    EXPECT_EQ(tree->get_selected_item(), items[1]);
}

TEST_F(TreeModelTest, ExpandingSelectsAndCollapsingKeepsTheSelection)
{
    make();
    Item* a = add(L"A");
    add(L"child", a);
    Item* b = add(L"B", nullptr, true);
    host.journal.clear();
    tree->expand(a);
    EXPECT_EQ(tree->get_selected_item(), a);
    tree->select_item(b);
    host.journal.clear();
    tree->collapse(b);
    EXPECT_EQ(tree->get_selected_item(), b);
    EXPECT_EQ(events(), std::vector<std::string>{"collapse B"});
}

TEST_F(TreeModelTest, RowsAndCentring)
{
    make();
    Item* first = add(L"first");
    Item* second = add(L"second");
    EXPECT_EQ(tree->get_item_at_y(20).first, first);
    EXPECT_EQ(tree->get_item_at_y(20.5).first, second);
    EXPECT_EQ(tree->get_item_at_y(41).first, nullptr);

    for (int i = 0; i < 20; ++i)
        add(L"more");
    host.view_height = 105;
    tree->center_item(second, false);
    EXPECT_EQ(host.scroll_y, 0); // the view cannot scroll above the top
    Item* deep = tree->get_root(10);
    tree->center_item(deep, false);
    EXPECT_EQ(tree->get_item_top(deep) - host.scroll_y, 42);
}

TEST_F(TreeModelTest, RemovalLocatesTheFirstSameItem)
{
    make();
    Item* one = tree->add_item_with_data(L"twin", nullptr, false, nullptr, false, false);
    Item* two = tree->add_item_with_data(L"twin", nullptr, false, nullptr, false, false);
    add(L"child", two);
    tree->remove_item(two);
    ASSERT_EQ(tree->get_root_count(), 1u);
    EXPECT_EQ(tree->get_root(0), two);
    (void)one;
}

TEST_F(TreeModelTest, RemovingTheSelectedSubtreeLeavesNoPointerIntoIt)
{
    make();
    Item* a = add(L"A", nullptr, true);
    Item* b = add(L"B", a, true);
    Item* c = add(L"C", b);
    Item* d = add(L"D");
    tree->select_item(d);
    tree->select_item(a);
    tree->select_item(c);
    host.content_height = [this] { return tree->get_content_height(); };
    ASSERT_TRUE(tree->update_hot(true, 50, 50, false)); // C, the third row
    ASSERT_EQ(tree->get_hot_item(), c);
    host.journal.clear();

    tree->remove_item(b);
    EXPECT_EQ(tree->get_selected_item(), nullptr);
    EXPECT_EQ(events(), (std::vector<std::string>{"changing", "changed"}));
    EXPECT_EQ(tree->get_hot_item(), nullptr);
    EXPECT_EQ(tree->get_history(), (std::vector<Item*>{d, a}));
    EXPECT_EQ(tree->get_history_position(), 1u); // the nearest older entry
    tree->go_back();
    EXPECT_EQ(tree->get_selected_item(), d);
    tree->go_forward();
    EXPECT_EQ(tree->get_selected_item(), a);
}

TEST_F(TreeModelTest, KeysMoveThroughRowOrder)
{
    make();
    Item* a = add(L"A", nullptr, true);
    Item* child = add(L"child", a);
    Item* b = add(L"B");
    add(L"hidden", b);

    // No selection: neither arrow selects anything.
    tree->key_down(DOWN, 0);
    EXPECT_EQ(tree->get_selected_item(), nullptr);

    tree->select_item(a);
    tree->key_down(UP, 0);
    EXPECT_EQ(tree->get_selected_item(), a);
    tree->key_down(DOWN, 0);
    EXPECT_EQ(tree->get_selected_item(), child);
    tree->key_down(LEFT, 0); // a collapsed child: its parent
    EXPECT_EQ(tree->get_selected_item(), a);
    tree->key_down(LEFT, 0); // an expanded item collapses and stays selected
    EXPECT_FALSE(a->expanded);
    EXPECT_EQ(tree->get_selected_item(), a);

    tree->select_item(b);
    host.journal.clear();
    tree->key_down(DOWN, 0); // the last row
    EXPECT_TRUE(events().empty());

    // Option with the arrows walks the history without recording.
    const std::size_t entries = tree->get_history().size();
    tree->key_down(LEFT, OPTION);
    EXPECT_EQ(tree->get_selected_item(), a);
    tree->key_down(RIGHT, OPTION);
    EXPECT_EQ(tree->get_selected_item(), b);
    EXPECT_EQ(tree->get_history().size(), entries);

    EXPECT_TRUE(tree->key_down(45, SHIFT).handled);
    EXPECT_FALSE(b->expanded);

    // Type-ahead skips the children of collapsed items.
    tree->select_item(a);
    tree->key_down('H', 0);
    EXPECT_EQ(tree->get_selected_item(), a);
}

TEST_F(TreeModelTest, TheDisclosureZoneTogglesAndTheRestSelects)
{
    make();
    Item* root = add(L"root");
    add(L"child", root);
    struct Case
    {
        double x;
        int zone;
    };
    for (const Case c : {Case{5, 1}, Case{0, 0}, Case{16, 0}})
    {
        tree->update_hot(true, c.x, 5, false);
        EXPECT_EQ(tree->get_hot_zone(), c.zone) << c.x;
    }
    tree->update_hot(true, 5, 5, false);
    EXPECT_FALSE(tree->mouse_down(5, 1));
    EXPECT_TRUE(root->expanded);
    tree->update_hot(true, 16, 5, false);
    EXPECT_TRUE(tree->mouse_down(5, 1));
    EXPECT_EQ(tree->get_selected_item(), root);

    // A child at depth 2 has its zone at 20 < x < 36.
    Item* deep = add(L"deep", root->children.front().get());
    root->children.front()->expanded = true;
    EXPECT_EQ(tree->get_depth(deep), 2);
    tree->update_hot(true, 21, 45, false);
    EXPECT_EQ(tree->get_hot_item(), deep);
    EXPECT_EQ(tree->get_hot_zone(), 1);
}
