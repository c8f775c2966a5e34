// Base of everything the workspace shows for the graph: a box, a row, or a small info area beside
// them. Keeps its size, selection and highlight, renders itself once into a cached bitmap at the
// display scale and paints that bitmap (and a shared drop shadow) at the view's zoom level.
#pragma once

#include "Controls/Workspace/WorkspaceView.h"

#include "Zelk_Core/Object.h"
#include "Zelk_Graphics/UserInt.h"

#include <cstdint>
#include <memory>

namespace PVNLib
{
class FilterItem;
}

namespace Controls
{

class BitmapWrapper;
class EditorMarks;
class FilterEditor;
class GeneralComponentInfo;
class MaskedBitmap;

// Minimum width, minimum height, maximum width, maximum height of a resizable item.
struct SizeConstraints
{
    double min_width = 0.0;
    double min_height = 0.0;
    double max_width = 0.0;
    double max_height = 0.0;
};

class FilterEditorItemData : public Zelk::Mixins::TypeConvertible, public virtual Zelk::Features::NonCopyable
{
public:
    using Rect = Zelk::Graphics::Rect;
    using Point = Zelk::Graphics::Point;

    explicit FilterEditorItemData(FilterEditor* owner);
    ~FilterEditorItemData() override;

    virtual const PVNLib::FilterItem* get_filter_item() const = 0;
    virtual PVNLib::FilterItem* get_filter_item() = 0;
    virtual GeneralComponentInfo* get_component_info() = 0;
    virtual bool is_selectable() const = 0;
    virtual bool is_highlightable() const = 0;
    virtual bool is_resizable() const { return false; }
    virtual Point get_position() const = 0;
    virtual void set_position(const Point& point) = 0;
    // The look changed (or the display scale): drops the cached and the shadow bitmap.
    virtual void invalidate(double previous_scale, double new_scale);
    virtual bool is_visible(const WorkspaceView& view) const = 0;
    virtual bool is_hittable(const WorkspaceView& view) const = 0;
    virtual bool has_shadow() const { return true; }
    virtual uint32_t get_info_area_index() const = 0;
    virtual bool has_connector() const = 0;
    virtual double get_shadow_extent() const = 0;
    virtual int32_t get_shadow_type() const = 0;
    virtual SizeConstraints get_size_constraints() const;
    // Renders the cached bitmap; overrides end by clearing the dirty flag.
    virtual void render() { m_dirty = false; }
    virtual void repaint_changed_parts() {}
    // Draws straight into the workspace's bitmap, after the cached bitmap.
    virtual void paint_overlay(BitmapWrapper& target, const Rect& region, const WorkspaceView& view) {}

    bool is_selected() const;
    void set_selected(bool selected);
    bool is_highlighted() const;
    void set_highlighted(bool highlighted);
    void drop_selection_if_unselectable();

    FilterEditor* get_owner() const { return m_owner; }
    double get_width() const { return m_width; }
    double get_height() const { return m_height; }
    void set_width(double width) { m_width = width; }
    void set_height(double height) { m_height = height; }
    bool is_dirty() const { return m_dirty; }
    void mark_dirty() { m_dirty = true; }
    bool is_left_to_right() const;
    EditorMarks& get_editor_marks() const;

    // (x, y, x + width, y + height) in workspace points.
    Rect get_bounds() const;
    // Moves the item; takes the size when the item is resizable and the new size positive, or while
    // its size is still 0.
    void set_bounds(const Rect& rect);
    Rect get_view_rect(const WorkspaceView& view) const;
    MaskedBitmap& get_cached_bitmap();
    bool has_cached_bitmap() const { return m_cached != nullptr; }
    const MaskedBitmap* get_shadow_bitmap() const { return m_shadow; }

    void paint(BitmapWrapper& target, const Rect& region, const WorkspaceView& view);
    void paint_shadow(BitmapWrapper& target, const Rect& region, const WorkspaceView& view);

protected:
    // Takes a freshly drawn box as the cached bitmap: copied, its corners rounded, its masks made.
    void keep_rendering(const BitmapWrapper& scratch);
    // Gives the shadow back to the workspace's cache.
    void release_shadow();
    // The display scale of the owner's window: 1 or 2.
    int32_t get_scale() const;

private:
    FilterEditor* m_owner;
    bool m_selected = false;
    bool m_highlighted = false;
    double m_width = 0.0;
    double m_height = 0.0;
    bool m_dirty = true;
    std::unique_ptr<MaskedBitmap> m_cached;
    const MaskedBitmap* m_shadow = nullptr;
};

// Draws a masked bitmap's level for the zoom at a canvas point, unless it misses the region.
void draw_masked_at(BitmapWrapper& target, const MaskedBitmap& bitmap, const Zelk::Graphics::Rect& region,
                    const WorkspaceView& view, double x, double y);

} // namespace Controls
