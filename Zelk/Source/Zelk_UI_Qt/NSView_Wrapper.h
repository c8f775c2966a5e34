// Wrapper of one platform view (a Qt widget), owned by a control of the control library: places,
// shows, hides and redraws the view, gives it tooltips and file drops, and turns what happens to
// it into native event records sent through the wrapper's callback.
//
// Frames: the frame a wrapper reports and accepts is the widget's geometry in its parent with the
// origin shifted back by the container offset plus the control offset; coordinates are top-left,
// y down, as everywhere in the window layer.
#pragma once

#include "Zelk_Core/CFStringHolder.h"
#include "Zelk_UI/CGPath_Wrapper.h"
#include "Zelk_UI/NativeColor.h"
#include "Zelk_UI/NSResponder_Wrapper.h"
#include "Zelk_UI/ToolTipProvider.h"

#include <QPointer>
#include <QWidget>

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class QCursor;
class QImage;

namespace Zelk
{

class NSView_Wrapper;

// Views that name their wrapper (the framework's own views) implement this interface.
class ZelkViewInterface
{
public:
    virtual ~ZelkViewInterface() = default;
    virtual NSView_Wrapper* get_control_events_delegate() const = 0;
    virtual void set_control_events_delegate(NSView_Wrapper* wrapper) = 0;
};

// The link of a framework view to its wrapper, inherited by the framework's view classes.
class ZelkViewLink : public ZelkViewInterface
{
public:
    NSView_Wrapper* get_control_events_delegate() const override { return m_wrapper; }
    void set_control_events_delegate(NSView_Wrapper* wrapper) override { m_wrapper = wrapper; }

protected:
    NSView_Wrapper* m_wrapper = nullptr;
};

// The flexible parts of a view when its superview changes size: margins to the superview's edges
// (top and bottom in the flipped, y-down coordinates of every view) and the view's own size.
enum AutoresizingMask : std::uint32_t
{
    AUTORESIZE_LEFT_MARGIN = 1,
    AUTORESIZE_WIDTH = 2,
    AUTORESIZE_RIGHT_MARGIN = 4,
    AUTORESIZE_TOP_MARGIN = 8,
    AUTORESIZE_HEIGHT = 16,
    AUTORESIZE_BOTTOM_MARGIN = 32,
};

// One axis of a view after its superview changed size from old_extent to new_extent: the size
// difference is shared among the flexible parts (margin before, size, margin after) in proportion
// to their current lengths, or evenly when they are all empty. Returns the new start and length.
std::pair<double, double> autoresize_axis(double start, double length, double old_extent, double new_extent,
                                          bool flexible_before, bool flexible_length, bool flexible_after);

class NSView_Wrapper;
using ScopedViewWrapper = ScopedWrapper<NSView_Wrapper>;

class NSView_Wrapper : public NSResponder_Wrapper
{
public:
    // A framework view (ZelkView) with the frame and flags.
    static NSView_Wrapper* create_view(const NativeRect& frame);
    static NSView_Wrapper* create_custom_view(const NativeRect& frame, bool scrollable, bool focus_ring_drawable);
    static NSView_Wrapper* create_custom_view_not_scrolling(const NativeRect& frame, bool focus_ring_drawable);

    // Wraps an existing widget; a framework view without a wrapper gets this one. With
    // owns_view, a view that is in no parent when the wrapper goes is deleted with it (a view in
    // a parent belongs to the parent). Null builds a wrapper around no view.
    explicit NSView_Wrapper(QWidget* view, bool owns_view = true);
    NSView_Wrapper(NSView_Wrapper&& other) noexcept;

    // The wrapper of a view: its own for a framework view that has one (not owned), else a new
    // temporary one (owned, disposed with the holder).
    static ScopedViewWrapper from_native(QWidget* view);
    // The wrapper of the framework view under the point (in the coordinates of this view's
    // parent): the hit view or its first framework ancestor.
    ScopedViewWrapper get_wrapper_at(const NativePoint& point) const;

    QWidget* get_native_view() const { return m_view.data(); }
    static bool is_view(const NSResponder_Wrapper* wrapper);

    // Virtual operations shared by every view wrapper.
    virtual void add_subview(NSView_Wrapper& child);
    virtual NativeRect get_frame() const;
    virtual void set_frame(const NativeRect& frame);
    virtual void set_text(const std::u16string& text);
    // The font at its whole pixel size with its style.
    virtual void set_font(const class NativeFont& font);

