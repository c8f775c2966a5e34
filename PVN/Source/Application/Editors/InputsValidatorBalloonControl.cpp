#include "Application/Editors/InputsValidatorBalloonControl.h"

#include "Application/Services/ServicesHost.h"

#include "Controls/DrawingOperations.h"
#include "Controls/Form.h"
#include "Controls/SystemColors.h"
#include "Controls/Widgets/ActiveImage.h"
#include "Controls/Widgets/ScriptBasedControl.h"

#include "Zelk_UI/CGPath_Wrapper.h"

#include <cstdint>

namespace PVN
{

namespace
{

constexpr std::uint32_t FACE_COLOR = 2001;
constexpr std::uint32_t BORDER_TARGET_COLOR = 1000;
constexpr double BORDER_BLEND_PERCENT = 60;

// The cross pictures' states: normal, pressed and hover.
constexpr std::uint32_t CROSS_NORMAL = 0;
constexpr std::uint32_t CROSS_PRESSED = 1;
constexpr std::uint32_t CROSS_HOVER = 3;

} // namespace

InputsValidatorBalloonControl::InputsValidatorBalloonControl(Controls::Control* parent, ServicesHost& services)
    : Controls::CustomPanel(parent), m_services(services)
{
    construct_or_release([&] {
        set_background_color(Controls::Utils::get_system_color(FACE_COLOR));
        set_frame_color(Controls::Utils::blend_system_colors(FACE_COLOR, BORDER_TARGET_COLOR, BORDER_BLEND_PERCENT));
        m_text = new Controls::ScriptBasedControl(this);
        m_text->set_background_blend(0);
        m_text->set_visible(true);
        m_cross = new Controls::ActiveImage(this, false);
        m_cross->set_bounds({0, 0, CROSS_SIZE, CROSS_SIZE});
        m_cross->set_anchors(Controls::ANCHOR_TOP | Controls::ANCHOR_RIGHT);
        m_cross->set_clip_region(Controls::Region(0, 0, CROSS_SIZE, CROSS_SIZE, CROSS_RADIUS, CROSS_RADIUS));
        m_cross->set_stretched(false);
        load_cross_images();
        m_cross->set_visible(true);
    });
}

InputsValidatorBalloonControl::~InputsValidatorBalloonControl()
{
    prepare_destruction();
}

double InputsValidatorBalloonControl::cross_scale() const
{
    const Controls::Form* form = get_form();
    return form != nullptr && form->get_scale_factor() >= 2 ? 2 : 1;
}

void InputsValidatorBalloonControl::load_cross_images()
{
    const double scale = cross_scale();
    const Controls::BitmapWrapper& normal = m_services.get_cross_bitmap(scale);
    const Controls::BitmapWrapper& hot = m_services.get_cross_bitmap_second(scale);
    if (!normal.is_initialized() || !hot.is_initialized())
        return;
    m_cross->set_state_image(normal.get_bitmap(), CROSS_NORMAL);
    m_cross->set_state_image(normal.get_bitmap(), CROSS_PRESSED);
    m_cross->set_state_image(hot.get_bitmap(), CROSS_HOVER);
}

void InputsValidatorBalloonControl::on_scale_changed(double scale_x, double scale_y)
{
    Controls::CustomPanel::on_scale_changed(scale_x, scale_y);
    if (m_text == nullptr || m_cross == nullptr)
        return;
    load_cross_images();
    set_text(m_text_value);
}

void InputsValidatorBalloonControl::set_text(const std::wstring& text)
{
    m_text_value = text;
    m_text->set_bounds({0, TEXT_TOP, LAYOUT_SIZE, TEXT_TOP + LAYOUT_SIZE});
    m_text->set_script(text);
    // The size of the text laid out in the layout area: its lines as they are, or wrapped at its width.
    Zelk::NativeSize size = m_text->fit_size();
    if (size.width > LAYOUT_SIZE)
    {
        m_text->set_bounds({0, TEXT_TOP, LAYOUT_SIZE, TEXT_TOP + LAYOUT_SIZE});
        size = {LAYOUT_SIZE, m_text->get_content_size().height};
    }
    const double width = size.width + EXTRA_WIDTH;
    const double height = size.height + EXTRA_HEIGHT;
    if (Controls::Form* form = get_form())
    {
        const Zelk::NativePoint origin = form->client_to_screen({0, 0});
        form->set_client_rect({origin.x, origin.y, origin.x + width, origin.y + height});
    }
    const Controls::Region shape(Zelk::CGPath_Wrapper(make_outline(width, height)), true);
    if (Controls::Form* form = get_form())
        form->set_clip_region(shape);
    set_clip_region(shape);
    set_bounds({0, 0, width, height});
    m_text->set_bounds({TEXT_LEFT, TEXT_TOP, TEXT_LEFT + size.width, TEXT_TOP + size.height});
    m_cross->set_bounds({width - CROSS_RIGHT, CROSS_TOP, width - CROSS_RIGHT + CROSS_SIZE, CROSS_TOP + CROSS_SIZE});
    m_cross->set_clip_region(Controls::Region(0, 0, CROSS_SIZE, CROSS_SIZE, CROSS_RADIUS, CROSS_RADIUS));
    invalidate();
}

Zelk::NativePath InputsValidatorBalloonControl::make_outline(double width, double height)
{
    const double l = 0;
    const double t = 0;
    const double r = width;
    const double b = height;
    const double body = t + BEAK_HEIGHT;
    Zelk::NativePath path;
    path.move_to({l, body + RADIUS});
    path.arc_around({l + RADIUS, body + RADIUS}, RADIUS, 180, 270);
    path.line_to({BEAK_X, body});
    path.line_to({BEAK_X, 0});
    path.line_to({BEAK_X + BEAK_BASE, body});
    path.line_to({r - RADIUS, body});
    path.arc_around({r - RADIUS, body + RADIUS}, RADIUS, 270, 360);
    path.line_to({r, b - RADIUS});
    path.arc_around({r - RADIUS, b - RADIUS}, RADIUS, 0, 90);
    path.line_to({l + RADIUS, b});
    path.arc_around({l + RADIUS, b - RADIUS}, RADIUS, 90, 180);
    return path;
}

void InputsValidatorBalloonControl::refresh()
{
    m_colors_stale = true;
    Controls::CustomPanel::refresh();
}

void InputsValidatorBalloonControl::apply_colors()
{
    set_background_color(Controls::Utils::get_system_color(FACE_COLOR));
    set_frame_color(Controls::Utils::blend_system_colors(FACE_COLOR, BORDER_TARGET_COLOR, BORDER_BLEND_PERCENT));
    m_text->set_background_color(FACE_COLOR);
    // The application's crosses are drawn on the control face of the look they were made in.
    const Controls::BitmapWrapper& cross = m_services.get_cross_bitmap(cross_scale());
    const Controls::RGBColor face = Controls::Utils::get_system_color(FACE_COLOR);
    if (cross.is_initialized())
    {
        const std::uint8_t* pixel = cross.get_bitmap().get_row_data(0);
        if (pixel[0] != face.red || pixel[1] != face.green || pixel[2] != face.blue)
        {
            m_services.reload_cross_bitmaps();
            load_cross_images();
        }
    }
}

bool InputsValidatorBalloonControl::on_render(Zelk::GraphicsContext& context, const Controls::Region& update_region)
{
    if (m_colors_stale)
    {
        apply_colors();
        m_colors_stale = false;
    }
    return Controls::CustomPanel::on_render(context, update_region);
}

} // namespace PVN
