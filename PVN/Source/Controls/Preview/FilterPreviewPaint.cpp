// Painting of the filter preview: every screen is composed for the dirty area in one offscreen
// bitmap of the control's size at the window's pixel density, then that rectangle alone is copied
// to the screen. Every step is clipped to the dirty rectangle: a progressive update of a few rows
// composes and copies those rows only.
#include "Controls/Preview/FilterPreview.h"

#include "Controls/DrawingOperations.h"
#include "Controls/Preview/PreviewComposition.h"
#include "Controls/Preview/PreviewZoom.h"
#include "Controls/SystemColors.h"
#include "Controls/TextDrawing.h"
#include "Zelk_Core/Strings.h"
#include "Zelk_UI/GraphicsContext.h"
#include "Zelk_UI_Qt/NativeFont.h"
#include "Zelk_UI_Qt/QtPainterContext.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace Controls
{

using Zelk::Graphics::IntRect;
using Zelk::Strings::format;

namespace
{

// Composes the current screen and hands it to the window. on_render limits the update to the
// control, keeps the offscreen bitmap at the right size, gathers the frame's values in a
// PaintState and lets m_preview_mode choose the painter. Painters take the areas they cover out of
// the state's remaining region, so that fill_remaining lays the background around them; labels
// come after that fill. Image placement is worked out in whole pixels and text in points, with the
// scale factor converting between the two.
int truncate(double value)
{
    return static_cast<int>(std::trunc(value));
}

// Right and bottom edges are exclusive, so rectangles that merely touch do not overlap: 0 to 10
// and 10 to 20 give the all-zero rectangle, as does any other empty overlap.
IntRect intersect(const IntRect& a, const IntRect& b)
{
    const IntRect result{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                         std::min(a.bottom, b.bottom)};
    if (result.left >= result.right || result.top >= result.bottom)
        return {};
    return result;
}

bool is_empty(const IntRect& rect)
{
    return rect.left >= rect.right || rect.top >= rect.bottom;
}

// The rectangle less the hole, as at most four rectangles (above, below, left and right of the hole).
std::vector<IntRect> subtract(const IntRect& rect, const IntRect& hole)
{
    // Cutting the hole down to the rectangle first keeps the pieces inside it; a hole that misses
    // leaves the rectangle whole.
    const IntRect cut = intersect(rect, hole);
    if (is_empty(cut))
        return {rect};
    std::vector<IntRect> pieces;
    // The upper and lower pieces take the full width and the side pieces just the hole's rows, so
    // none overlap. For {0, 0, 10, 10} less {2, 3, 5, 6} they are {0, 0, 10, 3}, {0, 6, 10, 10},
    // {0, 3, 2, 6} and {5, 3, 10, 6}.
    for (const IntRect& piece :
         {IntRect{rect.left, rect.top, rect.right, cut.top}, IntRect{rect.left, cut.bottom, rect.right, rect.bottom},
          IntRect{rect.left, cut.top, cut.left, cut.bottom}, IntRect{cut.right, cut.top, rect.right, cut.bottom}})
        if (!is_empty(piece))
            pieces.push_back(piece);
    return pieces;
}

Zelk::Graphics::Rect to_rect(const ControlRect& rect)
{
    return {rect.left, rect.top, rect.right, rect.bottom};
}

constexpr RGBColor BLACK{0, 0, 0};
constexpr RGBColor WHITE{255, 255, 255};
constexpr RGBColor PALE_YELLOW{255, 255, 192};

// One label box of the overlays.
struct Badge
{
    // Padding and position are in points. The constants below fill these fields by position, so a
    // new field or another order means changing every one of them.
    double padding_x, padding_y;
    double x, y;
    std::uint8_t box_transparency, text_transparency;
    int placement;
    RGBColor box, text;
    // A bit mask with one bit for each rounded corner: 15 sets all four, 2 | 8 sets two.
    std::uint32_t corners;
    bool wrap;
};

constexpr Badge INFO_LABEL{15, 1, 0, 0, 178, 51, 5, BLACK, WHITE, 2 | 8, false};
// Shares placement 5 with INFO_LABEL; the y of 25 keeps the two labels from starting at the same
// height.
constexpr Badge CHANNEL_LABEL{15, 2, 0, 25, 178, 51, 5, BLACK, WHITE, 15, false};
constexpr Badge MESSAGE_BOX{15, 12, 0, 0, 0, 128, 6, PALE_YELLOW, BLACK, 15, true};
constexpr Badge DOWNLOADED_NOTE{15, 2, 0, 0, 128, 51, 7, BLACK, WHITE, 1 | 4, false};
constexpr Badge NOTICE_BOX{15, 12, 0, 0, 0, 128, 6, PALE_YELLOW, BLACK, 15, false};
constexpr Badge FOOT_NOTE{48, 13, 0, 28, 178, 51, 7, BLACK, WHITE, 15, true};
constexpr Badge BEFORE_LABEL{7, 2, 0, 0, 217, 102, 9, BLACK, WHITE, 2, false};
constexpr Badge AFTER_LABEL{7, 2, 0, 0, 217, 102, 10, BLACK, WHITE, 8, false};
// In the bottom right corner, its free corner rounded.
constexpr Badge LOCKED_NOTE{15, 2, 0, 0, 178, 51, 3, BLACK, WHITE, 1, false};

// The loading bars: 11 × 6 points, 14 apart, 95 in all, 5 below the text.
constexpr double BAR_WIDTH = 11;
constexpr double BAR_HEIGHT = 6;
constexpr double BAR_PITCH = 14;
// Six steps of BAR_PITCH and one BAR_WIDTH: 6 × 14 + 11 = 95. It must change together with the
// count of seven bars in paint_loading_screen.
constexpr double BARS_WIDTH = 95;
constexpr double BARS_GAP = 5;

} // namespace

// Everything one paint needs, built by on_render and passed by reference through the painters. It
// refers to the offscreen context and bitmap instead of owning them, so it must not outlive the
// call.
struct FilterPreview::PaintState
{
    // The context draws in points and pixels gives direct access to the same bitmap, so the order
    // of calls through the two decides what ends up on top.
    Zelk::GraphicsContext& context;
    BitmapWrapper::PixelBitmap& pixels;
    // The control in points at (0, 0), and in pixels.
    ControlRect bounds;
    IntRect view;
    // The dirty area in points and in pixels.
    ControlRect dirty;
    IntRect dirty_pixels;
    // The part of the dirty area, in points, that no painter has claimed yet.
    Region remaining;
    int scale;
    int margin_x;
    int margin_y;
    // May be null; the painters test it and then leave out their text.
    Zelk::NativeFont* font;
    RGBColor background;
    RGBColor text;
    // Copies, so a painter can change the wording for one paint without touching the control's own
    // texts.
    std::wstring title;
    std::wstring body;

    // Leaves the region as it is, so a second call would paint over anything drawn there since the
    // first.
    void fill_remaining() const { Utils::fill_region(context, remaining, background); }
    void remove_pixels(const IntRect& rect)
    {
        // A double, so that odd pixels survive the division: pixel 5 at scale 2 is 2.5 points,
        // where whole numbers would give 2.
        const double s = scale;
        remaining.exclude(Region(rect.left / s, rect.top / s, rect.right / s, rect.bottom / s));
    }
    void badge(const Badge& style, const std::wstring& caption, double x, double y) const
    {
        // An empty caption would otherwise still reach the drawing call, so callers may pass a
        // label that has no text.
        if (font == nullptr || caption.empty())
            return;
        Utils::draw_text_badge(context, *font, to_rect(bounds), caption, {style.padding_x, style.padding_y}, y, x,
                               style.box_transparency, style.text_transparency, style.placement, style.box, style.text,
                               {0, 0}, style.corners, style.wrap, false);
    }
};

// Returns true in one case, when paint_image_view reports that there is no image; nothing is
// copied to the screen then.
bool FilterPreview::on_render(Zelk::GraphicsContext& context, const Region& update_region)
{
    const ControlRect control = get_bounds();
    const int s = m_scale_factor;
    const ControlRect bounds{0, 0, control.width(), control.height()};
    // Part of a pixel at the right or bottom edge is dropped: 100.3 points at scale 2 are 200.6
    // pixels, and the view is 200 wide.
    const IntRect view{0, 0, truncate(bounds.right * s), truncate(bounds.bottom * s)};
    const Zelk::Graphics::Rect update = update_region.get_bounds();
    // An update that starts outside the control is cut to it: -5 to 20 becomes 0 to 20. The next
    // two lines do the same at the far edges.
    ControlRect dirty{std::max(0.0, double(update.left)), std::max(0.0, double(update.top)),
                      std::max(0.0, double(update.right)), std::max(0.0, double(update.bottom))};
    dirty.right = std::min(dirty.right, bounds.right);
    dirty.bottom = std::min(dirty.bottom, bounds.bottom);
    if (dirty.right <= dirty.left || dirty.bottom <= dirty.top || view.right <= 0 || view.bottom <= 0)
        return false;
    // The bitmap is kept from one paint to the next and made anew when the pixel size differs.
    if (!(view.left == m_offscreen_rect.left && view.top == m_offscreen_rect.top &&
          view.right == m_offscreen_rect.right && view.bottom == m_offscreen_rect.bottom))
    {
        m_offscreen_rect = view;
        // The size goes in as points, divided as doubles so that it comes back to exactly the
        // view's pixels: 201 at scale 2 is 100.5.
        m_offscreen.create({static_cast<double>(view.right) / s, static_cast<double>(view.bottom) / s},
                           static_cast<unsigned>(s));
    }
    Zelk::GraphicsContext& offscreen = m_offscreen.get_context();
    // The values follow the field order of PaintState. The dirty pixels are rounded outwards so
    // that partly touched pixels are composed too: 10.3 to 20.2 points at scale 2 become pixels 20
    // to 41.
    PaintState state{offscreen,
                     m_offscreen.get_bitmap(),
                     bounds,
                     view,
                     dirty,
                     {truncate(dirty.left * s), truncate(dirty.top * s), static_cast<int>(std::ceil(dirty.right * s)),
                      static_cast<int>(std::ceil(dirty.bottom * s))},
                     Region(dirty.left, dirty.top, dirty.right, dirty.bottom),
                     s,
                     truncate(m_margin_x * s),
                     truncate(m_margin_y * s),
                     painting_font(),
                     m_info_theme == 0 ? Utils::blend_system_colors(1, 1000, 10) : Utils::get_system_color(2000),
                     m_info_theme == 0 ? Utils::blend_system_colors(1, 1000, 70)
                                       : Utils::blend_system_colors(0, 2000, 30),
                     m_title_text,
                     m_body_text};
    // Rounding up can pass the truncated view (200.6 gives 201 against 200), and this cut keeps
    // direct pixel writes inside the bitmap.
    state.dirty_pixels = intersect(state.dirty_pixels, view);
    switch (m_preview_mode)
    {
    case PREVIEW_IMAGE:
        if (paint_image_view(state))
            return true;
        break;
    case PREVIEW_BLANK:
        state.fill_remaining();
        break;
    case PREVIEW_LOADING:
        paint_loading_screen(state);
        break;
    case PREVIEW_MESSAGE:
    case PREVIEW_MESSAGE_B:
        paint_message_screen(state);
        break;
    case PREVIEW_VERSION:
        paint_version_notice(state);
        break;
    case PREVIEW_CURVE:
        paint_curve_picture(state);
        break;
    default:
        state.fill_remaining();
        break;
    }
    // Source rectangle and target point use the same coordinates, as the bitmap maps the control
    // one to one.
    m_offscreen.copy_opaque(context, to_rect(dirty), {dirty.left, dirty.top});
    return false;
}

// ---------------------------------------------------------------------------------------------
// The image view

bool FilterPreview::paint_image_view(PaintState& state)
{
    // Content that is a text takes the place of the image. It borrows the message screen, with an
    // empty title and the text as the body.
    if (m_content_state == CONTENT_TEXT_A || m_content_state == CONTENT_TEXT_B)
    {
        state.title.clear();
        state.body = m_content_state == CONTENT_TEXT_A ? m_content_text_a : m_content_text_b;
        paint_message_screen(state);
        return false;
    }
    if (!has_image())
        return true;
    ChannelCaches& record = find_active_channel_caches();
    const int z = m_zoom;
    const PVNLib::BitmapCache::Size image = get_image_size();
    const int frame_width = PreviewZoom::zoomed(m_frame_size.x, z);
    const int frame_height = PreviewZoom::zoomed(m_frame_size.y, z);
    const int content_width = PreviewZoom::zoomed(image.width, z);
    const int content_height = PreviewZoom::zoomed(image.height, z);
    const Zelk::NativePoint scroll = get_scroll_point();
    // Scrolling is kept in points and turned into pixels once here, so the image, the tiles and
    // the divider all move by the same whole number.
    const int sx = truncate(scroll.x * state.scale);
    const int sy = truncate(scroll.y * state.scale);
    // The image's corner in view pixels; it turns negative once the image is scrolled past the
    // left or top edge.
    const int left = m_image_offset.x + state.margin_x - sx;
    const int top = m_image_offset.y + state.margin_y - sy;
    const IntRect content{left, top, left + content_width, top + content_height};
    IntRect visible = intersect(content, state.view);
    // How far the scroll has gone beyond the margin: with a margin of 20 and sx at 50 it is 30,
    // and it is 0 while the margin has not been passed.
    int ox = std::max(0, sx - state.margin_x);
    int oy = std::max(0, sy - state.margin_y);
    // Magnified copies work in blocks of z × z, so the area is widened to whole source pixels.
    // With z = 4, ox = 30 and visible from 0 to 101, left becomes -2, ox 28 and right 102: 104
    // pixels, or 26 source columns starting at column 7. The area may now reach outside the view,
    // so copying has to go through a clip.
    if (z >= 2 && !is_empty(visible))
    {
        // These two lines need the old ox and oy, so they come before the offsets are rounded
        // down.
        visible.left -= ox % z;
        visible.top -= oy % z;
        ox -= ox % z;
        oy -= oy % z;
        visible.right = visible.left + ((visible.right - visible.left + z - 1) / z) * z;
        visible.bottom = visible.top + ((visible.bottom - visible.top + z - 1) / z) * z;
    }
    const int divider = m_divider_x - sx;

    // Tiles around the image.
    const IntRect dirty_content = intersect(content, state.dirty_pixels);
    state.remove_pixels(content);
    // Once the frame around the image spans the whole view no tile could show, and the tile pass
    // is skipped.
    const bool covers_view =
        left <= 0 && top <= 0 && left + frame_width >= state.view.right && top + frame_height >= state.view.bottom;
    if (!is_empty(dirty_content) && m_tiled_view && !covers_view && frame_width > 0 && frame_height > 0)
        paint_tiles(state, record, frame_width, frame_height, left, top);

    // The image itself.
    if (!is_empty(visible))
    {
        const int level = PreviewZoom::cache_level(z);
        PreviewBitmapCache* result = record.result[static_cast<std::size_t>(level)].get();
        PreviewBitmapCache* source = m_caches->get_source()[static_cast<std::size_t>(level)].get();
        // A reduced zoom needs both caches, whichever view is shown. At other zooms a missing
        // cache is passed over by the copy below.
        if (z <= -2 && (z < m_min_zoom || result == nullptr || source == nullptr))
            throw Zelk::ArgumentError(
                format(L"Cannot get mipmap for zoom %i (filter preview %p).", z, static_cast<const void*>(this)));
        const auto copy = [&](PreviewBitmapCache* cache, const IntRect& clip) {
            if (cache == nullptr || is_empty(clip))
                return;
            if (z >= 2)
                PreviewImageCaches::copy_cache_to_bitmap_scaled(
                    *cache, state.pixels, clip, visible,
                    {ox / z, oy / z, (ox + visible.right - visible.left) / z, (oy + visible.bottom - visible.top) / z});
            else
                PreviewImageCaches::copy_cache_to_bitmap(*cache, state.pixels, clip, visible, {ox, oy});
        };
        // Dirty pixels lie inside the view, so this also cuts off what the block rounding added
        // beyond it.
        const IntRect clip = intersect(visible, state.dirty_pixels);
        switch (m_view_mode)
        {
        case VIEW_SOURCE:
            copy(source, clip);
            break;
        case VIEW_SPLIT:
            // Source to the left of the divider, result from it onwards. For a clip from 10 to 50,
            // a divider at 30 gives 10 to 30 and 30 to 50; at 5 the source part is empty, and at
            // 60 the result part is.
            copy(source, intersect(clip, {clip.left, clip.top, std::max(divider, clip.left), clip.bottom}));
            copy(result, intersect(clip, {std::min(std::max(divider, clip.left), clip.right), clip.top, clip.right,
                                          clip.bottom}));
            break;
        default:
            copy(result, clip);
            break;
        }
    }

    // Frame and shadow, over the whole view: they stay visible only over tiles, the background covers them
    // elsewhere; only the dirty area reaches the screen.
    const bool source_view = m_view_mode == VIEW_SOURCE;
    // The source view is framed by the image's own size, the other views by the frame that the
    // tiles repeat.
    const int width = source_view ? content_width : frame_width;
    const int height = source_view ? content_height : frame_height;
    if ((width != 0 || height != 0) && m_border_visible)
    {
        // The lowest byte of the packed colour is the first component: 0xC08040 gives 64, 128,
        // 192.
        const PreviewComposition::Color border{static_cast<std::uint8_t>(m_border_color & 0xFF),
                                               static_cast<std::uint8_t>((m_border_color >> 8) & 0xFF),
                                               static_cast<std::uint8_t>((m_border_color >> 16) & 0xFF)};
        PreviewComposition::draw_frame(state.pixels, state.view, left, top, width, height,
                                       source_view ? width : content_width, source_view ? height : content_height,
                                       border, m_border_mix);
        PreviewComposition::draw_shadow(state.pixels, state.view, left, top, width, height,
                                        m_shadow_tables.get_edge_profile(z), m_shadow_tables.get_corner_table(z));
    }
    // Has to run before the divider and the labels, which lie over the background and would be
    // wiped out by a later fill.
    state.fill_remaining();

    if (m_view_mode == VIEW_SPLIT)
    {
        // A divider at or beyond either edge of the view gets no line.
        if (divider > 0 && divider < state.view.right)
        {
            // Half way to grey over the background; lighter, once, over the image rows.
            const PreviewComposition::Color grey{128, 128, 128};
            // Both start at the bottom, so beside the image the first run covers the whole column
            // and the other two are empty.
            int image_top = state.view.bottom;
            int image_bottom = state.view.bottom;
            if (divider >= left && divider <= left + content_width)
            {
                // In a view 400 high, an image at top 50 and 200 high gives 50 and 251, so the
                // column is mixed from 0 to 50, 50 to 251 and 251 to 400. The runs meet without
                // overlapping, which keeps any pixel from being mixed twice.
                image_top = std::clamp(top, 0, state.view.bottom);
                image_bottom = std::clamp(top + content_height + 1, image_top, state.view.bottom);
            }
            const IntRect& clip = state.view;
            PreviewComposition::mix_column(state.pixels, clip, divider, 0, image_top, grey, 0.5);
            PreviewComposition::mix_column(state.pixels, clip, divider, image_top, image_bottom, grey, 0.15);
            PreviewComposition::mix_column(state.pixels, clip, divider, image_bottom, state.view.bottom, grey, 0.5);
        }
    }
    // Labels go last so that they lie over the image, the tiles and the divider.
    paint_overlays(state, divider);
    return false;
}

// Repeats the frame in every direction from the image at (left, top), which is row 0, column 0.
// Both frame sizes must be above zero, as the caller ensures, because they are divisors and loop
// steps.
void FilterPreview::paint_tiles(PaintState& state, const ChannelCaches& record, int frame_width, int frame_height,
                                int left, int top)
{
    const int z = m_zoom;
    const int level = PreviewZoom::cache_level(z);
    PreviewBitmapCache* tile_cache = record.tile[static_cast<std::size_t>(level)].get();
    if (!PreviewZoom::is_factor(z) || z < m_min_zoom || tile_cache == nullptr)
        throw Zelk::ArgumentError(
            format(L"Cannot get last mipmap for zoom %i (filter preview %p).", z, static_cast<const void*>(this)));
    // With a size of 100, an origin of 30 gives -1 (the tile from -70 to 30) and an origin of -250
    // gives 2 (the tile from -50 to 50).
    const auto first_index = [](int origin, int size) {
        // The lowest i whose tile (origin + i × size) reaches past 0.
        return origin > 0 ? -((origin + size - 1) / size) : (-origin) / size;
    };
    const int first_column = first_index(left, frame_width);
    const int first_row = first_index(top, frame_height);
    const IntRect content{left, top, left + PreviewZoom::zoomed(get_image_size().width, z),
                          top + PreviewZoom::zoomed(get_image_size().height, z)};
    for (int row = first_row; top + row * frame_height < state.view.bottom; ++row)
    {
        for (int column = first_column; left + column * frame_width < state.view.right; ++column)
        {
            // This place belongs to the image itself, which paint_image_view copies after the
            // tiles.
            if (row == 0 && column == 0)
                continue;
            const IntRect tile{left + column * frame_width, top + row * frame_height, left + (column + 1) * frame_width,
                               top + (row + 1) * frame_height};
            // Claimed before the dirty test, and harmless for a tile outside it, as the region
            // started out as the dirty area.
            state.remove_pixels(tile);
            const IntRect clip = intersect(tile, state.dirty_pixels);
            if (is_empty(clip))
                continue;
            // The source view keeps the live image's place free of tiles.
            for (const IntRect& piece : m_view_mode == VIEW_SOURCE ? subtract(clip, content) : std::vector{clip})
            {
                // Up to zoom 1 the cache level already has the tile's size and is copied pixel for
                // pixel; above that the whole unzoomed frame is stretched over the tile.
                if (z <= 1)
                    PreviewImageCaches::copy_cache_to_bitmap(*tile_cache, state.pixels, piece, tile, {0, 0});
                else
                    PreviewImageCaches::copy_cache_to_bitmap_scaled(*tile_cache, state.pixels, piece, tile,
                                                                    {0, 0, m_frame_size.x, m_frame_size.y});
            }
        }
    }
}

void FilterPreview::paint_overlays(PaintState& state, int divider)
{
    if (m_view_mode == VIEW_SPLIT)
    {
        // The divider's labels stand at the top; the labels of the result view are drawn after them.
        const double y = 0;
        // The divider arrives in view pixels and labels are placed in points: 301 at scale 2 is
        // 150.5.
        const double x = static_cast<double>(divider) / state.scale;
        state.badge(BEFORE_LABEL, L"Before", x, y);
        state.badge(AFTER_LABEL, L"After", x, y);
    }
    if (m_view_mode == VIEW_RESULT || m_view_mode == VIEW_SPLIT)
    {
        if (m_zoom_label_visible)
            state.badge(INFO_LABEL, m_zoom_label, INFO_LABEL.x, INFO_LABEL.y);
        if (m_channel_label_visible && !m_channel_label.empty())
            state.badge(CHANNEL_LABEL, m_channel_label, CHANNEL_LABEL.x, CHANNEL_LABEL.y);
        if (m_locked_indicator)
            state.badge(LOCKED_NOTE, L"Preview Locked", LOCKED_NOTE.x, LOCKED_NOTE.y);
        // One notice at most is shown, and the order is the priority: message, already downloaded,
        // tiling, selection. The source view keeps just the downloaded note.
        if (m_message_visible)
            state.badge(MESSAGE_BOX, m_message_text, MESSAGE_BOX.x, MESSAGE_BOX.y);
        else if (m_already_downloaded)
            state.badge(DOWNLOADED_NOTE, L"Already Downloaded", DOWNLOADED_NOTE.x, DOWNLOADED_NOTE.y);
        else if (m_tiling_warning)
            state.badge(NOTICE_BOX, L"For proper tiling, the source image must have an integer aspect ratio.", 0, 0);
        else if (m_selection_required)
            state.badge(NOTICE_BOX, L"This filter requires a selection.", 0, 0);
    }
    else if (m_already_downloaded)
    {
        state.badge(DOWNLOADED_NOTE, L"Already Downloaded", DOWNLOADED_NOTE.x, DOWNLOADED_NOTE.y);
    }
    // Shown in every view mode. Both notes use the same place, so the draft note wins when both
    // apply.
    if (m_draft)
        state.badge(FOOT_NOTE,
                    L"Draft Mode reduces rendering quality to a minimum.\nThis affects the preview only, the final "
                    L"rendering won't be affected.",
                    FOOT_NOTE.x, FOOT_NOTE.y);
    else if (m_smaller_preview)
        state.badge(FOOT_NOTE,
                    L"This preview is smaller than the original image (for faster rendering).\nFor actual size, click "
                    L"View > Preview Size > Actual.",
                    FOOT_NOTE.x, FOOT_NOTE.y);
}

// ---------------------------------------------------------------------------------------------
// The other screens

void FilterPreview::paint_message_screen(PaintState& state)
{
    // Comes before the font test, so the old picture is covered even when no text can be drawn.
    state.fill_remaining();
    if (state.font == nullptr || m_title_font == nullptr)
        return;
    const double s = state.scale;
    // Uses the margins already cut to whole pixels, turned back into points, so the text area
    // starts on a pixel edge.
    const ControlRect area{state.margin_x / s, state.margin_y / s, state.bounds.right - state.margin_x / s,
                           state.bounds.bottom - state.margin_y / s};
    const Zelk::Graphics::Rect title_size =
        Utils::measure_text(&state.context, state.title, to_rect(area), *m_title_font, TF_NO_PREFIX);
    const Zelk::Graphics::Rect body_size =
        Utils::measure_text(&state.context, state.body, to_rect(area), *state.font, TF_NO_PREFIX | TF_WORD_WRAP);
    // An empty title takes no height, whatever its measurement says, so the body alone is centred.
    const double title_height = state.title.empty() ? 0.0 : double(title_size.get_height());
    const double body_height = double(body_size.get_height());
    // Title and body are centred as one block. In an area from 10 to 310 with heights of 20 and
    // 60, y0 is 10 + 110 = 120, the title ends at 140 and the body at 200. A block taller than the
    // area starts above it.
    const double y0 = area.top + std::trunc((area.height() - title_height - body_height) / 2);
    if (!state.title.empty())
        Utils::draw_text(state.context, state.title, to_rect({area.left, y0, area.right, y0 + title_height}),
                         *m_title_font, state.text, TF_CENTER | TF_NO_PREFIX);
    Utils::draw_text(state.context, state.body,
                     to_rect({area.left, y0 + title_height, area.right, y0 + title_height + body_height}), *state.font,
                     state.text, TF_CENTER | TF_NO_PREFIX | TF_WORD_WRAP);
}

void FilterPreview::paint_loading_screen(PaintState& state)
{
    state.fill_remaining();
    if (state.font == nullptr)
        return;
    const ControlRect& bounds = state.bounds;
    constexpr std::uint32_t flags = TF_CENTER | TF_SINGLE_LINE | TF_NO_PREFIX;
    const Zelk::Graphics::Rect measured =
        Utils::measure_text(&state.context, L"Loading", to_rect(bounds), *state.font, flags);
    const double width = double(measured.get_width());
    const double height = double(measured.get_height());
    const double left = bounds.left + std::trunc((bounds.width() - width) / 2);
    // The text stands on the middle line with the bars beneath it: at a height of 200 and a text
    // height of 16, the text runs from 84 to 100 and the bars from 105 to 111.
    const double top = bounds.top + std::trunc(bounds.height() / 2) - height;
    // The rectangle is laid out for the word; the dots reach past it, so the text is drawn in the
    // same rectangle widened on both sides (same centre) to keep it whole.
    const double dots =
        double(Utils::measure_text(&state.context, L"...", to_rect(bounds), *state.font, flags).get_width());
    Utils::draw_text(state.context, L"Loading...", to_rect({left - dots, top, left + width + dots, top + height}),
                     *state.font, state.text, flags);
    const double first = bounds.left + std::trunc((bounds.width() - BARS_WIDTH) / 2);
    const double bar_top = top + height + BARS_GAP;
    for (int i = 0; i < 7; ++i)
    {
        const double x = first + i * BAR_PITCH;
        // The bar at m_loading_dot gets the stronger mix of 50; a value outside 0 to 6 would leave
        // all seven alike.
        const RGBColor color = Utils::blend_system_colors(1, 1000, i == m_loading_dot ? 50 : 30);
        Utils::fill_rect(state.context, to_rect({x, bar_top, x + BAR_WIDTH, bar_top + BAR_HEIGHT}), color);
    }
}

void FilterPreview::paint_version_notice(PaintState& state)
{
    state.fill_remaining();
    if (state.font == nullptr)
        return;
    const double size = get_font_info().size;
    // The font size serves as the line height, without measuring, and the line ends at the middle:
    // height 200 and size 12 give 88 to 100.
    const double y0 = std::trunc(state.bounds.height() / 2) - size;
    Utils::draw_text(state.context, L"This filter requires a newer version of Parvane:",
                     to_rect({state.bounds.left, y0, state.bounds.right, y0 + size}), *state.font, state.text,
                     TF_CENTER | TF_SINGLE_LINE | TF_NO_PREFIX);
}

// Copies pixels unblended, four bytes each. The clip is in points of the destination while rect is
// in its pixels, and source_point is the source pixel that belongs at rect's top left corner.
void FilterPreview::copy_pixels(const BitmapWrapper::PixelBitmap& source, BitmapWrapper::PixelBitmap& destination,
                                int destination_scale, const Region& clip, const IntRect& rect,
                                Zelk::Graphics::IntPoint source_point)
{
    if (clip.is_empty())
        return;
    const Zelk::Graphics::Rect box = clip.get_bounds();
    const double s = destination_scale;
    IntRect target = intersect(rect, IntRect{0, 0, int(destination.get_width()), int(destination.get_height())});
    // The clip counts by its bounding box, so a region of several parts is treated as one
    // rectangle.
    target = intersect(
        target, IntRect{truncate(double(box.left.get_value()) * s), truncate(double(box.top.get_value()) * s),
                        truncate(double(box.right.get_value()) * s), truncate(double(box.bottom.get_value()) * s)});
    if (is_empty(target))
        return;
    // What clipping took off the left or top is skipped in the source as well: a rect at -5 cut to
    // 0 starts at source column 5.
    const int source_left = std::max(source_point.x, 0) + (target.left - rect.left);
    const int source_top = std::max(source_point.y, 0) + (target.top - rect.top);
    // Rows and columns the source does not have are left as they are.
    const int columns = std::min(target.right - target.left, int(source.get_width()) - source_left);
    if (columns <= 0)
        return;
    for (int y = target.top; y < target.bottom; ++y)
    {
        const int source_row = source_top + (y - target.top);
        if (source_row >= int(source.get_height()))
            break;
        std::copy_n(source.get_row_data(source_row) + std::ptrdiff_t(source_left) * 4, std::size_t(columns) * 4,
                    destination.get_row_data(y) + std::ptrdiff_t(target.left) * 4);
    }
}

void FilterPreview::paint_curve_picture(PaintState& state)
{
    const double s = state.scale;
    const IntRect picture{truncate(m_curve_rect.left * s), truncate(m_curve_rect.top * s),
                          truncate(m_curve_rect.right * s), truncate(m_curve_rect.bottom * s)};
    if (!is_empty(picture) && m_curve_storage.is_initialized())
    {
        const BitmapWrapper::PixelBitmap& curve = m_curve_storage.get_bitmap();
        // Equal sizes allow a plain pixel copy; otherwise the stored curve is stretched to its
        // place.
        if (curve.get_width() == picture.right - picture.left && curve.get_height() == picture.bottom - picture.top)
        {
            copy_pixels(curve, state.pixels, s,
                        Region(m_curve_rect.left, m_curve_rect.top, m_curve_rect.right, m_curve_rect.bottom), picture,
                        {0, 0});
        }
        else
        {
            m_curve_storage.stretch_draw(state.context, to_rect(m_curve_rect),
                                         {0, 0, double(curve.get_width()), double(curve.get_height())});
        }
        // One pixel larger on each side for the edge line. Claiming the ring also claims the
        // picture inside it, so the fill below spares both.
        const IntRect ring{picture.left - 1, picture.top - 1, picture.right + 1, picture.bottom + 1};
        state.remove_pixels(ring);
        const RGBColor edge = Utils::blend_colors(Utils::get_system_color(2000), BLACK, 30);
        const double l = ring.left / s, t = ring.top / s, r = ring.right / s, b = ring.bottom / s;
        const double one = 1.0 / s;
        // The top and bottom bands run the full width and the side bands stop short of them, so
        // the corners are filled once. Each band is one pixel thick, or 0.5 points at scale 2.
        for (const ControlRect band :
             {ControlRect{l, t, r, t + one}, ControlRect{l, b - one, r, b}, ControlRect{l, t + one, l + one, b - one},
              ControlRect{r - one, t + one, r, b - one}})
            Utils::fill_rect(state.context, to_rect(band), edge);
        // Drawn after the curve so that the grid lines lie on top of it.
        PreviewComposition::draw_grid(state.pixels, picture, m_grid_divisions,
                                      {m_grid_color[0], m_grid_color[1], m_grid_color[2]});
    }
    // Outside the branch on purpose of order: without a picture nothing has been claimed and the
    // whole dirty area becomes background, and the label below must follow the fill.
    state.fill_remaining();
    if (m_zoom_label_visible)
        state.badge(INFO_LABEL, m_zoom_label, INFO_LABEL.x, INFO_LABEL.y);
}

} // namespace Controls
