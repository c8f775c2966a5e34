#include "Controls/Widgets/ScriptLayout.h"
#include "Controls/Widgets/ScriptMarkup.h"
#include "Controls/Widgets/ScriptMarkupSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace Controls;
using WidgetTests::markup;

namespace
{

// A fixed-pitch measure: characters half as wide as the item's size, lines two units taller than
// the size; wrapping breaks at blanks within the rectangle's width, a shortened line is cut to it.
ScriptRect fixed_pitch(const std::wstring& text, const ScriptRect& rect, const ScriptItem& item, std::uint32_t flags)
{
    const double advance = item.m_size / 2;
    const double line = item.m_size + 2;
    const double available = rect.right - rect.left;
    if ((flags & 0x20) == 0)
    {
        double width = static_cast<double>(text.size()) * advance;
        if (flags & 0x100)
            width = std::min(width, available);
        return {rect.left, rect.top, rect.left + width, rect.top + line};
    }
    // Greedy wrapping at blanks; a word wider than the rectangle stands on its own line.
    double widest = 0;
    double current = 0;
    int lines = 1;
    std::size_t start = 0;
    while (start <= text.size())
    {
        std::size_t end = text.find(L' ', start);
        if (end == std::wstring::npos)
            end = text.size();
        const double word = static_cast<double>(end - start) * advance;
        const double with = current == 0 ? word : current + advance + word;
        if (current > 0 && with > available)
        {
            widest = std::max(widest, current);
            ++lines;
            current = word;
        }
        else
        {
            current = with;
        }
        start = end + 1;
    }
    widest = std::max(widest, current);
    return {rect.left, rect.top, rect.left + widest, rect.top + lines * line};
}

std::vector<ScriptItem> parse(const std::wstring& text)
{
    std::vector<ScriptItem> items;
    std::wstring first_link;
    ScriptMarkup::parse(markup(text), L"DejaVu Sans", items, first_link);
    return items;
}

struct Laid
{
    std::vector<ScriptItem> items;
    Zelk::Graphics::RectangleTree links;
};

void lay_out(Laid& laid, const std::wstring& text, double width, const ScriptMargins& margins = {})
{
    laid.items = parse(text);
    ScriptLayout::layout(laid.items, margins, width, 400, fixed_pitch, laid.links);
}

ScriptItem* link_at(Laid& laid, double x, double y)
{
    Zelk::Graphics::RectangleTree::Node* node = laid.links.find(x, y);
    return node != nullptr ? static_cast<ScriptItem*>(node->get_item()) : nullptr;
}

} // namespace

// Text that fits keeps its measured rectangle, without fragments, and the next item continues
// beside it on the same line.
TEST(ScriptLayoutTest, ItemsThatFitSitSideBySide)
{
    Laid laid;
    lay_out(laid, L"Hello <b>world</b>", 300, {10, 4, 10, 4});
    ASSERT_EQ(laid.items.size(), 2u);
    const ScriptItem& hello = laid.items[0];
    const ScriptItem& world = laid.items[1];
    EXPECT_TRUE(hello.m_fragments.empty());
    EXPECT_TRUE(world.m_fragments.empty());
    EXPECT_EQ(hello.m_line_height, 16);
    EXPECT_EQ(hello.m_rect.left, 10);
    EXPECT_EQ(hello.m_rect.top, 4);
    EXPECT_EQ(hello.m_rect.right, 10 + 6 * 7);
    EXPECT_EQ(world.m_rect.left, hello.m_rect.right);
    EXPECT_EQ(world.m_rect.top, hello.m_rect.top);
}

// A long item is cut at blanks into lines no wider than the area; a link enters each of its
// lines into the hit-test tree.
TEST(ScriptLayoutTest, LongItemsWrapIntoFragmentsAndLinksCoverEachLine)
{
    Laid laid;
    // Area 10..150: 20 characters of 7 units per line.
    lay_out(laid, L"<link=more>one two three four five six seven eight</link>", 160, {10, 0, 10, 0});
    ASSERT_EQ(laid.items.size(), 1u);
    const ScriptItem& item = laid.items[0];
    EXPECT_EQ(item.m_fragments, (std::vector<std::wstring>{L"one two three four", L"five six seven eight"}));
    ASSERT_EQ(item.m_fragment_rects.size(), 2u);
    for (const ScriptRect& rect : item.m_fragment_rects)
        EXPECT_LE(rect.right, 150);
    EXPECT_EQ(item.m_fragment_rects[1].top, item.m_fragment_rects[0].bottom);
    EXPECT_EQ(item.m_rect.top, 0);
    EXPECT_EQ(item.m_rect.bottom, 32);
    EXPECT_EQ(link_at(laid, 12, 2), &laid.items[0]);
    EXPECT_EQ(link_at(laid, 12, 20), &laid.items[0]);
    EXPECT_EQ(link_at(laid, 12, 40), nullptr);
}

