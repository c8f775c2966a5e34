/*
 * Keeps the preview pictures of each channel at several sizes, takes in rendered pixels and holds
 * zoom, divider, labels and tiling in step with them. A channel record has result and tile caches,
 * level 0 at full size and the further levels smaller; the source levels are common to all
 * channels and sit in m_caches. Rendered pixels enter at level 0, the smaller levels are rebuilt
 * under the changed rectangle, and that part of the control is invalidated. set_image_size has to
 * come first, because most of the pixel and channel calls ask for the image size and fail without
 * one.
 */
#include "Controls/Preview/FilterPreview.h"

#include "Controls/CursorWrapper.h"
#include "Controls/Form.h"
#include "Controls/Preview/PreviewComposition.h"
#include "Controls/Preview/PreviewZoom.h"
#include "Controls/Preview/RenderedBlocks.h"
#include "Controls/SystemColors.h"
#include "Controls/SystemServices.h"
#include "Controls/TimerWrapper.h"
#include "PVNLib/Graph/Renderer.h"
#include "Zelk_Core/Kernel.h"
#include "Zelk_Core/Math.h"
#include "Zelk_Core/Strings.h"
#include "Zelk_UI_Qt/NSView_Wrapper.h"
#include "Zelk_UI_Qt/NativeFont.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

