#include "Application/Browser/ToolRowLayout.h"

namespace PVN
{

ToolRowLayout::Result ToolRowLayout::layout(const Input& input)
{
    Result result;
    const double link_right = input.editor_left - GAP;
    const auto right_of = [&](std::size_t item) { return input.left_items[item * 2 + 1]; };
    // The left items that fit before a limit, in their order: one that does not fit hides those after it too.
    const auto fit_left = [&](double limit) {
        std::array<bool, LEFT_ITEM_COUNT> shown{};
        bool room = true;
        for (std::size_t item = 0; item < LEFT_ITEM_COUNT; ++item)
        {
            room = room && (item == TOOLS || right_of(item) + GAP <= limit);
            shown[item] = room;
        }
        return shown;
    };
    const double all_right = right_of(SHOW_ORIGINAL);
    for (const auto& [link, width] :
         {std::pair{Link::LONG, input.long_link_width}, std::pair{Link::SHORT, input.short_link_width}})
        if (all_right + GAP <= link_right - width)
        {
            result.link = link;
            result.link_left = link_right - width;
            result.shown.fill(true);
            return result;
        }
    result.shown = fit_left(input.editor_left);
    return result;
}

} // namespace PVN
