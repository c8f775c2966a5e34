#include "Controls/Widgets/InfoTextLabel.h"

#include "Controls/DrawingOperations.h"
#include "Controls/SystemColors.h"
#include "Controls/TextDrawing.h"

namespace Controls
{

InfoTextLabel::InfoTextLabel(Control* parent) : CustomDrawControl(parent, 0)
{
    construct_or_release([&] {
        create_view(false, false);
        set_capture_buttons(CAPTURE_LEFT | CAPTURE_RIGHT | CAPTURE_OTHER);
    });
}

InfoTextLabel::~InfoTextLabel()
{
    prepare_destruction();
}

void InfoTextLabel::set_text(const std::wstring& text)
{
    if (text == m_text)
        return;
    m_text = text;
    invalidate();
}

void InfoTextLabel::set_indent(double indent)
{
    if (indent == m_indent)
        return;
    m_indent = indent;
    invalidate();
}

bool InfoTextLabel::on_render(Zelk::GraphicsContext& context, const Region&)
{
    const ControlRect bounds = get_bounds();
    const double width = bounds.width();
    const double height = bounds.height();
    Utils::fill_rect_syscolor(context, {0, 0, width, height}, 2001);
    Utils::draw_text(context, m_text, {m_indent, 0, width, height}, font_or_default(*this, m_font),
                     Utils::get_system_color(Utils::COLOR_DISABLED_TEXT), TF_SINGLE_LINE | TF_VCENTER | TF_NO_PREFIX);
    Utils::fill_rect(context, {0, height - 1, width, height},
                     Utils::blend_system_colors(2001, Utils::COLOR_DISABLED_TEXT, 50));
    return true;
}

} // namespace Controls