    // The operations of one kind of view each: the base fails with CocoaRuntimeError naming the
    // wrapper class that implements them.
    // Buttons. States: 0 off, 1 on, -1 mixed.
    virtual void set_image(const QImage& image, const QImage* second);
    virtual void set_state(std::int32_t state);
    virtual std::int32_t get_state() const;
    virtual void set_button_type(std::int32_t type);
    // Pop-up buttons.
    virtual void add_item(const std::u16string& title);
    virtual void insert_item(const std::u16string& title, std::int32_t index);
    virtual void remove_item(std::int32_t index);
    virtual std::int32_t get_item_count() const;
    // -1 when nothing is selected.
    virtual std::int32_t get_selected_index() const;
    virtual void select_item(std::int32_t index);
    // Nothing when nothing is selected.
    virtual std::optional<std::u16string> get_selected_title() const;
    // Segmented controls. Tracking modes: 0 select one, 1 select any, 2 momentary.
    virtual void set_segment_count(std::int32_t count);
    virtual void set_segment_width(std::int32_t segment, double width);
    virtual double get_segment_width(std::int32_t segment) const;
    virtual void set_tracking_mode(std::int32_t mode);
    virtual void set_segment_tag(std::int32_t tag, std::int32_t segment);
    virtual void set_segment_image(const QImage& image, const QImage* second, std::int32_t segment);
    virtual void set_segment_label(const std::u16string& label, std::int32_t segment);
    virtual void set_segment_tooltip(const std::u16string& text, std::int32_t segment);
    virtual std::u16string get_segment_label(std::int32_t segment) const;
    virtual void set_selected_segment(std::int32_t segment);
    // -1 when none is selected.
    virtual std::int32_t get_selected_segment() const;
    // Progress indicators.
    virtual double get_min_value() const;
    virtual void set_min_value(double value);
    virtual double get_max_value() const;
    virtual void set_max_value(double value);
    virtual double get_value() const;
    virtual void set_value(double value);
    // Scrollers.
    virtual void scroll_to(double x, double y);
    virtual NativePoint get_scroll_position() const;
    virtual void set_document_size(double width, double height);
    virtual NativeSize get_document_size() const;
    virtual void set_line_scroll(double horizontal, double vertical);
    virtual NativeSize get_line_scroll() const;
    virtual void set_page_scroll(double horizontal, double vertical);
    virtual NativeSize get_page_scroll() const;
    // Scrollers and scroll views: the size of the visible area.
    virtual NativeSize get_content_size() const;
    // Text fields and text views.
    virtual NativeRange get_selected_range() const;
    virtual void set_selected_range(std::int64_t location, std::int64_t length);
    virtual void set_background_color(const NativeColor& color);
    virtual NativeColor get_background_color() const;
    virtual void set_text_color(const NativeColor& color);
    virtual NativeColor get_text_color() const;
    virtual void set_text_limit(std::int32_t limit);
    // Tab views.
    virtual std::int64_t get_selected_tab() const;
    virtual void set_tabs_count(std::int32_t count);
    virtual void add_tab(const std::u16string& label);
    virtual void select_tab(std::int32_t index);
    virtual void set_tab_label(std::int32_t index, const std::u16string& label);

    virtual void text_did_change();

    // Text beside the view: the baseline of the view's first line of text, in the coordinates of
    // the view's frame (0 at the frame's top); a view without text gives where a centred line of
    // its font would sit.
    virtual double get_text_baseline() const;
    // The rectangle the view draws, in its parent's coordinates like the frame: larger than the
    // frame for views whose frame leaves their border out, smaller than the widget for views
    // that paint inside margins (buttons).
    virtual NativeRect get_drawn_frame() const;

    // How the view follows size changes of its superview (values of AutoresizingMask); kept with
    // the view and applied whenever the superview is resized while it resizes its subviews.
    std::uint32_t get_autoresizing_mask() const;
    void set_autoresizing_mask(std::uint32_t mask);
    // Whether size changes of this view move and resize its subviews by their masks (the default).
    bool get_autoresizes_subviews() const;
    void set_autoresizes_subviews(bool flag);

