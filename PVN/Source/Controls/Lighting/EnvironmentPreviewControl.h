// The lighting panel's interactive picture: the lighting environment reflected in a chrome ball, the lights
// as round markers on a ring around it, and a menu button in the top right corner. A press selects the
// environment or a light; dragging the ball or one of its four rim handles rotates the environment, dragging a
// marker moves its light; the menu button and the context menu are the owner's. The control never changes a
// filter: the owner copies the lighting in, reads the edited values back and reacts to the events.
// Points between owner and control are control coordinates; the picture sits at the offset
// (height - size) div 2 in the control. UI thread only.
#pragma once

#include "Controls/BitmapWrapper.h"
#include "Controls/CursorWrapper.h"
#include "Controls/CustomControl.h"
#include "Controls/Lighting/EnvironmentPreviewGeometry.h"
#include "Controls/MaskedBitmap.h"

#include "PVNLib/DataExchange/EnvironmentStorage.h"
#include "PVNLib/Graph/LightingSettings.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Controls
{

class EnvironmentPreviewControl : public CustomDrawControl, public virtual Zelk::Features::NonCopyable
{
public:
    using SelectionInfo = LightingSelectionInfo;
    // Plus, minus, HDR label (first variant), plus, minus, HDR label (second variant) at scale 1, then scale 2.
    using MarkerImages = std::array<const MaskedBitmap*, 12>;

    // The old and new normalised selections of a press that changed it.
    class LighingSelectionChangeArgs : public Zelk::Events::BaseEventArgs, public Zelk::Features::NonAssignable
    {
    public:
        LighingSelectionChangeArgs(EnvironmentPreviewControl* control, const SelectionInfo& before,
                                   const SelectionInfo& after)
            : sender(control), old_selection(before), new_selection(after)
        {
        }
        EnvironmentPreviewControl* sender;
        SelectionInfo old_selection;
        SelectionInfo new_selection;
    };

    // Loads the cursors "RotateH", "RotateV", "Rotate" and the menu button pictures "LightingMenuButton.tga" and
    // "HighlightedLightingMenuButton.tga" (18 × 18 points; RuntimeError "Invalid dimensions for lighting menu
    // button bitmap." or "Invalid dimensions for lighting highlighted menu button bitmap.") from the folder.
    // The environment storage outlives the control.
    EnvironmentPreviewControl(Control* parent, const std::wstring& resource_folder, const MarkerImages& markers,
                              PVNLib::EnvironmentStorage& storage);
    ~EnvironmentPreviewControl() override;

    void release() override;
    void dispose() override;
    void on_mouse_down(MouseEvent& event) override;
    void on_mouse_enter(MouseEvent& event) override;
    void on_mouse_leave(MouseEvent& event) override;
    void on_mouse_move(MouseEvent& event) override;
    void on_mouse_up(MouseEvent& event) override;
    void on_double_click(MouseEvent& event) override;
    void on_key_down(KeyboardEvent& event) override;
    void on_bounds_changed(ResizeMoveEvent& event) override;
    void on_scale_changed(double scale_x, double scale_y) override;
    void on_focus_changed(FocusEvent& event) override;
    bool on_render(Zelk::GraphicsContext& context, const Region& update_region) override;
    void on_after_render(Zelk::GraphicsContext&, const Region&) override {}

    // Size of the square picture, sphere diameter and marker diameter; rebuilds the pictures, no rendering.
    void set_geometry(double size, double sphere, double marker);
    const EnvironmentPreviewGeometry& get_geometry() const { return m_geometry; }
    // Takes the storage's preview bitmap of the environment; the storage's ArgumentError for an identifier it
    // does not hold passes on, and the previous environment stays.
    void set_environment(const std::wstring& identifier);
    const std::wstring& get_environment() const { return m_environment_id; }
    void set_environment_adjustments(double brightness, double saturation);
    // Where the gamma of the active data exchange comes from: asked at every render, so that the ball follows the
    // exchange the application works on now. Without a source the gamma is 1.
    void set_gamma_source(std::function<double()> source) { m_gamma_source = std::move(source); }
    void set_ambient_color(double red, double green, double blue);
    void set_rotation(const PVNLib::Quaternion& rotation);
    const PVNLib::Quaternion& get_rotation() const { return m_rotation; }
    // A selected light the new list does not hold gives the environment.
    void set_lights(const std::vector<PVNLib::AreaLight>& lights);
    std::vector<PVNLib::AreaLight>& get_lights() { return m_lights; }
    // With a point (control coordinates) the light's direction is where the point lies on the sphere.
    PVNLib::AreaLight& add_light(const PVNLib::AreaLight& light, const Zelk::NativePoint* point = nullptr);
    void delete_selected_light();
    PVNLib::AreaLight* get_selected_light();
    SelectionInfo get_selection_info() const;
    // Checked, then stored as given.
    void set_selection_info(const SelectionInfo& selection);
    void reset_selection();
    void set_occlusion_levels(double low, double high, double balance);
    const OcclusionLevels& get_occlusion_levels() const { return m_levels; }
    void set_occlusion_shown(bool shown) { m_occlusion_shown = shown; }
    void set_selection_shown(bool shown) { m_selection_shown = shown; }
    BitmapWrapper& get_view_bitmap() { return m_view; }
    // Control coordinates.
    PreviewRect get_menu_button_rect() const { return m_menu_rect; }
    PreviewRect get_view_rect() const { return m_view_rect; }
    // Recomposes the picture and redraws; nothing before set_geometry or without an environment.
    void render();
    std::uint32_t get_background_color() const;
    void set_background_color(std::uint32_t color);
    // The hit-test code at a point of the control.
    std::int32_t hit_test(const Zelk::NativePoint& point, std::int32_t* light_index = nullptr) const;
    // The offset of the picture in the control.
    double get_offset() const { return m_geometry.offset_in(get_client_rect().height()); }
    bool is_menu_button_hovered() const { return m_menu_hovered; }
    // Seconds of a monotonic clock; replaceable for tests of the drag delay.
    std::function<double()> clock;

    ControlEvent m_key_event;
    ControlEvent m_mouse_down_event;
    ControlEvent m_double_click_event;
    ControlEvent m_mouse_move_event;
    ControlEvent m_mouse_up_event;
    ControlEvent m_focus_event;
    ControlEvent m_menu_button_event;
    ControlEvent m_selection_change_event;

private:
    void delete_handlers();
    void load_menu_buttons();
    void layout();
    // The view bitmap's change listener: a new or replaced picture is placed again.
    void on_view_bitmap_changed(const BitmapChangeEventArgs& arguments);
    void update_hover(const Zelk::NativePoint& point);
    void update_cursor(const Zelk::NativePoint& point);
    int view_scale() const;
    void compose_layer(double gamma, const double ambient[3]);
    void draw_markers(bool back);
    void draw_marker(const PVNLib::AreaLight& light, bool selected);
    void draw_cone(bool back);
    void draw_image(const MaskedBitmap* image, double x, double y);

    const MarkerImages m_markers;
    PVNLib::EnvironmentStorage& m_storage;
    std::wstring m_folder;
    std::uint8_t m_background[3] = {128, 128, 128};
    EnvironmentPreviewGeometry m_geometry;
    std::wstring m_environment_id;
    std::unique_ptr<PVNLib::EnvironmentStorage::BitmapHandle> m_environment;
    std::unique_ptr<MaskedBitmap> m_layer;
    double m_brightness = 1.0;
    double m_saturation = 1.0;
    std::function<double()> m_gamma_source;
    std::vector<double> m_directions;
    PVNLib::Quaternion m_rotation;
    PVNLib::Quaternion m_drag_start_rotation;
    double m_horizontal_angle = 0.0;
    double m_vertical_angle = 0.0;
    Zelk::NativePoint m_last_point{0, 0};
    double m_light_offset[2] = {0, 0};
    SelectionInfo m_selection;
    BitmapWrapper m_view;
    std::unique_ptr<MaskedBitmap> m_menu_button;
    std::unique_ptr<MaskedBitmap> m_menu_button_highlighted;
    double m_ambient[3] = {0, 0, 0};
    std::unique_ptr<CursorWrapper> m_cursors[3];
    bool m_occlusion_shown = true;
    bool m_dragging = false;
    bool m_menu_hovered = false;
    bool m_selection_shown = true;
    bool m_drag_active = false;
    PreviewRect m_view_rect;
    PreviewRect m_menu_rect;
    std::vector<PVNLib::AreaLight> m_lights;
    OcclusionLevels m_levels;
    double m_press_time = 0.0;
};

} // namespace Controls
