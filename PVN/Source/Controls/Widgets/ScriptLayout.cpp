/*
 * Places items one after another with a shared pen, wrapping at word boundaries, and measures the
 * same items unwrapped. ScriptLayout::layout walks the items in order; ItemLayout puts each text
 * at the pen and leaves the pen at its end, while breaks move the pen to a new line. An item that
 * fits keeps one rectangle and no fragments; one that does not is cut into fragments with a
 * rectangle each, and links enter the tree accordingly. The tree stores pointers to the items, so
 * the vector must not reallocate while the tree is in use.
 */
#include "Controls/Widgets/ScriptLayout.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"

#include <algorithm>
#include <cmath>

namespace Controls
{

namespace
{

struct Pen
{
    double x = 0.0;
    double y = 0.0;
};

// The space between the margins, except that bottom is the control's full height. Text may run
// past bottom, which serves only to detect an empty area.
struct Area
{
    double left = 0.0;
    double top = 0.0;
    double right = 0.0;
    double bottom = 0.0;
};

ScriptRect at(double x, double y, double right)
{
    return {x, y, right, y};
}

Zelk::Graphics::Rect tree_rect(const ScriptRect& rect)
{
    return {rect.left, rect.top, rect.right, rect.bottom};
}

// Enters a link rectangle; one that overlaps a rectangle already entered is left out.
void enter_link(Zelk::Graphics::RectangleTree& links, const ScriptRect& rect, ScriptItem& item)
{
    try
    {
        links.insert(tree_rect(rect), &item);
    }
    catch (const Zelk::Graphics::RectangleTreeCollision&)
    {
    }
}

class ItemLayout
{
public:
    ItemLayout(const ScriptMargins& margins, const Area& area, Pen& pen, const ScriptMeasure& measure)
        : m_margins(margins), m_area(area), m_pen(pen), m_measure(measure)
    {
    }

    // False when the area is empty: the item keeps its old rectangles and is no link target.
    bool place(ScriptItem& item)
    {
        const double line_height = item.m_line_height;
        if (m_pen.x >= m_area.right)
        {
            m_pen.x = m_area.left;
            m_pen.y += line_height;
        }
        if (m_area.right - m_area.left <= 0 || m_area.bottom - m_area.top <= 0)
            return false;
        item.m_fragments.clear();
        item.m_fragment_rects.clear();
        const ScriptRect whole = m_measure(item.m_text, at(m_pen.x, m_pen.y, m_area.right), item, SCRIPT_WRAP);
        ScriptRect last = whole;
        // More than one line height means the measurement wrapped the text; a right edge beyond
        // the area means a piece that could not be wrapped.
        if (whole.get_height() <= line_height && whole.right <= m_area.right)
        {
            item.m_rect = whole;
        }
        else
        {
            last = wrap(item, whole);
        }
        // The next item continues on the item's last line. Three lines of 20 starting at y 10 end
        // at 70, so the pen goes to y 50.
        m_pen.x = last.right;
        m_pen.y = last.bottom - line_height;
        return true;
    }

private:
    // Cuts the item's text into lines; the rectangle of the last line.
    ScriptRect wrap(ScriptItem& item, const ScriptRect& whole)
    {
        // Each outer pass takes one line off the front of rest. The inner loop grows candidate
        // word by word, and line holds the previous candidate, the longest one known to fit, until
        // the measurement no longer does.
        const double line_height = item.m_line_height;
        const std::wstring& text = item.m_text;
        const unsigned long long limit = 2ull * text.size();
        unsigned long long counter = 0;
        std::wstring rest = text;
        double start_x = whole.left;
        double start_y = whole.top;
        ScriptRect last = whole;
        while (!rest.empty())
        {
            std::wstring line;
            std::wstring candidate;
            std::size_t search = 0;
            bool first_pass = true;
            for (;;)
            {
                // The counter runs over all lines of the item, so a text of 10 characters gets 20
                // passes in total. This also ends the loop when a pass takes nothing off rest.
                if (++counter > limit)
                    throw Zelk::RuntimeError(Zelk::Strings::format(
                        L"String \"%ls\" has exceeded its iteraton limit of %llu.", text.c_str(), limit));
                if (!first_pass)
                    line = candidate;
                first_pass = false;
                const std::size_t blank = rest.find(L' ', search);
                if (blank != std::wstring::npos)
                {
                    candidate = rest.substr(0, blank);
                    search = blank + 1;
                }
                else
                {
                    // No blank is left. Either the whole rest has already been measured and fits,
                    // or it is a single word that has to be taken as it is.
                    if (candidate == rest || Zelk::Strings::trim(candidate).empty())
                        line = rest;
                    candidate = rest;
                }
                const ScriptRect measured = m_measure(candidate, at(start_x, start_y, m_area.right), item, SCRIPT_WRAP);
                if (measured.get_height() > line_height || line == rest)
                    break;
                if (measured.right > m_area.right)
                    break;
            }
            // Even the first word was too wide; it is taken anyway so that rest gets shorter.
            if (line.empty() && !candidate.empty())
                line = candidate;
            // The whole text came out as one line but began partway along a line, so it moves to a
            // fresh one. A word 80 wide at x 150 with the right edge at 200 goes to the left
            // margin, one line height lower.
            if (line == text && m_pen.x != std::floor(m_margins.left))
            {
                m_pen.x = m_area.left;
                m_pen.y += line_height;
                start_x = m_area.left;
                start_y = m_pen.y;
            }
            const ScriptRect placed =
                m_measure(line, at(start_x, start_y, m_area.right), item, SCRIPT_ONE_LINE_SHORTENED);
            item.m_fragments.push_back(line);
            item.m_fragment_rects.push_back(placed);
            last = placed;
            if (line == rest)
                rest.clear();
            else if (!line.empty())
                rest.erase(0, std::min(rest.size(), line.size() + 1));
            start_x = m_area.left;
            start_y = line.empty() ? start_y + line_height : placed.bottom;
        }
        // A coarse box whose right edge is that of the last line. Drawing uses it to skip items
        // out of view; text and links use the fragment rectangles.
        item.m_rect = {m_area.left, m_pen.y, last.right, last.bottom};
        return last;
    }

