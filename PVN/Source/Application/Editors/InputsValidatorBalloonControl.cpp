#include "Application/Editors/InputsValidatorBalloonControl.h"

#include "Application/Services/ServicesHost.h"

#include "Controls/DrawingOperations.h"
#include "Controls/Form.h"
#include "Controls/SystemColors.h"
#include "Controls/Widgets/ActiveImage.h"
#include "Controls/Widgets/ScriptBasedControl.h"

#include <algorithm>

namespace PVN
{

InputsValidatorBalloonControl::InputsValidatorBalloonControl(Controls::Control* parent, ServicesHost& services)
    : Controls::CustomPanel(parent), m_services(services)
{
    construct_or_release([&] {
        m_text = new Controls::ScriptBasedControl(this);
        m_text->set_background_blend(0);
        m_text->set_background_color(2001);
        m_text->set_visible(true);
        m_cross = new Controls::ActiveImage(this, false);
        m_cross->set_bounds({0, 0, CROSS_SIZE, CROSS_SIZE});
        m_cross->set_clip_region(Controls::Region(0, 0, CROSS_SIZE, CROSS_SIZE, 6, 6));
        m_cross->set_stretched(false);
        load_cross_images();
        m_cross->set_visible(true);
    });
}

InputsValidatorBalloonControl::~InputsValidatorBalloonControl()
{
    prepare_destruction();
}

void InputsValidatorBalloonControl::load_cross_images()
{
    const Controls::Form* form = get_form();
    const double scale = form != nullptr && form->get_scale_factor() >= 2 ? 2 : 1;
    const Controls::BitmapWrapper& normal = m_services.get_cross_bitmap(scale);
    const Controls::BitmapWrapper& hot = m_services.get_cross_bitmap_second(scale);
    if (!normal.is_initialized() || !hot.is_initialized())
        return;
    m_cross->set_state_image(normal.get_bitmap(), 0);
    m_cross->set_state_image(normal.get_bitmap(), 1);
    m_cross->set_state_image(hot.get_bitmap(), 3);
}

void InputsValidatorBalloonControl::on_scale_changed(double scale_x, double scale_y)
{
    Controls::CustomPanel::on_scale_changed(scale_x, scale_y);
    load_cross_images();
    if (!m_text_value.empty())
        set_balloon_text(m_text_value);
}

Zelk::NativeSize InputsValidatorBalloonControl::set_balloon_text(const std::wstring& text)
{
    m_text_value = text;
    m_text->set_bounds({TEXT_LEFT, TEXT_TOP, TEXT_LEFT + LAYOUT_SIZE, TEXT_TOP + LAYOUT_SIZE});
    m_text->set_script(text);
    Zelk::NativeSize size = m_text->fit_size();
    if (size.width > LAYOUT_SIZE)
    {
        // Wrapped at the layout width: as high as the wrapped lines.
        m_text->set_bounds({TEXT_LEFT, TEXT_TOP, TEXT_LEFT + LAYOUT_SIZE, TEXT_TOP + LAYOUT_SIZE});
        size = {LAYOUT_SIZE, m_text->get_content_size().height};
    }
    m_text->set_bounds({TEXT_LEFT, TEXT_TOP, TEXT_LEFT + size.width, TEXT_TOP + size.height});
    const double width = size.width + EXTRA_WIDTH;
    const double height = size.height + EXTRA_HEIGHT;
    set_bounds({0, 0, width, height});
    m_cross->set_bounds({width - 21, 31, width - 21 + CROSS_SIZE, 31 + CROSS_SIZE});
    return {width, height};
}

Zelk::NativePath InputsValidatorBalloonControl::make_outline(double width, double height, double inset)
{
    Zelk::NativePath path = Zelk::NativePath::rounded_rectangle(
        {inset, BEAK_HEIGHT + inset, width - 2 * inset, height - BEAK_HEIGHT - 2 * inset}, RADIUS, RADIUS);
    // The beak: its vertical edge at the tip's x, its slope down to the end of its base, one unit a row.
    for (double row = inset * 2; row < BEAK_HEIGHT + inset; ++row)
    {
        const double right = BEAK_X + row * BEAK_BASE / BEAK_HEIGHT - inset;
        if (right > BEAK_X + inset)
            path.add_rect({BEAK_X + inset, row, right - BEAK_X - inset, 1});
    }
    return path;
}

void InputsValidatorBalloonControl::refresh()
{
    m_colors_stale = true;
    Controls::CustomPanel::refresh();
}

bool InputsValidatorBalloonControl::on_render(Zelk::GraphicsContext& context, const Controls::Region&)
{
    if (m_colors_stale)
    {
        // The application's crosses are drawn on the control face of the look they were made in.
        const Controls::BitmapWrapper& cross = m_services.get_cross_bitmap(1);
        const Controls::RGBColor face = Controls::Utils::get_system_color(2001);
        if (cross.is_initialized())
        {
            const std::uint8_t* pixel = cross.get_bitmap().get_row_data(0);
            if (pixel[0] != face.red || pixel[1] != face.green || pixel[2] != face.blue)
                m_services.reload_cross_bitmaps();
        }
        load_cross_images();
        m_colors_stale = false;
    }
    const Controls::ControlRect bounds = get_bounds();
    const Controls::RGBColor border = Controls::Utils::blend_system_colors(2001, 1000, 60);
    Controls::Utils::fill_path(context, make_outline(bounds.width(), bounds.height()), border);
    Controls::Utils::fill_path(context, make_outline(bounds.width(), bounds.height(), 1),
                               Controls::Utils::get_system_color(2001));
    return true;
}

} // namespace PVN
