/*
 * Paints one list row from the outside in: a header band is cut from the top, a gap band from the
 * bottom, and the background and text fill what is left. The list's model decides which bands a
 * row has and how high they are. The bold font is made when a header is first painted and kept for
 * later calls.
 */
#include "Application/Editors/InputRowPainter.h"

#include "Controls/DrawingOperations.h"
#include "Controls/Lists/ListBox.h"
#include "Controls/SystemColors.h"
#include "Controls/TextDrawing.h"

namespace PVN
{

namespace
{

constexpr std::uint32_t TEXT_FLAGS =
    Controls::TF_VCENTER | Controls::TF_SINGLE_LINE | Controls::TF_NO_PREFIX | Controls::TF_END_ELLIPSIS;

Controls::RGBColor colour_of(const InputGroups::Colour& colour)
{
    return Controls::RGBColor{colour.red, colour.green, colour.blue};
}

Zelk::Graphics::Rect rect_of(const Controls::ControlRect& rect)
{
    return {rect.left, rect.top, rect.right, rect.bottom};
}

} // namespace

double InputRowPainter::measure(const Controls::ListBox& list, std::int32_t)
{
    // The row index has no name because all rows get the same height.
    return list.model().get_line_height();
}

Controls::ControlRect InputRowPainter::paint(Controls::ListBox& list, const Controls::DrawItemEventArgs& arguments,
                                             InputGroups::Category category, const std::wstring& text,
                                             double text_right_inset)
{
    Zelk::GraphicsContext& context = *arguments.context;
    // There is no row to ask the model about here, so the area is only filled and an empty
    // rectangle returned.
    if (arguments.index < 0)
    {
        Controls::Utils::fill_region_syscolor(context, arguments.region, 0);
        return {};
    }
    const Controls::ListBoxModel& model = list.model();
    Controls::ControlRect row = arguments.item_rect;
    Zelk::NativeFont& font = Controls::font_or_default(list, m_regular);
    if (model.get_separator(arguments.index, true))
    {
        const Controls::ControlRect band{row.left, row.top, row.right, row.top + model.get_separator_height(true)};
        Controls::Utils::fill_rect_syscolor(context, rect_of(band), 0);
        // The swatch is 7 by 7, from 3 to 10 across, and the caption's rectangle starts at 10. The
        // space that begins each caption keeps the two apart.
        Controls::Utils::draw_framed_rect(
            context, rect_of({band.left + 3, band.top + 4, band.left + 10, band.top + 11}),
            colour_of(InputGroups::get_fill_colour(category)), colour_of(InputGroups::get_frame_colour(category)));
        // Derived from the row font at the first header. Later calls use it as it is.
        if (!m_bold)
        {
            Controls::FontInfo info = Controls::FontInfo::from_font(&font);
            info.style |= 1;
            m_bold.reset(info.create_font());
        }
        Controls::Utils::draw_text(context, InputGroups::get_caption(category),
                                   rect_of({band.left + 10, band.top, band.right, band.bottom}), *m_bold,
                                   Controls::Utils::get_system_color(1000), TEXT_FLAGS);
        // Shrinks the row so that the background fill further down does not paint over the header.
        row.top = band.bottom;
    }
    if (model.get_separator(arguments.index, false))
    {
        const Controls::ControlRect band{row.left, row.bottom - model.get_separator_height(false), row.right,
                                         row.bottom};
        Controls::Utils::fill_rect_syscolor(context, rect_of(band), 0);
        row.bottom = band.top;
    }
    Controls::RGBColor background = Controls::Utils::get_system_color(0);
    Controls::RGBColor colour = Controls::Utils::get_system_color(1000);
    // A selected row changes its text colour only while the list has the focus. Without it, the
    // row gets a blended background and keeps the normal text colour.
    if (arguments.selected && list.is_focused())
    {
        background = Controls::Utils::get_system_color(4);
        colour = Controls::Utils::get_system_color(1001);
    }
    else if (arguments.selected)
        background = Controls::Utils::blend_system_colors(0, 4, 20);
    Controls::Utils::fill_rect(context, rect_of(row), background);
    // The inset shortens the text only. In a row from 0 to 200 with an inset of 16 the text runs
    // from 10 to 184, while the background and the returned rectangle keep the full width for the
    // caller's own drawing.
    Controls::Utils::draw_text(context, L" " + text,
                               rect_of({row.left + 10, row.top, row.right - text_right_inset, row.bottom}), font,
                               colour, TEXT_FLAGS);
    return row;
}

} // namespace PVN
