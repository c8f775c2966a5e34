// Wrappers of the single-line text controls: the editable field and the label
// (NSTextField_Wrapper) and the password field (NSSecureTextField_Wrapper). The editable field
// reports the end of editing, every change the user makes and every partial text typed (which the
// owner may accept or correct), and handles the standard edit shortcuts itself.
//
// Frames: the reported frame is the widget's inset by 3 on every side (when at least 6 by 6), so
// that the owner lays out the text area and the frame drawn around it stays outside.
#pragma once

#include "Zelk_UI_Qt/NSView_Wrapper.h"

#include <QMetaObject>

#include <vector>

namespace Zelk
{

// What the single-line fields share: the frame rule and the colours.
class TextFieldBase_Wrapper : public NSView_Wrapper
{
public:
    NativeRect get_frame() const override;
    void set_frame(const NativeRect& frame) override;
    void set_background_color(const NativeColor& color) override;
    NativeColor get_background_color() const override;
    void set_text_color(const NativeColor& color) override;
    NativeColor get_text_color() const override;
    // Single-line fields take any length.
    void set_text_limit(std::int32_t limit) override;
    // A label's text starts at its top; a field's line is centred in the field's text area.
    double get_text_baseline() const override;

protected:
    explicit TextFieldBase_Wrapper(QWidget* field) : NSView_Wrapper(field) {}
    ~TextFieldBase_Wrapper() override = default;
};

class NSTextField_Wrapper : public TextFieldBase_Wrapper
{
public:
    // An editable field, or with editable false a label (no frame, no background, not selectable).
    NSTextField_Wrapper(bool editable, const NativeRect& frame);

    // (0, 0) while the field does not have the keyboard focus.
    NativeRange get_selected_range() const override;
    // Only while the field has the keyboard focus.
    void set_selected_range(std::int64_t location, std::int64_t length) override;

    // Offers a partial text to the owner (EC_EVENT_TEXT_VALIDATE). True accepts it as typed; false
    // when the owner set EC_PARAM_CORRECTED_TEXT, which is then stored in corrected (when given).
    bool validate_partial_text(const std::u16string& partial, std::u16string* corrected);

protected:
    ~NSTextField_Wrapper() override;

private:
    // The field's signals to this wrapper, cut when it goes (the field may outlive it).
    std::vector<QMetaObject::Connection> m_connections;
};

class NSSecureTextField_Wrapper : public TextFieldBase_Wrapper
{
public:
    explicit NSSecureTextField_Wrapper(const NativeRect& frame);

    NativeRange get_selected_range() const override;
    // Starts editing the field, then selects the range.
    void set_selected_range(std::int64_t location, std::int64_t length) override;

protected:
    ~NSSecureTextField_Wrapper() override = default;
};

// The frame rule shared by the text fields: inset by 3 on every side when at least 6 by 6; the
// inverse always outsets.
NativeRect text_field_frame_from_platform(const NativeRect& platform);
NativeRect text_field_frame_to_platform(const NativeRect& reported);

} // namespace Zelk
