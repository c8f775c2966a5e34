// The common part of the colour and greyscale map fields: an input that takes either a constant
// or an image. It shows the image in a small preview, the name of the image's source in a rounded
// label and an image-menu button at its right edge; it keeps the image settings (external images
// mode, HDR, image name, placement), reports their changes, and copies and pastes image settings
// through a clipboard of the process. The control never touches a filter: its owner sets what it
// shows and reacts to its events.
#pragma once

#include "Controls/CustomControl.h"
#include "Controls/Widgets/MapControlValues.h"
#include "Controls/Widgets/Panel.h"
#include "Controls/Widgets/SuppressedEvent.h"

#include <string>

namespace Controls
{

class ControlInputPreview;
class Label;
class PushButton;

class MappableControl : public Panel, public virtual Zelk::Features::NonCopyable
{
public:
    // What the map clipboard holds: an image name and its placement.
    struct ClipboardContent
    {
        std::wstring image_name;
        MapImagePlacement placement;
        friend bool operator==(const ClipboardContent&, const ClipboardContent&) = default;
    };

    class ImagePasteEventArgs : public Zelk::Events::BaseEventArgs, public Zelk::Features::NonAssignable
    {
    public:
        ImagePasteEventArgs(Control* sender_control, const ClipboardContent& before, const ClipboardContent& after)
            : sender(sender_control), old_content(before), new_content(after)
        {
        }
        Control* sender;
        ClipboardContent old_content;
        ClipboardContent new_content;
    };

    // The rounded label naming the image's source: a label inset 4 units left and right and 3 top
    // and bottom in a panel filled and framed with tints of the window background.
    class MapSourceLabel : public CustomPanel, public virtual Zelk::Features::NonCopyable
    {
    public:
        explicit MapSourceLabel(MappableControl* parent);
        ~MapSourceLabel() override;

        void release() override;
        void dispose() override {}
        void set_text(const std::wstring& text) override;
        void on_bounds_changed(ResizeMoveEvent& event) override;
        void refresh() override;

        Label* get_label() const { return m_label; }

    private:
        void apply_colors();

        Label* m_label = nullptr;
    };

    explicit MappableControl(Control* parent);
    ~MappableControl() override;

    void release() override;
    void dispose() override;
    void on_enabled_changed(bool enabled) override;

    // Shows or hides the parts for the current value, then places them.
    virtual void update_controls();
    // Places the source label between the preview and the button.
    virtual void arrange_controls();

    // Stores the settings; the name and the placement raise their own events when they change,
    // and the parts are updated when anything changed. Quiet suppresses image_change and
    // placement_change for the call.
    void set_image_settings(const MapControlImageSettings& settings);
    void set_image_settings(const MapControlImageSettings& settings, bool quiet);
    // External images mode on and an image name.
    bool has_image() const { return m_external_images_mode && !m_image_name.empty(); }
    // A new name raises image_change and updates the parts in external images mode; out of it the
    // name is stored silently.
    void set_image_name(const std::wstring& name);
    void clear_image() { set_image_name(std::wstring()); }
    const std::wstring& get_image_name() const { return m_image_name; }
    // A different placement raises placement_change.
    void set_placement(const MapImagePlacement& placement);
    const MapImagePlacement& get_placement() const { return m_placement; }
    bool is_external_images_mode() const { return m_external_images_mode; }
    bool is_hdr() const { return m_hdr; }

    // Zelk::StateError "Map preview is not initialized yet", "Button is not initialized yet" and
    // "Map preview label is not initialized yet" without the part.
    ControlInputPreview& get_preview() const;
    PushButton& get_button() const;
    MapSourceLabel& get_source_label() const;

    // The preview's place and picture size (scale 1); then the label is placed again.
    void set_preview_bounds(const ControlRect& rect);
    void clear_preview();
    void set_source_text(const std::wstring& text);
    void set_button_image(const std::wstring& path);
    void set_button_disabled_image(const std::wstring& path);

    // Takes the content's name and placement quietly and reports them with one image_paste; equal
    // content changes nothing.
    void paste_image(const ClipboardContent& content);

    static bool is_clipboard_empty();
    // Zelk::StateError "Unable to get mappable control clipboard content because the clipboard is
    // empty." when empty.
    static ClipboardContent get_clipboard_content();
    static void set_clipboard_content(const ClipboardContent& content);

    ControlEvent preview_click;
    ControlEvent button_click;
    ControlEvent image_change;
    ControlEvent placement_change;
    ControlEvent image_paste;
    ControlEvent focus_change;

protected:
    // The Copy Image and Paste Image choices shared with the swatch menu of the colour field.
    void copy_image_to_clipboard();
    void paste_image_from_clipboard();
    // A handler for a part's focus event that raises focus_change with the map control as sender.
    Zelk::Events::BaseEventInvokeAdapter* make_focus_relay();

    ControlInputPreview* m_preview = nullptr;
    PushButton* m_button = nullptr;
    MapSourceLabel* m_source_label = nullptr;

private:
    void delete_map_handlers();
    void forget_parts();
    void on_preview_mouse_up(const MouseEventArgs& arguments);
    void on_preview_context_menu(ContextMenuEventArgs& arguments);
    void on_button_click(const ControlNotificationEventArgs& arguments);
    void on_part_focus(const FocusEventArgs& arguments);

    bool m_external_images_mode = false;
    bool m_hdr = false;
    std::wstring m_image_name;
    MapImagePlacement m_placement;
};

} // namespace Controls
