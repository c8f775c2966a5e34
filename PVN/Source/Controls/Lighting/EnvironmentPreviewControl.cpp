/*
 * Draws a ball lit by an environment picture, with a ring around it and a marker for each light,
 * and copies the result to the screen. The setters mostly just store state; render() turns that
 * state into pixels, and on_render() copies the finished m_view without drawing the scene again.
 * render() has compose_layer() build ring and ball in m_layer, then paints m_view from back to
 * front. set_geometry() and set_environment() must both have succeeded before render() does
 * anything. Geometry is kept in points, and the display scale is applied when drawing into m_view.
 */
#include "Controls/Lighting/EnvironmentPreviewControl.h"

#include "Controls/BitmapDrawing.h"
#include "Controls/DrawingOperations.h"
#include "Controls/Form.h"
#include "Controls/Lighting/LightMarkers.h"
#include "Controls/Lighting/PreviewRings.h"
#include "Controls/SystemServices.h"

#include "PVNLib/Graph/RootShading.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"
#include "Zelk_Graphics/Bitmap.h"
#include "Zelk_IO/File.h"
#include "Zelk_IO/Utils.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

namespace Controls
{

namespace
{

// The last digit matters: 255 times this value lands just above 76.5 and rounds to 77, while 255 *
// 0.3 gives exactly 76.5, which rounds to the even 76.
constexpr double VEIL = 0.30000000000000004;
// The same grey as the byte value 50 of the guide lines in render(), so the dots at their ends
// match them.
constexpr double GUIDE = 50.0 / 255.0;
// Fraction of the ball's radius at which the occlusion starts, a little inside the ball's edge.
constexpr double OCCLUSION_RADIUS = 0.915;
// Measured in ball diameters beyond the starting radius: the weight stays 0 up to this distance
// and rises towards 1 after it.
constexpr double OCCLUSION_FALLOFF = 0.02125;

// std::pow gives NaN for a negative base with a fractional exponent, so the sign is taken off and
// put back: -0.5 with g = 2 gives -0.25. delinearize() is the inverse for the same g, which must
// not be 0 there.
double linearize(double v, double g)
{
    return v < 0 ? -std::pow(-v, g) : std::pow(v, g);
}

double delinearize(double v, double g)
{
    return v < 0 ? -std::pow(-v, 1.0 / g) : std::pow(v, 1.0 / g);
}

double unit(double v)
{
    // std::clamp would let a NaN through, since its comparisons with NaN are false, and the value
    // is turned into a byte afterwards.
    return std::isnan(v) ? 0.0 : std::clamp(v, 0.0, 1.0);
}

RingTarget target_of(Zelk::Graphics::BitmapBase& bitmap, std::uint8_t* data, std::ptrdiff_t stride, double scale)
{
    RingTarget target;
    target.data = data;
    target.width = bitmap.get_width();
    target.height = bitmap.get_height();
    target.stride = stride;
    target.scale = scale;
    return target;
}

RingTarget layer_target(MaskedBitmap& layer)
{
    // The stride is measured between two real rows, so padding or a negative row step is carried
    // over. With a single row there is nothing to measure, and the packed width of 4 bytes per
    // pixel serves.
    const std::ptrdiff_t stride =
        layer.get_height() > 1 ? layer.get_row_data(1) - layer.get_row_data(0) : std::ptrdiff_t(layer.get_width()) * 4;
    return target_of(layer, layer.get_height() > 0 ? layer.get_row_data(0) : nullptr, stride, 1.0);
}

RingTarget view_target(BitmapWrapper& view)
{
    auto& bitmap = view.get_bitmap();
    const std::ptrdiff_t stride = bitmap.get_height() > 1 ? bitmap.get_row_data(1) - bitmap.get_row_data(0)
                                                          : std::ptrdiff_t(bitmap.get_width()) * 4;
    // Unlike the layer, whose scale is fixed at 1, the view passes on its display scale.
    return target_of(bitmap, bitmap.get_height() > 0 ? bitmap.get_row_data(0) : nullptr, stride,
                     double(bitmap.get_display_scale()));
}

std::unique_ptr<MaskedBitmap> load_button(const std::wstring& path, int scale, const wchar_t* message)
{
    int used_scale = scale;
    const std::wstring file = Zelk::Graphics::get_scaled_image_path(path, used_scale);
    Zelk::IO::File stream(file, Zelk::IO::File::mode_read);
    Zelk::IO::StreamCloser closer(stream);
    Zelk::Graphics::BitmapBGRA_U8 image(stream, used_scale, 0);
    closer.close();
    // The picture must be 18 points square at the scale in use: 18 x 18 pixels at scale 1, 36 x 36
    // at scale 2. The throw comes before a result exists, so the caller keeps its previous button.
    if (image.get_width() != 18 * used_scale || image.get_height() != 18 * used_scale)
        throw Zelk::RuntimeError(message);
    auto bitmap = std::make_unique<MaskedBitmap>(image.get_width(), image.get_height(), used_scale, 0);
    // Copied row by row because the two bitmaps need not share a row stride.
    for (int row = 0; row < image.get_height(); ++row)
        std::memcpy(bitmap->get_row_data(row), image.get_row_data(row), std::size_t(image.get_width()) * 4);
    // Has to follow the copy, as the masks belong to the pixels just written.
    bitmap->update_masks();
    return bitmap;
}

Zelk::Graphics::Point point_of(double x, double y)
{
    return {Zelk::Graphics::UserInt(x), Zelk::Graphics::UserInt(y)};
}

} // namespace

EnvironmentPreviewControl::EnvironmentPreviewControl(Control* parent, const std::wstring& resource_folder,
                                                     const MarkerImages& markers, PVNLib::EnvironmentStorage& storage)
    : CustomDrawControl(parent, 0), m_markers(markers), m_storage(storage), m_folder(resource_folder)
{
    // Seconds from a monotonic clock with an arbitrary start, so only differences between two
    // readings mean anything.
    clock = [] { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); };
    // A constructor that throws never gets its destructor run, so the steps that can fail go
    // through this helper.
    construct_or_release([&] {
        create_view(false, false);
        set_capture_buttons(CAPTURE_LEFT | CAPTURE_RIGHT | CAPTURE_OTHER);
        const wchar_t* names[3] = {L"RotateH", L"RotateV", L"Rotate"};
        for (int i = 0; i < 3; ++i)
            m_cursors[i] = std::make_unique<CursorWrapper>(Zelk::IO::combine_path(m_folder, names[i]), 12.0f, 13.0f);
        // Connected before set_geometry() can create the first bitmap, so that a change reported
        // by m_view leads to layout().
        m_view.change_event.set_handler(
            Zelk::Events::make_invoke_adapter(this, &EnvironmentPreviewControl::on_view_bitmap_changed));
        load_menu_buttons();
    });
}

