// The zoomable, scrollable preview of a rendered filter image: display caches per export channel
// with reduced levels, zoom factors from 1/16 to 32 about the pointer, a margin with a soft shadow,
// a split view between the source image and the result, a tiled view of seamless results, tool
// cursors (hand, zoom, inspect), information screens and overlay notes. Rendered blocks arrive
// through fetch_rendered_blocks on the user-interface thread; painting composes offscreen at the
// window's pixel density and copies only the dirty rectangle.
#pragma once

#include "Controls/BitmapWrapper.h"
#include "Controls/Lists/AutoScrollTask.h"
#include "Controls/Lists/ScrollableControl.h"
#include "Controls/Preview/PreviewGeometry.h"
#include "Controls/Preview/PreviewImageCaches.h"
#include "Controls/Preview/PreviewShadowTables.h"
#include "Controls/Preview/RenderedBlock.h"
#include "PVNLib/Graph/RenderTarget.h"
#include "PVNLib/Imaging/RenderPasses.h"
#include "Zelk_Core/Environment.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace PVNLib
{
class CacheStorage;
}

namespace Zelk
{
class NativeFont;
}

namespace Controls
{

class CursorWrapper;
class TimerWrapper;
class TimerEventArgs;

class FilterPreview : public ScrollableControl
{
public:
    using ShadowTables = PreviewShadowTables;

    // One record of the preview cache storage: a channel bit and its cache set, result and tile caches at
    // levels 0 to 4 (absent levels null). Moving a record hands its caches over and leaves the source empty.
    struct ChannelCaches
    {
        std::uint64_t channel = 1;
        PreviewImageCaches::Levels result;
        PreviewImageCaches::Levels tile;
    };

    enum FetchMode : int
    {
        FETCH_CHECKERBOARD = 0,
        FETCH_OPAQUE = 1,
        FETCH_GREY = 2
    };
    enum MouseMode : int
    {
        MOUSE_HAND = 0,
        MOUSE_ZOOM = 1,
        MOUSE_INSPECT = 2
    };
    // 0 image, 1 blank, 2 loading, 3 and 6 message, 4 version notice, 5 curve picture.
    enum PreviewMode : int
    {
        PREVIEW_IMAGE = 0,
        PREVIEW_BLANK = 1,
        PREVIEW_LOADING = 2,
        PREVIEW_MESSAGE = 3,
        PREVIEW_VERSION = 4,
        PREVIEW_CURVE = 5,
        PREVIEW_MESSAGE_B = 6
    };
    enum ViewMode : int
    {
        VIEW_RESULT = 0,
        VIEW_SOURCE = 1,
        VIEW_SPLIT = 2
    };
    // Mouse states: idle, hand pressed, hand dragging, zoom click, inspecting, divider pressed,
    // divider dragging.
    enum MouseState : int
    {
        STATE_IDLE = 0,
        STATE_HAND_PRESSED,
        STATE_HAND_DRAGGING,
        STATE_ZOOM,
        STATE_INSPECTING,
        STATE_DIVIDER_PRESSED,
        STATE_DIVIDER_DRAGGING
    };
    // 0 text A, 1 image, 2 text B.
    enum ContentState : int
    {
        CONTENT_TEXT_A = 0,
        CONTENT_IMAGE = 1,
        CONTENT_TEXT_B = 2
    };

    class InspectColorEventArgs : public Zelk::Events::BaseEventArgs, public Zelk::Features::NonAssignable
    {
    public:
        InspectColorEventArgs(FilterPreview* preview, std::int32_t pixel_x, std::int32_t pixel_y, bool first_report)
            : sender(preview), x(pixel_x), y(pixel_y), first(first_report)
        {
        }
        FilterPreview* sender;
        // The image pixel under the pointer.
        std::int32_t x;
        std::int32_t y;
        // The first report of a press, or the first after the pointer came back into the view.
        bool first;
    };

