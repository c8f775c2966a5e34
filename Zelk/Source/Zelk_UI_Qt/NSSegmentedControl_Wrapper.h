// Wrapper of the segmented control: a row of segments with labels, images, tags and tooltips,
// selected one at a time, any number at a time or only while pressed. A click raises
// EC_EVENT_SEGMENTED_ACTION through the wrapper's control target.
#pragma once

#include "Zelk_UI_Qt/NSView_Wrapper.h"

namespace Zelk
{

enum NativeSegmentTracking : std::int32_t
{
    NST_SELECT_ONE = 0,
    NST_SELECT_ANY = 1,
    NST_MOMENTARY = 2,
};

class NSSegmentedControl_Wrapper : public NSView_Wrapper
{
public:
    static NSSegmentedControl_Wrapper* create(const NativeRect& frame);

    // The reported frame is the widget's moved down by one.
    NativeRect get_frame() const override;
    void set_frame(const NativeRect& frame) override;
    void set_segment_count(std::int32_t count) override;
    // A width of 0 sizes the segment to its content. Segment numbers outside the control fail
    // with CocoaRuntimeError.
    void set_segment_width(std::int32_t segment, double width) override;
    double get_segment_width(std::int32_t segment) const override;
    void set_tracking_mode(std::int32_t mode) override;
    void set_segment_tag(std::int32_t tag, std::int32_t segment) override;
    std::int32_t get_segment_tag(std::int32_t segment) const;
    void set_segment_image(const QImage& image, const QImage* second, std::int32_t segment) override;
    void set_segment_label(const std::u16string& label, std::int32_t segment) override;
    void set_segment_tooltip(const std::u16string& text, std::int32_t segment) override;
    std::u16string get_segment_label(std::int32_t segment) const override;
    void set_selected_segment(std::int32_t segment) override;
    std::int32_t get_selected_segment() const override;
    bool is_segment_selected(std::int32_t segment) const;

protected:
    explicit NSSegmentedControl_Wrapper(const NativeRect& frame);
    ~NSSegmentedControl_Wrapper() override = default;
};

} // namespace Zelk