EnvironmentPreviewControl::~EnvironmentPreviewControl()
{
    prepare_destruction();
}

void EnvironmentPreviewControl::delete_handlers()
{
    for (ControlEvent* event : {&m_key_event, &m_mouse_down_event, &m_double_click_event, &m_mouse_move_event,
                                &m_mouse_up_event, &m_focus_event, &m_menu_button_event, &m_selection_change_event})
        event->delete_handler();
}

void EnvironmentPreviewControl::release()
{
    // With the environment and the layer gone, render() returns at its first check, should it
    // still be called during the teardown.
    m_environment.reset();
    m_layer.reset();
    delete_handlers();
    // Each step runs on its own and a failure is raised only at the end, so one failing release
    // does not keep the view, the base class or the remaining cursors from being released.
    Zelk::DeferredException deferred;
    deferred.run([&] { m_view.release(); });
    deferred.run([&] { CustomDrawControl::release(); });
    for (auto& cursor : m_cursors)
        if (cursor)
        {
            deferred.run([&] { cursor->release(); });
            cursor.reset();
        }
    deferred.raise_if_any();
}

void EnvironmentPreviewControl::dispose()
{
    delete_handlers();
    CustomDrawControl::dispose();
}

int EnvironmentPreviewControl::view_scale() const
{
    // Pictures exist for two scales only: a form factor of 1.5 gives 1, a factor of 3 gives 2, and
    // a control without a form gets 1.
    const Form* form = get_form();
    return form != nullptr && form->get_scale_factor() >= 2 ? 2 : 1;
}

void EnvironmentPreviewControl::load_menu_buttons()
{
    const int scale = view_scale();
    // Each picture replaces its predecessor once it has loaded: a bad highlighted picture leaves the normal one new.
    m_menu_button = load_button(Zelk::IO::combine_path(m_folder, L"LightingMenuButton.tga"), scale,
                                L"Invalid dimensions for lighting menu button bitmap.");
    m_menu_button_highlighted = load_button(Zelk::IO::combine_path(m_folder, L"HighlightedLightingMenuButton.tga"),
                                            scale, L"Invalid dimensions for lighting highlighted menu button bitmap.");
}

