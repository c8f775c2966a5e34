/*
 * Holds a curve model and a view geometry and shows them as one picture in an offscreen image.
 * Setters, replays and zoom changes go to the model or the geometry first, then end in render(),
 * which redraws the image; on_render() copies it to the window. Where the size, scale or zoom
 * changes, layout() runs in between, because the scroll bars and the picture depend on the
 * geometry. The interaction state m_state is shared by the cursor choice, the rubber band in the
 * picture and the selection replays, so it is set before they read it.
 */
#include "Controls/CurveEditor/CurveEditorControl.h"

#include "Controls/CursorWrapper.h"
#include "Controls/DrawingOperations.h"
#include "Controls/Form.h"
#include "Zelk_Core/Exception.h"

#include <algorithm>
#include <cmath>

namespace Controls
{

namespace
{

// All four cursors share a hot spot 4 points from each edge. A picture that can't be read raises
// an error here, which ends the constructor's work at that cursor.
std::unique_ptr<CursorWrapper> load_cursor(const std::wstring& folder, const wchar_t* name)
{
    return std::make_unique<CursorWrapper>(folder + L"/" + name, 4.0f, 4.0f);
}

} // namespace

CurveEditorControl::CurveEditorControl(Control* parent, const std::wstring& images_folder)
    : ScrollableControl(parent, 0)
{
    construct_or_release([&] {
        // Without a window handle the scale stays 1 until on_scale_changed() reads it again. A
        // fractional factor is cut to a whole one, so 1.5 gives 1 and 2.0 gives 2; the lower limit
        // of 1 matters because image sizes are divided by m_scale.
        if (get_form() != nullptr && get_form()->has_valid_handle())
            m_scale = std::max(1, static_cast<int>(get_form()->get_scale_factor()));
        create_view(true, false);
        init_scroll_bars(true, true, true);
        set_capture_buttons(7);
        set_scroll_step({1, 1});
        m_image.change_event.set_handler(Zelk::Events::make_invoke_adapter(this, &CurveEditorControl::on_image_change));
        m_geometry.set_scroll_bar_thickness(get_scroll_bar_width());
        m_cursor_hand = load_cursor(images_folder, L"Hand");
        m_cursor_zoom = load_cursor(images_folder, L"Zoom");
        m_cursor_zoom_out = load_cursor(images_folder, L"ZoomOut");
        m_cursor_zoom_empty = load_cursor(images_folder, L"ZoomEmpty");
        // Comes last because it picks among the cursors loaded above and lays the control out with
        // the scroll bar thickness just set. It also gives the linear curve its threshold for the
        // starting zoom.
        apply_zoom_change();
    });
}

CurveEditorControl::~CurveEditorControl()
{
    prepare_destruction();
    delete_curve_handlers();
}

void CurveEditorControl::delete_curve_handlers()
{
    for (ControlEvent* event : {&on_key, &on_focus, &on_curve_change, &on_selection_change, &on_selection_changing,
                                &on_add_point, &on_delete_points, &on_point_change_start, &on_point_change,
                                &on_inspection_point_change, &on_zoom_change, &on_finish_owner_change})
        event->delete_handler();
}

void CurveEditorControl::release()
{
    // Each step that may fail runs through deferred, so that one failure doesn't keep the later
    // resources from being released; the error is raised at the end.
    Zelk::DeferredException deferred;
    delete_curve_handlers();
    deferred.run([&] { stop_auto_scroll(); });
    deferred.run([&] { m_image.release(); });
    deferred.run([&] { ScrollableControl::release(); });
    // This pointer doesn't own its cursor but points into one of the four owners below, so it is
    // cleared before they are reset.
    m_current_cursor = nullptr;
    for (std::unique_ptr<CursorWrapper>* cursor :
         {&m_cursor_hand, &m_cursor_zoom, &m_cursor_zoom_out, &m_cursor_zoom_empty})
    {
        // The pointer is null when release() has already run, which makes a second pass over the
        // cursors harmless.
        if (*cursor)
        {
            deferred.run([&] { (*cursor)->release(); });
            cursor->reset();
        }
    }
    deferred.run([&] { m_model.release_quadratic(); });
    deferred.raise_if_any();
}

void CurveEditorControl::dispose()
{
    delete_curve_handlers();
    ScrollableControl::dispose();
}

// ---------------------------------------------------------------------------------------------
// Content and layout

void CurveEditorControl::set_curve(const PVNLib::CurveDefinition& definition)
{
    if (m_model.set_curve(definition))
        render();
}

void CurveEditorControl::set_editor_size(double size)
{
    if (m_geometry.set_editor_size(size))
        recompute_area();
}

void CurveEditorControl::set_continuation_margin(double fraction)
{
    if (m_geometry.set_continuation_margin(fraction))
        recompute_area();
}

void CurveEditorControl::set_padding(double padding)
{
    if (m_geometry.set_padding(padding))
        layout();
}

void CurveEditorControl::set_background_colour(std::uint8_t red, std::uint8_t green, std::uint8_t blue)
{
    const CurveColor colour{red / 255.0, green / 255.0, blue / 255.0};
    // Exact comparison of doubles works here because the same byte gives the same quotient, and
    // the default background is built by the same division: 171 gives 171 / 255.0 both times. An
    // unchanged colour costs no redraw.
    if (colour.red == m_background.red && colour.green == m_background.green && colour.blue == m_background.blue)
        return;
    m_background = colour;
    render();
}

void CurveEditorControl::set_continuation_types(int32_t left, int32_t right)
{
    m_model.set_continuation_types(left, right);
    render();
}

void CurveEditorControl::set_periodic(bool periodic)
{
    m_model.set_periodic(periodic);
    render();
}

void CurveEditorControl::recompute_area()
{
    layout();
}

void CurveEditorControl::layout()
{
    // The order matters: get_content_size() answers from the geometry's extent, so the geometry
    // learns the new size before the scroll bars are updated. The picture comes last because it is
    // drawn for the scroll position that results.
    const ControlRect bounds = get_bounds();
    m_geometry.set_control_size({bounds.width(), bounds.height()});
    update_scroll_bars();
    render();
}

Zelk::NativeSize CurveEditorControl::get_content_size() const
{
    return m_geometry.extent();
}

Zelk::NativeSize CurveEditorControl::get_client_size() const
{
    const ControlRect client = get_client_rect();
    return {client.width(), client.height()};
}

Zelk::NativePoint CurveEditorControl::scroll_point() const
{
    return get_scroll_point();
}

Zelk::NativeSize CurveEditorControl::largest_scroll() const
{
    return get_scroll_range();
}

Zelk::NativePoint CurveEditorControl::curve_to_view(const PVNLib::CurveVector& curve) const
{
    return m_geometry.curve_to_view({curve.x, curve.y}, scroll_point());
}

PVNLib::CurveVector CurveEditorControl::view_to_curve(const Zelk::NativePoint& view) const
{
    const Zelk::NativePoint curve = m_geometry.view_to_curve(view, scroll_point());
    return {curve.x, curve.y};
}

CurveToView CurveEditorControl::view_mapping() const
{
    const Zelk::NativePoint scroll = scroll_point();
    // The geometry and the scroll position are captured by value, so one mapping stays consistent
    // for a whole picture and doesn't depend on the control afterwards.
    const CurveViewGeometry geometry = m_geometry;
    return [geometry, scroll](const PVNLib::CurveVector& p) { return geometry.curve_to_view({p.x, p.y}, scroll); };
}

// ---------------------------------------------------------------------------------------------
// Zoom and cursor

void CurveEditorControl::apply_zoom_change()
{
    // Expects the new zoom to be in the geometry already; the cursor, the threshold and the layout
    // are all derived from it.
    update_cursor();
    const int32_t zoom = m_geometry.get_zoom();
    // The threshold shrinks as the zoom grows, so that an enlarged curve stays smooth: 0.0005 at
    // zoom 1, 0.00025 at zoom 2. Values below 1 keep 0.0005, which also rules out a division by
    // zero. The curves are refreshed afterwards so that they follow the new threshold.
    m_model.get_linear().set_approximation_threshold(zoom >= 1 ? 0.0005 / zoom : 0.0005);
    if (m_model.has_points())
        m_model.refresh_curves();
    recompute_area();
    raise_notification(on_zoom_change);
}

void CurveEditorControl::zoom_step(const Zelk::NativePoint& at, bool in)
{
    const int32_t before = m_geometry.get_zoom();
    const int32_t after = in ? CurveViewGeometry::zoom_in_level(before) : CurveViewGeometry::zoom_out_level(before);
    // The level functions give back the same level when there is no further step, and then nothing
    // moves and on_zoom_change isn't raised.
    if (after == before)
        return;
    // The old scroll position and centring must be read before set_zoom(), since
    // apply_zoom_change() lays the control out anew. The largest scroll is read after it, because
    // the new position has to fit the new range. Handlers of on_zoom_change run inside
    // apply_zoom_change(), so they see the new zoom before the scroll position has been adjusted.
    const Zelk::NativePoint old_scroll = scroll_point();
    const Zelk::NativePoint old_centring = m_geometry.centring();
    m_geometry.set_zoom(after);
    apply_zoom_change();
    const Zelk::NativePoint scroll = m_geometry.scroll_after_zoom(at, old_scroll, old_centring, in, largest_scroll());
    // The start of the rubber band is kept in view coordinates, so it has to move with the content
    // to stay on the same place of the curve.
    if (m_multiple_selecting)
        m_press_position = m_geometry.move_with_zoom(m_press_position, old_scroll, old_centring, scroll, in);
    // Setting the scroll position asks for a new picture.
    set_scroll_point(scroll);
}

void CurveEditorControl::zoom_in(const Zelk::NativePoint& at)
{
    zoom_step(at, true);
}

void CurveEditorControl::zoom_out(const Zelk::NativePoint& at)
{
    zoom_step(at, false);
}

void CurveEditorControl::reset_zoom()
{
    // Unlike zoom_step(), this does its full work even at zoom 1, including on_zoom_change and the
    // return to the scroll origin.
    m_geometry.set_zoom(1);
    apply_zoom_change();
    set_scroll_point({0, 0});
}

void CurveEditorControl::set_tool_mode(int32_t mode)
{
    if (mode == m_tool)
        return;
    m_tool = mode;
    update_cursor();
}

void CurveEditorControl::set_zoom_out_modifier(bool down)
{
    if (down == m_zoom_out_modifier)
        return;
    m_zoom_out_modifier = down;
    update_cursor();
}

void CurveEditorControl::set_pan_key_down(bool down)
{
    if (down == m_pan_key_down)
        return;
    m_pan_key_down = down;
    // Letting go of the key ends a pan only when no mouse button is held; with a button down the
    // state stays, and the hand cursor with it.
    if (!down && m_pressed_button == MOUSE_BUTTON_NONE &&
        (m_state == CURVE_STATE_PAN_PRESSED || m_state == CURVE_STATE_PANNING))
        m_state = CURVE_STATE_IDLE;
    update_cursor();
}

void CurveEditorControl::set_zoom_key_down(bool down)
{
    if (down == m_zoom_key_down)
        return;
    m_zoom_key_down = down;
    // A zoom click under way is dropped with the key, and the pressed button is forgotten too, so
    // that the state and the button stay in step.
    if (!down && m_state == CURVE_STATE_ZOOM_CLICK)
    {
        m_state = CURVE_STATE_IDLE;
        m_pressed_button = MOUSE_BUTTON_NONE;
    }
    update_cursor();
}

void CurveEditorControl::update_cursor()
{
    const int32_t zoom = m_geometry.get_zoom();
    const CursorWrapper* zoom_cursor = nullptr;
    // The modifier picks the direction, and the empty cursor tells that there is no further step
    // that way. At SMALLEST_ZOOM, for example, the modifier gives m_cursor_zoom_empty, while
    // without it m_cursor_zoom is still chosen.
    if (m_zoom_out_modifier)
        zoom_cursor = zoom == CurveViewGeometry::SMALLEST_ZOOM ? m_cursor_zoom_empty.get() : m_cursor_zoom_out.get();
    else
        zoom_cursor = zoom == CurveViewGeometry::LARGEST_ZOOM ? m_cursor_zoom_empty.get() : m_cursor_zoom.get();
    const CursorWrapper* cursor = nullptr;
    switch (m_state)
    {
    case CURVE_STATE_IDLE:
        // Held keys win over the tool, and the pan key over the zoom key. With no key and
        // CURVE_TOOL_EDIT the cursor stays null, which means the arrow.
        if (m_pan_key_down)
            cursor = m_cursor_hand.get();
        else if (m_zoom_key_down)
            cursor = zoom_cursor;
        else if (m_tool == CURVE_TOOL_PAN)
            cursor = m_cursor_hand.get();
        else if (m_tool == CURVE_TOOL_ZOOM)
            cursor = zoom_cursor;
        break;
    case CURVE_STATE_PAN_PRESSED:
    case CURVE_STATE_PANNING:
        cursor = m_cursor_hand.get();
        break;
    case CURVE_STATE_ZOOM_CLICK:
        cursor = zoom_cursor;
        break;
    case CURVE_STATE_PRESSED_EMPTY_ADD:
    case CURVE_STATE_PRESSED_EMPTY_TOGGLE:
        // These leave the cursor as it is.
        return;
    // The other states, such as a rubber band or a drag of points, also leave the cursor null and
    // so show the arrow, whatever the tool.
    default:
        break;
    }
    // Recorded even without a window, so that get_current_cursor() answers correctly before there
    // is a handle to set the cursor on.
    m_current_cursor = cursor;
    if (has_valid_handle())
        set_cursor(cursor != nullptr ? cursor->get_cursor() : nullptr);
}

// ---------------------------------------------------------------------------------------------
// Picture

void CurveEditorControl::create_image()
{
    const ControlRect bounds = get_bounds();
    // Sizes are cut to whole pixels: a width of 100.75 points at scale 2 gives 201.5, so 201
    // pixels, and the image is created 100.5 points wide. on_render() fills the remaining 0.25
    // points.
    const int width = static_cast<int>(std::max(0.0, std::trunc(bounds.width() * m_scale)));
    const int height = static_cast<int>(std::max(0.0, std::trunc(bounds.height() * m_scale)));
    m_image_width = width;
    m_image_height = height;
    // For an empty control the old image is left as it is, but the stored size of 0 makes
    // has_image() false, so it is neither drawn into nor shown.
    if (width > 0 && height > 0)
        m_image.create({static_cast<double>(width) / m_scale, static_cast<double>(height) / m_scale},
                       static_cast<unsigned>(m_scale));
}

bool CurveEditorControl::has_image() const
{
    return m_image_width > 0 && m_image_height > 0 && m_image.is_initialized();
}

void CurveEditorControl::render()
{
    if (!has_image())
        return;
    CurvePicture picture;
    picture.background = m_background;
    m_geometry.editor_rect(scroll_point(), picture.area_left, picture.area_top, picture.area_right,
                           picture.area_bottom);
    picture.zoom = m_geometry.get_zoom();
    if (m_model.has_points())
    {
        // The picture borrows the model's data by pointer, which is enough because it lives only
        // for this call.
        picture.quadratic = &m_model.get_quadratic();
        picture.linear = &m_model.get_linear();
        picture.points = &m_model.get_point_set();
    }
    picture.to_view = view_mapping();
    picture.selection = m_model.get_selection();
    if (m_model.has_inspection_point())
        picture.inspection = m_model.get_inspection_point();
    // The range test relies on the three selecting states having consecutive values, 4 to 6. A new
    // state placed between them would draw a band as well.
    if (m_state >= CURVE_STATE_SELECTING_REPLACE && m_state <= CURVE_STATE_SELECTING_TOGGLE)
        picture.band = std::pair{m_press_position, m_mouse_position};
    render_curve_picture(m_image.get_bitmap(), picture);
    // The new picture shows at once, not at the next pass of the event loop.
    ScrollableControl::invalidate();
    update();
}

void CurveEditorControl::invalidate()
{
    // Asking for a repaint means drawing the picture anew here. That is why render() calls the
    // base class's version by its full name: a plain call would come back to this method and
    // recurse without end.
    render();
}

bool CurveEditorControl::on_render(Zelk::GraphicsContext& context, const Region& update_region)
{
    // Turns the 0 to 1 components back into bytes; rounding rather than cutting makes 171 / 255.0
    // come out as 171 again.
    const auto byte = [](double value) { return static_cast<std::uint8_t>(std::lround(value * 255)); };
    const RGBColor background{byte(m_background.red), byte(m_background.green), byte(m_background.blue)};
    if (!has_image())
    {
        Utils::fill_region(context, update_region, background);
        return false;
    }
    // The image has whole pixels of the window's scale; the strips of the control it does not reach show the
    // background.
    using Zelk::Graphics::UserInt;
    const ControlRect bounds = get_bounds();
    const double width = static_cast<double>(m_image_width) / m_scale;
    const double height = static_cast<double>(m_image_height) / m_scale;
    m_image.draw(context, {0, 0, UserInt(width), UserInt(height)}, {0, 0});
    // The right strip takes the full height of the control and the bottom one only the image's
    // width, so together they cover the rest without painting the corner twice.
    if (bounds.width() > width)
        Utils::fill_rect(context, {UserInt(width), 0, UserInt(bounds.width()), UserInt(bounds.height())}, background);
    if (bounds.height() > height)
        Utils::fill_rect(context, {0, UserInt(height), UserInt(width), UserInt(bounds.height())}, background);
    return false;
}

// Each new offscreen image lays the control out and draws the picture into it.
void CurveEditorControl::on_image_change(const BitmapChangeEventArgs&)
{
    layout();
}

void CurveEditorControl::on_bounds_changed(ResizeMoveEvent& event)
{
    // layout() is called here as well as from on_image_change(), because a control without area
    // creates no image, yet its geometry and scroll bars must still follow the new size.
    create_image();
    layout();
    ScrollableControl::on_bounds_changed(event);
}

void CurveEditorControl::on_scale_changed(double scale_x, double scale_y)
{
    ScrollableControl::on_scale_changed(scale_x, scale_y);
    // The scale is read before create_image(), which computes the pixel size from it. The last
    // layout() is needed because the geometry's own measures change only in rescale(), after the
    // image has been made.
    if (get_form() != nullptr && get_form()->has_valid_handle())
        m_scale = std::max(1, static_cast<int>(get_form()->get_scale_factor()));
    create_image();
    m_geometry.rescale(scale_x, scale_y);
    layout();
}

// ---------------------------------------------------------------------------------------------
// Events and replays

void CurveEditorControl::raise_notification(ControlEvent& event)
{
    ControlNotificationEventArgs arguments(this);
    event.raise(arguments);
}

void CurveEditorControl::raise_point_change(const ModifyPointInfo& info)
{
    CurveChangeTemplateArgs<ModifyPointInfo> arguments(this, info);
    on_point_change.raise(arguments);
}

void CurveEditorControl::begin_point_change()
{
    m_model.begin_point_change();
    // Marks the open change as the window's, which is what finish_owner_change() tests; finishing
    // or cancelling the change clears the mark.
    m_owner_change = true;
}

void CurveEditorControl::finish_point_change()
{
    // Nothing is drawn here, since the setters used during the change draw their own results.
    // cancel_point_change() does draw, because it puts the points back.
    m_model.finish_point_change();
    m_owner_change = false;
}

void CurveEditorControl::cancel_point_change()
{
    if (!m_model.is_point_change_open())
        return;
    m_model.cancel_point_change();
    m_owner_change = false;
    render();
}

void CurveEditorControl::finish_owner_change()
{
    // Both conditions are needed: a change opened by a drag leaves m_owner_change false, so the
    // window isn't asked to end a change it didn't open.
    if (m_owner_change && m_model.is_point_change_open())
        raise_notification(on_finish_owner_change);
}

void CurveEditorControl::set_selected_point_position(const PVNLib::CurveVector& position)
{
    if (m_model.set_selected_point_position(position))
        render();
}

void CurveEditorControl::move_selected_points(const CurveOffset& offset)
{
    if (m_model.move_selected_points(offset))
        render();
}

void CurveEditorControl::set_selected_handle(const PVNLib::CurveVector& handle)
{
    if (m_model.set_selected_handle(handle))
        render();
}

void CurveEditorControl::apply_offset(const ModifyPointInfo& info)
{
    if (m_model.apply_offset(info))
        render();
}

void CurveEditorControl::restore_points(const ModifyPointInfo& info)
{
    m_model.restore_points(info);
    render();
}

void CurveEditorControl::set_points_type(const PointTypeChangeInfo& info)
{
    m_model.set_points_type(info);
    render();
}

void CurveEditorControl::set_points(const std::vector<CurvePointEntry>& items)
{
    m_model.set_points(items);
    render();
}

void CurveEditorControl::insert_point(const AddPointInfo& info)
{
    m_model.insert_point(info);
    render();
}

void CurveEditorControl::remove_added_point(const AddPointInfo& info)
{
    m_model.remove_added_point(info);
    render();
}

void CurveEditorControl::delete_points(const DeletePointInfo& info)
{
    m_model.delete_points(info);
    render();
}

void CurveEditorControl::restore_all_points(const DeletePointInfo& info)
{
    m_model.restore_all_points(info);
    render();
}

void CurveEditorControl::set_selection(const CurveSelectionChangeInfo& info)
{
    // When the model returns false, the interaction state and the picture both stay as they are.
    if (!m_model.set_selection(info))
        return;
    // Set before render(), which takes the rubber band from m_state; otherwise the new selection
    // would be drawn with the old band still over it.
    m_state = CURVE_STATE_IDLE;
    render();
}

void CurveEditorControl::restore_selection(const CurveSelectionChangeInfo& info)
{
    // Unlike set_selection(), this resets the state and redraws in every case, as the model's call
    // isn't tested for a result.
    m_model.restore_selection(info);
    m_state = CURVE_STATE_IDLE;
    render();
}

void CurveEditorControl::restore_seamless_state(const SeamlessState& info)
{
    m_model.restore_seamless_state(info);
    render();
}

} // namespace Controls
