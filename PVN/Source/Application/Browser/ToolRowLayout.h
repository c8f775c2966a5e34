// The row over the preview: the tools, Actual Pixels, Show Border and Show Original from the left, the filter
// library link and Filter Editor from the right. What does not fit gives way in a fixed order, never overlapping:
// the long link becomes the short one, then the link goes, then Show Original, Show Border and Actual Pixels.
// The tools and Filter Editor always stay. Geometry only, in the documents view's coordinates.
#pragma once

#include <array>
#include <cstddef>

namespace PVN
{

class ToolRowLayout
{
public:
    // The left items in their order.
    enum LeftItem : std::size_t
    {
        TOOLS,
        ACTUAL_PIXELS,
        SHOW_BORDER,
        SHOW_ORIGINAL,
        LEFT_ITEM_COUNT
    };
    enum class Link
    {
        LONG,
        SHORT,
        NONE
    };

    struct Input
    {
        // The left and right edges of each left item.
        std::array<double, LEFT_ITEM_COUNT * 2> left_items{};
        // The widths of the long and the short link, and the left edge of Filter Editor.
        double long_link_width = 0;
        double short_link_width = 0;
        double editor_left = 0;
    };

    struct Result
    {
        std::array<bool, LEFT_ITEM_COUNT> shown{};
        Link link = Link::NONE;
        // Where the shown link starts (it ends GAP before Filter Editor).
        double link_left = 0;
    };

    // The least room between two neighbours of the row.
    static constexpr double GAP = 8;

    static Result layout(const Input& input);
};

} // namespace PVN
