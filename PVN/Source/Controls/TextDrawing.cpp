/*
 * Measures, draws and shortens text for drawn controls and paints the badge box. Width and height
 * queries go through measure_text, which hands UTF-16 text and flags to the font; the shortening
 * functions try prefixes and measure each one again. measure_text and shorten_text call each
 * other: only TF_END_ELLIPSIS leads into shortening, and shortening measures without that flag, so
 * the cycle ends. draw_text_badge combines these steps: it measures, places the box, fills it and
 * then draws the text. The functions keep no state between calls.
 */
#include "Controls/TextDrawing.h"

#include "Controls/Control.h"
#include "Controls/DrawingOperations.h"
#include "Controls/Private/PainterAccess.h"
#include "Controls/Region.h"
#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Math.h"
#include "Zelk_Core/Strings.h"
#include "Zelk_IO/Utils.h"
#include "Zelk_UI_Qt/NativeFont.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace Controls::Utils
{

using Zelk::Graphics::Rect;
using Zelk::Graphics::UserInt;

namespace
{

const std::wstring ellipsis = L"...";

// Width of one unconstrained line (flags 0).
double line_width(Zelk::GraphicsContext* context, const std::wstring& text, Zelk::NativeFont& font)
{
    return measure_text(context, text, {0.0, 0.0, 0.0, 0.0}, font, 0).get_width().get_value();
}

// For a text with line breaks this is the height of the whole stack of lines, which
// fit_text_to_rect relies on to count lines.
double line_height(Zelk::GraphicsContext* context, const std::wstring& text, Zelk::NativeFont& font)
{
    return measure_text(context, text, {0.0, 0.0, 0.0, 0.0}, font, 0).get_height().get_value();
}

// Tabs are kept. Dropping the carriage return matters because texts with \r\n are split at \n
// only, which leaves a \r at the end of each part.
std::wstring trim_blank(const std::wstring& text)
{
    const std::size_t first = text.find_first_not_of(L" \n\r");
    if (first == std::wstring::npos)
        return std::wstring();
    const std::size_t last = text.find_last_not_of(L" \n\r");
    return text.substr(first, last - first + 1);
}

// Empty parts are kept: "a  b" split at a space gives "a", "" and "b", and an empty text gives one
// empty part. Blank lines therefore survive a split at \n, while a caller splitting into words has
// to skip the empties.
std::vector<std::wstring> split(const std::wstring& text, wchar_t separator)
{
    std::vector<std::wstring> parts;
    std::size_t start = 0;
    while (true)
    {
        const std::size_t end = text.find(separator, start);
        parts.push_back(text.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start));
        if (end == std::wstring::npos)
            return parts;
        start = end + 1;
    }
}

std::wstring join(const std::vector<std::wstring>& lines, std::size_t count)
{
    std::wstring result;
    for (std::size_t i = 0; i < count && i < lines.size(); ++i)
    {
        if (i > 0)
            result += L'\n';
        result += lines[i];
    }
    return result;
}

} // namespace

// The native pointer is taken only from windows and views and stays null otherwise, but the kind
// is recorded for any handle.
WindowDrawContext::WindowDrawContext(const NativeHandle& handle) : m_kind(handle.kind)
{
    if (handle.kind == HANDLE_WINDOW || handle.kind == HANDLE_VIEW)
        m_native = handle.native;
}

Rect measure_text(Zelk::GraphicsContext* context, const std::wstring& text, const Rect& rect, Zelk::NativeFont& font,
                  std::uint32_t flags)
{
    // With TF_END_ELLIPSIS the size returned is that of the shortened text, the same text
    // draw_text would draw in this rectangle.
    const std::wstring measured =
        (flags & TF_END_ELLIPSIS) ? shorten_text(context, text, font, rect.right - rect.left) : text;
    const Zelk::NativeSize size =
        font.measure_text(Zelk::Strings::to_utf16(measured), static_cast<std::int32_t>(flags),
                          {(rect.right - rect.left).get_value(), (rect.bottom - rect.top).get_value()});
    // Only the top-left corner comes from the rectangle; right and bottom follow the text, so the
    // result may reach beyond the rectangle passed in.
    return {rect.left, rect.top, rect.left + size.width, rect.top + size.height};
}

