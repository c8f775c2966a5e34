#include "Controls/Widgets/Label.h"
#include "Controls/Widgets/MappableControl.h"

namespace Controls
{

namespace
{

constexpr double HORIZONTAL_INSET = 4;
constexpr double VERTICAL_INSET = 3;
constexpr double LABEL_RADIUS = 1;

} // namespace

MappableControl::MapSourceLabel::MapSourceLabel(MappableControl* parent) : CustomPanel(parent)
{
    construct_or_release([&] {
        set_bounds({0, 0, 2 * HORIZONTAL_INSET + 1, 2 * VERTICAL_INSET + 1});
        m_label = new Label(this);
        m_label->set_bounds({HORIZONTAL_INSET, VERTICAL_INSET, HORIZONTAL_INSET + 1, VERTICAL_INSET + 1});
        m_label->set_anchors(ANCHOR_LEFT | ANCHOR_TOP | ANCHOR_RIGHT | ANCHOR_BOTTOM);
        set_radius(LABEL_RADIUS);
        apply_colors();
    });
}

MappableControl::MapSourceLabel::~MapSourceLabel()
{
    prepare_destruction();
}

void MappableControl::MapSourceLabel::release()
{
    // The label is a child of the panel: its release releases and deletes it.
    m_label = nullptr;
    CustomPanel::release();
}

void MappableControl::MapSourceLabel::apply_colors()
{
    const RGBColor fill = Utils::blend_system_colors(1, Utils::COLOR_TEXT, 4);
    if (m_label != nullptr)
        m_label->set_background_color(fill);
    set_frame_color(Utils::blend_system_colors(1, Utils::COLOR_TEXT, 8));
    set_background_color(fill);
}

void MappableControl::MapSourceLabel::set_text(const std::wstring& text)
{
    if (m_label != nullptr)
        m_label->set_text(text);
}

void MappableControl::MapSourceLabel::on_bounds_changed(ResizeMoveEvent& event)
{
    CustomPanel::on_bounds_changed(event);
    // The panel's shape: a rounded rectangle of its size.
    const ControlRect bounds = get_bounds();
    set_clip_region(Region(0, 0, bounds.width(), bounds.height(), LABEL_RADIUS, LABEL_RADIUS));
}

void MappableControl::MapSourceLabel::refresh()
{
    apply_colors();
    CustomPanel::refresh();
}

} // namespace Controls