// Geometry and state ------------------------------------------------------------------------------------------

void EnvironmentPreviewControl::set_geometry(double size, double sphere, double marker)
{
    // Geometry, view, layer and direction table belong together: compose_layer() indexes the table
    // with the ball_pixels of the geometry. The new bitmaps hold no scene until render() is
    // called.
    m_geometry = EnvironmentPreviewGeometry::make(size, sphere, marker);
    m_view.create({size, size}, unsigned(view_scale()));
    const int pixels = int(std::trunc(size));
    // The layer always has one pixel per point, whatever the view's scale, and drops a fraction of
    // the size: 200.7 gives 200 pixels.
    m_layer = std::make_unique<MaskedBitmap>(pixels, pixels, 1, 1);
    m_directions = make_direction_table(m_geometry.ball_pixels);
}

void EnvironmentPreviewControl::set_environment(const std::wstring& identifier)
{
    // The storage refuses an identifier it does not hold; the previous environment then stays.
    std::unique_ptr<PVNLib::EnvironmentStorage::BitmapHandle> handle = m_storage.get_preview_bitmap(identifier);
    m_environment = std::move(handle);
    m_environment_id = identifier;
}

void EnvironmentPreviewControl::set_environment_adjustments(double brightness, double saturation)
{
    m_brightness = brightness;
    m_saturation = saturation;
}

void EnvironmentPreviewControl::set_ambient_color(double red, double green, double blue)
{
    // Exact comparison is enough here, as it only saves a repaint when the same colour is set
    // again.
    if (m_ambient[0] == red && m_ambient[1] == green && m_ambient[2] == blue)
        return;
    m_ambient[0] = red;
    m_ambient[1] = green;
    m_ambient[2] = blue;
    invalidate();
}

void EnvironmentPreviewControl::set_rotation(const PVNLib::Quaternion& rotation)
{
    m_rotation = rotation;
    // The start of a drag moves along, so it never refers to a rotation that has been replaced
    // from outside.
    m_drag_start_rotation = rotation;
}

void EnvironmentPreviewControl::set_lights(const std::vector<PVNLib::AreaLight>& lights)
{
    // Fitted to the new number of lights before the list is replaced, so that the selected index
    // does not point past its end.
    m_selection = fit_selection(m_selection, lights.size());
    m_lights = lights;
}

PVNLib::AreaLight& EnvironmentPreviewControl::add_light(const PVNLib::AreaLight& light, const Zelk::NativePoint* point)
{
    m_lights.push_back(light);
    // The reference points into the vector: adding, deleting or replacing lights may invalidate
    // it, so callers should use it at once. Without a point the light keeps the direction it came
    // with.
    PVNLib::AreaLight& added = m_lights.back();
    if (point != nullptr)
    {
        const double o = get_offset();
        // The offset is taken off to get from control to picture coordinates, and the half aims at
        // the middle of the pixel.
        point_to_direction(m_geometry, point->x - o + 0.5, point->y - o + 0.5, added.m_direction);
    }
    return added;
}

void EnvironmentPreviewControl::delete_selected_light()
{
    if (m_selection.HittestCode != LIGHTING_HIT_LIGHT || m_selection.SelectedLightIndex < 0 ||
        std::size_t(m_selection.SelectedLightIndex) >= m_lights.size())
        return;
    m_lights.erase(m_lights.begin() + m_selection.SelectedLightIndex);
    // Erasing shifts the later indices, so the selection goes to the last remaining light,
    // whichever was deleted: removing index 1 of 4 lights selects index 2. An empty list clears
    // the selection.
    if (m_lights.empty())
        m_selection = SelectionInfo{};
    else
        m_selection = {LIGHTING_HIT_LIGHT, std::int32_t(m_lights.size()) - 1};
}

PVNLib::AreaLight* EnvironmentPreviewControl::get_selected_light()
{
    // Only the index is tested, not HittestCode, so callers that need a light to be the actual hit
    // check the code themselves, as draw_cone() does. The pointer is valid only until the list
    // changes.
    const std::int32_t index = m_selection.SelectedLightIndex;
    if (index < 0 || std::size_t(index) >= m_lights.size())
        return nullptr;
    return &m_lights[std::size_t(index)];
}