double draw_text(Zelk::GraphicsContext& context, const std::wstring& text, const Rect& rect, Zelk::NativeFont& font,
                 RGBColor color, std::uint32_t flags)
{
    // Checked before the context is touched, so a refused call changes no colours and draws
    // nothing.
    if ((flags & (TF_VCENTER | TF_BOTTOM)) && !(flags & TF_SINGLE_LINE))
        throw Zelk::ArgumentError(L"Invalid draw text format flags.");
    StateSaver saver(context);
    const std::wstring drawn =
        (flags & TF_END_ELLIPSIS) ? shorten_text(&context, text, font, rect.right - rect.left) : text;
    // Views and bitmaps draw top-down already: the text needs no flip.
    const double red = static_cast<float>(color.red) / 255.0f;
    // Channels are scaled from 0-255 to 0-1, so 255 becomes 1.0 and 51 becomes about 0.2.
    const double green = static_cast<float>(color.green) / 255.0f;
    const double blue = static_cast<float>(color.blue) / 255.0f;
    context.set_fill_color(red, green, blue, 1.0);
    context.set_stroke_color(red, green, blue, 1.0);
    const Zelk::NativeRect box = Zelk::NativeRect::from_corners(rect.left.get_value(), rect.top.get_value(),
                                                                rect.right.get_value(), rect.bottom.get_value());
    return font.draw_text(context, Zelk::Strings::to_utf16(drawn), static_cast<std::int32_t>(flags), box).height;
}

UserInt get_text_width(const std::wstring& text, Zelk::GraphicsContext* context, Zelk::NativeFont& font)
{
    // The 1 × 1 rectangle does not limit the result, because without TF_WORD_WRAP the line is not
    // broken to fit it.
    return measure_text(context, text, {0.0, 0.0, 1.0, 1.0}, font, TF_SINGLE_LINE).get_width();
}

// Finds the cut by binary search over the prefix length, assuming a longer prefix is never
// narrower. The result can still be wider than maximum_width: the one-character candidate is the
// fallback and is never measured. An empty text with a negative maximum comes back as "...".
std::wstring shorten_text(Zelk::GraphicsContext* context, const std::wstring& text, Zelk::NativeFont& font,
                          UserInt maximum_width)
{
    if (get_text_width(text, context, font) <= maximum_width)
        return text;
    // Trimming before the dots are added avoids a gap: a cut after "Hello " gives "Hello...".
    auto candidate = [&](std::size_t count) { return Zelk::Strings::trim(text.substr(0, count)) + ellipsis; };
    // Index of the last character. A text of one or two characters skips the search and keeps one
    // character.
    const std::size_t n = text.empty() ? 0 : text.size() - 1;
    std::size_t count = 1;
    if (n > 1)
    {
        std::size_t low = 0;
        std::size_t high = n;
        // low + 1 characters are known to fit, or low is still 0; high + 1 characters are taken
        // not to fit. For 10 characters of which 5 fit, low and high start at 0 and 9; lengths 5,
        // 7 and 6 are tried, leaving low 4 and high 5, so count is 5.
        while (high - low > 1)
        {
            const std::size_t middle = (low + high) / 2;
            if (get_text_width(candidate(middle + 1), context, font) <= maximum_width)
                low = middle;
            else
                high = middle;
        }
        count = low + 1;
    }
    return candidate(count);
}

std::wstring shorten_text_for_control(const Control& control, const std::wstring& text, UserInt maximum_width)
{
    if (text.empty())
        return text;
    // Called only for the error it raises when the control has no native handle; the result is not
    // needed. An empty text returns before this and never raises it.
    control.get_handle();
    if (Zelk::NativeFont* font = control.get_font())
        return shorten_text(nullptr, text, *font, maximum_width);
    // A control without a font of its own or inherited measures with the default font.
    const std::unique_ptr<Zelk::NativeFont, void (*)(Zelk::NativeFont*)> font(FontInfo().create_font(), &free_font);
    return shorten_text(nullptr, text, *font, maximum_width);
}