    // The cursor images "Hand", "Zoom", "ZoomOut", "ZoomEmpty" and "Inspect" are read from the folder.
    FilterPreview(PVNLib::CacheStorage* storage, Control* parent, const std::wstring& cursor_folder);
    ~FilterPreview() override;

    void release() override;
    void dispose() override;
    void on_mouse_down(MouseEvent& event) override;
    void on_mouse_move(MouseEvent& event) override;
    void on_mouse_enter(MouseEvent& event) override;
    void on_mouse_up(MouseEvent& event) override;
    void on_double_click(MouseEvent& event) override;
    void on_key_down(KeyboardEvent& event) override;
    void on_mouse_wheel(MouseWheelEvent& event) override;
    void on_magnify(MagnifyEvent& event) override;
    void on_bounds_changed(ResizeMoveEvent& event) override;
    void on_scale_changed(double old_factor, double new_factor) override;
    void on_focus_changed(FocusEvent& event) override;
    bool answers_window_query() const override { return true; }
    bool on_render(Zelk::GraphicsContext& context, const Region& update_region) override;
    Zelk::NativeSize get_content_size() const override;
    void update_scroll_bars() override;
    void invalidate() override;

    // The source image's caches. A worker that copies into them shares them and keeps them alive.
    PreviewImageCaches& caches() { return *m_caches; }
    std::shared_ptr<PreviewImageCaches> share_caches() const { return m_caches; }
    // The wrap size of the first record's level-0 result cache. ArgumentError "No preview cache for filter
    // preview %p." before an image size, or without any record.
    PVNLib::BitmapCache::Size get_image_size() const;
    void set_image_size(int width, int height);
    void set_channels(std::uint64_t mask, std::uint64_t active_channel, const std::wstring& caption);
    void set_active_channel(std::uint64_t channel, const std::wstring& caption);
    std::uint64_t get_channel_mask() const { return m_channel_mask; }
    // The records of the preview cache storage, ordered by channel bit.
    const std::vector<ChannelCaches>& get_channel_caches() const { return m_channel_caches; }
    // The record of the active channel, or of a given one. StateError "Active channel not found in preview
    // cache storage." or "Current channel not found in preview cache storage." without one.
    ChannelCaches& find_active_channel_caches();
    ChannelCaches& find_channel_caches(std::uint64_t channel);
    // Releases, deletes and nulls each of the record's caches that is present.
    static void destroy_channel_caches(ChannelCaches& caches) noexcept;
    std::uint64_t get_active_channel() const { return m_active_channel; }

    // Zoom.
    // ArgumentError "Invalid zoom factor %i for filter preview %p." for a value that is not a factor.
    void set_zoom(int zoom);
    void reset_zoom() { set_zoom(1); }
    int get_zoom_factor() const { return m_zoom; }
    int get_min_zoom_factor() const { return m_min_zoom; }
    int get_max_zoom_factor() const { return m_max_zoom; }
    void raise_zoom_changed();

    // Conversion settings.
    void set_dither(bool dither);
    bool get_dither() const { return m_fetch.dither; }
    // ArgumentError "Invalid fetch mode %i in filter preview %p." above 2.
    void set_fetch_mode(int mode);
    int get_fetch_mode() const { return m_fetch.mode; }
    // ArgumentError "Invalid gamma value %e" below 1e-6, not a number or infinite.
    void set_gamma(double gamma);
    double get_gamma() const { return m_fetch.gamma; }

    // Updates: repaints wait while the count is above 0.
    void begin_update() { ++m_update_count; }
    void end_update();
    void refresh() { repaint(); }