EnvironmentPreviewControl::SelectionInfo EnvironmentPreviewControl::get_selection_info() const
{
    // Works on a normalized copy; the stored selection stays as it is.
    const SelectionInfo selection = normalize_selection(m_selection);
    validate_selection(selection);
    return selection;
}

void EnvironmentPreviewControl::set_selection_info(const SelectionInfo& selection)
{
    // Checked before the assignment, so a selection refused by an exception leaves the old one in
    // place.
    validate_selection(selection);
    m_selection = selection;
}

void EnvironmentPreviewControl::reset_selection()
{
    m_selection = SelectionInfo{};
}

void EnvironmentPreviewControl::set_occlusion_levels(double low, double high, double balance)
{
    m_levels = OcclusionLevels::make(low, high, balance);
}

std::uint32_t EnvironmentPreviewControl::get_background_color() const
{
    // Red sits in the lowest byte, then green, then blue: the bytes {0x30, 0x20, 0x10} give
    // 0x102030. The setter takes the same order and ignores the top byte.
    return std::uint32_t(m_background[0]) + std::uint32_t(m_background[1]) * 256 +
           std::uint32_t(m_background[2]) * 65536;
}

void EnvironmentPreviewControl::set_background_color(std::uint32_t color)
{
    const std::uint8_t bytes[3] = {std::uint8_t(color & 0xFF), std::uint8_t((color >> 8) & 0xFF),
                                   std::uint8_t((color >> 16) & 0xFF)};
    if (std::equal(bytes, bytes + 3, m_background))
        return;
    std::copy(bytes, bytes + 3, m_background);
    invalidate();
}

// Layout and painting -----------------------------------------------------------------------------------------

void EnvironmentPreviewControl::layout()
{
    if (!m_view.is_initialized())
        return;
    const auto& bitmap = m_view.get_bitmap();
    const double scale = bitmap.get_display_scale();
    const double width = bitmap.get_width() / scale, height = bitmap.get_height() / scale;
    // One whole-point margin, taken from the client height, serves as both left and top. A height
    // of 211 and a picture width of 200 give trunc(11) / 2 = 5. It is negative when the picture is
    // taller than the client area.
    const double h = double(static_cast<long long>(std::trunc(get_client_rect().height() - width)) / 2);
    const PreviewRect view{h, h, h + width, h + height};
    const PreviewRect menu{view.right - 24, 6, view.right - 6, 24};
    // Bounds events and bitmap changes both lead here, so unchanged rectangles end the call
    // without a repaint.
    if (view == m_view_rect && menu == m_menu_rect)
        return;
    m_view_rect = view;
    m_menu_rect = menu;
    invalidate();
}

void EnvironmentPreviewControl::on_view_bitmap_changed(const BitmapChangeEventArgs&)
{
    layout();
}

void EnvironmentPreviewControl::on_bounds_changed(ResizeMoveEvent& event)
{
    layout();
    CustomDrawControl::on_bounds_changed(event);
}

void EnvironmentPreviewControl::on_scale_changed(double scale_x, double scale_y)
{
    CustomDrawControl::on_scale_changed(scale_x, scale_y);
    load_menu_buttons();
    // The sizes are divided by the factor the form passes (1 when the window's display scale changed), and the
    // pictures are made again at the window's scale.
    const double factor = scale_x > 0 ? scale_x : 1.0;
    // Until a geometry is set there are no bitmaps to rebuild. After that, set_geometry() replaces
    // them, and render() has to fill the new ones.
    if (m_geometry.size > 0)
    {
        set_geometry(m_geometry.size / factor, m_geometry.sphere / factor, m_geometry.marker / factor);
        render();
    }
}

bool EnvironmentPreviewControl::on_render(Zelk::GraphicsContext& context, const Region& update_region)
{
    const RGBColor background{m_background[0], m_background[1], m_background[2]};
    // Before the first set_geometry() there is no picture, so the whole update region gets the
    // background.
    if (!m_view.is_initialized())
    {
        Utils::fill_region(context, update_region, background);
        return true;
    }
    const ControlRect client = get_client_rect();
    using Zelk::Graphics::UserInt;
    m_view.draw(
        context,
        {UserInt(m_view_rect.left), UserInt(m_view_rect.top), UserInt(m_view_rect.right), UserInt(m_view_rect.bottom)},
        {0, 0});
    const auto fill = [&](double l, double t, double r, double b) {
        // Strips without area are skipped, which also covers a picture that reaches past the
        // client edges.
        if (r > l && b > t)
            Utils::fill_rect(context, {UserInt(l), UserInt(t), UserInt(r), UserInt(b)}, background);
    };
    // Top and bottom strips span the full width, the side strips only the picture's height, so the
    // four do not overlap and none paints over the picture.
    fill(client.left, client.top, client.right, m_view_rect.top);
    fill(client.left, m_view_rect.bottom, client.right, client.bottom);
    fill(client.left, m_view_rect.top, m_view_rect.left, m_view_rect.bottom);
    fill(m_view_rect.right, m_view_rect.top, client.right, m_view_rect.bottom);
    return true;
}

