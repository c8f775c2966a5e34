// The row under the preview of the main window: Draft Mode, the render channels (segments or a drop-down list,
// whichever fits), the channels button and the render progress. Hidden while no filter is loaded.
#pragma once

#include "Controls/Control.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace Controls
{
class Bevel;
class ComboBox;
class Panel;
class ProgressBar;
class PushButton;
class SegmentedControl;
} // namespace Controls

namespace PVN
{

class BrowserRenderStrip
{
public:
    // Built hidden in the bottom band of the parent, from its left edge.
    BrowserRenderStrip(Controls::Control* parent, const Controls::ControlRect& band);
    BrowserRenderStrip(const BrowserRenderStrip&) = delete;
    BrowserRenderStrip& operator=(const BrowserRenderStrip&) = delete;

    // Places the channel selector, the button and the progress bar so that the strip stays clear of the button
    // whose left edge is given; does nothing while hidden unless forced.
    void layout(double apply_button_left, bool force);
    struct Channel
    {
        std::wstring label;
        std::wstring tooltip;
    };

    // Offers the channels in their order, the one at the position chosen, and shows the strip. The segments are
    // made anew, one per channel.
    void show_channels(const std::vector<Channel>& channels, std::size_t selected);
    // Chooses the position in the combo box and the segments; neither reports the change.
    void select_channel(std::size_t position);
    // Called with the position the user chose in the combo box.
    void set_combo_handler(std::function<void(std::size_t position)> handler) { m_combo_handler = std::move(handler); }
    // Called with the position of the segment the user selected.
    void set_segment_handler(std::function<void(std::size_t position)> handler)
    {
        m_segment_handler = std::move(handler);
    }
    void hide();
    // Releases and deletes the channel segments (the window goes); the next show_channels makes them again.
    void release_segments();
    // The bar shows plain while a render runs and dimmed while nothing runs or the render is complete.
    void set_progress(std::int32_t percent, bool dimmed);
    std::int32_t get_progress() const;
    bool is_progress_dimmed() const;

    Controls::Panel& get_panel() const { return *m_strip; }
    Controls::PushButton& get_draft_mode_button() const { return *m_draft_mode_button; }
    Controls::ComboBox& get_channels_combo() const { return *m_channels_combo; }
    Controls::SegmentedControl& get_channels_segments() const { return *m_channels_segments; }
    Controls::PushButton& get_channels_button() const { return *m_channels_button; }

private:
    void on_combo_changed(const Controls::ControlNotificationEventArgs& arguments);
    void on_segment_changed(const Controls::ControlNotificationEventArgs& arguments);
    void report(const std::function<void(std::size_t)>& handler, std::size_t position);

    Controls::Panel* m_strip = nullptr;
    Controls::PushButton* m_draft_mode_button = nullptr;
    Controls::Bevel* m_render_strip_bevel = nullptr;
    Controls::ComboBox* m_channels_combo = nullptr;
    Controls::PushButton* m_channels_button = nullptr;
    Controls::ProgressBar* m_render_progress = nullptr;
    Controls::SegmentedControl* m_channels_segments = nullptr;
    // Where the segments stand, kept while none exist.
    Controls::ControlRect m_segments_bounds;
    std::function<void(std::size_t)> m_combo_handler;
    std::function<void(std::size_t)> m_segment_handler;
    // Set while the strip itself changes the selectors.
    bool m_quiet = false;
};

} // namespace PVN
