// The colour dialog "Color Picker": edits a caller's colour swatch live as RGB, as HSB (a saturation/brightness
// plane and a hue strip), as a six-digit hexadecimal code and as alpha; with HDR support R, G, B and the
// brightness are free real numbers. The caller remembers the swatch's colour and puts it back when execute
// answers false; the picker never restores it.
#pragma once

#include "Controls/BitmapDrawing.h"
#include "Controls/Form.h"

#include "Zelk_Core/Object.h"

#include <cstdint>
#include <memory>

namespace Controls
{
class Bevel;
class CheckBox;
class ColorControl;
class ColorPlanePanel;
class ControlNotificationEventArgs;
class FocusEventArgs;
class HueSlider;
class KeyboardEventArgs;
class Label;
class LinkLabel;
class NumericEdit;
class OwnerDrawControl;
class PaintEventArgs;
class PushButton;
class ShowEventArgs;
class SpinNumericEdit;
class ValueControl;
} // namespace Controls

namespace PVN
{

class ColorPickerForm : public Zelk::Object, public Zelk::Features::NonCopyable
{
public:
    ColorPickerForm(Controls::Control* parent, bool supports_alpha, bool supports_hdr);
    ~ColorPickerForm() override;
    void release() override;
    void dispose() override {}

    // Callers move the dialog through its form before execute.
    Controls::Form& get_form() { return *m_form; }
    // Runs the dialog on the swatch's colour, every change reaching the swatch at once; true when it ended
    // with OK. An HDR colour with a picker built without HDR support fails a check and shows nothing.
    bool execute(Controls::ColorControl& target);
    const Controls::RealColor& get_color() const { return m_color; }
    void apply_to_target();

    // R, G, B each clamped to 0..1, times 255, rounded half to even: 0xRRGGBB.
    static std::uint32_t color_to_hex(const Controls::RealColor& color);
    // ArgumentError "Hex code %X must be less than 0x00FFFFFF" from 0x1000000 on; alpha 1.
    static Controls::RealColor color_from_hex(std::uint32_t code);
    // Any of R, G, B outside 0..1.
    static bool is_hdr_color(const Controls::RealColor& color);

    bool is_hdr_mode() const { return m_is_hdr_mode; }
    bool is_hsb_unavailable() const { return m_hsb_unavailable; }
    double get_hue() const { return m_hue; }
    double get_saturation() const { return m_saturation; }
    double get_brightness() const { return m_brightness; }
    double get_plane_scale() const { return m_plane_scale; }

    // The controls, for those who drive the dialog.
    Controls::CheckBox& get_hdr_box() { return *m_hdr_box; }
    Controls::NumericEdit& get_hex_field() { return *m_hex; }
    Controls::ValueControl& get_value_control(int row) { return *m_values[row]; }
    Controls::SpinNumericEdit& get_spin_edit(int row) { return *m_spins[row]; }
    Controls::ColorPlanePanel& get_plane() { return *m_plane; }
    Controls::HueSlider& get_hue_strip() { return *m_hue_strip; }
    Controls::ColorControl& get_swatch() { return *m_swatch; }
    Controls::PushButton& get_ok_button() { return *m_ok; }

    // Rows of the value controls and spin edits.
    enum Row : int
    {
        ROW_RED = 0,
        ROW_GREEN = 1,
        ROW_BLUE = 2,
        ROW_HUE = 3,
        ROW_SATURATION = 4,
        ROW_BRIGHTNESS = 5,
        ROW_ALPHA = 6,
    };

private:
    void build(Controls::Control* parent);
    Controls::ValueControl* add_value_row(int row, double top, const wchar_t* caption, std::int32_t type,
                                          std::uint32_t focus_order);
    Controls::SpinNumericEdit* add_spin(int row, double top, std::uint32_t focus_order);
    void update_controls(const Controls::Control* sender);
    void update_hex_color();
    void hsb_to_color();
    // HSB of the colour when its channels share a sign; false (HSB unavailable) otherwise.
    bool color_to_signed_hsb();
    void changed(const Controls::Control* sender);

    void on_plane_changed(const Controls::ControlNotificationEventArgs& arguments);
    void on_hue_changed(const Controls::ControlNotificationEventArgs& arguments);
    void on_value_changed(const Controls::ControlNotificationEventArgs& arguments);
    void on_spin_changed(const Controls::ControlNotificationEventArgs& arguments);
    void on_hex_changed(const Controls::ControlNotificationEventArgs& arguments);
    void on_field_focus(const Controls::FocusEventArgs& arguments);
    void on_paste(const Zelk::Events::BaseEventArgs& arguments);
    void on_hdr_clicked(const Controls::ControlNotificationEventArgs& arguments);
    void on_ok(const Controls::ControlNotificationEventArgs& arguments);
    void on_cancel(const Controls::ControlNotificationEventArgs& arguments);
    void on_help(const Controls::ControlNotificationEventArgs& arguments);
    void on_key(const Controls::KeyboardEventArgs& arguments);
    void on_after_show(const Controls::ShowEventArgs& arguments);
    // Return in a number field takes the number and answers the dialog.
    void on_field_key(const Controls::KeyboardEventArgs& arguments);
    void on_paint(const Controls::PaintEventArgs& arguments);

    std::unique_ptr<Controls::Form> m_form;
    Controls::OwnerDrawControl* m_background = nullptr;
    Controls::ColorPlanePanel* m_plane = nullptr;
    Controls::HueSlider* m_hue_strip = nullptr;
    Controls::PushButton* m_ok = nullptr;
    Controls::PushButton* m_cancel = nullptr;
    Controls::Label* m_labels[7] = {};
    Controls::LinkLabel* m_help = nullptr;
    Controls::ValueControl* m_values[7] = {};
    Controls::NumericEdit* m_hex = nullptr;
    Controls::ColorControl* m_swatch = nullptr;
    Controls::CheckBox* m_hdr_box = nullptr;
    // Red, green, blue and brightness; the others have none.
    Controls::SpinNumericEdit* m_spins[7] = {};

    Controls::RealColor m_color;
    double m_hue = 0.0;
    double m_saturation = 0.0;
    double m_brightness = 0.0;
    double m_plane_scale = 1.0;
    Controls::ColorControl* m_target = nullptr;
    bool m_supports_alpha;
    bool m_supports_hdr;
    bool m_hsb_unavailable = false;
    bool m_hsb_unavailable_drawn = false;
    bool m_is_hdr_mode = false;
    // Set while the controls are refreshed from the colour: their change notifications are not handled.
    bool m_updating = false;
};

} // namespace PVN