// A word wider than the area, alone in its item after other text, starts a line of its own and
// is shortened to the area's width.
TEST(ScriptLayoutTest, AWordWiderThanTheAreaTakesALineOfItsOwnShortened)
{
    Laid laid;
    lay_out(laid, L"ab <b>abcdefghijklmnopqrstuvwxyz</b>", 100);
    ASSERT_EQ(laid.items.size(), 2u);
    const ScriptItem& word = laid.items[1];
    ASSERT_EQ(word.m_fragments.size(), 1u);
    EXPECT_EQ(word.m_fragment_rects[0].left, 0);
    EXPECT_EQ(word.m_fragment_rects[0].top, 16);
    EXPECT_EQ(word.m_fragment_rects[0].right, 100);
}

// The line advance of a break is the line height of the size in force at the break.
TEST(ScriptLayoutTest, BreaksAdvanceByTheirOwnLineHeight)
{
    Laid laid;
    lay_out(laid, L"<size=Large>Title<size=Small><br>text", 400);
    ASSERT_EQ(laid.items.size(), 3u);
    EXPECT_EQ(laid.items[0].m_line_height, 34);
    EXPECT_EQ(laid.items[2].m_rect.top, laid.items[0].m_rect.top + 16);

    struct Case
    {
        std::uint32_t format;
        double advance;
    };
    for (const Case& test : {Case{6, 9}, Case{7, 26}, Case{8, 34}})
    {
        lay_out(laid, L"a" + std::wstring(ScriptMarkup::get_format(test.format)) + L"b", 400);
        const ScriptItem& last = laid.items.back();
        EXPECT_EQ(last.m_rect.top, test.advance) << test.format;
    }
}

// A Large link followed by a Small line can overlap the link's own rectangle: the overlapping
// rectangle is left out of the tree instead of failing the layout, and the link stays clickable.
TEST(ScriptLayoutTest, OverlappingLinkRectanglesAreSkipped)
{
    Laid laid;
    // The link wraps: its first line is Large (34 high), the pen then moves down by only one
    // Small line, so the next link's rectangle overlaps the first line's.
    EXPECT_NO_THROW(
        lay_out(laid, L"<size=Large><link=a>big link</link><size=Small><br><link=b>small link</link>", 400));
    ASSERT_EQ(laid.items.size(), 3u);
    EXPECT_EQ(link_at(laid, 2, 2), &laid.items[0]);
    EXPECT_LT(laid.items[2].m_rect.top, laid.items[0].m_rect.bottom);
}

// A control shrunk to nothing lays nothing out: its links are no longer hit, although the items
// keep the rectangles of the last layout that had room.
TEST(ScriptLayoutTest, AnAreaWithoutRoomEntersNoLinks)
{
    Laid laid;
    lay_out(laid, L"<link=a>here</link>", 200);
    ASSERT_EQ(link_at(laid, 2, 2), &laid.items[0]);
    const ScriptRect before = laid.items[0].m_rect;
    for (const double width : {0.0, -5.0})
    {
        ScriptLayout::layout(laid.items, {}, width, 400, fixed_pitch, laid.links);
        EXPECT_EQ(link_at(laid, 2, 2), nullptr) << width;
        EXPECT_EQ(laid.items[0].m_rect.right, before.right) << width;
    }
    ScriptLayout::layout(laid.items, {}, 200, 0, fixed_pitch, laid.links);
    EXPECT_EQ(link_at(laid, 2, 2), nullptr);
}

// An item whose lines make no progress ends the layout with the iteration-limit message.
TEST(ScriptLayoutTest, AnItemThatMakesNoProgressExceedsItsIterationLimit)
{
    std::vector<ScriptItem> items = parse(L" ab");
    Zelk::Graphics::RectangleTree links;
    const ScriptMeasure too_tall = [](const std::wstring& text, const ScriptRect& rect, const ScriptItem& item,
                                      std::uint32_t flags) {
        ScriptRect measured = fixed_pitch(text, rect, item, flags);
        if (text != L"Wg")
            measured.bottom += 100;
        return measured;
    };
    try
    {
        ScriptLayout::layout(items, {}, 200, 400, too_tall, links);
        FAIL() << "no error";
    }
    catch (const Zelk::RuntimeError& error)
    {
        EXPECT_EQ(error.get_message(), L"String \" ab\" has exceeded its iteraton limit of 6.");
    }
}

TEST(ScriptLayoutTest, ContentHeightEndsAtTheLastTextPlusTheBottomMargin)
{
    const ScriptMargins margins{5, 7, 5, 9.5};
    EXPECT_EQ(ScriptLayout::content_height({}, margins), 16);
    Laid laid;
    lay_out(laid, L"<br><br>", 200, margins);
    EXPECT_EQ(ScriptLayout::content_height(laid.items, margins), 0);
    lay_out(laid, L"one<br>two<br>", 200, margins);
    EXPECT_EQ(ScriptLayout::content_height(laid.items, margins), 7 + 16 + 16 + 9);
}

// Unwrapped lines for fitting: breaks end lines, the widest line and the sum of the heights.
TEST(ScriptLayoutTest, UnwrappedLinesGiveTheExtentOfTheText)
{
    const ScriptExtent extent =
        ScriptLayout::measure_lines(parse(L"ab <b>cd</b><br><size=Large>wide one"), fixed_pitch);
    EXPECT_EQ(extent.width, 8 * 16);
    EXPECT_EQ(extent.height, 16 + 34);
    EXPECT_EQ(ScriptLayout::measure_lines({}, fixed_pitch).width, 0);
}
