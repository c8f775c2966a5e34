// One row of the export dialog for one export item: its check box, a 48 by 48 thumbnail of the rendered
// channel, the file name, an "Info..." button (shown for solid-colour channels), the pixel size, a warning mark
// when the chosen format loses the channel's alpha or HDR colours, the format choice, the "..." button of the
// format's options and the render progress. The row changes only its own item (export flag, format, options)
// and tells the dialog through its three events, each with the row as sender. UI thread only.
#pragma once

#include "Controls/BitmapWrapper.h"
#include "Controls/CustomControl.h"
#include "Controls/MaskedBitmap.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Controls
{
class CheckBox;
class ComboBox;
class ControlNotificationEventArgs;
class FilterPreview;
class PushButton;
} // namespace Controls

namespace Zelk::Events
{
class BaseEventArgs;
} // namespace Zelk::Events

namespace PVN
{

class ExportItem;

class ExportItemControl : public Controls::CustomDrawControl, public virtual Zelk::Features::NonCopyable
{
public:
    static constexpr double ROW_HEIGHT = 52;

    // The item stays the export manager's and outlives the row; the focus orders run from tab_index to
    // tab_index + 3.
    ExportItemControl(Controls::Control* parent, std::uint32_t tab_index, ExportItem* item);
    ~ExportItemControl() override;

    void release() override;
    void dispose() override;
    void on_mouse_up(Controls::MouseEvent& event) override;
    // A new scale of the window: the warning icons are loaded again for it and the row is laid out again.
    void on_scale_changed(double scale_x, double scale_y) override;
    void refresh_layout();
    bool on_render(Zelk::GraphicsContext& context, const Controls::Region& update_region) override;
    void on_after_render(Zelk::GraphicsContext&, const Controls::Region&) override {}

    // Sets the bounds and places the children and the drawn areas.
    void layout(const Controls::ControlRect& rect);
    bool is_checked() const;
    // Sets the box and repaints; raises nothing and leaves the item as it is.
    void set_checked(bool checked);
    void set_info_visible(bool visible);
    void set_alpha_warning(bool warning);
    void set_hdr_warning(bool warning);
    void invalidate_file_name();
    // The exported image's pixel size and the rendered preview's, from which the thumbnail is taken.
    void set_image_sizes(std::int32_t width, std::int32_t height, std::int32_t preview_width,
                         std::int32_t preview_height);
    // A negative percent shows that none is known.
    void set_progress(std::int32_t percent);
    // Draws the preview's rendered channel into the thumbnail, when the row has one.
    void update_thumbnail(Controls::FilterPreview& preview);

    ExportItem* get_item() const { return m_item; }
    Controls::CheckBox& get_check_box() const { return *m_check; }
    Controls::ComboBox& get_format_combo() const { return *m_combo; }
    Controls::PushButton& get_options_button() const { return *m_options_button; }
    Controls::PushButton& get_info_button() const { return *m_info_button; }
    bool has_thumbnail() const { return m_thumbnail != nullptr; }
    const Zelk::Graphics::Rect& get_image_rect() const { return m_image_rect; }
    const std::wstring& get_size_text() const { return m_size_text; }
    const std::wstring& get_progress_text() const { return m_progress_text; }
    bool has_alpha_warning() const { return m_alpha_warning; }
    bool has_hdr_warning() const { return m_hdr_warning; }
    bool is_info_visible() const { return m_info_visible; }

    // After the user switched the check box (or clicked the thumbnail); after "Info..."; after a click on the
    // warning mark's place, whether a mark is drawn or not.
    Controls::ControlEvent m_check_changed;
    Controls::ControlEvent m_info_requested;
    Controls::ControlEvent m_warning_clicked;

private:
    void on_check_clicked(const Controls::ControlNotificationEventArgs& arguments);
    void on_info_clicked(const Controls::ControlNotificationEventArgs& arguments);
    void on_format_changed(const Controls::ControlNotificationEventArgs& arguments);
    void on_options_clicked(const Controls::ControlNotificationEventArgs& arguments);
    void on_item_changed(const Zelk::Events::BaseEventArgs& arguments);
    void update_warnings();
    void load_warning_icons();
    void delete_row_handlers();
    void raise(Controls::ControlEvent& event);
    double right_edge() const;

    // Made by set_image_sizes; none while the preview is too small to take a picture of.
    std::unique_ptr<Controls::BitmapWrapper> m_thumbnail;
    void drop_thumbnail();
    std::uint32_t m_background_color = 0;
    Controls::CheckBox* m_check = nullptr;
    Controls::ComboBox* m_combo = nullptr;
    Controls::PushButton* m_options_button = nullptr;
    Controls::PushButton* m_info_button = nullptr;
    Zelk::Graphics::Rect m_frame_rect;
    Zelk::Graphics::Rect m_image_rect;
    std::wstring m_size_text;
    std::wstring m_progress_text;
    ExportItem* m_item;
    bool m_info_visible = false;
    bool m_alpha_warning = false;
    bool m_hdr_warning = false;
    // Each warning icon and the 20 x 20 bitmap in which it is composed over the background for drawing.
    std::unique_ptr<Controls::MaskedBitmap> m_alpha_icon;
    Controls::BitmapWrapper m_alpha_composition;
    std::unique_ptr<Controls::MaskedBitmap> m_hdr_icon;
    Controls::BitmapWrapper m_hdr_composition;
};

} // namespace PVN
