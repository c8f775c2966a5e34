// A row of segments of which exactly one is selected: the tool switch of the preview windows (image
// segments) and text switches whose segments fit their labels. A panel that owns its segmented
// view, checks segment indexes, forwards the view's changes and fits its width to the segments.
#pragma once

#include "Controls/Widgets/Panel.h"

#include <cstdint>
#include <string>

namespace Controls
{

class SegmentedView;

class DataEventArgs : public Zelk::Events::BaseEventArgs, public Zelk::Features::NonAssignable
{
public:
    explicit DataEventArgs(Control* sender_control) : sender(sender_control) {}
    Control* sender;
    void* data = nullptr;
};

class SegmentedControl : public Panel
{
public:
    // Zelk::StateError "Unexpected empty segment control." for no segments.
    SegmentedControl(Control* parent, std::uint32_t segment_count, bool image_segments);
    ~SegmentedControl() override;

    void release() override;
    void dispose() override;
    // The view takes the control's size, 3 units lower.
    void set_bounds(const ControlRect& rect) override;
    // Only the segments change their state.
    void set_enabled(bool enabled) override;
    // The view takes part in the focus order in place of the panel.
    void set_focus_order(std::uint32_t number) override;

    // Each checks the index: Zelk::StateError "Unexpected segment index (%u) for control %ls.".
    void set_segment_image(std::uint32_t index, const std::wstring& path);
    void set_segment_text(std::uint32_t index, const std::wstring& label, const std::wstring& tooltip);
    bool is_segment_selected(std::uint32_t index) const;
    // Raises change_event, also for the selected segment.
    void set_selected_segment(std::uint32_t index);
    // Accepted without effect.
    void set_segment_disabled_image(std::uint32_t, const std::wstring&) {}
    void use_image_segments() {}

    // Labels set inside a bracket fit the control once, at the last end_update.
    void begin_update() { ++m_update_count; }
    void end_update();
    void fit_to_segments();

    SegmentedView* get_view() const { return m_view; }
    std::uint32_t get_segment_count() const { return m_segment_count; }
    bool has_image_segments() const { return m_image_segments; }

    // Raised with the view as sender.
    ControlEvent change_event;
    ControlEvent data_event;

private:
    void on_view_change(const ControlNotificationEventArgs& arguments);
    void check_index(std::uint32_t index) const;

    std::uint32_t m_segment_count;
    bool m_image_segments;
    std::int32_t m_update_count = 0;
    SegmentedView* m_view = nullptr;
};

} // namespace Controls
