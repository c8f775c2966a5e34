#include "Application/Dialogs/ColorPickerForm.h"

#include "Application/Dialogs/DialogLayout.h"
#include "Application/Dialogs/ModalForm.h"
#include "Application/Services/HelpManager.h"
#include "Application/Services/MessageBoxes.h"
#include "Application/Services/ServicesHost.h"
#include "Application/Services/UserInterfaceHelpers.h"

#include "Controls/DrawingOperations.h"
#include "Controls/OwnerDrawControl.h"
#include "Controls/SystemColors.h"
#include "Controls/TextDrawing.h"
#include "Controls/Widgets/Bevel.h"
#include "Controls/Widgets/ColorControl.h"
#include "Controls/Widgets/ColorPlanePanel.h"
#include "Controls/Widgets/ColorSwatches.h"
#include "Controls/Widgets/HueSlider.h"
#include "Controls/Widgets/Label.h"
#include "Controls/Widgets/NumericEdit.h"
#include "Controls/Widgets/PushButton.h"
#include "Controls/Widgets/SpinNumericEdit.h"
#include "Controls/Widgets/ValueControl.h"

#include "PVNLib/Core/Utils.h"

#include "Zelk_Core/CheckAtCaller.h"
#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace PVN
{

namespace
{

constexpr double WIDTH = 512;
constexpr double HEIGHT = 328;
constexpr std::int32_t HELP_TOPIC = 40;
constexpr std::uint32_t FACE = 1;
constexpr std::uint32_t TEXT = 1000;
const wchar_t* const TITLE = L"Color Picker";
const wchar_t* const CLIP_QUESTION = L"When you switch from the HDR to LDR mode, RGB channel values that are greater "
                                     L"than 1 or less than 0 will be clipped. Proceed?";
const wchar_t* const PLANE_UNAVAILABLE =
    L"The color plane and HSB settings are\nnot available when the RGB channels\n have different signs.";

// Row tops: R, G, B 23 apart; H, S, B 36 below; A 36 below.
constexpr double ROW_TOPS[7] = {87, 110, 133, 169, 192, 215, 251};
const wchar_t* const ROW_CAPTIONS[7] = {L"R", L"G", L"B", L"H", L"S", L"B", L"A"};

// Rounds half to the even neighbour.
double round_even(double value)
{
    return std::nearbyint(value);
}

double channel_byte(double channel)
{
    if (channel > 1.0)
        return 255.0;
    if (channel > 0.0)
        return round_even(channel * 255.0);
    return 0.0;
}

Controls::RealColor clamped(const Controls::RealColor& color)
{
    Controls::RealColor result = color;
    result.red = std::clamp(color.red, 0.0, 1.0);
    result.green = std::clamp(color.green, 0.0, 1.0);
    result.blue = std::clamp(color.blue, 0.0, 1.0);
    return result;
}

bool same(const Controls::RealColor& a, const Controls::RealColor& b)
{
    return a.red == b.red && a.green == b.green && a.blue == b.blue && a.alpha == b.alpha;
}

} // namespace

std::uint32_t ColorPickerForm::color_to_hex(const Controls::RealColor& color)
{
    return (static_cast<std::uint32_t>(channel_byte(color.red)) << 16) |
           (static_cast<std::uint32_t>(channel_byte(color.green)) << 8) |
           static_cast<std::uint32_t>(channel_byte(color.blue));
}

Controls::RealColor ColorPickerForm::color_from_hex(std::uint32_t code)
{
    if (code >= 0x1000000u)
        throw Zelk::ArgumentError(Zelk::Strings::format(L"Hex code %X must be less than 0x00FFFFFF", code));
    // Each byte times 1/255: for some bytes the product differs in its last bit from the quotient.
    constexpr double BYTE_UNIT = 1.0 / 255.0;
    Controls::RealColor color;
    color.red = static_cast<double>((code >> 16) & 0xFF) * BYTE_UNIT;
    color.green = static_cast<double>((code >> 8) & 0xFF) * BYTE_UNIT;
    color.blue = static_cast<double>(code & 0xFF) * BYTE_UNIT;
    color.alpha = 1.0;
    return color;
}

bool ColorPickerForm::is_hdr_color(const Controls::RealColor& color)
{
    const auto outside = [](double channel) { return !(channel >= 0.0 && channel <= 1.0); };
    return outside(color.red) || outside(color.green) || outside(color.blue);
}

ColorPickerForm::ColorPickerForm(Controls::Control* parent, bool supports_alpha, bool supports_hdr)
    : m_supports_alpha(supports_alpha), m_supports_hdr(supports_hdr)
{
    m_form = DialogLayout::create_form(parent, WIDTH, HEIGHT);
    try
    {
        build(parent);
    }
    catch (...)
    {
        m_form->release();
        throw;
    }
}

ColorPickerForm::~ColorPickerForm()
{
    prepare_destruction();
}

void ColorPickerForm::release()
{
    DialogLayout::release_form(m_form.get(), [this] { Zelk::Object::release(); });
}

Controls::ValueControl* ColorPickerForm::add_value_row(int row, double top, const wchar_t* caption, std::int32_t type,
                                                       std::uint32_t focus_order)
{
    auto* label = new Controls::Label(m_background);
    label->set_text(caption);
    label->set_auto_size(true);
    const double label_top = top + (row <= ROW_BLUE ? 4 : 5);
    label->set_bounds({326, label_top, 334, label_top + 14});
    label->set_visible(true);
    m_labels[row] = label;
    auto* control = new Controls::ValueControl(m_background, type);
    control->set_bounds({335, top, 501, top + 21});
    control->set_layout_metrics(112, 6);
    control->set_focus_order(focus_order);
    control->change_event.set_handler(Zelk::Events::make_invoke_adapter(this, &ColorPickerForm::on_value_changed));
    control->focus_event.set_handler(Zelk::Events::make_invoke_adapter(this, &ColorPickerForm::on_field_focus));
    control->set_visible(true);
    m_values[row] = control;
    return control;
}

Controls::SpinNumericEdit* ColorPickerForm::add_spin(int row, double top, std::uint32_t focus_order)
{
    auto* spin = new Controls::SpinNumericEdit(m_background, Controls::NUMERIC_REAL);
    spin->set_bounds({342, top, 501, top + 20});
    spin->set_layout_metrics(106, 6);
    spin->set_real_range(std::numeric_limits<double>::lowest(), std::numeric_limits<double>::max());
    spin->set_step(0.01);
    spin->set_magnitude_steps(true);
    spin->set_shift_acceleration(10);
    spin->set_focus_order(focus_order);
    spin->get_edit()->key_down_event.set_handler(
        Zelk::Events::make_invoke_adapter(this, &ColorPickerForm::on_field_key));
    spin->change_event.set_handler(Zelk::Events::make_invoke_adapter(this, &ColorPickerForm::on_spin_changed));
    spin->focus_event.set_handler(Zelk::Events::make_invoke_adapter(this, &ColorPickerForm::on_field_focus));
    spin->set_visible(false);
    m_spins[row] = spin;
    return spin;
}

void ColorPickerForm::build(Controls::Control*)
{
    // Setting up the controls raises their change notifications.
    m_updating = true;
    m_form->set_text(TITLE);
    m_background = new Controls::OwnerDrawControl(m_form.get());
    m_background->set_bounds({0, 0, WIDTH, HEIGHT});
    m_background->set_anchors(1 | 2 | 4 | 8);
    m_background->paint_event.set_handler(Zelk::Events::make_invoke_adapter(this, &ColorPickerForm::on_paint));
    m_background->set_visible(true);

    m_plane = new Controls::ColorPlanePanel(m_background);
    m_plane->set_bounds({11, 11, 271, 271});
    m_plane->change_event.set_handler(Zelk::Events::make_invoke_adapter(this, &ColorPickerForm::on_plane_changed));
    m_plane->set_visible(true);
    m_hue_strip = new Controls::HueSlider(m_background);
    m_hue_strip->set_bounds({282, 6, 311, 276});
    m_hue_strip->change_event.set_handler(Zelk::Events::make_invoke_adapter(this, &ColorPickerForm::on_hue_changed));
    m_hue_strip->set_visible(true);

    m_ok = DialogLayout::create_button(m_background, L"OK", {427, 11, 502, 35}, 1);
    m_ok->click_event.set_handler(Zelk::Events::make_invoke_adapter(this, &ColorPickerForm::on_ok));
    m_cancel = DialogLayout::create_button(m_background, L"Cancel", {427, 40, 502, 64}, 2);
    m_cancel->click_event.set_handler(Zelk::Events::make_invoke_adapter(this, &ColorPickerForm::on_cancel));
    DialogLayout::create_separator(m_background, WIDTH, 282);

    for (int row = ROW_RED; row <= ROW_ALPHA; ++row)
    {
        // Focus: spin then value control in the rows that have both.
        static constexpr std::uint32_t VALUE_ORDER[7] = {5, 7, 9, 10, 11, 13, 14};
        const std::int32_t type = row == ROW_HUE ? 3 : 1;
        Controls::ValueControl* control = add_value_row(row, ROW_TOPS[row], ROW_CAPTIONS[row], type, VALUE_ORDER[row]);
        if (row == ROW_SATURATION || row == ROW_BRIGHTNESS)
            control->set_real_range(0.0, 1.0, 1.0, 100.0);
        else if (row != ROW_HUE)
            control->set_real_range(0.0, 1.0, 1.0, 255.0);
    }
    add_spin(ROW_RED, ROW_TOPS[ROW_RED], 4);
    add_spin(ROW_GREEN, ROW_TOPS[ROW_GREEN], 6);
    add_spin(ROW_BLUE, ROW_TOPS[ROW_BLUE], 8);
    add_spin(ROW_BRIGHTNESS, ROW_TOPS[ROW_BRIGHTNESS], 12);
    m_labels[ROW_ALPHA]->set_enabled(m_supports_alpha);
    m_values[ROW_ALPHA]->set_enabled(m_supports_alpha);

    m_swatch = new Controls::ColorControl(m_background, m_supports_alpha, m_supports_hdr);
    m_swatch->set_bounds({326, 11, 388, 49});
    if (m_supports_hdr && ServicesHost::is_installed())
    {
        Controls::Utils::SwatchMarkers markers;
        const auto bitmaps = ServicesHost::get().get_control_bitmaps();
        std::copy(bitmaps.begin(), bitmaps.end(), markers.markers);
        m_swatch->set_swatch_parameters(markers);
    }
    m_swatch->paste_event.set_handler(Zelk::Events::make_invoke_adapter(this, &ColorPickerForm::on_paste));
    m_swatch->set_visible(true);
    m_hdr_box = new Controls::CheckBox(m_background);
    m_hdr_box->set_text(L"HDR");
    m_hdr_box->set_bounds({326, 51, 388, 71});
    m_hdr_box->set_focus_order(3);
    m_hdr_box->set_enabled(m_supports_hdr);
    m_hdr_box->click_event.set_handler(Zelk::Events::make_invoke_adapter(this, &ColorPickerForm::on_hdr_clicked));
    m_hdr_box->set_visible(true);

    m_help = new Controls::LinkLabel(m_background, Controls::LINK_UNDERLINE_ON_HOVER);
    m_help->set_text(L"Help: Color Picker");
    m_help->set_auto_size(true);
    m_help->set_bounds({17, 299, 137, 313});
    m_help->click_event.set_handler(Zelk::Events::make_invoke_adapter(this, &ColorPickerForm::on_help));
    m_help->set_visible(true);
    m_hex = new Controls::NumericEdit(m_background, Controls::NUMERIC_HEX);
    m_hex->set_bounds({436, 297, 501, 317});
    m_hex->set_hex_range(0, 0xFFFFFF);
    m_hex->set_focus_order(15);
    m_hex->key_down_event.set_handler(Zelk::Events::make_invoke_adapter(this, &ColorPickerForm::on_field_key));
    m_hex->value_change_event.set_handler(Zelk::Events::make_invoke_adapter(this, &ColorPickerForm::on_hex_changed));
    m_hex->focus_event.set_handler(Zelk::Events::make_invoke_adapter(this, &ColorPickerForm::on_field_focus));
    m_hex->set_visible(true);
    auto* hex_label = new Controls::Label(m_background);
    hex_label->set_alignment(Controls::LABEL_ALIGN_RIGHT);
    hex_label->set_text(L"Hex");
    hex_label->set_bounds({380, 300, 429, 314});
    hex_label->set_visible(true);

    m_form->set_default_button(m_ok);
    m_form->m_key_down_event.set_handler(Zelk::Events::make_invoke_adapter(this, &ColorPickerForm::on_key));
    m_form->m_after_show_event.set_handler(Zelk::Events::make_invoke_adapter(this, &ColorPickerForm::on_after_show));
    DialogLayout::finish_form(*m_form, WIDTH, HEIGHT);
    m_updating = false;
}

bool ColorPickerForm::color_to_signed_hsb()
{
    return PVNLib::Utils::rgb_to_hsb_same_sign(m_color.red, m_color.green, m_color.blue, m_hue, m_saturation,
                                               m_brightness);
}

void ColorPickerForm::hsb_to_color()
{
    PVNLib::Utils::hsba_to_rgba(m_hue, m_saturation, m_brightness, m_color.alpha, m_color.red, m_color.green,
                                m_color.blue, m_color.alpha);
}

bool ColorPickerForm::execute(Controls::ColorControl& target)
{
    m_color = target.get_color();
    const bool ok = color_to_signed_hsb();
    m_hsb_unavailable = !ok;
    m_hsb_unavailable_drawn = ok;
    m_is_hdr_mode = is_hdr_color(m_color);
    if (m_is_hdr_mode && !m_supports_hdr)
        Zelk::Helpers::raise_check_failed_at("!m_is_hdr_mode || (m_is_hdr_mode && m_supports_hdr)",
                                             L"The input doesn't support hdr values", "execute",
                                             "PVN/Source/Application/Dialogs/ColorPickerForm");
    m_hdr_box->set_checked(m_is_hdr_mode);
    m_plane_scale = m_is_hdr_mode && !m_hsb_unavailable ? m_brightness : 1.0;
    m_target = &target;
    try
    {
        update_controls(nullptr);
        const std::int32_t result = m_form->show_modal(Controls::SHOW_NORMAL);
        m_target = nullptr;
        return result == ModalForm::RESULT_OK;
    }
    catch (...)
    {
        m_target = nullptr;
        throw;
    }
}

void ColorPickerForm::apply_to_target()
{
    if (m_target != nullptr)
        m_target->set_color(m_color);
}

void ColorPickerForm::update_hex_color()
{
    const Controls::RGBColor text = Controls::Utils::get_system_color(TEXT);
    // Colours are applied as a pair: the field keeps the white of the other fields behind its text.
    m_hex->set_background_color({255, 255, 255});
    m_hex->set_text_color(is_hdr_color(m_color) ? Controls::Utils::blend_colors(text, {255, 0, 0}, 75.0) : text);
}

void ColorPickerForm::update_controls(const Controls::Control* sender)
{
    const bool previous = m_updating;
    m_updating = true;
    try
    {
        const bool hsb = !m_hsb_unavailable;
        for (int row : {ROW_RED, ROW_GREEN, ROW_BLUE, ROW_BRIGHTNESS})
            m_values[row]->set_visible(!m_is_hdr_mode);
        for (int row : {ROW_RED, ROW_GREEN, ROW_BLUE})
            m_spins[row]->set_visible(m_is_hdr_mode);
        m_spins[ROW_BRIGHTNESS]->set_visible(m_is_hdr_mode && hsb);
        m_values[ROW_HUE]->set_visible(!m_is_hdr_mode || hsb);
        m_values[ROW_SATURATION]->set_visible(!m_is_hdr_mode || hsb);
        m_plane->set_visible(!m_is_hdr_mode || hsb);
        m_hue_strip->set_visible(!m_is_hdr_mode || hsb);

        const double channels[3] = {m_color.red, m_color.green, m_color.blue};
        for (int row : {ROW_RED, ROW_GREEN, ROW_BLUE})
        {
            if (m_is_hdr_mode && sender != m_spins[row])
                m_spins[row]->set_real_value(channels[row]);
            if (!m_is_hdr_mode && sender != m_values[row])
                m_values[row]->set_real_value(channels[row]);
        }
        if (m_is_hdr_mode && sender != m_spins[ROW_BRIGHTNESS])
            m_spins[ROW_BRIGHTNESS]->set_real_value(m_brightness);
        if (!m_is_hdr_mode && sender != m_values[ROW_BRIGHTNESS])
            m_values[ROW_BRIGHTNESS]->set_real_value(m_brightness);
        if (sender != m_values[ROW_HUE])
            m_values[ROW_HUE]->set_angle_value(m_hue);
        if (sender != m_values[ROW_SATURATION])
            m_values[ROW_SATURATION]->set_real_value(m_saturation);

        if (sender == nullptr || sender == m_hdr_box)
            m_values[ROW_ALPHA]->set_real_range(0.0, 1.0, 1.0, m_is_hdr_mode ? 1.0 : 255.0);
        if (sender != m_values[ROW_ALPHA])
            m_values[ROW_ALPHA]->set_real_value(m_color.alpha);

        if (sender != m_hex)
            m_hex->set_hex_value(color_to_hex(m_color));
        update_hex_color();

        if (sender != m_hue_strip)
            m_hue_strip->set_hue(m_hue);
        m_plane->set_hue(m_hue);
        m_plane->set_brightness_range(m_plane_scale);
        if (sender != m_plane)
            m_plane->set_saturation_and_brightness(m_saturation, m_brightness);

        if (m_hsb_unavailable != m_hsb_unavailable_drawn)
        {
            m_hsb_unavailable_drawn = m_hsb_unavailable;
            m_background->invalidate();
        }
        m_swatch->set_color(m_color);
        m_swatch->invalidate();
    }
    catch (...)
    {
        m_updating = previous;
        throw;
    }
    m_updating = previous;
}

void ColorPickerForm::changed(const Controls::Control* sender)
{
    update_controls(sender);
    apply_to_target();
}

void ColorPickerForm::on_plane_changed(const Controls::ControlNotificationEventArgs&)
{
    if (m_updating)
        return;
    m_hsb_unavailable = false;
    m_saturation = m_plane->get_saturation();
    m_brightness = m_plane->get_brightness();
    hsb_to_color();
    changed(m_plane);
}

void ColorPickerForm::on_hue_changed(const Controls::ControlNotificationEventArgs&)
{
    if (m_updating)
        return;
    m_hue = m_hue_strip->get_hue();
    if (m_hsb_unavailable)
    {
        m_saturation = m_plane->get_saturation();
        m_brightness = m_plane->get_brightness();
        m_hsb_unavailable = false;
    }
    hsb_to_color();
    changed(m_hue_strip);
}

void ColorPickerForm::on_value_changed(const Controls::ControlNotificationEventArgs& arguments)
{
    if (m_updating)
        return;
    auto* control = Zelk::checked_cast<Controls::ValueControl>(arguments.sender);
    // The hue row holds an angle; every other row a real value.
    const double value = control == m_values[ROW_HUE] ? control->get_angle_value() : control->get_real_value();
    if (control == m_values[ROW_RED] || control == m_values[ROW_GREEN] || control == m_values[ROW_BLUE])
    {
        (control == m_values[ROW_RED]     ? m_color.red
         : control == m_values[ROW_GREEN] ? m_color.green
                                          : m_color.blue) = value;
        PVNLib::Utils::rgb_to_hsb(m_color.red, m_color.green, m_color.blue, m_hue, m_saturation, m_brightness);
    }
    else if (control == m_values[ROW_HUE])
    {
        m_hue = value;
        hsb_to_color();
    }
    else if (control == m_values[ROW_SATURATION])
    {
        m_saturation = value;
        hsb_to_color();
    }
    else if (control == m_values[ROW_BRIGHTNESS])
    {
        m_brightness = value;
        hsb_to_color();
    }
    else if (control == m_values[ROW_ALPHA])
        m_color.alpha = value;
    changed(control);
}

void ColorPickerForm::on_spin_changed(const Controls::ControlNotificationEventArgs& arguments)
{
    if (m_updating)
        return;
    auto* spin = Zelk::checked_cast<Controls::SpinNumericEdit>(arguments.sender);
    const double value = spin->get_real_value();
    if (spin == m_spins[ROW_BRIGHTNESS])
    {
        m_brightness = value;
        hsb_to_color();
        m_plane_scale = m_brightness;
    }
    else
    {
        (spin == m_spins[ROW_RED] ? m_color.red : spin == m_spins[ROW_GREEN] ? m_color.green : m_color.blue) = value;
        const bool ok = color_to_signed_hsb();
        m_hsb_unavailable = !ok;
        m_plane_scale = ok ? m_brightness : 1.0;
    }
    changed(spin);
}

void ColorPickerForm::on_hex_changed(const Controls::ControlNotificationEventArgs&)
{
    if (m_updating)
        return;
    const double alpha = m_color.alpha;
    m_color = color_from_hex(m_hex->get_hex_value());
    m_color.alpha = alpha;
    m_hsb_unavailable = !color_to_signed_hsb();
    changed(m_hex);
}

void ColorPickerForm::on_field_focus(const Controls::FocusEventArgs& arguments)
{
    if (m_updating || arguments.event.focused)
        return;
    update_controls(nullptr);
}

void ColorPickerForm::on_paste(const Zelk::Events::BaseEventArgs& arguments)
{
    const auto& paste = static_cast<const Controls::ColorControl::ColorPasteEventArgs&>(arguments);
    if (same(paste.color, m_color))
        return;
    m_color = paste.color;
    m_is_hdr_mode = is_hdr_color(m_color);
    m_hdr_box->set_checked(m_is_hdr_mode);
    const bool ok = color_to_signed_hsb();
    m_hsb_unavailable = !ok;
    m_plane_scale = ok ? m_brightness : 1.0;
    apply_to_target();
    update_controls(nullptr);
}

void ColorPickerForm::on_hdr_clicked(const Controls::ControlNotificationEventArgs&)
{
    m_is_hdr_mode = m_hdr_box->is_checked();
    if (m_is_hdr_mode)
    {
        update_controls(m_hdr_box);
        return;
    }
    const Controls::RealColor clipped = clamped(m_color);
    if (same(clipped, m_color))
    {
        m_plane_scale = 1.0;
        update_controls(m_hdr_box);
        return;
    }
    const std::uint32_t answer =
        show_message_box_titled(get_window_handle(m_form.get()), CLIP_QUESTION, TITLE, MESSAGE_BUTTONS_YES_NO,
                                MESSAGE_ICON_QUESTION, MESSAGE_NO_FLAGS, MESSAGE_DEFAULT_FIRST);
    if (answer != MESSAGE_RESULT_YES)
    {
        m_hdr_box->set_checked(true);
        m_is_hdr_mode = true;
        return;
    }
    m_color = clipped;
    PVNLib::Utils::rgb_to_hsb(m_color.red, m_color.green, m_color.blue, m_hue, m_saturation, m_brightness);
    m_hsb_unavailable = false;
    m_plane_scale = 1.0;
    apply_to_target();
    update_controls(m_hdr_box);
}

void ColorPickerForm::on_ok(const Controls::ControlNotificationEventArgs&)
{
    m_form->set_modal_result(ModalForm::RESULT_OK);
}

void ColorPickerForm::on_cancel(const Controls::ControlNotificationEventArgs&)
{
    m_form->set_modal_result(ModalForm::RESULT_CANCEL);
}

void ColorPickerForm::on_help(const Controls::ControlNotificationEventArgs&)
{
    if (ServicesHost::is_installed())
        ServicesHost::get().get_help_manager().show_help(m_form.get(), HELP_TOPIC, L"", L"");
}

void ColorPickerForm::on_key(const Controls::KeyboardEventArgs& arguments)
{
    if (DialogLayout::is_plain_escape(arguments))
        m_form->set_modal_result(ModalForm::RESULT_CANCEL);
}

void ColorPickerForm::on_field_key(const Controls::KeyboardEventArgs& arguments)
{
    DialogLayout::pass_return_on(arguments);
}

void ColorPickerForm::on_after_show(const Controls::ShowEventArgs&)
{
    DialogLayout::focus_first_field(*m_form);
}

void ColorPickerForm::on_paint(const Controls::PaintEventArgs& arguments)
{
    if (arguments.context == nullptr)
        return;
    Zelk::GraphicsContext& context = *arguments.context;
    const Controls::ControlRect area = m_background->get_client_rect();
    Controls::Utils::fill_rect_syscolor(context, {area.left, area.top, area.right, area.bottom}, FACE);
    if (!m_hsb_unavailable)
        return;
    Zelk::NativeFont* font = m_background->get_effective_font();
    const Controls::RGBColor text = Controls::Utils::blend_system_colors(FACE, TEXT, 50.0);
    const Controls::RGBColor fill = Controls::Utils::blend_system_colors(FACE, TEXT, 20.0);
    const Controls::RGBColor frame = Controls::Utils::blend_system_colors(FACE, TEXT, 7.0);

    const double rows_top = ROW_TOPS[ROW_HUE];
    const Zelk::Graphics::Rect rows{342, rows_top, 501, rows_top + 69};
    Controls::Utils::draw_framed_rect(context, rows, fill, Controls::Utils::blend_system_colors(FACE, TEXT, 0.0));
    if (font != nullptr)
        Controls::Utils::draw_text(context, L"Not available.", rows, *font, text,
                                   Controls::TF_CENTER | Controls::TF_VCENTER | Controls::TF_SINGLE_LINE);

    const Controls::ControlRect plane = m_plane->get_bounds();
    const Zelk::Graphics::Rect plane_rect{plane.left, plane.top, plane.right, plane.bottom};
    Controls::Utils::draw_framed_rect(context, plane_rect, fill, frame);
    if (font != nullptr)
    {
        const std::uint32_t flags = Controls::TF_CENTER | Controls::TF_WORD_WRAP | Controls::TF_NO_PREFIX;
        const Zelk::Graphics::Rect measured =
            Controls::Utils::measure_text(&context, PLANE_UNAVAILABLE, plane_rect, *font, flags);
        const double height = static_cast<double>(measured.bottom - measured.top);
        const double top = static_cast<double>(plane_rect.top) +
                           (static_cast<double>(plane_rect.bottom - plane_rect.top) - height) / 2;
        Controls::Utils::draw_text(
            context, PLANE_UNAVAILABLE,
            {static_cast<double>(plane_rect.left), top, static_cast<double>(plane_rect.right), top + height}, *font,
            text, flags);
    }

    const Controls::ControlRect strip = m_hue_strip->get_bounds();
    const Zelk::Graphics::BaseRect<double> bar = m_hue_strip->get_strip_rect();
    Controls::Utils::draw_framed_rect(
        context, {strip.left + bar.left, strip.top + bar.top, strip.left + bar.right, strip.top + bar.bottom}, fill,
        frame);
}

} // namespace PVN
