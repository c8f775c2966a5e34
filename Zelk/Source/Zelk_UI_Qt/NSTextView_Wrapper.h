// Wrapper of the multi-line text box: a scrolling text editor with wrapped lines, a vertical
// scroll bar and undo. It limits the length of the text, reports every change the user makes as
// EC_EVENT_TEXT_CHANGED, offers each key to the window's keyboard handling before inserting it,
// moves the focus on Tab and handles the standard edit shortcuts while it has the focus.
#pragma once

#include "Zelk_UI_Qt/NSView_Wrapper.h"

namespace Zelk
{

class NSTextView_Wrapper : public NSView_Wrapper
{
public:
    // The first line of the text, below the view's border and the document's margin.
    double get_text_baseline() const override;
    explicit NSTextView_Wrapper(const NativeRect& frame);

    // Replaces the whole text; the replacement cannot be undone and is not reported as a change.
    void set_text(const std::u16string& text) override;
    NativeRange get_selected_range() const override;
    void set_selected_range(std::int64_t location, std::int64_t length) override;
    void set_background_color(const NativeColor& color) override;
    NativeColor get_background_color() const override;
    void set_text_color(const NativeColor& color) override;
    NativeColor get_text_color() const override;
    // The most UTF-16 code units the user may bring the text to; 0 or less for no limit.
    void set_text_limit(std::int32_t limit) override;

protected:
    ~NSTextView_Wrapper() override;
};

// Whether an edit that replaces replaced_length units of a text of text_length units by
// inserted_length units keeps the text within the limit (0 or less: no limit).
bool text_edit_within_limit(std::int64_t text_length, std::int64_t replaced_length, std::int64_t inserted_length,
                            std::int32_t limit);

} // namespace Zelk
