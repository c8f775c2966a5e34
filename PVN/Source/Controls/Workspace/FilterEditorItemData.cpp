/*
 * Holds what a workspace item needs to be shown and picked: bounds, selection and highlight flags,
 * a cached bitmap and a shadow borrowed from the owner's cache. Painting is lazy: invalidate drops
 * the bitmap and the shadow, and the next paint renders again while the next paint_shadow acquires
 * a new shadow. Sizes are kept in workspace units, multiplied by the backing scale for the bitmap
 * and divided by the view's divisor for the screen. The owner is used throughout, even in the
 * destructor, so it must outlive its items.
 */
#include "Controls/Workspace/FilterEditorItemData.h"

#include "Controls/BitmapWrapper.h"
#include "Controls/MaskedBitmap.h"
#include "Controls/Workspace/FilterEditor.h"
#include "Controls/Workspace/ShadowBitmapCache.h"
#include "Controls/Workspace/WorkspaceDrawing.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"

namespace Controls
{

using WorkspaceMath::divide;
using WorkspaceMath::truncate;

FilterEditorItemData::FilterEditorItemData(FilterEditor* owner) : m_owner(owner)
{
}

FilterEditorItemData::~FilterEditorItemData()
{
    release_shadow();
}

// Gives back the one acquire made by paint_shadow. The pointer is cleared first, so a repeated
// call does nothing and a throwing cache leaves no stale pointer behind.
void FilterEditorItemData::release_shadow()
{
    if (m_shadow == nullptr)
        return;
    m_shadow = nullptr;
    try
    {
        m_owner->get_shadow_cache().release(this);
    }
    catch (const Zelk::Exception&)
    {
        // The cache keeps its own count; a missing entry leaves nothing to give back.
    }
}

// Both arguments are ignored here: the whole rendering is dropped, whatever part changed.
void FilterEditorItemData::invalidate(double, double)
{
    release_shadow();
    m_cached.reset();
    m_dirty = true;
}

SizeConstraints FilterEditorItemData::get_size_constraints() const
{
    throw Zelk::LogicError(L"The size constraints is not available for a common filter editor item. A specific "
                           L"implementation of resizable component is required.");
}

// Even asking throws for an item that cannot be selected, so callers test is_selectable first
// where that can happen, as on_mouse_up does.
bool FilterEditorItemData::is_selected() const
{
    if (!is_selectable())
        throw Zelk::StateError(Zelk::Strings::format(L"Item data %p(%ls) could not be selected.",
                                                     static_cast<const void*>(this),
                                                     Zelk::describe_object(this).c_str()));
    return m_selected;
}

void FilterEditorItemData::set_selected(bool selected)
{
    if (!is_selectable())
        throw Zelk::StateError(Zelk::Strings::format(L"Item data %p(%ls) could not be selected.",
                                                     static_cast<const void*>(this),
                                                     Zelk::describe_object(this).c_str()));
    m_selected = selected;
}

bool FilterEditorItemData::is_highlighted() const
{
    if (!is_highlightable())
        throw Zelk::StateError(Zelk::Strings::format(L"Item data %p(%ls) could not be highlighted.",
                                                     static_cast<const void*>(this),
                                                     Zelk::describe_object(this).c_str()));
    return m_highlighted;
}

void FilterEditorItemData::set_highlighted(bool highlighted)
{
    if (!is_highlightable())
        throw Zelk::StateError(Zelk::Strings::format(L"Item data %p(%ls) could not be highlighted.",
                                                     static_cast<const void*>(this),
                                                     Zelk::describe_object(this).c_str()));
    m_highlighted = highlighted;
}

// Writes the field directly, because set_selected would throw in exactly this case.
void FilterEditorItemData::drop_selection_if_unselectable()
{
    if (!is_selectable())
        m_selected = false;
}

bool FilterEditorItemData::is_left_to_right() const
{
    return m_owner->is_left_to_right();
}

EditorMarks& FilterEditorItemData::get_editor_marks() const
{
    return m_owner->get_marks();
}

int32_t FilterEditorItemData::get_scale() const
{
    return m_owner->get_backing_scale();
}

FilterEditorItemData::Rect FilterEditorItemData::get_bounds() const
{
    const Point position = get_position();
    return {position.x, position.y, double(position.x) + m_width, double(position.y) + m_height};
}

// The position is always taken, the size only under conditions. A resizable item accepts positive
// sizes; any other takes its size while it is still 0 and keeps it. An item fixed at 120 wide and
// given 200 stays at 120.
void FilterEditorItemData::set_bounds(const Rect& rect)
{
    set_position({rect.left, rect.top});
    const double width = double(rect.right - rect.left);
    const double height = double(rect.bottom - rect.top);
    if ((is_resizable() && width > 0.0) || m_width == 0.0)
    {
        m_width = width;
        m_dirty = true;
    }
    if ((is_resizable() && height > 0.0) || m_height == 0.0)
    {
        m_height = height;
        m_dirty = true;
    }
}

FilterEditorItemData::Rect FilterEditorItemData::get_view_rect(const WorkspaceView& view) const
{
    return workspace_rect_to_screen(get_bounds(), view);
}

// The masks come last because they must match the pixels after the corners have been rounded.
void FilterEditorItemData::keep_rendering(const BitmapWrapper& scratch)
{
    MaskedBitmap& cached = get_cached_bitmap();
    WorkspaceDrawing::copy_into(scratch, cached, 0, 0);
    WorkspaceDrawing::round_corners(cached);
    cached.update_masks();
}

// Returns the bitmap in device pixels, creating it on first use: a width of 120.5 at scale 2 gives
// 241. A resizable item whose size has changed gets a new bitmap; others keep theirs until
// invalidate.
MaskedBitmap& FilterEditorItemData::get_cached_bitmap()
{
    const int32_t scale = get_scale();
    const int32_t width = truncate(m_width * scale);
    const int32_t height = truncate(m_height * scale);
    if (is_resizable() && m_cached && (m_cached->get_width() != width || m_cached->get_height() != height))
        m_cached.reset();
    if (m_cached)
        return *m_cached;
    if (width <= 0 || height <= 0)
        throw Zelk::StateError(Zelk::Strings::format(L"Invalid bitmap dimensions in item data %p(%ls).",
                                                     static_cast<const void*>(this),
                                                     Zelk::describe_object(this).c_str()));
    m_cached = std::make_unique<MaskedBitmap>(width, height, scale, 4);
    return *m_cached;
}

void draw_masked_at(BitmapWrapper& target, const MaskedBitmap& bitmap, const Zelk::Graphics::Rect& region,
                    const WorkspaceView& view, double x, double y)
{
    // The bitmap's size is turned into screen points for the region test: 400 pixels at display
    // scale 2 are 200, and a divisor of 4 makes that 50.
    const int32_t level_factor = std::max(bitmap.get_display_scale(), 1);
    const int32_t c = view.divisor();
    const double width = divide(bitmap.get_width() / level_factor, c);
    const double height = divide(bitmap.get_height() / level_factor, c);
    if (!rects_intersect({x, y, x + width, y + height}, region))
        return;
    // Zoom levels beyond the bitmap's own are drawn with its last one. The position is converted
    // to the target's pixels, whose scale may differ from the bitmap's.
    const unsigned level = std::min<unsigned>(view.zoom_level, bitmap.get_level_count());
    const int32_t scale = target.get_bitmap().get_display_scale();
    bitmap.draw_at(target.get_bitmap(), {truncate(x * scale), truncate(y * scale)}, level);
}

// The overlay is painted after the cached bitmap and does not become part of it, so it can change
// without a new rendering.
void FilterEditorItemData::paint(BitmapWrapper& target, const Rect& region, const WorkspaceView& view)
{
    if (!is_visible(view))
        return;
    repaint_changed_parts();
    if (m_dirty)
        render();
    const Rect rect = get_view_rect(view);
    draw_masked_at(target, get_cached_bitmap(), region, view, double(rect.left), double(rect.top));
    paint_overlay(target, region, view);
}

void FilterEditorItemData::paint_shadow(BitmapWrapper& target, const Rect& region, const WorkspaceView& view)
{
    if (!is_visible(view))
        return;
    // Acquired once and kept across paints; release_shadow returns it.
    if (m_shadow == nullptr)
        m_shadow = &m_owner->get_shadow_cache().acquire(this);
    const Rect rect = get_view_rect(view);
    // The shadow reaches beyond the item, so it starts further left and up by its extent at this
    // zoom: 16 with a divisor of 4 gives 4.
    const double e = divide(get_shadow_extent(), view.divisor());
    draw_masked_at(target, *m_shadow, region, view, double(rect.left) - e, double(rect.top) - e);
}

} // namespace Controls
