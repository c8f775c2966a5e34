// Wrappers of the pop-up button (a list to choose one title from; each choice raises
// EC_EVENT_CONTROL_HIT through the control target) and of the titled box, whose children are
// placed in its content area.
#pragma once

#include "Zelk_UI_Qt/NSView_Wrapper.h"

namespace Zelk
{

class NSPopUpButton_Wrapper : public NSView_Wrapper
{
public:
    // Measured on a pop-up button like this one.
    double get_text_baseline() const override;
    explicit NSPopUpButton_Wrapper(const NativeRect& frame);

    // The widget reaches 2 beyond the reported frame on every side (when at least 4 by 4); the
    // button is painted and hit within the reported frame.
    NativeRect get_frame() const override;
    NativeRect get_drawn_frame() const override;
    void set_frame(const NativeRect& frame) override;
    void add_item(const std::u16string& title) override;
    // Indexes outside the list (for insertion: beyond its end) fail with CocoaRuntimeError.
    void insert_item(const std::u16string& title, std::int32_t index) override;
    void remove_item(std::int32_t index) override;
    std::int32_t get_item_count() const override;
    std::int32_t get_selected_index() const override;
    // -1 selects nothing.
    void select_item(std::int32_t index) override;
    std::optional<std::u16string> get_selected_title() const override;
    // CocoaRuntimeError for an index outside the list.
    std::u16string get_item_title(std::int32_t index) const;

protected:
    ~NSPopUpButton_Wrapper() override = default;
};

class NSBox_Wrapper : public NSView_Wrapper
{
public:
    explicit NSBox_Wrapper(const NativeRect& frame);

    // Children are placed in the content area below the title: their container offset is
    // (-4, -14), which keeps the frames they report.
    void add_subview(NSView_Wrapper& child) override;
    // The widget reaches 3 beyond the reported frame left, right and below.
    NativeRect get_frame() const override;
    void set_frame(const NativeRect& frame) override;

protected:
    ~NSBox_Wrapper() override = default;
};

} // namespace Zelk