    const ScriptMargins& m_margins;
    const Area& m_area;
    Pen& m_pen;
    const ScriptMeasure& m_measure;
};

} // namespace

void ScriptLayout::layout(std::vector<ScriptItem>& items, const ScriptMargins& margins, double width, double height,
                          const ScriptMeasure& measure, Zelk::Graphics::RectangleTree& links)
{
    links.clear();
    const Area area{margins.left, margins.top, width - std::floor(margins.right), height};
    Pen pen{margins.left, margins.top};
    ItemLayout placer(margins, area, pen, measure);
    for (ScriptItem& item : items)
    {
        item.m_line_height = measure(L"Wg", {100, 0, 200, 100}, item, SCRIPT_WRAP).get_height();
        if (!item.m_text.empty())
        {
            if (placer.place(item) && item.m_is_link)
            {
                if (item.m_fragment_rects.empty())
                {
                    enter_link(links, item.m_rect, item);
                }
                else
                {
                    for (const ScriptRect& rect : item.m_fragment_rects)
                        enter_link(links, rect, item);
                }
            }
        }
        else if (item.m_is_break)
        {
            // The step down is the line height of the break's own font, so a break in a small size
            // makes a small gap whatever text stands before it.
            pen.x = margins.left;
            pen.y += item.m_line_height;
            item.m_rect = {};
            item.m_fragments.clear();
            item.m_fragment_rects.clear();
        }
    }
}

// Looks backwards for the last item with text, so breaks at the end add no height. A last bottom
// of 90 with a bottom margin of 10.5 gives 100.
double ScriptLayout::content_height(const std::vector<ScriptItem>& items, const ScriptMargins& margins)
{
    if (items.empty())
        return std::floor(margins.top + margins.bottom);
    for (auto it = items.rbegin(); it != items.rend(); ++it)
    {
        if (!it->m_text.empty())
            return it->m_rect.bottom + std::floor(margins.bottom);
    }
    return 0.0;
}

// Widths add up within a line and the tallest item gives its height: items of 100 and 50, a break,
// then one of 120 give a width of 150.
ScriptExtent ScriptLayout::measure_lines(const std::vector<ScriptItem>& items, const ScriptMeasure& measure)
{
    ScriptExtent extent;
    double line_width = 0.0;
    double line_height = 0.0;
    const auto close_line = [&] {
        extent.width = std::max(extent.width, line_width);
        extent.height += line_height;
        line_width = 0.0;
        line_height = 0.0;
    };
    for (const ScriptItem& item : items)
    {
        if (item.m_is_break)
        {
            close_line();
        }
        else if (!item.m_text.empty())
        {
            const ScriptRect rect = measure(item.m_text, {0, 0, 0, 0}, item, SCRIPT_ONE_LINE);
            line_width += rect.get_width();
            line_height = std::max(line_height, rect.get_height());
        }
    }
    // The last line has no break after it to close it.
    close_line();
    return extent;
}

} // namespace Controls