// Keeps the name whole as long as it is narrower than the maximum and lets the folder give way;
// otherwise folder and name share the width. Since shorten_text keeps at least one character and
// the dots, a very small maximum can be exceeded.
std::wstring shorten_path(const std::wstring& path, Zelk::GraphicsContext* context, Zelk::NativeFont& font,
                          UserInt maximum_width)
{
    if (path.empty() || path[0] != L'/')
        return path;
    std::wstring folder;
    std::wstring name;
    Zelk::IO::split_path(path, folder, name);
    const UserInt folder_width = get_text_width(folder, context, font);
    const UserInt name_width = get_text_width(name, context, font);
    if (folder_width + name_width <= maximum_width)
        return path;
    const UserInt slash_width = get_text_width(L"/", context, font);
    // The folder's last character is its slash. It is removed so that the dots come before the
    // slash, which is put back when the parts are joined.
    const std::wstring trimmed_folder = folder.empty() ? folder : folder.substr(0, folder.size() - 1);
    // With a maximum of 100, a name of 60 and a slash of 4, the folder gets 36.
    if (name_width < maximum_width)
        return shorten_text(context, trimmed_folder, font, maximum_width - name_width - slash_width) + L"/" + name;
    // Here the name alone fills the maximum. With a maximum of 100 and a slash of 4, folder and
    // name get 48 each; an extension of 20 leaves 28 for the base.
    const UserInt half = (maximum_width - slash_width).divide_by_int(2);
    // The last dot counts: "a.tar.gz" has base "a.tar" and extension ".gz". A name such as
    // ".profile" is all extension and has an empty base.
    const std::size_t dot = name.rfind(L'.');
    const std::wstring base = dot == std::wstring::npos ? name : name.substr(0, dot);
    const std::wstring extension = dot == std::wstring::npos ? std::wstring() : name.substr(dot);
    const UserInt extension_width = extension.empty() ? UserInt(0.0) : get_text_width(extension, context, font);
    return shorten_text(context, trimmed_folder, font, half) + L"/" +
           shorten_text(context, base, font, half - extension_width) + extension;
}

std::wstring fit_text_to_rect(Zelk::GraphicsContext* context, const std::wstring& text, const Rect& rect,
                              Zelk::NativeFont& font)
{
    if (text.empty())
        return text;
    const double width = (rect.right - rect.left).get_value();
    const double height = (rect.bottom - rect.top).get_value();

    // How many stacked lines fit the height. More lines than characters are never needed.
    std::size_t capacity = 0;
    std::wstring probe = L"|";
    while (capacity <= text.size() && line_height(context, probe, font) <= height)
    {
        probe += L"\r\n|";
        ++capacity;
    }

    // Widths are those of unconstrained lines, so that a word wider than the rectangle is seen
    // as such and cut.
    std::vector<std::wstring> lines;
    for (const std::wstring& raw : split(text, L'\n'))
    {
        // One line more than capacity is enough to show that text was dropped, so the rest need
        // not be measured.
        if (lines.size() > capacity)
            break;
        const std::wstring paragraph = trim_blank(raw);
        // A paragraph that fits keeps its inner spacing; one that goes through the word packing
        // below has runs of spaces reduced to one.
        if (line_width(context, paragraph, font) < width)
        {
            lines.push_back(paragraph);
            continue;
        }
        struct Word
        {
            std::wstring text;
            double width;
        };
        std::vector<Word> words;
        for (const std::wstring& word : split(paragraph, L' '))
        {
            if (word.empty())
                continue;
            // Each word but the first is measured with the space before it, so that adding up the
            // widths gives the width of the joined line.
            words.push_back({word, line_width(context, words.empty() ? word : L" " + word, font)});
        }
        std::size_t k = 0;
        while (k < words.size() && lines.size() <= capacity)
        {
            std::wstring line;
            double sum = 0.0;
            std::size_t added = 0;
            // With a width of 100 and words of 40, 45 and 30, the first two make 85 and the third
            // would make 115, so it starts the next line.
            while (k + added < words.size() && sum + words[k + added].width <= width)
            {
                sum += words[k + added].width;
                if (added > 0)
                    line += L' ';
                line += words[k + added].text;
                ++added;
            }
            if (added > 0)
            {
                lines.push_back(line);
                k += added;
                continue;
            }
            // Not even this word fits: cut it, keeping at least one character so that the
            // packing always moves on.
            std::wstring prefix = words[k].text;
            // A word that was too wide only because of its counted leading space passes this test
            // at once and is kept whole.
            while (prefix.size() > 1 && line_width(context, prefix, font) > width)
                prefix.pop_back();
            lines.push_back(prefix);
            // The remainder replaces the word in place and is measured without a space, since it
            // starts the next line; following words may still join it there.
            const std::wstring rest = words[k].text.substr(prefix.size());
            if (rest.empty())
                ++k;
            else
                words[k] = {rest, line_width(context, rest, font)};
        }
    }

    if (lines.size() <= capacity)
        return join(lines, lines.size());
    // Not even one line fits the height. This must come before capacity - 1 is used as an index,
    // which would wrap around at zero.
    if (capacity == 0)
        return std::wstring();
    std::wstring& last = lines[capacity - 1];
    std::wstring marked = ellipsis;
    // Drops characters from the end until the line and its dots are narrower than the rectangle.
    // If no length fits, or the line is empty, the dots stand alone, even when they are too wide
    // themselves.
    for (std::size_t length = last.size(); length >= 1; --length)
    {
        const std::wstring candidate = last.substr(0, length) + ellipsis;
        if (line_width(context, candidate, font) < width)
        {
            marked = candidate;
            break;
        }
    }
    last = marked;
    return join(lines, capacity);
}

