#include "Application/Browser/BrowserRenderStrip.h"

#include "Application/Browser/RenderStripLayout.h"

#include "Controls/PushButton.h"
#include "Controls/Widgets/Bevel.h"
#include "Controls/Widgets/ComboBox.h"
#include "Controls/Widgets/Panel.h"
#include "Controls/Widgets/ProgressBar.h"
#include "Controls/Widgets/SegmentedControl.h"

#include <algorithm>

namespace PVN
{

namespace
{

Controls::ControlRect to_control(const RenderStripLayout::Rect& r)
{
    return {r.left, r.top, r.right, r.bottom};
}

RenderStripLayout::Rect to_layout(const Controls::ControlRect& r)
{
    return {r.left, r.top, r.right, r.bottom};
}

template <class Control>
Control* place(Control* control, const Controls::ControlRect& bounds, std::uint32_t anchors)
{
    control->set_bounds(bounds);
    control->set_anchors(anchors);
    control->set_visible(true);
    return control;
}

constexpr std::uint32_t LT = Controls::ANCHOR_LEFT | Controls::ANCHOR_TOP;

} // namespace

BrowserRenderStrip::BrowserRenderStrip(Controls::Control* parent, const Controls::ControlRect& band)
{
    const RenderStripLayout::Initial places = RenderStripLayout::initial(band.height());
    m_strip = place(new Controls::Panel(parent, Controls::PANEL_PLAIN), {band.left, band.top, band.left + 300, band.bottom},
                    Controls::ANCHOR_LEFT | Controls::ANCHOR_BOTTOM);
    m_strip->set_visible(false);
    m_draft_mode_button = place(new Controls::PushButton(m_strip, false), to_control(places.draft_button), LT);
    m_draft_mode_button->set_text(L"Draft Mode");
    m_draft_mode_button->set_mode(1);
    m_draft_mode_button->set_focus_order(8000001);
    // Draft rendering comes with the later rendering commands.
    m_draft_mode_button->set_enabled(false);
    m_bevel = place(new Controls::Bevel(m_strip, 0), to_control(places.bevel), LT | Controls::ANCHOR_BOTTOM);
    m_channels_combo = place(new Controls::ComboBox(m_strip, 1, 0), to_control(places.combo), LT);
    m_channels_combo->set_focus_order(8000002);
    m_channels_button = place(new Controls::PushButton(m_strip, false), to_control(places.button), LT);
    m_channels_button->set_text(L"...");
    m_channels_button->set_focus_order(8000104);
    m_channels_button->set_enabled(false);
    m_progress = place(new Controls::ProgressBar(m_strip), to_control(places.progress), LT);
    m_progress->set_range(0, 100);
    RenderStripLayout::Rect segments = places.combo;
    segments.top = places.draft_button.top;
    segments.bottom = places.draft_button.bottom;
    segments.right = segments.left + 60;
    m_channels_segments = place(new Controls::SegmentedControl(m_strip, 1, false), to_control(segments), LT);
}

void BrowserRenderStrip::show_channels()
{
    m_channels_combo->clear();
    m_channels_combo->add_item(L"Image");
    m_channels_combo->set_selected_index(0);
    m_channels_segments->begin_update();
    m_channels_segments->set_segment_text(0, L"Image", L"The filter's result");
    m_channels_segments->end_update();
    m_channels_segments->fit_to_segments();
    m_channels_segments->set_selected_segment(0);
    m_strip->set_visible(true);
}

void BrowserRenderStrip::hide()
{
    m_strip->set_visible(false);
}

void BrowserRenderStrip::layout(double apply_button_left, bool force)
{
    if (!force && !m_strip->is_visible())
        return;
    const Controls::ControlRect strip = m_strip->get_bounds();
    RenderStripLayout::Input input;
    input.band_height = strip.height();
    input.strip_left = strip.left;
    input.apply_button_left = apply_button_left;
    input.segments = to_layout(m_channels_segments->get_bounds());
    input.combo = to_layout(m_channels_combo->get_bounds());
    input.button = to_layout(m_channels_button->get_bounds());
    input.progress = to_layout(m_progress->get_bounds());
    const RenderStripLayout::Result result = RenderStripLayout::layout(input);
    m_channels_segments->set_visible(result.show_segments);
    m_channels_combo->set_visible(!result.show_segments);
    m_channels_button->set_bounds(to_control(result.button));
    m_progress->set_bounds(to_control(result.progress));
    m_strip->set_bounds({strip.left, strip.top, strip.left + result.strip_width, strip.bottom});
}

void BrowserRenderStrip::set_progress(std::int32_t percent)
{
    m_progress->set_position(static_cast<std::uint32_t>(std::clamp(percent, 0, 100)));
}

std::int32_t BrowserRenderStrip::get_progress() const
{
    return m_progress->get_position();
}

} // namespace PVN
