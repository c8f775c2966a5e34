// A control's event slots that keep its look, its fonts, cursor, redraw and clip region.
#include "Controls/Control.h"

#include "Controls/ChildControl.h"
#include "Controls/ControlMap.h"
#include "Controls/CursorWrapper.h"
#include "Controls/Form.h"
#include "Zelk_Core/Math.h"
#include "Zelk_Core/Strings.h"
#include <QWidget>
#include "Zelk_UI_Qt/NSCursor_Wrapper.h"
#include "Zelk_UI_Qt/NSView_Wrapper.h"
#include "Zelk_UI_Qt/NSWindow_Wrapper.h"
#include "Zelk_UI_Qt/NativeFont.h"

#include <climits>
#include <cmath>
#include <exception>

namespace Controls
{

using Zelk::Strings::format;

namespace
{
// Declared ahead because apply_visibility uses it before its definition further down; both unnamed
// namespaces are the same one within this source.
void make_cursor_current(const Zelk::NSCursor_Wrapper* cursor);
}

// ---------------------------------------------------------------------------------------------
// Event slots with behaviour

void Control::on_mouse_enter(MouseEvent& event)
{
    // A null m_cursor stands for the arrow here, as it does in make_cursor_current. set_cursor
    // reaches the platform only while m_mouse_over is true, so that flag must be set before this
    // slot runs.
    const Zelk::NSCursor_Wrapper wanted = m_cursor != nullptr ? *m_cursor : Zelk::NSCursor_Wrapper(Zelk::CURSOR_ARROW);
    // A picture cursor is set again on every entry.
    if (!wanted.is_standard() || !Utils::get_current_cursor().same_as(wanted))
        set_cursor(m_cursor);
    event.processed = true;
}

void Control::on_bounds_changed(ResizeMoveEvent& event)
{
    if (is_child_control() && m_parent != nullptr)
        notify_parent(m_parent, this, CHILD_BOUNDS_CHANGED);
    event.processed = true;
}

void Control::on_show(ShowHideEvent& event)
{
    apply_visibility(event.shown);
    if (is_child_control() && m_parent != nullptr)
        notify_parent(m_parent, this, CHILD_VISIBILITY_CHANGED);
    event.processed = true;
}

// Walks the subtree first. A top-level control being shown then resets the cursor to the arrow,
// while child controls and hiding leave it alone.
void Control::apply_visibility(bool shown)
{
    // The loop runs over a copy of the list, so a child that adds or removes siblings during its
    // call cannot invalidate the iteration. The copy holds plain pointers: the children themselves
    // must stay alive until the loop ends.
    for (ChildControl* child : std::vector<ChildControl*>(m_children))
        child->apply_visibility(shown);
    if (!is_child_control() && shown)
        make_cursor_current(nullptr);
}

void Control::on_enabled_changed(bool enabled)
{
    EnableEventArgs arguments(this, enabled);
    m_enabled_changed_event.raise(arguments);
}

void Control::refresh()
{
    for (ChildControl* child : std::vector<ChildControl*>(m_children))
        child->refresh();
    invalidate();
}

void Control::on_scale_changed(double scale_x, double scale_y)
{
    for (ChildControl* child : std::vector<ChildControl*>(m_children))
        child->on_scale_changed(scale_x, scale_y);
}

// apply_font ends here, so m_font_info describes the font last applied, which may be an ancestor's
// and not the control's own.
void Control::on_font_changed(SetFontEvent& event)
{
    m_font_info = FontInfo::from_font(event.font);
    event.processed = true;
}

ControlStyle Control::get_style() const
{
    ControlStyle style;
    style.inherits_font = 1;
    style.tab_stop = 1;
    return style;
}

// ---------------------------------------------------------------------------------------------
// Fonts

Zelk::NativeFont* Control::get_font() const
{
    // Null comes back either when no control up the chain has a font, or when the style does not
    // inherit and no own font is set. get_effective_font looks up the chain whatever the style
    // says.
    if (get_style().inherits_font && m_font == nullptr)
        return find_inherited_font();
    return m_font;
}

Zelk::NativeFont* Control::get_effective_font() const
{
    return m_font != nullptr ? m_font : find_inherited_font();
}

// Returns the nearest font, starting with the control's own. For a label in a panel in a form
// where just the form has a font, the loop tests the panel, then the form, and returns the form's.
Zelk::NativeFont* Control::find_inherited_font() const
{
    if (m_font != nullptr)
        return m_font;
    const Control* current = this;
    // The test is on the control being left, so a top-level control still has its font looked at
    // but the search does not go on to its parent.
    while (current->is_child_control() && current->m_parent != nullptr)
    {
        current = current->m_parent;
        if (current->m_font != nullptr)
            return current->m_font;
    }
    return nullptr;
}

void Control::set_font(const FontInfo& info)
{
    // The font is made here, so it is passed as owned and set_font_object frees it when another
    // font replaces it.
    set_font_object(info.create_font(), true);
}

void Control::set_font_object(Zelk::NativeFont* font, bool owned)
{
    m_font_info = FontInfo::from_font(font);
    // An owned font is taken out of use before it is freed: the null font is applied without a
    // redraw, since the new font follows at once. A font that is not owned is just replaced and
    // stays the caller's to free.
    if (m_owns_font)
    {
        // Kept first: apply_font forgets the font of a control that draws its own text.
        Zelk::NativeFont* owned = m_font;
        if (get_style().inherits_font)
            apply_font(nullptr, false);
        free_font(owned);
        m_font = nullptr;
        m_owns_font = false;
    }
    // m_font must be set before propagate_font runs, because this control and its descendants find
    // the new font through it.
    m_font = font;
    m_owns_font = owned;
    propagate_font();
}

// A control that draws its own text keeps the font pointer for its painting; for the others the
// native view is given an equivalent font. Both ways end in on_font_changed, and notify adds the
// redraw.
void Control::apply_font(Zelk::NativeFont* font, bool notify)
{
    if (m_style.draws_own_text)
    {
        m_font = font;
    }
    else
    {
        const FontInfo info = FontInfo::from_font(font);
        // The size is scaled by 72/96, so 16 becomes 12 and 12 becomes 9. The object lives only
        // until the end of this block.
        const Zelk::NativeFont temporary(Zelk::Strings::to_utf16(info.face), info.style, info.size * 72.0 / 96.0);
        get_handle().get_view()->set_font(temporary);
    }
    SetFontEvent event(font, notify);
    on_font_changed(event);
    if (notify)
        invalidate();
}

void Control::propagate_font()
{
    // A child with its own font finds that one first and so keeps it. The children are visited
    // even when this control does not inherit.
    if (get_style().inherits_font)
        apply_font(find_inherited_font(), true);
    for (ChildControl* child : std::vector<ChildControl*>(m_children))
        child->propagate_font();
}

// ---------------------------------------------------------------------------------------------
// Cursor, redraw, clip region

namespace
{

// Makes the cursor the platform's current one (the arrow for null).
void make_cursor_current(const Zelk::NSCursor_Wrapper* cursor)
{
    const Zelk::NSCursor_Wrapper* current =
        cursor != nullptr ? cursor : Utils::get_system_cursor(Utils::CURSOR_INDEX_ARROW);
    if (current != nullptr)
        Utils::apply_cursor(*current);
}

} // namespace

void Control::set_cursor(const Zelk::NSCursor_Wrapper* cursor)
{
    // Only the pointer is stored, so the cursor must outlive its use here: on_mouse_enter reads it
    // again later. When the mouse is elsewhere, the platform cursor waits for the next entry.
    m_cursor = cursor;
    if (m_mouse_over)
        make_cursor_current(cursor);
}

// Runs the work on the control's view, or on the content view for a window. The work is a plain
// function pointer, so lambdas passed in cannot capture and get the rectangle as an argument.
void Control::with_redraw_target(void (*work)(Zelk::NSView_Wrapper&, const ControlRect*), const ControlRect* rect) const
{
    const NativeHandle handle = get_handle();
    if (handle.kind == HANDLE_VIEW)
    {
        work(*handle.get_view(), rect);
        return;
    }
    Zelk::ScopedViewWrapper content = handle.get_window()->get_content_view();
    // A window without a content view has nothing to redraw, so the work is skipped.
    if (content.get() != nullptr)
        work(*content.get(), rect);
}

void Control::invalidate()
{
    with_redraw_target([](Zelk::NSView_Wrapper& view, const ControlRect*) { view.set_needs_display(true); }, nullptr);
}

void Control::invalidate_rect(const ControlRect& rect)
{
    with_redraw_target(
        [](Zelk::NSView_Wrapper& view, const ControlRect* r) {
            // Edges become origin and size: left 10, top 20, right 110, bottom 70 gives 10, 20,
            // 100, 50.
            view.set_needs_display_in_rect({r->left, r->top, r->right - r->left, r->bottom - r->top});
        },
        &rect);
}

void Control::invalidate_region(const Region& region)
{
    // An empty region asks for no redraw. Any other is reduced to its bounding box, so gaps
    // between its parts are redrawn too.
    if (region.is_empty())
        return;
    const Zelk::Graphics::Rect box = region.get_bounds();
    invalidate_rect({box.left.get_value(), box.top.get_value(), box.right.get_value(), box.bottom.get_value()});
}

void Control::update()
{
    // Draws now what has been marked as needing display, whereas invalidate just marks it; call
    // invalidate first to force a repaint.
    with_redraw_target([](Zelk::NSView_Wrapper& view, const ControlRect*) { view.display_if_needed(); }, nullptr);
}

void Control::set_clip_region(const Region& region)
{
    // The copy is stored first and the native region is taken from it, so the clip does not depend
    // on the caller's object.
    m_clip_region = region;
    const NativeHandle handle = get_handle();
    if (handle.kind == HANDLE_VIEW)
        handle.get_view()->set_clip_path(m_clip_region.get_native_region());
    else
        handle.get_window()->set_clip_path(m_clip_region.get_native_region());
}

void Control::clear_clip_region()
{
    m_clip_region = Region();
    // The stored region is reset even without a valid handle; only the native call is left out
    // then.
    if (!m_handle.is_valid())
        return;
    if (m_handle.kind == HANDLE_VIEW)
        m_handle.get_view()->set_clip_path(nullptr);
    else
        m_handle.get_window()->set_clip_path(nullptr);
}

} // namespace Controls
