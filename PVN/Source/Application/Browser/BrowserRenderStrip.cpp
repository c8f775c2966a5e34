/*
 * Builds a strip of controls inside one panel and keeps two selectors, a combo box and a segmented
 * control, showing the same list of channels. show_channels fills both, then hands over to
 * select_channel for the choice, and a later layout call decides which of the two is visible. A
 * change made by the user runs through a change event to report, which passes the position to the
 * handler set for that selector. m_quiet is shared by all these steps and silences report while
 * the strip changes the selectors itself.
 */
#include "Application/Browser/BrowserRenderStrip.h"

#include "Application/Browser/RenderStripLayout.h"

#include "Controls/Widgets/Bevel.h"
#include "Controls/Widgets/ComboBox.h"
#include "Controls/Widgets/Panel.h"
#include "Controls/Widgets/ProgressBar.h"
#include "Controls/Widgets/PushButton.h"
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

// Returns the control it was given, so that creating, placing and storing it fit in one
// expression. It also makes the control visible, so one that must start hidden has to be hidden
// after this call.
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
    // Only the band's height goes into the starting places; the strip's own left edge is applied
    // through the panel below.
    const RenderStripLayout::Initial places = RenderStripLayout::initial(band.height());
    // The width of 300 is provisional: layout later replaces the right edge and keeps the other
    // three.
    m_strip =
        place(new Controls::Panel(parent, Controls::PANEL_PLAIN), {band.left, band.top, band.left + 300, band.bottom},
              Controls::ANCHOR_LEFT | Controls::ANCHOR_BOTTOM);
    // Undoes the visibility that place has just set; show_channels shows the strip once there are
    // channels to offer.
    m_strip->set_visible(false);
    m_draft_mode_button = place(new Controls::PushButton(m_strip, false), to_control(places.draft_button), LT);
    m_draft_mode_button->set_text(L"Draft Mode");
    m_draft_mode_button->set_mode(1);
    m_draft_mode_button->set_tooltip_provider(
        [](const Zelk::NativePoint&) { return std::wstring(L"Reduces rendering quality for faster preview."); });
    m_draft_mode_button->set_focus_order(8000001);
    // Draft rendering comes with the later rendering commands.
    m_draft_mode_button->set_enabled(false);
    m_render_strip_bevel =
        place(new Controls::Bevel(m_strip, 0), to_control(places.bevel), LT | Controls::ANCHOR_BOTTOM);
    m_channels_combo = place(new Controls::ComboBox(m_strip, 1, 0), to_control(places.combo), LT);
    m_channels_combo->set_focus_order(8000002);
    m_channels_button = place(new Controls::PushButton(m_strip, false), to_control(places.button), LT);
    m_channels_button->set_text(L"...");
    m_channels_button->set_focus_order(8000104);
    m_channels_button->set_enabled(false);
    m_render_progress = place(new Controls::ProgressBar(m_strip), to_control(places.progress), LT);
    m_render_progress->set_range(0, 100);
    // The first segmented control shares the combo box's left edge but takes the draft button's
    // top and bottom. With a combo box starting at 100, it spans 100 to 160.
    RenderStripLayout::Rect segments = places.combo;
    segments.top = places.draft_button.top;
    segments.bottom = places.draft_button.bottom;
    segments.right = segments.left + 60;
    m_channels_segments = place(new Controls::SegmentedControl(m_strip, 1, false), to_control(segments), LT);
    // The adapter is bound to this object, so the strip must outlive the events of its controls.
    m_channels_segments->change_event.set_handler(
        Zelk::Events::make_invoke_adapter(this, &BrowserRenderStrip::on_segment_changed));
    m_channels_combo->change_event.set_handler(
        Zelk::Events::make_invoke_adapter(this, &BrowserRenderStrip::on_combo_changed));
}

void BrowserRenderStrip::show_channels(const std::vector<Channel>& channels, std::size_t selected)
{
    // The former value is kept rather than assuming false. select_channel, called below, then
    // restores true, and the handlers stay silent until this method has finished.
    const bool quiet = m_quiet;
    m_quiet = true;
    try
    {
        m_channels_combo->clear();
        for (const Channel& channel : channels)
            m_channels_combo->add_item(channel.label);
        // The segment count is fixed when a segmented control is made: a new one replaces the old.
        const std::uint32_t count = static_cast<std::uint32_t>(std::max<std::size_t>(channels.size(), 1));
        // A control that already has the right count is kept and only its texts change.
        if (m_channels_segments == nullptr || m_channels_segments->get_segment_count() != count)
        {
            if (m_channels_segments != nullptr)
                m_segments_bounds = m_channels_segments->get_bounds();
            release_segments();
            // The new control takes the bounds of the one released, also when release_segments ran
            // long before this call. Its change handler has to be attached again, since the old
            // one went with the old control.
            m_channels_segments = place(new Controls::SegmentedControl(m_strip, count, false), m_segments_bounds, LT);
            m_channels_segments->set_focus_order(8000003);
            m_channels_segments->change_event.set_handler(
                Zelk::Events::make_invoke_adapter(this, &BrowserRenderStrip::on_segment_changed));
        }
        m_channels_segments->begin_update();
        for (std::size_t index = 0; index < channels.size(); ++index)
            m_channels_segments->set_segment_text(static_cast<std::uint32_t>(index), channels[index].label,
                                                  channels[index].tooltip);
        m_channels_segments->end_update();
        // The fit depends on the texts, so it follows them.
        m_channels_segments->fit_to_segments();
        select_channel(selected);
    }
    catch (...)
    {
        m_quiet = quiet;
        throw;
    }
    m_quiet = quiet;
    // Reached only when filling succeeded; after an exception the strip stays as visible as it
    // was.
    m_strip->set_visible(true);
}