// Rendering ---------------------------------------------------------------------------------------------------

void EnvironmentPreviewControl::compose_layer(double gamma, const double ambient[3])
{
    // Relies on render() having checked the layer, the environment and the direction table. The
    // ambient colour arrives already linear.
    MaskedBitmap& layer = *m_layer;
    const EnvironmentPreviewGeometry& g = m_geometry;
    const RingTarget target = layer_target(layer);
    // The layer still holds the previous picture, with the alpha reduced by the veil, so it must
    // be cleared before the ring is drawn.
    for (int y = 0; y < layer.get_height(); ++y)
        std::memset(layer.get_row_data(y), 0, std::size_t(layer.get_width()) * 4);
    double base[3];
    RingColor ring;
    // The background is lightened by 0.1 as displayed, then made linear, because light adds up
    // correctly only there. With black, gamma 2 and a linear ambient of 0.08: 0.1 becomes 0.01,
    // the sum is 0.09, and the ring gets 0.3.
    for (int i = 0; i < 3; ++i)
        base[i] = linearize(m_background[i] / 255.0 + 0.1, gamma);
    ring.red = unit(delinearize(base[0] + ambient[0], gamma));
    ring.green = unit(delinearize(base[1] + ambient[1], gamma));
    ring.blue = unit(delinearize(base[2] + ambient[2], gamma));
    ring.alpha = 0.85;
    const double C = g.centre;
    // Starts one point inside the ball's edge, so that no gap shows between ball and ring.
    draw_layer_ring(target, C, C, ring, std::nullopt, g.sphere / 2 - 1, g.ring / 2);

    if (m_occlusion_shown)
    {
        const double R = g.ring / 2, r0 = g.sphere * OCCLUSION_RADIUS * 0.5;
        const double cx = std::trunc(C), cy = std::trunc(C);
        // The same truncation as for the layer's size in set_geometry(), which keeps rows and
        // columns inside the layer.
        const int limit = int(std::trunc(g.size));
        const int from = int(std::max(0.0, std::floor(C - R)));
        const int to = std::min(limit, int(std::ceil(C + R + 1)));
        for (int y = from; y < to; ++y)
        {
            std::uint8_t* row = layer.get_row_data(y);
            for (int x = from; x < to; ++x)
            {
                const double d2 = (x + 0.5 - cx) * (x + 0.5 - cx) + (y + 0.5 - cy) * (y + 0.5 - cy);
                if (d2 <= r0 * r0)
                    continue;
                // At the ball's edge the distance is (0.5 - 0.4575) = 0.0425 diameters, so the
                // weight is 1 - 0.02125 / 0.0425 = 0.5. Just beyond r0 the quotient is huge and
                // unit() turns the negative result into 0. The test above keeps the divisor from
                // being 0.
                const double w = unit(1 - OCCLUSION_FALLOFF / ((std::sqrt(d2) - r0) / g.sphere));
                const double level = m_levels.level(w);
                std::uint8_t* p = row + x * 4;
                // Only the colour is replaced. The alpha stays as the ring left it, so pixels of
                // this square that the ring did not touch remain transparent.
                p[2] = unit_to_byte(unit(delinearize((base[0] + ambient[0]) * level, gamma)));
                p[1] = unit_to_byte(unit(delinearize((base[1] + ambient[1]) * level, gamma)));
                p[0] = unit_to_byte(unit(delinearize((base[2] + ambient[2]) * level, gamma)));
            }
        }
    }

    // The two outline colours come from the ring just inside its outer edge and just outside the ball; the
    // pixels read are kept inside the layer for any geometry.
    const auto pixel_at = [&](double x, double y) {
        const int px = std::clamp(int(x), 0, layer.get_width() - 1);
        const int py = std::clamp(int(y), 0, layer.get_height() - 1);
        const std::uint8_t* p = layer.get_row_data(py) + px * 4;
        return RingColor{p[2] / 255.0, p[1] / 255.0, p[0] / 255.0, p[3] / 255.0};
    };
    const auto toward = [](const RingColor& c, double t) { return RingColor{c.red * t, c.green * t, c.blue * t, 1.0}; };
    // Read after the occlusion, so the outlines are darker versions of the shaded ring, and before
    // any outline is drawn over these pixels.
    const RingColor outline1 = toward(pixel_at(std::floor(C + g.ring / 2 - 1), std::floor(C)), 0.6);
    const RingColor outline2 = toward(pixel_at(std::ceil(C + g.sphere / 2 + 1), std::floor(C)), 0.5);

    // The ball, under the ring's pixels.
    const int n = g.ball_pixels;
    const double rotation[4] = {m_rotation.x, m_rotation.y, m_rotation.z, m_rotation.w};
    const double exponent = m_environment->get_max_exponent();
    for (int i = 0; i < n; ++i)
    {
        const int y = g.ball_origin + i;
        if (y < 0 || y >= layer.get_height())
            continue;
        std::uint8_t* row = layer.get_row_data(y);
        for (int j = 0; j < n; ++j)
        {
            const int x = g.ball_origin + j;
            // Three numbers per pixel, row after row: with n = 4, row 1 and column 2 start at (1 *
            // 4 + 2) * 3 = 18. A z of 0 marks an entry to skip, which leaves the layer's pixel
            // untouched.
            const double* direction = &m_directions[(std::size_t(i) * std::size_t(n) + std::size_t(j)) * 3];
            if (direction[2] == 0 || x < 0 || x >= layer.get_width())
                continue;
            float sample[3] = {0, 0, 0};
            m_environment->sample(direction, rotation, exponent, sample);
            double rgb[3] = {sample[0], sample[1], sample[2]};
            if (m_saturation != 1.0)
                PVNLib::scale_saturation(rgb, m_saturation);
            std::uint8_t* p = row + x * 4;
            const double a = p[3] / 255.0;
            const double old[3] = {p[2] / 255.0, p[1] / 255.0, p[0] / 255.0};
            double out[3];
            for (int c = 0; c < 3; ++c)
            {
                // Brightness and ambient are applied to linear values; only the finished sum is
                // encoded with the gamma and limited to 0..1.
                const double t = unit(delinearize(rgb[c] * m_brightness + ambient[c], gamma));
                // The ring pixel already there stays on top by its alpha: with ball 0.4, ring 0.8
                // and alpha 0.5 the result is 0.6. Alpha 0 gives the ball alone, and the blended
                // pixel becomes opaque.
                out[c] = t + (old[c] - t) * a;
            }
            p[2] = unit_to_byte(out[0]);
            p[1] = unit_to_byte(out[1]);
            p[0] = unit_to_byte(out[2]);
            p[3] = 255;
        }
    }
    // Drawn after the ball, whose pixels would otherwise cover the inner outline.
    draw_layer_ring(target, C, C, outline1, std::nullopt, g.ring / 2, g.ring / 2 + 1);
    draw_layer_ring(target, C, C, outline2, std::nullopt, g.sphere / 2 - 1, g.sphere / 2);
    // Must come after the last pixel change and before render() draws the layer.
    layer.update_masks();
}