    // Layout and navigation.
    void update_layout();
    void set_margin(double margin);
    void zoom_in(const Zelk::NativePoint& point);
    void zoom_out(const Zelk::NativePoint& point);
    void zoom_step(bool in, const Zelk::NativePoint& point, int old_scale, int new_scale);
    void zoom_to_fit();
    int compute_fit_zoom() const;
    void centre_view();
    void scroll_to_start(bool to_origin);
    void scroll_to_end();
    void update_scale_factor();
    int get_scale_factor() const { return m_scale_factor; }
    int divider_position() const;
    void compute_divider_table();
    void drag_divider();
    bool is_near_divider(const Zelk::NativePoint& point) const;
    Zelk::Graphics::IntPoint view_to_image_pixel(const Zelk::NativePoint& point) const;
    Zelk::Graphics::IntRect get_visible_image_rect() const;
    Zelk::NativeSize get_view_size() const;
    void autoscroll_step(std::int64_t kind);
    int get_divider_x() const { return m_divider_x; }
    Zelk::Graphics::IntPoint get_image_offset() const { return m_image_offset; }

    // Modes, tools and notes.
    // ArgumentError "Unexpected MouseMode %i for FilterPreview %ls." from 3 on.
    void set_mouse_mode(int mode);
    int get_mouse_mode() const { return m_mouse_mode; }
    int get_mouse_state() const { return m_mouse_state; }
    // ArgumentError "Unexpected PreviewMode %i for FilterPreview %ls." above 6.
    void set_preview_mode(int mode);
    int get_preview_mode() const { return m_preview_mode; }
    // ArgumentError "Unexpected ViewMode %i for FilterPreview %ls." above 2.
    void set_view_mode(int mode);
    int get_view_mode() const { return m_view_mode; }
    // ArgumentError "Unexpected InfoThemeType %i for FilterPreview %ls." above 1.
    void set_info_theme(int theme);
    void set_loading_animation(bool on);
    bool has_loading_timer() const { return m_loading_timer != nullptr; }
    int get_loading_dot() const { return m_loading_dot; }
    void set_interactive(bool interactive);
    bool is_interactive() const { return m_interactive; }
    void set_zoom_out_modifier(bool on);
    void set_temporary_hand(bool on);
    void set_temporary_zoom(bool on);
    void set_temporary_inspect(bool on);
    void end_inspect();
    void update_cursor();
    void set_border_visible(bool visible);
    bool is_border_visible() const { return m_border_visible; }
    // Bytes red, green, blue and a fourth byte.
    void set_border_color(std::uint32_t color);
    // Limited to 0..1 (not a number gives 0); rebuilds the shadow tables.
    void set_border_mix(double mix);
    double get_border_mix() const { return m_border_mix; }
    void set_channel_label_visible(bool visible);
    bool is_channel_label_visible() const { return m_channel_label_visible; }
    // The mark in the result view's bottom right corner that the picture is locked on one component.
    void set_locked_indicator(bool visible);
    bool is_locked_indicator_visible() const { return m_locked_indicator; }
    void set_message_visible(bool visible);
    bool is_message_visible() const { return m_message_visible; }
    void set_message_text(const std::wstring& text);
    const std::wstring& get_message_text() const { return m_message_text; }
    void set_selection_required(bool required);
    bool is_selection_required() const { return m_selection_required; }
    void set_invert_wheel_zoom(bool invert) { m_invert_wheel_zoom = invert; }
    bool get_invert_wheel_zoom() const { return m_invert_wheel_zoom; }
    void set_tiling_warning(bool on);
    bool get_tiling_warning() const { return m_tiling_warning; }
    void set_smaller_preview(bool on);
    bool get_smaller_preview() const { return m_smaller_preview; }
    void set_draft(bool on);
    void set_already_downloaded(bool on);
    void set_content_state(int state);
    int get_content_state() const { return m_content_state; }
    void set_content_text_a(const std::wstring& text);
    void set_content_text_b(const std::wstring& text);
    void set_zoom_label_visible(bool visible);
    void set_zoom_label(const std::wstring& text);
    void set_title_and_body(const std::wstring& title, const std::wstring& body);
    const std::wstring& get_title_text() const { return m_title_text; }
    const std::wstring& get_body_text() const { return m_body_text; }

    // Pixels in.
    // Every block of a finished render target of the pass, into the result caches of its channel.
    void fetch_rendered_blocks(const PVNLib::RenderTarget& target, PVNLib::RenderPass pass);
    void show_image_block(const Zelk::Graphics::IntRect& rect, const Zelk::Graphics::BitmapBase& bitmap);
    void fill_block(const double (&color)[4], const Zelk::Graphics::IntRect& rect, bool to_source);