    NativeRect get_bounds() const;
    void remove_from_superview();
    void set_container_offset(const NativeSize& offset);
    void set_control_offset(const NativeSize& offset);
    const NativeSize& get_container_offset() const { return m_container_offset; }
    const NativeSize& get_control_offset() const { return m_control_offset; }
    // From or to the other wrapper's view, or window coordinates for null.
    NativePoint convert_point_from(const NativePoint& point, const NSView_Wrapper* other) const;
    NativePoint convert_point_to(const NativePoint& point, const NSView_Wrapper* other) const;

    // These three may be called from any thread: the work is posted to the UI thread and dropped
    // when the wrapper has gone by then.
    void set_needs_display(bool flag);
    void set_needs_display_in_rect(const NativeRect& rect);
    void display_if_needed();
    // Shows or hides the view (posted like the redisplay when called off the UI thread); showing
    // also redraws the view and its subviews.
    void set_visible(bool visible);
    // In a window, and neither the view nor an ancestor hidden.
    bool is_visible() const;
    // Whether the owner hid the view (set_visible false): containers show only the others.
    bool is_hidden_by_owner() const;

    // Scrolls the scroll area the view lies in so that the point is at its visible origin.
    void scroll_to_point(const NativePoint& point);
    // The visible origin of the scroll area whose viewport holds the view; CocoaRuntimeError
    // for a view elsewhere.
    NativePoint get_scroll_point() const;
    // For a view holding exactly one scroll area: that area's document cursor.
    void set_cursor(const QCursor& cursor);

    bool is_enabled() const;
    void set_enabled(bool enabled);
    void set_accepts_first_responder(bool flag);
    // The view's title, text or value; CocoaRuntimeError for a view without text.
    std::u16string get_text() const;
    void set_tooltip(const std::u16string& text);
    void set_tooltip_provider(IToolTipProvider* provider);
    IToolTipProvider* get_tooltip_provider() const { return m_tooltip_provider; }

    // File name endings (case-sensitive) that drops on the view accept.
    void set_drop_extensions(std::vector<std::wstring> extensions);
    void unregister_drop();
    // Keeps the paths that end in one of the drop extensions; whether any did.
    bool accept_dragged_files(const std::vector<std::wstring>& paths);
    bool has_accepted_files() const { return !m_accepted_files.empty(); }
    const std::vector<std::wstring>& get_accepted_files() const { return m_accepted_files; }
    void send_drop_files();

    // A copy of the region is kept; null clears it.
    void set_clip_path(const CGPath_Wrapper* region);
    const CGPath_Wrapper* get_clip_path() const { return m_clip_path ? &*m_clip_path : nullptr; }

protected:
    ~NSView_Wrapper() override;

    void dispose_internal(bool* done) override;

private:
    // Shared with work posted to the UI thread, which holds it weakly.
    struct Handle
    {
        explicit Handle(QWidget* widget) : view(widget) {}
        QPointer<QWidget> view;
        // Hidden by set_visible; a view in no parent shows when it is added to one unless hidden.
        std::atomic<bool> hidden{false};
    };

    NativeRect platform_frame() const;
    void set_platform_frame_for(const NativeRect& reported);
    void post_to_view(void (*work)(QWidget&, const NativeRect&, bool), const NativeRect& rect, bool flag);
    void link_view();

    class ViewDelegate;

    QPointer<QWidget> m_view;
    bool m_owns_view;
    std::shared_ptr<Handle> m_handle;
    std::unique_ptr<ViewDelegate> m_view_delegate;
    std::optional<CGPath_Wrapper> m_clip_path;
    NativeSize m_container_offset;
    NativeSize m_control_offset;
    IToolTipProvider* m_tooltip_provider = nullptr;
    std::vector<std::wstring> m_drop_extensions;
    std::vector<std::wstring> m_accepted_files;
};

// Event senders of views; each does nothing (false) without a callback.
void send_draw_event(NSView_Wrapper& wrapper, GraphicsContext& context, const NativeRect& dirty);
void send_frame_changed_event(NSView_Wrapper& wrapper);
// The view's enabled state changed (by its own setting or its superview's).
void send_enabled_changed_event(NSView_Wrapper& wrapper);
bool send_focus_changed_event(NSView_Wrapper& wrapper, bool focused);
void send_scroll_to_point_event(NSView_Wrapper& wrapper, double x, double y);

} // namespace Zelk