void EnvironmentPreviewControl::draw_image(const MaskedBitmap* image, double x, double y)
{
    if (image == nullptr)
        return;
    // Positions come in points and become pixels here. Rounding down treats both sides of zero
    // alike: -0.5 becomes -1, where a plain cast would give 0.
    const double scale = view_target(m_view).scale;
    image->draw_at(m_view.get_bitmap(), {std::int32_t(std::floor(x * scale)), std::int32_t(std::floor(y * scale))}, 0);
}

void EnvironmentPreviewControl::draw_marker(const PVNLib::AreaLight& light, bool selected)
{
    const RingTarget view = view_target(m_view);
    double x = 0, y = 0;
    m_geometry.marker_centre(light.m_direction, x, y);
    // Moves the marker to the middle of its pixel.
    x += 0.5;
    y += 0.5;
    const double R = m_geometry.marker / 2;
    const MarkerBody body = classify_marker(light.m_color);
    const RingColor centre{body.centre[0], body.centre[1], body.centre[2], 1.0};
    const RingColor rim{body.rim[0], body.rim[1], body.rim[2], 1.0};
    // The images from index 6 on are used for a scaled view if they are there; otherwise the first
    // set serves at every scale.
    const std::size_t set = view.scale != 1 && m_markers[6] != nullptr ? 6 : 0;
    const MaskedBitmap* plus = m_markers[set];
    const MaskedBitmap* minus = m_markers[set + 1];
    const MaskedBitmap* minus_second = m_markers[set + 4];
    const auto points = [](const MaskedBitmap* image, bool height) {
        if (image == nullptr)
            return 0;
        // Sizes are wanted in points, so an image 14 pixels wide at scale 2 counts as 7. A missing
        // image counts as 0, and draw_image() skips it.
        const int scale = std::max(1, image->get_display_scale());
        return (height ? image->get_height() : image->get_width()) / scale;
    };
    switch (body.kind)
    {
    case MarkerKind::MIXED:
    {
        // With an inner part, a disc in the centre colour alone comes first, and the two-colour
        // ring begins where it ends.
        if (body.inner > 0)
        {
            draw_view_ring(view, x, y, centre, std::nullopt, 0, R * body.inner);
            draw_view_ring(view, x, y, centre, rim, R * body.inner, R);
        }
        else
            draw_view_ring(view, x, y, centre, rim, 0, R);
        // Plus above minus with one point between them, centred as a block using whole halves:
        // heights 7 and 3 give (7 + 3 + 1) / 2 = 5, so the plus starts 5 above the centre and the
        // minus 8 below that start.
        const int w0 = points(plus, false), h0 = points(plus, true), h1 = points(minus, true);
        const double left = x - w0 / 2;
        const double top = y - (h0 + h1 + 1) / 2;
        draw_image(plus, left, top);
        draw_image(minus, left, top + 1 + h0);
        break;
    }
    case MarkerKind::NEGATIVE:
        draw_view_ring(view, x, y, centre, rim, 0, R);
        draw_image(minus_second, x - points(minus, false) / 2, y - points(minus, true) / 2);
        break;
    case MarkerKind::BRIGHT:
        draw_view_ring(view, x, y, centre, rim, 0, R);
        draw_image(plus, x - points(plus, false) / 2, y - points(plus, true) / 2);
        break;
    case MarkerKind::PLAIN:
        draw_view_ring(view, x, y, centre, std::nullopt, 0, R);
        break;
    }
    // The black outline lies outside the marker's radius and the selection ring outside the
    // outline, so a selected marker reaches 4 points beyond R.
    draw_view_ring(view, x, y, RingColor{0, 0, 0, 1}, std::nullopt, R, R + 1);
    if (selected)
        draw_view_ring(view, x, y, RingColor{1, 1, 0.7, 1}, std::nullopt, R + 1, R + 4);
}