    // Tiled view, thumbnails and the curve picture.
    // The tile period from the image size, snapped to whole seamless regions when discrete.
    void set_tile_geometry(bool discrete, double region);
    void set_tile_period(int width, int height);
    Zelk::Graphics::IntPoint get_tile_period() const { return m_tile_period; }
    PreviewPixels::CheckerSize get_checker_size() const { return m_fetch.checker; }
    void show_tiled_view();
    void invalidate_tiled_view(bool stale);
    bool is_tiled_view() const { return m_tiled_view; }
    void release_source_current_cells();
    void release_channel_current_cells();
    bool is_thumbnail_ready() const { return true; }
    void draw_thumbnail(BitmapWrapper& wrapper);
    void draw_channel_thumbnail(BitmapWrapper& wrapper, std::uint64_t channel);
    // The level of a record that a thumbnail of that size takes: the most reduced level still as wide
    // (landscape) or as high (portrait) as the thumbnail, or level 0.
    int thumbnail_level(const ChannelCaches& record, int thumb_width, int thumb_height) const;
    void init_curve_storage(const Zelk::NativeSize& size, std::uint32_t fill, double grid_step);
    void draw_curve_region(const Zelk::Graphics::BitmapRGBA_F32& bitmap, const Zelk::Graphics::IntRect& rect);
    void set_grid_color(std::uint8_t red, std::uint8_t green, std::uint8_t blue);
    void layout_curve_rect();
    // Copies 4-byte pixels row by row from the source, starting at the source point (negative
    // coordinates count as 0), into the destination rectangle cut to the destination's size and to
    // the clip region's bounds (points, turned into pixels with the destination's scale).
    static void copy_pixels(const BitmapWrapper::PixelBitmap& source, BitmapWrapper::PixelBitmap& destination,
                            int destination_scale, const Region& clip, const Zelk::Graphics::IntRect& rect,
                            Zelk::Graphics::IntPoint source_point);
    ControlRect get_curve_rect() const { return m_curve_rect; }
    int get_grid_divisions() const { return m_grid_divisions; }

    // Interaction.
    void set_autoscroll(bool on);
    bool is_autoscrolling() const;
    void on_loading_tick(const TimerEventArgs& arguments);

    // Raised after the zoom factor, or its limits, changed.
    ControlEvent m_zoom_changed;
    ControlEvent m_mouse_down_event;
    ControlEvent m_bounds_changed_event;
    ControlEvent m_double_click_event;
    ControlEvent m_mouse_move_event;
    // Raised when the pointer comes over the preview (MouseEventArgs).
    ControlEvent m_mouse_enter_event;
    ControlEvent m_inspect_color_event;
    ControlEvent m_inspect_finished_event;

private:
    // The identifier of the timer that animates the loading picture.
    static constexpr std::uint64_t LOADING_TIMER = 11;

    PreviewGeometry geometry() const;
    bool has_image() const { return !m_channel_caches.empty() && m_channel_caches.front().result[0] != nullptr; }
    // The reduced levels of a record for an image of that size (with the source's for the first record);
    // the smallest zoom factor they allow.
    int make_levels(ChannelCaches& record, bool with_source, const PVNLib::BitmapCache::Size& size);
    Zelk::NativeFont* painting_font();
    void repaint();
    void delete_handlers();
    void update_offsets(int view_width, int view_height);
    void repaint_image_rect(const Zelk::Graphics::IntRect& rect);
    void press_tool(MouseEvent& event);
    void apply_named_cursor(const std::unique_ptr<CursorWrapper>& cursor);
    // The native view takes the control's current cursor (the arrow for none).
    void apply_cursor_to_view();
    void apply_zoom_cursor();

