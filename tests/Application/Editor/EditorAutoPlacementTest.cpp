#include "Application/Editor/EditorAutoPlacement.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace
{

namespace P = PVN::EditorAutoPlacement;
using Places = std::map<std::wstring, P::Place>;

constexpr double W = 200;
constexpr double H = 100;
constexpr double COLUMN = W + P::COLUMN_GAP;
constexpr double ROW = H + P::ROW_GAP;

P::Box box(const std::wstring& name, std::vector<std::wstring> sources, bool root = false, double height = H)
{
    return P::Box{name, W, height, std::move(sources), root};
}

TEST(EditorAutoPlacement, TreesOfWiresBecomeColumnsAndNoTwoBoxesShareAPlace)
{
    struct Case
    {
        const char* what;
        std::vector<P::Box> boxes;
        Places expected;
    };
    const Case cases[] = {
        {"a chain and a fork: each source one column further, a column's boxes in the order of the inputs",
         {box(L"result", {L"blend"}, true), box(L"blend", {L"noise", L"tiles"}), box(L"tiles", {}),
          box(L"noise", {L"perlin"}), box(L"perlin", {})},
         {{L"result", {0, 0}},
          {L"blend", {COLUMN, 0}},
          {L"noise", {2 * COLUMN, 0}},
          {L"tiles", {2 * COLUMN, ROW}},
          {L"perlin", {3 * COLUMN, 0}}}},
        {"a source shared by near and far consumers stands beyond the farthest: every wire runs towards the root",
         {box(L"result", {L"blend"}, true), box(L"blend", {L"shared", L"curve"}), box(L"curve", {L"shared"}),
          box(L"shared", {})},
         {{L"result", {0, 0}}, {L"blend", {COLUMN, 0}}, {L"curve", {2 * COLUMN, 0}}, {L"shared", {3 * COLUMN, 0}}}},
        {"what feeds nothing (a note, a loose chain) starts trees below, the root's tree first whatever the names",
         {box(L"zz result", {L"b"}, true, 3 * H), box(L"b", {}), box(L"a note", {}), box(L"loose", {L"c"}),
          box(L"c", {})},
         {{L"zz result", {0, 0}},
          {L"b", {COLUMN, 0}},
          {L"a note", {0, 3 * H + P::ROW_GAP}},
          {L"loose", {0, 4 * H + 2 * P::ROW_GAP}},
          {L"c", {COLUMN, 4 * H + 2 * P::ROW_GAP}}}},
        {"sources outside the group, unknown names and a box's own name are ignored",
         {box(L"root", {L"outside", L"root", L"inner"}, true), box(L"inner", {})},
         {{L"root", {0, 0}}, {L"inner", {COLUMN, 0}}}},
        {"a loop of wires ends (the column is capped) and places every box once",
         {box(L"root", {L"a"}, true), box(L"a", {L"b"}), box(L"b", {L"a"})},
         {{L"root", {0, 0}}, {L"a", {COLUMN, 0}}, {L"b", {2 * COLUMN, 0}}}},
        {"nothing to place", {}, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(P::place(c.boxes), c.expected) << c.what;
}

TEST(EditorAutoPlacement, ColumnsAreAsWideAsTheirWidestBox)
{
    std::vector<P::Box> boxes{box(L"root", {L"wide", L"narrow"}, true), box(L"wide", {L"far"}), box(L"narrow", {}),
                              box(L"far", {})};
    boxes[1].width = 500;
    const Places places = P::place(boxes);
    EXPECT_EQ(places.at(L"narrow"), (P::Place{COLUMN, ROW}));
    EXPECT_EQ(places.at(L"far"), (P::Place{COLUMN + 500 + P::COLUMN_GAP, 0}));
}

} // namespace