namespace Controls
{

using Zelk::Graphics::IntPoint;
using Zelk::Graphics::IntRect;
using Zelk::Strings::format;

namespace
{

constexpr int SHADOW_RADIUS = 32;

// Rounds toward zero, so -1.5 becomes -1 and not -2 as with floor.
int truncate(double value)
{
    return static_cast<int>(std::trunc(value));
}

std::uint32_t background_fill()
{
    return Utils::get_system_color(2000).pack();
}

// A wrapper that release did not reach is released here, in the destructor's order.
template <class Wrapper>
void release_left(Wrapper& wrapper) noexcept
{
    if (wrapper.get_release_count() != 0)
        return;
    try
    {
        wrapper.release();
    }
    catch (...)
    {
        // Destruction goes on: the wrapper's own destructor frees what the release left.
    }
}

template <class Owned>
void release_and_delete(std::unique_ptr<Owned>& owned) noexcept
{
    if (owned)
        release_left(*owned);
    owned.reset();
}

std::unique_ptr<CursorWrapper> load_cursor(const std::wstring& folder, const wchar_t* name, float x, float y)
{
    return std::make_unique<CursorWrapper>(folder + L"/" + name, x, y);
}

} // namespace

// m_caches is a shared pointer because a worker may hold the source caches beyond the life of this
// control. The fill colour is read once here, when the caches are made.
FilterPreview::FilterPreview(PVNLib::CacheStorage* storage, Control* parent, const std::wstring& cursor_folder)
    : ScrollableControl(parent, 0), m_storage(storage),
      m_caches(std::make_shared<PreviewImageCaches>(storage, this, background_fill())),
      m_shadow_tables(SHADOW_RADIUS, 0.5)
{
    construct_or_release([&] {
        // Without a form, or before the form has a handle, m_scale_factor keeps its initial value.
        if (get_form() != nullptr && get_form()->has_valid_handle())
            m_scale_factor = get_form()->get_scale_factor();
        create_view(true, false);
        init_scroll_bars(true, true, true);
        m_title_font = FontInfo{get_default_font_name(), 15, 1}.create_font();
        m_cursor_hand = load_cursor(cursor_folder, L"Hand", 4, 4);
        m_cursor_zoom = load_cursor(cursor_folder, L"Zoom", 4, 4);
        m_cursor_zoom_out = load_cursor(cursor_folder, L"ZoomOut", 4, 4);
        m_cursor_zoom_empty = load_cursor(cursor_folder, L"ZoomEmpty", 4, 4);
        m_cursor_inspect = load_cursor(cursor_folder, L"Inspect", 2, 1);
        // One empty record from the start gives set_image_size a place to build the first caches;
        // set_channels cannot supply it, as it needs the image size for a new mask.
        m_channel_caches.emplace_back();
        set_scroll_step({1, 1});
        // The settings live in m_fetch, and the source caches get them by this call. A setter that
        // changes m_fetch has to repeat it, or source and result pixels would be converted
        // differently.
        m_caches->set_source_fetch_settings(m_fetch);
    });
}

FilterPreview::~FilterPreview()
{
    prepare_destruction();
    // What release left goes in the reverse of the members' declaration order; members holding nothing but
    // memory (texts, shadow tables) go with the object. Nothing here may throw: a member whose release fails
    // is let go all the same.
    for (std::unique_ptr<CursorWrapper>* cursor :
         {&m_cursor_inspect, &m_cursor_zoom_empty, &m_cursor_zoom_out, &m_cursor_zoom, &m_cursor_hand})
        release_and_delete(*cursor);
    release_left(m_offscreen);
    for (Zelk::NativeFont** font : {&m_fallback_font, &m_title_font})
    {
        if (*font != nullptr)
        {
            free_font(*font);
            *font = nullptr;
        }
    }
    release_left(m_curve_storage);
    release_and_delete(m_loading_timer);
    // Source caches a worker still shares go with its last reference.
    m_caches->mark_owner_closed();
    m_caches.reset();
    for (auto record = m_channel_caches.rbegin(); record != m_channel_caches.rend(); ++record)
        destroy_channel_caches(*record);
    m_channel_caches.clear();
    // The two inspect events' handlers always remain: release leaves them to the destructor.
    for (ControlEvent* event :
         {&m_zoom_changed, &m_mouse_down_event, &m_bounds_changed_event, &m_double_click_event, &m_mouse_move_event,
          &m_mouse_enter_event, &m_inspect_color_event, &m_inspect_finished_event})
        event->delete_handler();
}

// The effective font belongs to someone else and is not freed here. The fallback is made on first
// use, kept for later paintings and freed by release or the destructor.
Zelk::NativeFont* FilterPreview::painting_font()
{
    if (Zelk::NativeFont* font = get_effective_font())
        return font;
    if (m_fallback_font == nullptr)
        m_fallback_font = get_font_info().create_font();
    return m_fallback_font;
}

void FilterPreview::delete_handlers()
{
    for (ControlEvent* event : {&m_zoom_changed, &m_mouse_down_event, &m_bounds_changed_event, &m_double_click_event,
                                &m_mouse_move_event, &m_mouse_enter_event})
        event->delete_handler();
}

void FilterPreview::release()
{
    // Each step that may fail runs through deferred, so that one failure does not keep the later
    // members from being released; it comes out at the very end.
    Zelk::DeferredException deferred;
    deferred.run([&] { set_autoscroll(false); });
    deferred.run([&] { release_source_current_cells(); });
    deferred.run([&] { release_channel_current_cells(); });
    for (Zelk::NativeFont** font : {&m_title_font, &m_fallback_font})
    {
        if (*font != nullptr)
        {
            free_font(*font);
            *font = nullptr;
        }
    }
    delete_handlers();
    deferred.run([&] { m_curve_storage.release(); });
    deferred.run([&] { m_offscreen.release(); });
    // The source caches, then the loading timer, then the channels' records. Source caches a worker still writes
    // into go with the worker's last reference; the worker never reads the records.
    m_caches->mark_owner_closed();
    if (m_caches.use_count() == 1)
        deferred.run([&] { m_caches->release_source(); });
    if (m_loading_timer)
    {
        deferred.run([&] { m_loading_timer->release(); });
        // Outside the deferred step, so the timer object goes even when its release failed.
        m_loading_timer.reset();
    }
    for (ChannelCaches& record : m_channel_caches)
        for (PreviewImageCaches::Levels* levels : {&record.result, &record.tile})
            for (PreviewImageCaches::CachePointer& cache : *levels)
                PreviewImageCaches::release_cache(deferred, cache);
    m_channel_caches.clear();
    deferred.run([&] { ScrollableControl::release(); });
    for (std::unique_ptr<CursorWrapper>* cursor :
         {&m_cursor_hand, &m_cursor_zoom, &m_cursor_zoom_out, &m_cursor_zoom_empty, &m_cursor_inspect})
    {
        if (*cursor)
        {
            deferred.run([&] { (*cursor)->release(); });
            cursor->reset();
        }
    }
    deferred.raise_if_any();
}

void FilterPreview::dispose()
{
    delete_handlers();
    try
    {
        set_autoscroll(false);
    }
    catch (...)
    {
        // The form's environment is gone with the form.
    }
}

void FilterPreview::on_scale_changed(double old_factor, double new_factor)
{
    ScrollableControl::on_scale_changed(old_factor, new_factor);
    // The new font is made before the old one is freed: if create_font throws, m_title_font still
    // points at a usable font.
    Zelk::NativeFont* font = FontInfo{get_default_font_name(), 15, 1}.create_font();
    if (m_title_font != nullptr)
        free_font(m_title_font);
    m_title_font = font;
    update_scale_factor();
}

// ---------------------------------------------------------------------------------------------
// Caches

PreviewGeometry FilterPreview::geometry() const
{
    // A copy of the values as they are now; it has to be taken again after a change of zoom, scale
    // or image. The has_image test lets it work before there is an image, where get_image_size
    // would throw.
    PreviewGeometry geometry;
    geometry.scale = m_scale_factor;
    geometry.margin_x = m_margin_x;
    geometry.margin_y = m_margin_y;
    if (has_image())
    {
        const PVNLib::BitmapCache::Size size = get_image_size();
        geometry.image_width = size.width;
        geometry.image_height = size.height;
    }
    geometry.zoom = m_zoom;
    geometry.image_offset = m_image_offset;
    return geometry;
}

PVNLib::BitmapCache::Size FilterPreview::get_image_size() const
{
    if (!has_image())
        throw Zelk::ArgumentError(format(L"No preview cache for filter preview %p.", static_cast<const void*>(this)));
    // Level 0 of each record is made with the same image size, so the first record answers for all
    // of them.
    return m_channel_caches.front().result[0]->get_wrap_size();
}

// Builds the reduced levels of one record and returns the lowest zoom they allow: 1 when the image
// is too small for any, otherwise the negative factor of the last level made. Levels beyond that
// are left as they were, and set_image_size removes them.
int FilterPreview::make_levels(ChannelCaches& record, bool with_source, const PVNLib::BitmapCache::Size& image)
{
    PVNLib::BitmapCache::Size size = image;
    int minimum = 1;
    for (int level = 1; level <= PreviewZoom::MAX_REDUCED_LEVEL; ++level)
    {
        // Tests the size of the level before, so the last level made may itself have a side below
        // the limit.
        if (size.width < PreviewZoom::MIN_LEVEL_SIDE || size.height < PreviewZoom::MIN_LEVEL_SIDE)
            break;
        PreviewZoom::reduce(size.width, size.height);
        m_caches->ensure_pair(record.result[static_cast<std::size_t>(level)],
                              record.tile[static_cast<std::size_t>(level)], size);
        if (with_source)
            m_caches->ensure_source(level, size);
        // Level 1 gives -2, level 2 gives -4, level 3 gives -8.
        minimum = -(1 << level);
    }
    return minimum;
}

void FilterPreview::set_image_size(int width, int height)
{
    const PVNLib::BitmapCache::Size size{width, height};
    m_caches->ensure_source(0, size);
    m_tiled_view = false;
    bool first = true;
    for (ChannelCaches& record : m_channel_caches)
    {
        m_caches->ensure_pair(record.result[0], record.tile[0], size);
        // The layout needs the new image size, which can be read only once level 0 of the first
        // record exists. The source levels are shared, so they too are handled with the first
        // record alone.
        if (first)
        {
            update_layout();
            m_frame_size = m_tile_period;
        }
        const int old_minimum = m_min_zoom;
        const int minimum = make_levels(record, first, size);
        m_min_zoom = minimum;
        // set_zoom raises the zoom event itself, hence the else: one change is told once. A zoom
        // of -8 with a new minimum of -2 ends at -2. Later records find m_min_zoom already set and
        // raise nothing more.
        if (m_zoom < minimum)
            set_zoom(minimum);
        else if (minimum != old_minimum)
            raise_zoom_changed();
        update_scale_factor();
        // Levels the minimum does not use go, with their source levels.
        for (int level = 1; level < PreviewImageCaches::LEVELS; ++level)
        {
            // With a minimum of -4, levels 1 and 2 stay (-4 is not above -2 or -4) and level 3
            // goes (-4 is above -8).
            if (minimum > -(1 << level))
            {
                PreviewImageCaches::destroy(record.result[static_cast<std::size_t>(level)]);
                PreviewImageCaches::destroy(record.tile[static_cast<std::size_t>(level)]);
                if (first)
                    m_caches->destroy_source(level);
            }
        }
        first = false;
    }
    const int side = std::min(width, height);
    // Keeps the shadow within half of the shorter side: 40 gives 19, 65 gives 31, and from 66 on
    // the full 32 is used.
    m_shadow_tables.rebuild(side < 66 ? side / 2 - 1 : SHADOW_RADIUS, m_border_mix);
    // Without any record no preview cache holds the image: the source cache and the shadows are ready for the
    // channels to come, and the caller learns it here.
    get_image_size();
    // Three quarters of the image as shown: at a zoom other than 1 (a scale factor of 2 starts at 2)
    // the image's own width would put the divider elsewhere.
    m_divider_x = Zelk::Math::round_to_int(0.75 * geometry().zoomed_width()) + truncate(m_scale_factor * m_margin_x) +
                  m_image_offset.x;
    compute_divider_table();
    repaint();
}

void FilterPreview::set_channels(std::uint64_t mask, std::uint64_t active_channel, const std::wstring& caption)
{
    const bool shown_changed = active_channel != m_active_channel || caption != m_channel_label;
    m_active_channel = active_channel;
    m_channel_label = caption;
    // Another of the channels already held shows its picture and label at once.
    if (mask == m_channel_mask)
    {
        if (shown_changed)
            repaint();
        return;
    }
    // Throws when there is no image, before any record is moved or destroyed.
    const PVNLib::BitmapCache::Size size = get_image_size();
    std::vector<ChannelCaches> records;
    records.reserve(static_cast<std::size_t>(std::popcount(mask)));
    // Records stand in ascending order of their channel bits, so the number of old channels passed
    // so far is the index of the next old record. From mask 0101 to 0110, bit 0 is only counted,
    // bit 1 gets a new record, and bit 2 takes over the old record at index 1.
    std::size_t old_index = 0;
    for (int bit = 0; bit < 64; ++bit)
    {
        const std::uint64_t channel = std::uint64_t{1} << bit;
        // No wanted channel lies above this bit; old records further up stay in m_channel_caches
        // and are destroyed below.
        if (channel > mask)
            break;
        const bool wanted = (mask & channel) != 0;
        const bool present = (m_channel_mask & channel) != 0;
        // The index test covers a mask that names more channels than there are records; such a
        // channel gets a new record.
        if (wanted && present && old_index < m_channel_caches.size())
        {
            records.push_back(std::move(m_channel_caches[old_index]));
            records.back().channel = channel;
        }
        else if (wanted)
        {
            ChannelCaches record;
            record.channel = channel;
            m_caches->ensure_pair(record.result[0], record.tile[0], size);
            // No source levels here: they are common to all channels and exist since
            // set_image_size.
            make_levels(record, false, size);
            records.push_back(std::move(record));
        }
        if (present)
            ++old_index;
    }
    // The records moved above hold empty pointers by now, so this destroys the caches of the
    // dropped channels only.
    for (ChannelCaches& record : m_channel_caches)
        destroy_channel_caches(record);
    m_channel_caches.swap(records);
    m_channel_mask = mask;
    repaint();
}

FilterPreview::ChannelCaches& FilterPreview::find_active_channel_caches()
{
    for (ChannelCaches& record : m_channel_caches)
        if (record.channel == m_active_channel)
            return record;
    throw Zelk::StateError(L"Active channel not found in preview cache storage.");
}

FilterPreview::ChannelCaches& FilterPreview::find_channel_caches(std::uint64_t channel)
{
    for (ChannelCaches& record : m_channel_caches)
        if (record.channel == channel)
            return record;
    throw Zelk::StateError(L"Current channel not found in preview cache storage.");
}

void FilterPreview::destroy_channel_caches(ChannelCaches& caches) noexcept
{
    for (PreviewImageCaches::Levels* levels : {&caches.result, &caches.tile})
        for (PreviewImageCaches::CachePointer& cache : *levels)
            PreviewImageCaches::destroy(cache);
}

void FilterPreview::set_active_channel(std::uint64_t channel, const std::wstring& caption)
{
    if (channel == m_active_channel)
        return;
    // The caption is taken only along with a change of channel. To change the caption alone, call
    // set_channels with the mask already held.
    m_channel_label = caption;
    m_active_channel = channel;
    repaint();
}

// ---------------------------------------------------------------------------------------------
// Zoom and settings

void FilterPreview::set_zoom(int zoom)
{
    if (zoom == m_zoom)
        return;
    if (!PreviewZoom::is_factor(zoom))
        throw Zelk::ArgumentError(
            format(L"Invalid zoom factor %i for filter preview %p.", zoom, static_cast<const void*>(this)));
    // A valid factor outside the limits is moved to the nearest one, not refused: -8 with a
    // minimum of -4 gives -4. The event below is raised even if the limit puts the zoom back where
    // it was.
    m_zoom = std::max(std::min(zoom, m_max_zoom), m_min_zoom);
    update_layout();
    const int divider = divider_position();
    const ControlRect client = get_client_rect();
    // The divider is counted in device pixels, the client width and scroll range in control units:
    // 300 plus 100 at a scale factor of 2 gives a right limit of 800.
    const int width = truncate((client.width() + get_scroll_range().width) * m_scale_factor);
    m_divider_x = std::max(std::min(divider, width), 0);
    raise_zoom_changed();
}

// Runs also when only the lowest zoom has moved, so a handler cannot conclude that the zoom itself
// differs. The cursor is brought up to date before the handlers run.
void FilterPreview::raise_zoom_changed()
{
    update_cursor();
    ControlNotificationEventArgs arguments(this);
    m_zoom_changed.raise(arguments);
}

void FilterPreview::set_fetch_mode(int mode)
{
    // The cast turns a negative mode into a very large number, so one comparison refuses both -1
    // and 3.
    if (static_cast<unsigned>(mode) > 2)
        throw Zelk::ArgumentError(
            format(L"Invalid fetch mode %i in filter preview %p.", mode, static_cast<const void*>(this)));
    m_fetch.mode = mode;
    m_caches->set_source_fetch_settings(m_fetch);
}

void FilterPreview::set_dither(bool dither)
{
    m_fetch.dither = dither;
    m_caches->set_source_fetch_settings(m_fetch);
}

void FilterPreview::set_gamma(double gamma)
{
    // A gamma that is not a finite number would spoil every grey conversion.
    if (!(gamma >= 1e-6) || !std::isfinite(gamma))
        throw Zelk::ArgumentError(format(L"Invalid gamma value %e", gamma));
    m_fetch.gamma = gamma;
    m_caches->set_source_fetch_settings(m_fetch);
}

void FilterPreview::end_update()
{
    // Calls nest: from 2 the count goes to 1 and the repaint below does nothing; from 1 it goes to
    // 0 and the repaint makes up for those held back. A surplus call leaves the count at 0.
    if (m_update_count <= 1)
        m_update_count = 0;
    else
        --m_update_count;
    repaint();
}

void FilterPreview::repaint()
{
    if (m_update_count == 0)
    {
        // The qualified name is needed: a plain invalidate would reach the override below, which
        // calls repaint again without end. A request that comes while the count is above 0 is
        // dropped, not queued.
        Control::invalidate();
    }
}

void FilterPreview::invalidate()
{
    repaint();
}

// ---------------------------------------------------------------------------------------------
// Border, labels and notes

void FilterPreview::set_border_visible(bool visible)
{
    if (visible == m_border_visible)
        return;
    m_border_visible = visible;
    repaint();
}

void FilterPreview::set_border_color(std::uint32_t color)
{
    if (color == m_border_color)
        return;
    m_border_color = color;
    repaint();
}

void FilterPreview::set_border_mix(double mix)
{
    // Written as a negated comparison so that a value that is not a number becomes 0 as well; it
    // would otherwise differ from itself in the next test and rebuild the tables on each call.
    const double limited = !(mix > 0.0) ? 0.0 : mix > 1.0 ? 1.0 : mix;
    if (limited == m_border_mix)
        return;
    m_border_mix = limited;
    m_shadow_tables.rebuild(SHADOW_RADIUS, m_border_mix);
    repaint();
}

// Expands to a setter that does nothing when the value stays the same. It suits flags whose change
// needs no more than a repaint; a setting with further effects, as the content state has on the
// scroll bars, needs a setter of its own.
#define PARVANE_PREVIEW_FLAG_SETTER(setter, member) \
    void FilterPreview::setter(bool value)          \
    {                                               \
        if (value == member)                        \
            return;                                 \
        member = value;                             \
        repaint();                                  \
    }

PARVANE_PREVIEW_FLAG_SETTER(set_channel_label_visible, m_channel_label_visible)
PARVANE_PREVIEW_FLAG_SETTER(set_locked_indicator, m_locked_indicator)
PARVANE_PREVIEW_FLAG_SETTER(set_message_visible, m_message_visible)
PARVANE_PREVIEW_FLAG_SETTER(set_selection_required, m_selection_required)
PARVANE_PREVIEW_FLAG_SETTER(set_tiling_warning, m_tiling_warning)
PARVANE_PREVIEW_FLAG_SETTER(set_smaller_preview, m_smaller_preview)
PARVANE_PREVIEW_FLAG_SETTER(set_draft, m_draft)
PARVANE_PREVIEW_FLAG_SETTER(set_already_downloaded, m_already_downloaded)
PARVANE_PREVIEW_FLAG_SETTER(set_zoom_label_visible, m_zoom_label_visible)

#undef PARVANE_PREVIEW_FLAG_SETTER

void FilterPreview::set_message_text(const std::wstring& text)
{
    if (text == m_message_text)
        return;
    m_message_text = text;
    repaint();
}

void FilterPreview::set_content_state(int state)
{
    if (state == m_content_state)
        return;
    m_content_state = state;
    update_scroll_bars();
    repaint();
}

void FilterPreview::set_content_text_a(const std::wstring& text)
{
    m_content_text_a = text;
    repaint();
}

void FilterPreview::set_content_text_b(const std::wstring& text)
{
    m_content_text_b = text;
    repaint();
}

void FilterPreview::set_zoom_label(const std::wstring& text)
{
    // Stored while hidden too; turning the label on repaints and then shows the latest text.
    m_zoom_label = text;
    if (m_zoom_label_visible)
        repaint();
}

void FilterPreview::set_title_and_body(const std::wstring& title, const std::wstring& body)
{
    m_title_text = title;
    m_body_text = body;
    repaint();
}

// ---------------------------------------------------------------------------------------------
// Pixels in

void FilterPreview::repaint_image_rect(const IntRect& rect)
{
    // Takes a rectangle in image pixels, zooms it, clips it to the zoomed picture and invalidates
    // the matching part of the control. A rectangle that is empty after clipping causes no
    // drawing.
    const PreviewGeometry placement = geometry();
    IntRect zoomed = PreviewZoom::zoom_rect(rect, m_zoom);
    zoomed = {std::max(zoomed.left, 0), std::max(zoomed.top, 0), std::min(zoomed.right, placement.zoomed_width()),
              std::min(zoomed.bottom, placement.zoomed_height())};
    if (zoomed.left >= zoomed.right || zoomed.top >= zoomed.bottom)
        return;
    const Zelk::NativePoint scroll = get_scroll_point();
    // Margin and scroll position are in control units and are scaled to device pixels; the image
    // offset already is in device pixels. Margin 10, scroll 4, scale factor 2 and offset 0 give
    // 12.
    const int dx = truncate((m_margin_x - scroll.x) * m_scale_factor) + m_image_offset.x;
    const int dy = truncate((m_margin_y - scroll.y) * m_scale_factor) + m_image_offset.y;
    const double s = m_scale_factor;
    // Back to control units: a zoomed left edge of 20 with a shift of 12 becomes (20 + 12) / 2 =
    // 16.
    invalidate_rect({(zoomed.left + dx) / s, (zoomed.top + dy) / s, (zoomed.right + dx) / s, (zoomed.bottom + dy) / s});
}

void FilterPreview::fetch_rendered_blocks(const PVNLib::RenderTarget& target, PVNLib::RenderPass pass)
{
    const std::vector<RenderedBlock> blocks = RenderedBlocks::describe(target, pass);
    if (blocks.empty())
        return;
    // Holds the rectangle of the final block after the loop; the level rebuild and the repaint
    // work from that one.
    IntRect last;
    for (const RenderedBlock& block : blocks)
    {
        last = block.rect;
        ChannelCaches& record = find_channel_caches(block.channel);
        // The channel and the rectangle are checked before the fetch, so a refused block writes
        // nothing, though blocks before it are already in.
        PreviewImageCaches::check_rect_within(get_image_size(), block.rect,
                                              L"Invalid rendering block dimensions (%i;%i %i;%i) (filter preview %p).",
                                              false, this);
        PreviewImageCaches::fetch_block(*record.result[0], block, m_fetch, this);
    }
    // The reduced levels under the last block's rectangle.
    for (ChannelCaches& record : m_channel_caches)
        PreviewImageCaches::rebuild_levels(record.result, last);
    repaint_image_rect(last);
}

void FilterPreview::show_image_block(const IntRect& rect, const Zelk::Graphics::BitmapBase& bitmap)
{
    m_caches->show_image_block(rect, bitmap, m_fetch);
    repaint_image_rect(rect);
}

void FilterPreview::fill_block(const double (&color)[4], const IntRect& rect, bool to_source)
{
    if (to_source)
    {
        m_caches->fill_source_block(color, rect, m_fetch);
    }
    else
    {
        // Checked once before the loop, so that a bad rectangle leaves all channels untouched
        // instead of some filled and some not.
        PreviewImageCaches::check_rect_within(
            get_image_size(), rect, L"Invalid fill block dimensions (%i;%i %i;%i) in filter preview %p.", true, this);
        for (ChannelCaches& record : m_channel_caches)
        {
            PreviewImageCaches::fill_cache(*record.result[0], color, rect, m_fetch);
            PreviewImageCaches::rebuild_levels(record.result, rect);
        }
    }
    repaint_image_rect(rect);
}

// ---------------------------------------------------------------------------------------------
// Tiled view, thumbnails and the curve picture

void FilterPreview::set_tile_geometry(bool discrete, double region)
{
    const PVNLib::BitmapCache::Size size = get_image_size();
    std::int32_t width = size.width;
    std::int32_t height = size.height;
    // Changes width and height in place, so the period may differ from the image size. The frame
    // keeps its old size in this case until show_tiled_view takes over the period.
    if (discrete)
        PVNLib::Renderer::fit_discrete_seamless_size(width, height, region);
    else
        m_frame_size = {width, height};
    set_tile_period(width, height);
}

void FilterPreview::set_tile_period(int width, int height)
{
    if (width == m_tile_period.x && height == m_tile_period.y)
        return;
    m_tile_period = {width, height};
    // The checker setting is derived from the period, so both have to change together and then go
    // to the source caches.
    m_fetch.checker = PreviewPixels::checker_for_period(width, height);
    m_caches->set_source_fetch_settings(m_fetch);
}

void FilterPreview::show_tiled_view()
{
    // The frame follows the period only now, together with the pixels copied below, so later
    // rendering into the result levels does not alter the tiled picture.
    m_frame_size = m_tile_period;
    // A snapshot of every record's result levels in its tile levels.
    for (ChannelCaches& record : m_channel_caches)
    {
        for (PreviewImageCaches::CachePointer& tile : record.tile)
            if (tile)
                tile->release_cells();
        for (std::size_t level = 0; level < record.tile.size(); ++level)
            if (record.tile[level] && record.result[level])
                PreviewImageCaches::copy_cache(*record.tile[level], *record.result[level]);
    }
    // Set after the last copy: an exception on the way leaves the flag as it was.
    m_tiled_view = true;
    repaint();
}

void FilterPreview::invalidate_tiled_view(bool stale)
{
    // With stale false the flag is set to true, not just left alone. In both cases the period and
    // the frame return to the image size.
    m_tiled_view = !stale;
    const PVNLib::BitmapCache::Size size = get_image_size();
    set_tile_period(size.width, size.height);
    m_frame_size = m_tile_period;
    repaint();
}

void FilterPreview::release_source_current_cells()
{
    m_caches->release_source_current_cells();
}

void FilterPreview::release_channel_current_cells()
{
    for (const ChannelCaches& record : m_channel_caches)
        for (const auto* levels : {&record.result, &record.tile})
            for (const auto& cache : *levels)
                if (cache)
                    cache->release_current_cell();
}

void FilterPreview::draw_thumbnail(BitmapWrapper& wrapper)
{
    // front() on an empty vector is undefined, so the case is caught here with the error that
    // find_channel_caches gives.
    if (m_channel_caches.empty())
        throw Zelk::StateError(L"Current channel not found in preview cache storage.");
    draw_channel_thumbnail(wrapper, m_channel_caches.front().channel);
}

void FilterPreview::draw_channel_thumbnail(BitmapWrapper& wrapper, std::uint64_t channel)
{
    BitmapWrapper::PixelBitmap& bitmap = wrapper.get_bitmap();
    // A display scale below 1 counts as 1, which keeps the divisions valid. A bitmap 128 pixels
    // wide at scale 2 is a thumbnail of width 64.
    const int scale = std::max(bitmap.get_display_scale(), 1);
    const int thumb_width = bitmap.get_width() / scale;
    const int thumb_height = bitmap.get_height() / scale;
    const PVNLib::BitmapCache::Size image = get_image_size();
    ChannelCaches& record = find_channel_caches(channel);
    const int level = thumbnail_level(record, thumb_width, thumb_height);
    PreviewBitmapCache& cache = *record.result[static_cast<std::size_t>(level)];
    const IntRect area{0, 0, thumb_width, thumb_height};
    if (image.width < thumb_width)
        PreviewImageCaches::copy_cache_to_bitmap_scaled(cache, bitmap, area, area, {0, 0, image.width, image.height});
    else
        PreviewImageCaches::copy_cache_to_bitmap(cache, bitmap, area, area, {0, 0});
}

int FilterPreview::thumbnail_level(const ChannelCaches& record, int thumb_width, int thumb_height) const
{
    const PVNLib::BitmapCache::Size image = get_image_size();
    // Goes from the smallest level to the largest, so the first one that is big enough is the
    // cheapest to draw from. With levels 400, 200 and 100 wide and a thumbnail 150 wide, 100 fails
    // and 200 is taken. Absent levels are skipped.
    for (int level = PreviewImageCaches::LEVELS - 1; level >= 1; --level)
    {
        const PreviewImageCaches::CachePointer& cache = record.result[static_cast<std::size_t>(level)];
        if (!cache)
            continue;
        const PVNLib::BitmapCache::Size size = cache->get_wrap_size();
        // A landscape image is judged by width, a portrait or square one by height.
        if (image.height < image.width ? size.width >= thumb_width : size.height >= thumb_height)
            return level;
    }
    return 0;
}

void FilterPreview::init_curve_storage(const Zelk::NativeSize& size, std::uint32_t fill, double grid_step)
{
    // The step keeps its fraction, while the divisions below are counted from whole parts: width
    // 256 with step 25.6 gives 256 / 25 = 10.
    m_grid_step = grid_step;
    m_curve_storage.create(size, 1);
    BitmapWrapper::PixelBitmap& bitmap = m_curve_storage.get_bitmap();
    for (int y = 0; y < bitmap.get_height(); ++y)
    {
        auto* row = reinterpret_cast<std::uint32_t*>(bitmap.get_row_data(y));
        std::fill(row, row + bitmap.get_width(), fill);
    }
    // A step below one whole pixel has a whole part of 0, by which the divisions cannot be counted: they stay.
    if (grid_step != 0 && size.width > 0 && truncate(grid_step) != 0)
        m_grid_divisions = truncate(size.width) / truncate(grid_step);
}

void FilterPreview::set_grid_color(std::uint8_t red, std::uint8_t green, std::uint8_t blue)
{
    m_grid_color[0] = red;
    m_grid_color[1] = green;
    m_grid_color[2] = blue;
}

void FilterPreview::draw_curve_region(const Zelk::Graphics::BitmapRGBA_F32& source, const IntRect& rect)
{
    if (!m_curve_storage.is_initialized())
        throw Zelk::StateError(format(L"Internal curve storage was not initialized in preview control %ls.",
                                      Zelk::describe_object(this).c_str()));
    BitmapWrapper::PixelBitmap& picture = m_curve_storage.get_bitmap();
    // When the check answers false no pixel is copied, but the strip is still invalidated.
    if (picture.check_fetch_region_at_origin(source, rect))
    {
        for (int y = rect.top; y < rect.bottom; ++y)
        {
            // The source holds just the block, so its row 0 belongs to rect.top of the picture.
            const auto* from = source.get_row(y - rect.top);
            std::uint8_t* to = picture.get_row_data(y) + std::ptrdiff_t(rect.left) * 4;
            for (int x = rect.left; x < rect.right; ++x, ++from, to += 4)
            {
                for (int c = 0; c < 3; ++c)
                    to[c] = PreviewPixels::unit_to_byte(from->channels[c]);
                // The fourth byte is set to 0; the source's own fourth channel is not taken over.
                to[3] = 0;
            }
        }
    }
    const double s = std::max(picture.get_display_scale(), 1);
    const IntRect pixels{truncate(m_curve_rect.left * s), truncate(m_curve_rect.top * s),
                         truncate(m_curve_rect.right * s), truncate(m_curve_rect.bottom * s)};
    // An empty picture would make the next line divide by zero.
    if (picture.get_width() <= 0)
        return;
    // Shown pixels per picture pixel: a picture 256 wide in a curve area of 512 pixels gives 2.
    const double k = static_cast<double>(pixels.right - pixels.left) / picture.get_width();
    // With k = 2, an area starting at 30 and columns 10 to 20, a is 50 and n is 20, so 49 to 70 is
    // invalidated. The extra pixel on the left and the rounding up of the width make room for what
    // truncation cuts off.
    const int a = truncate(rect.left * k + pixels.left);
    const int n = static_cast<int>(std::ceil((rect.right - rect.left) * k));
    invalidate_rect({(a - 1) / s, pixels.top / s, (a + n) / s, pixels.bottom / s});
}

void FilterPreview::layout_curve_rect()
{
    const ControlRect bounds = get_bounds();
    const double width = bounds.width();
    const double height = bounds.height();
    // The curve area is a square inside the margins, centred along the longer side: bounds of 300
    // by 200 with margin 10 give side 180, from 60 to 240 across and from 10 to 190 down.
    const double side = std::min(width, height) - 2 * m_scroll_margin;
    if (width > height)
        m_curve_rect = {(width - side) / 2, m_scroll_margin, (width - side) / 2 + side, m_scroll_margin + side};
    else
        m_curve_rect = {m_scroll_margin, (height - side) / 2, m_scroll_margin + side, (height - side) / 2 + side};
    // The rectangle is kept current in other modes too, but only the curve mode needs a new
    // drawing; during an update end_update brings it.
    if (m_preview_mode == PREVIEW_CURVE && m_update_count == 0)
        Control::invalidate();
}

} // namespace Controls
