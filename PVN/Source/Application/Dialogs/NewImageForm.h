// The dialog "Blank Image": the width, height and fill colour of a blank source image. The callers keep the
// values between runs; the form changes them only when it ends with OK.
#pragma once

#include "Application/Dialogs/ModalForm.h"

#include <cstdint>
#include <string>

namespace Controls
{
class Bevel;
class ColorControl;
class Edit;
class KeyboardEventArgs;
class Label;
class LinkLabel;
class PushButton;
} // namespace Controls

namespace PVN
{

class HelpManager;

// What the size fields hold against the dialog's rules: no message when they are accepted.
struct NewImageSizeCheck
{
    std::wstring message;
    // The alert's icon kind: 2 information (a field left empty), 1 caution (a size out of range).
    std::int32_t icon_kind = 0;
    bool accepted() const { return message.empty(); }
};

class NewImageForm : public ModalForm
{
public:
    static constexpr std::uint32_t MAXIMUM_SIZE = 65536;
    // The note beside the fields, which names the menu command that opens a picture.
    static constexpr const wchar_t* NOTE = L"Note: the result of effect filters may not be visible on a solid-colored "
                                           L"background. To preview such filters, open an image via Image > Open...";

    NewImageForm(Controls::Control* parent, HelpManager& help);

    // Shows the values and runs the dialog; on OK writes the sizes and the swatch's colour back and answers
    // true. Otherwise the values are left as they were.
    bool run(std::uint32_t& width, std::uint32_t& height, double (&color)[4]);

    // The fields in the order they are checked: empty fields, then a size of 0, then one above 65536. A text
    // that is no number counts as 0.
    static NewImageSizeCheck check_size(const std::wstring& width_text, const std::wstring& height_text);

    Controls::Edit& get_width_edit() { return *m_width; }
    Controls::Edit& get_height_edit() { return *m_height; }
    Controls::ColorControl& get_swatch() { return *m_swatch; }

private:
    HelpManager& m_help_manager;
    void on_ok();
    void on_key(const Controls::KeyboardEventArgs& arguments);
    void on_field_key(const Controls::KeyboardEventArgs& arguments);
    void on_after_show(const Controls::ShowEventArgs& arguments);
    void on_swatch_click(const Controls::ControlNotificationEventArgs& arguments);
    void on_help(const Controls::ControlNotificationEventArgs& arguments);

    Controls::Label* m_width_label = nullptr;
    Controls::Label* m_height_label = nullptr;
    Controls::Label* m_color_label = nullptr;
    Controls::Label* m_note = nullptr;
    Controls::Edit* m_width = nullptr;
    Controls::Edit* m_height = nullptr;
    Controls::ColorControl* m_swatch = nullptr;
    Controls::LinkLabel* m_help = nullptr;
    Controls::Bevel* m_separator = nullptr;
    Controls::PushButton* m_ok = nullptr;
    Controls::PushButton* m_cancel = nullptr;
};

} // namespace PVN
