// The native segmented control of a SegmentedControl: its segments, their labels, images and
// tooltips, the selection, and the width that fits the labels.
#pragma once

#include "Controls/ChildControl.h"

#include <cstdint>
#include <string>

namespace Controls
{

class SegmentedView : public ChildControl
{
public:
    // Segments of width 24 with the tags 1001, 1002, …; one selected at a time.
    SegmentedView(Control* parent, std::uint32_t segment_count);
    ~SegmentedView() override;

    void release() override;
    void dispose() override;
    void dispatch_event(MessageEvent& event) override;

    std::uint32_t get_segment_count() const { return m_segment_count; }
    // The picture and its "@2x" twin when present.
    void set_segment_image(std::uint32_t index, const std::wstring& path);
    void set_segment_text(std::uint32_t index, const std::wstring& label, const std::wstring& tooltip);
    bool is_segment_selected(std::uint32_t index) const;
    void select_segment(std::uint32_t index);
    // Sizes each segment to its label and the view to the segments; the new bounds.
    ControlRect fit_width();
    // Zelk::StateError "Unexpected segment index (%u) for control %ls." past the last segment.
    void check_index(std::uint32_t index) const;

    ControlEvent change_event;

private:
    std::uint32_t m_segment_count;
};

} // namespace Controls