    // Painting.
    struct PaintState;
    bool paint_image_view(PaintState& state);
    void paint_message_screen(PaintState& state);
    void paint_loading_screen(PaintState& state);
    void paint_version_notice(PaintState& state);
    void paint_curve_picture(PaintState& state);
    void paint_tiles(PaintState& state, const ChannelCaches& record, int frame_width, int frame_height, int left,
                     int top);
    void paint_overlays(PaintState& state, int divider);

    PVNLib::CacheStorage* m_storage;
    std::vector<ChannelCaches> m_channel_caches;
    std::shared_ptr<PreviewImageCaches> m_caches;
    PreviewImageCaches::FetchSettings m_fetch;
    int m_zoom = 1;
    int m_zoom_limit_scale = 1;
    int m_scale_factor = 1;
    double m_magnify_accumulator = 1.0;
    Zelk::Graphics::IntPoint m_tile_period;
    Zelk::Graphics::IntPoint m_frame_size;
    bool m_tiled_view = false;
    double m_scroll_margin = 60.0;
    double m_margin_x = 60.0;
    double m_margin_y = 60.0;
    bool m_border_visible = true;
    std::uint32_t m_border_color = 0x00FFFFFFu;
    double m_border_mix = 0.5;
    Zelk::Graphics::IntRect m_content_rect;
    Zelk::Graphics::IntPoint m_image_offset;
    Zelk::NativePoint m_last_mouse_point;
    int m_divider_x = -1;
    std::uint64_t m_active_channel = 1;
    std::uint64_t m_channel_mask = 1;
    std::wstring m_channel_label;
    bool m_channel_label_visible = false;
    bool m_locked_indicator = false;
    std::wstring m_message_text;
    bool m_message_visible = false;
    bool m_selection_required = false;
    bool m_invert_wheel_zoom = false;
    int m_min_zoom = -16;
    int m_max_zoom = 16;
    bool m_interactive = true;
    bool m_tiling_warning = false;
    bool m_smaller_preview = false;
    bool m_draft = false;
    int m_update_count = 0;
    int m_content_state = CONTENT_IMAGE;
    std::wstring m_content_text_b;
    std::wstring m_content_text_a;
    int m_loading_dot = 0;
    std::unique_ptr<TimerWrapper> m_loading_timer;
    int m_mouse_mode = MOUSE_HAND;
    int m_mouse_state = STATE_IDLE;
    int m_preview_mode = PREVIEW_IMAGE;
    int m_info_theme = 1;
    int m_view_mode = VIEW_RESULT;
    bool m_already_downloaded = false;
    bool m_zoom_label_visible = false;
    std::wstring m_zoom_label;
    std::wstring m_title_text;
    std::wstring m_body_text;
    BitmapWrapper m_curve_storage;
    ControlRect m_curve_rect;
    double m_grid_step = 0.0;
    int m_grid_divisions = 0;
    std::uint8_t m_grid_color[3] = {0, 0, 0};
    Zelk::NativeFont* m_title_font = nullptr;
    // The control's own font description made into a font, for a preview that inherits none.
    Zelk::NativeFont* m_fallback_font = nullptr;
    Zelk::Graphics::IntRect m_offscreen_rect;
    BitmapWrapper m_offscreen;
    ShadowTables m_shadow_tables;
    bool m_zoom_out_modifier = false;
    bool m_temporary_hand = false;
    bool m_temporary_zoom = false;
    bool m_temporary_inspect = false;
    bool m_inspect_event_sent = false;
    std::array<int, 10> m_divider_by_level{};
    std::uint32_t m_pressed_button = 0;
    std::unique_ptr<CursorWrapper> m_cursor_hand;
    std::unique_ptr<CursorWrapper> m_cursor_zoom;
    std::unique_ptr<CursorWrapper> m_cursor_zoom_out;
    std::unique_ptr<CursorWrapper> m_cursor_zoom_empty;
    std::unique_ptr<CursorWrapper> m_cursor_inspect;
};

// The automatic scrolling task of a filter preview (kind 1).
using ScrollPreviewTask = AutoScrollTask<FilterPreview, &FilterPreview::autoscroll_step, 1>;

} // namespace Controls
