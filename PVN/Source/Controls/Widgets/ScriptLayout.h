// The layout of a marked-up message apart from the control that shows it: the items
// placed into lines with word wrap inside margins, the links entered into a hit-test tree, the
// height of the content, and the extent of the text set as unwrapped lines for fitting a control
// to it. Text is measured through a function the caller gives, so the layout runs without a view.
#pragma once

#include "Controls/Widgets/ScriptItem.h"
#include "Zelk_Graphics/RectTree.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace Controls
{

// Format flags of the layout's measurements (those of Controls::Utils::measure_text).
enum ScriptTextFlags : std::uint32_t
{
    SCRIPT_WRAP = 0x60,
    SCRIPT_ONE_LINE = 0x50,
    SCRIPT_ONE_LINE_SHORTENED = 0x150,
    SCRIPT_DRAW = 0x142,
};

// The rectangle the text occupies when laid out from the rectangle's top-left corner in the
// item's font with the flags.
using ScriptMeasure = std::function<ScriptRect(const std::wstring& text, const ScriptRect& rect, const ScriptItem& item,
                                               std::uint32_t flags)>;

struct ScriptMargins
{
    double left = 0.0;
    double top = 0.0;
    double right = 0.0;
    double bottom = 0.0;
};

// The text set as unwrapped lines: the widest line and the sum of the line heights.
struct ScriptExtent
{
    double width = 0.0;
    double height = 0.0;
};

class ScriptLayout
{
public:
    // Lays the items out in a control of the width (less the scroller's when one is shown) and
    // height: line heights, rectangles and fragments of every item, and the link rectangles in
    // the tree (emptied first). A link rectangle that overlaps one already in the tree is left out:
    // the link stays clickable through its other rectangles. Zelk::RuntimeError "String \"%ls\"
    // has exceeded its iteraton limit of %llu." when an item needs more line passes than twice its
    // length; the layout stops there.
    static void layout(std::vector<ScriptItem>& items, const ScriptMargins& margins, double width, double height,
                       const ScriptMeasure& measure, Zelk::Graphics::RectangleTree& links);

    // The bottom of the last item with text plus the bottom margin (whole); without items the two
    // vertical margins (whole); 0 when there are only breaks.
    static double content_height(const std::vector<ScriptItem>& items, const ScriptMargins& margins);

    // Each text item measured as one line; breaks end lines (the last line ends with the text).
    static ScriptExtent measure_lines(const std::vector<ScriptItem>& items, const ScriptMeasure& measure);
};

} // namespace Controls