void EnvironmentPreviewControl::draw_markers(bool back)
{
    for (std::size_t i = 0; i < m_lights.size(); ++i)
        if ((m_lights[i].m_direction[2] < 0) == back)
            draw_marker(m_lights[i], m_selection.HittestCode == LIGHTING_HIT_LIGHT &&
                                         m_selection.SelectedLightIndex == std::int32_t(i));
}

void EnvironmentPreviewControl::draw_cone(bool back)
{
    const PVNLib::AreaLight* light = get_selected_light();
    // The index alone does not prove that a light is selected, hence the additional test of the
    // hit code.
    if (light == nullptr || !m_selection_shown || m_selection.HittestCode != LIGHTING_HIT_LIGHT)
        return;
    const RingTarget view = view_target(m_view);
    const double spread = light_spread(light->m_angular_width_index);
    // The back arcs are opaque because the layer is drawn over them afterwards; the front arcs lie
    // on top of the ball and are kept faint.
    for (const ConeArc& arc : cone_outlines(light->m_direction, spread, m_geometry.size / 2, m_geometry.ring / 2, back))
        draw_elliptical_ring(view, arc, RingColor{1, 1, 1, back ? 1.0 : 0.42});
}

void EnvironmentPreviewControl::render()
{
    // Any missing part leaves the last picture untouched, so the setters may be called in any
    // order before the first render().
    if (!m_view.is_initialized() || m_directions.empty() || !m_environment || !m_layer)
        return;
    const double asked = m_gamma_source ? m_gamma_source() : 1.0;
    // A missing source, zero, a negative value and NaN all end up as 1, which keeps 1 / gamma in
    // delinearize() finite.
    const double gamma = asked > 0 ? asked : 1.0;
    const double ambient[3] = {linearize(m_ambient[0], gamma), linearize(m_ambient[1], gamma),
                               linearize(m_ambient[2], gamma)};
    compose_layer(gamma, ambient);
    const EnvironmentPreviewGeometry& g = m_geometry;
    auto& bitmap = m_view.get_bitmap();
    // Starts from a fully transparent grey, so nothing of the previous picture shows through.
    for (int y = 0; y < bitmap.get_height(); ++y)
    {
        std::uint8_t* row = bitmap.get_row_data(y);
        for (int x = 0; x < bitmap.get_width(); ++x)
        {
            row[x * 4] = row[x * 4 + 1] = row[x * 4 + 2] = 128;
            row[x * 4 + 3] = 0;
        }
    }
    // The order of the drawing steps from here on is the depth order: each step covers the ones
    // before it.
    draw_cone(true);
    m_layer->draw(bitmap, 0);

    const std::uint32_t guide = Utils::make_pixel(50, 50, 50, 255);
    for (const PVNLib::AreaLight& light : m_lights)
    {
        if (light.m_direction[2] >= 0)
            continue;
        double px = 0, py = 0;
        g.marker_centre(light.m_direction, px, py);
        const double dx = std::trunc(px - g.centre), dy = std::trunc(py - g.centre);
        // A back light whose marker centre lies behind the ball gets no guide line. With a ball of
        // 100, an offset of (30, 40) has length 50 and is still skipped.
        if (std::sqrt(dx * dx + dy * dy) <= g.sphere / 2)
            continue;
        double ux = light.m_direction[0], uy = light.m_direction[1];
        const double length = std::hypot(ux, uy);
        // A direction without any x or y part would divide by zero and turn the end point into
        // NaN.
        if (length != 0)
        {
            ux /= length;
            uy /= length;
        }
        // The line ends on the ball's outline: with size 200, ball 100 and a unit vector of (0.6,
        // 0.8) that is (130, 140). The markers follow later and cover its outer end.
        Utils::draw_scaled_opaque_line(
            bitmap, point_of(px, py),
            point_of(std::floor(g.size / 2 + g.sphere / 2 * ux), std::floor(g.size / 2 + g.sphere / 2 * uy)), guide,
            false);
    }
    draw_markers(true);

    // The veil: ring and ball again at 30 %, over the back lights.
    for (int y = 0; y < m_layer->get_height(); ++y)
    {
        std::uint8_t* row = m_layer->get_row_data(y);
        // This changes the layer itself, which is why compose_layer() has to build it anew for
        // each render().
        for (int x = 0; x < m_layer->get_width(); ++x)
            row[x * 4 + 3] = std::uint8_t(std::nearbyint(row[x * 4 + 3] * VEIL));
    }
    m_layer->update_masks();
    m_layer->draw(bitmap, 0);

    const RingTarget view = view_target(m_view);
    const std::int32_t code = m_selection.HittestCode;
    // Any other hit code highlights the ball as a whole; a selected light gets its ring in
    // draw_marker() instead.
    if (code != LIGHTING_HIT_NONE && code != LIGHTING_HIT_LIGHT)
        draw_view_ring(view, g.centre, g.centre, RingColor{1, 1, 0.7, 1}, std::nullopt, g.sphere / 2, g.sphere / 2 + 3);

    for (const PVNLib::AreaLight& light : m_lights)
    {
        if (light.m_direction[2] < 0)
            continue;
        double px = 0, py = 0;
        g.marker_centre(light.m_direction, px, py);
        // In front, the line ends where the direction meets the ball's surface, so x and y are not
        // normalized: (0.6, 0, 0.8) with size 200 and ball 100 ends at (130, 100), inside the
        // outline.
        const double qx = std::floor(g.size / 2 + g.sphere / 2 * light.m_direction[0]);
        const double qy = std::floor(g.size / 2 + g.sphere / 2 * light.m_direction[1]);
        Utils::draw_scaled_opaque_line(bitmap, point_of(px, py), point_of(qx, qy), guide, false);
        draw_view_ring(view, qx + 0.5, qy + 0.5, RingColor{GUIDE, GUIDE, GUIDE, 1}, std::nullopt, 0, 1.5);
    }
    draw_cone(false);
    draw_markers(false);
    // Last of all, so that no marker or cone can cover the button.
    draw_image(m_menu_hovered ? m_menu_button_highlighted.get() : m_menu_button.get(), g.size - 24, 6);
    invalidate();
    update();
}

// Mouse and keys ----------------------------------------------------------------------------------------------

} // namespace Controls