void BrowserRenderStrip::select_channel(std::size_t position)
{
    const bool quiet = m_quiet;
    m_quiet = true;
    try
    {
        // Each selector checks the position against its own count, and one that lacks it keeps its
        // present choice.
        if (static_cast<std::int32_t>(position) < m_channels_combo->get_count())
            m_channels_combo->set_selected_index(static_cast<std::int32_t>(position));
        if (m_channels_segments != nullptr && position < m_channels_segments->get_segment_count())
            m_channels_segments->set_selected_segment(static_cast<std::uint32_t>(position));
    }
    catch (...)
    {
        m_quiet = quiet;
        throw;
    }
    m_quiet = quiet;
}

void BrowserRenderStrip::on_combo_changed(const Controls::ControlNotificationEventArgs&)
{
    const std::int32_t index = m_channels_combo->get_selected_index();
    // A negative index means that no entry is chosen, and nothing is reported.
    if (index >= 0)
        report(m_combo_handler, static_cast<std::size_t>(index));
}

void BrowserRenderStrip::on_segment_changed(const Controls::ControlNotificationEventArgs&)
{
    // The lowest selected segment is reported; with none selected the handler is not called.
    for (std::uint32_t index = 0; index < m_channels_segments->get_segment_count(); ++index)
        if (m_channels_segments->is_segment_selected(index))
        {
            report(m_segment_handler, index);
            return;
        }
}

void BrowserRenderStrip::report(const std::function<void(std::size_t)>& handler, std::size_t position)
{
    if (!m_quiet && handler)
        handler(position);
}

void BrowserRenderStrip::release_segments()
{
    if (m_channels_segments == nullptr)
        return;
    Controls::SegmentedControl* segments = m_channels_segments;
    // The member is cleared before the control is torn down, so layout or select_channel, if
    // reached meanwhile, finds no segments and leaves them alone. The control leaves the strip's
    // children before it is deleted, so that the strip keeps no dangling pointer.
    m_channels_segments = nullptr;
    m_segments_bounds = segments->get_bounds();
    segments->release();
    m_strip->remove_child(segments);
    delete segments;
}

void BrowserRenderStrip::hide()
{
    m_strip->set_visible(false);
}

void BrowserRenderStrip::layout(double apply_button_left, bool force)
{
    // Without the segments (the window goes) nothing is placed.
    if ((!force && !m_strip->is_visible()) || m_channels_segments == nullptr)
        return;
    const Controls::ControlRect strip = m_strip->get_bounds();
    RenderStripLayout::Input input;
    input.band_height = strip.height();
    input.strip_left = strip.left;
    input.apply_button_left = apply_button_left;
    input.segments = to_layout(m_channels_segments->get_bounds());
    input.combo = to_layout(m_channels_combo->get_bounds());
    input.button = to_layout(m_channels_button->get_bounds());
    input.progress = to_layout(m_render_progress->get_bounds());
    const RenderStripLayout::Result result = RenderStripLayout::layout(input);
    // Exactly one selector is shown. Neither is moved here; only the button, the progress bar and
    // the strip's right edge take new places.
    m_channels_segments->set_visible(result.show_segments);
    m_channels_combo->set_visible(!result.show_segments);
    m_channels_button->set_bounds(to_control(result.button));
    m_render_progress->set_bounds(to_control(result.progress));
    m_strip->set_bounds({strip.left, strip.top, strip.left + result.strip_width, strip.bottom});
}

void BrowserRenderStrip::set_progress(std::int32_t percent, bool dimmed)
{
    // Clamping comes before the cast, as a negative number would turn into a huge unsigned one: -5
    // gives 0 and 130 gives 100, the ends of the bar's range.
    m_render_progress->set_position(static_cast<std::uint32_t>(std::clamp(percent, 0, 100)));
    m_render_progress->set_dimmed(dimmed);
}

bool BrowserRenderStrip::is_progress_dimmed() const
{
    return m_render_progress->is_dimmed();
}

std::int32_t BrowserRenderStrip::get_progress() const
{
    return m_render_progress->get_position();
}

} // namespace PVN
