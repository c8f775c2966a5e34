// The small borderless window that floats beside the pointer while the user inspects a rendered pixel: a
// swatch and the four components as numbers ("N/A" when no colour is known). Components outside 0..1 are
// shown as they are. UI thread only.
#pragma once

#include "Application/Documents/Views/ColorInspector.h"

#include "Controls/Form.h"

#include "Zelk_Core/Object.h"

#include <memory>
#include <string>

namespace Controls
{
class ColorControl;
class Label;
class Panel;
} // namespace Controls

namespace PVN
{

class ColorInspectorForm : public Zelk::Object, public Zelk::Features::NonCopyable, public IColorInspector
{
public:
    // Builds the window hidden, showing no colour.
    explicit ColorInspectorForm(Controls::Control* parent);
    ~ColorInspectorForm() override;

    void release() override;
    void dispose() override {}

    // The colour (four doubles: red, green, blue, alpha) or null for none.
    void set_color(const double* color) override;
    bool get_color(double (&color)[4]) override;
    // A pointer to the shown colour, or null.
    const double* get_color() const { return m_has_color ? m_color : nullptr; }
    // Shows the window without activating it, so the owner keeps the keyboard focus.
    void show() override;
    void hide() override;
    bool is_visible() const override;
    // Orders the window in front of the others, still without activating it.
    void bring_to_front() override;
    Controls::ControlRect get_frame() override;
    void set_frame(const Controls::ControlRect& frame) override;

    Controls::Form& get_form() { return *m_form; }
    const Controls::Label& get_value_label(int component) const { return *m_values[component]; }
    const Controls::ColorControl& get_swatch() const { return *m_swatch; }

    // One component as the window writes it: up to seven decimals, trailing zeros dropped, and
    // "m * 10^e" for values of five or more integer digits and for those below 10^-7.
    static std::wstring format_value(double value);

private:
    std::unique_ptr<Controls::Form> m_form;
    Controls::Panel* m_panel = nullptr;
    Controls::ColorControl* m_swatch = nullptr;
    Controls::Label* m_names[4] = {};
    Controls::Label* m_values[4] = {};
    bool m_has_color = false;
    double m_color[4] = {0, 0, 0, 0};
};

} // namespace PVN