// Note the parameter order: y comes before x. For BP_CENTERED_ABOVE_BOTTOM y is a distance from
// the bottom edge, otherwise it is a top coordinate.
Rect draw_text_badge(Zelk::GraphicsContext& context, Zelk::NativeFont& font, const Rect& bounds,
                     const std::wstring& text, const Zelk::Graphics::Point& inner_margin, UserInt y, UserInt x,
                     std::uint8_t fill_transparency, std::uint8_t text_transparency, int placement, RGBColor fill_color,
                     RGBColor text_color, const Zelk::Graphics::Point& text_offset, std::uint32_t corner_mask,
                     bool wrap, bool shorten)
{
    // 0x60 is TF_WORD_WRAP with TF_NO_PREFIX, 0x50 is TF_SINGLE_LINE with TF_NO_PREFIX.
    const std::uint32_t flags = wrap ? 0x60u : 0x50u;
    const Rect measured = measure_text(&context, text, bounds, font, flags);
    const UserInt twice_x = inner_margin.x.multiply_by_int(2);
    const UserInt twice_y = inner_margin.y.multiply_by_int(2);
    // Limits the box to the width of the bounds: with bounds 200 wide and a margin of 6, a text of
    // 250 is held to 188 and the box is 200. The height has no such limit.
    const UserInt text_width = std::min(measured.get_width(), bounds.get_width() - twice_x);
    const UserInt text_height = measured.get_height();
    const UserInt box_width = text_width + twice_x;
    const UserInt box_height = text_height + twice_y;

    auto half = [](UserInt value) { return value.divide_by_int(2); };
    UserInt left = 0.0;
    UserInt top = 0.0;
    switch (placement)
    {
    case BP_BOTTOM_LEFT:
        left = bounds.left;
        top = bounds.bottom - box_height - 1.0;
        break;
    case BP_BOTTOM_RIGHT:
        left = bounds.right - box_width - 1.0;
        top = bounds.bottom - box_height - 1.0;
        break;
    case BP_CENTERED_AT_Y:
        left = bounds.left + half(bounds.get_width() - box_width);
        top = y;
        break;
    case BP_CENTERED:
        left = bounds.left + half(bounds.get_width() - box_width);
        top = bounds.top + half(bounds.get_height() - box_height);
        break;
    case BP_CENTERED_ABOVE_BOTTOM:
        left = bounds.left + half(bounds.get_width() - box_width);
        top = bounds.bottom - box_height - y;
        break;
    case BP_CENTERED_ON_X:
        left = x - half(box_width);
        top = y;
        break;
    case BP_ENDING_AT_X:
        left = x - box_width;
        top = y;
        break;
    case BP_AT_POINT:
        left = x;
        top = y;
        break;
    default:
        break;
    }
    const Rect box{left, top, left + box_width, top + box_height};

    // The outline, clockwise from (X, Y + 3): a radius-3 arc centred 3 units inside each corner of the mask,
    // a square corner elsewhere.
    const Zelk::NativeRect area{left.get_value(), top.get_value(), box_width.get_value(), box_height.get_value()};
    const double x0 = area.x;
    const double y0 = area.y;
    const double x1 = area.x + area.width;
    const double y1 = area.y + area.height;
    constexpr double radius = 3.0;
    Zelk::NativePath outline;
    outline.move_to({x0, y0 + radius});
    // Angles grow clockwise on screen because y points down: 180 is left, 270 or -90 up, 0 right
    // and 90 down. This arc starts exactly at the point of move_to, so it needs no line before it.
    if (corner_mask & BC_TOP_LEFT)
        outline.arc_around({x0 + radius, y0 + radius}, radius, 180.0, 270.0);
    else
        outline.line_to({x0, y0});
    if (corner_mask & BC_TOP_RIGHT)
    {
        outline.line_to({x1 - radius, y0});
        outline.arc_around({x1 - radius, y0 + radius}, radius, -90.0, 0.0);
    }
    else
        outline.line_to({x1, y0});
    if (corner_mask & BC_BOTTOM_RIGHT)
    {
        outline.line_to({x1, y1 - radius});
        outline.arc_around({x1 - radius, y1 - radius}, radius, 0.0, 90.0);
    }
    else
        outline.line_to({x1, y1});
    if (corner_mask & BC_BOTTOM_LEFT)
    {
        outline.line_to({x0 + radius, y1});
        outline.arc_around({x0 + radius, y1 - radius}, radius, 90.0, 180.0);
    }
    else
        outline.line_to({x0, y1});
    {
        // The inner block ends the layer before the text is drawn, so the fill's transparency does
        // not affect the text. Transparency 0 gives alpha 1, 51 gives 0.8 and 255 gives 0.
        TransparencyLayer layer(context, 1.0f - static_cast<float>(fill_transparency) / 255.0f, area);
        fill_region(layer.context(), Region(Zelk::CGPath_Wrapper(outline), true), fill_color);
    }

    const std::uint32_t text_flags = (flags | (shorten ? TF_END_ELLIPSIS : 0u)) | TF_CENTER;
    Rect text_rect{left + inner_margin.x, top + inner_margin.y, left + inner_margin.x + text_width,
                   top + inner_margin.y + text_height};
    if (text_transparency == 0)
    {
        draw_text(context, text, text_rect, font, text_color, text_flags);
    }
    else
    {
        // text_offset is applied only to text with some transparency; the returned box does not
        // include it.
        text_rect = {text_rect.left + text_offset.x, text_rect.top + text_offset.y, text_rect.right + text_offset.x,
                     text_rect.bottom + text_offset.y};
        const Zelk::NativeRect text_area =
            Zelk::NativeRect::from_corners(text_rect.left.get_value(), text_rect.top.get_value(),
                                           text_rect.right.get_value(), text_rect.bottom.get_value());
        TransparencyLayer layer(context, 1.0f - static_cast<float>(text_transparency) / 255.0f, text_area);
        draw_text(layer.context(), text, text_rect, font, text_color, text_flags);
    }
    return box;
}

std::wstring format_real_short(double value)
{
    const double x = Zelk::Math::round(value * 100.0) / 100.0;
    // The decimals follow the hundredths of x's own fraction: for 2.3 that is 0.2999…, so 29 and two decimals.
    unsigned decimals = 0;
    // For infinity or NaN the subtraction below would yield NaN and select two decimals; skipping
    // it leaves 0.
    if (std::isfinite(x))
    {
        // 12.5 gives 50 and so one decimal, 12.25 gives 25 and so two. Negative values work alike,
        // since trunc and fmod keep the sign and -0.0 equals 0.0.
        const double c = std::trunc((x - std::trunc(x)) * 100.0);
        decimals = c == 0.0 ? 0u : (std::fmod(c, 10.0) == 0.0 ? 1u : 2u);
    }
    return Zelk::Strings::format_real_wide(x, decimals, false);
}

} // namespace Controls::Utils
