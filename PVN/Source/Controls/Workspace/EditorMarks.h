// The drawing resources the workspace's items share: eight fonts, the mark pictures (arcs and
// pointers drawn from tables, connector bars, noses, grips, arrows, lock, warning and HDR marks),
// the thumbnail size and the layout metrics of component boxes.
#pragma once

#include "Zelk_Core/Object.h"
#include "Zelk_Graphics/UserInt.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>

namespace Zelk
{
class NativeFont;
}

namespace Controls
{

class Control;
class MaskedBitmap;

namespace Utils
{
class WindowDrawContext;
}

class EditorMarks : public Zelk::Object, public virtual Zelk::Features::NonCopyable
{
public:
    using Rect = Zelk::Graphics::Rect;
    using Point = Zelk::Graphics::Point;

    // The width of a control component's box.
    static constexpr double control_box_width = 160.0;

    EditorMarks();
    ~EditorMarks() override;

    void release() override;
    void dispose() override {}

    // Makes the eight fonts again from their descriptions; the factor does not change their sizes.
    void recreate_fonts(double factor);
    // Reads the picture marks from the folder at scale 1 or 2 (the "@2x" files when they exist).
    void load_marks(const std::wstring& folder, int32_t scale);
    bool are_marks_loaded() const { return m_loaded; }

    Zelk::NativeFont& get_font(uint32_t index) const;
    int32_t get_thumbnail_size_kind() const { return m_thumbnail_kind; }
    // True when the kind changed; 0, 1 and 2 give 64, 96 and 128 points square.
    bool set_thumbnail_size_kind(int32_t kind);
    // Measured on the marks' own draw context; refused once the marks are released.
    double measure_text_width(const std::wstring& text, uint32_t font) const;

    const MaskedBitmap& get_small_arc_mark(uint32_t direction) const;
    const MaskedBitmap& get_large_arc_mark(uint32_t direction) const;
    const MaskedBitmap& get_pointer_mark(uint32_t direction) const;
    const MaskedBitmap& get_connector_bar_mark(uint32_t size, bool mirrored) const;
    const MaskedBitmap& get_connector_nose_mark(uint32_t color, bool mirrored) const;
    const MaskedBitmap& get_nose_drag_mark(uint32_t color, bool mirrored) const;
    const MaskedBitmap& get_connector_arrow_mark(uint32_t color, bool mirrored) const;
    const MaskedBitmap& get_lock_preview_mark() const;
    const MaskedBitmap& get_lock_preview_transparent_mark() const;
    const MaskedBitmap& get_connection_warning_mark() const;
    // True gives the picture as loaded, false its mirrored copy.
    const MaskedBitmap& get_hdr_input_highlight_mark(bool as_loaded) const;
    const MaskedBitmap& get_hdr_output_highlight_mark(bool as_loaded) const;

    Point get_thumbnail_size(double s = 1.0) const;
    Point get_thumbnail_frame_size(double s = 1.0) const;
    Rect get_thumbnail_frame_rect(bool ltr, double width, double height, double s = 1.0) const;
    Rect get_thumbnail_rect(bool ltr, double width, double height, double s = 1.0) const;
    Point get_color_map_preview_size(double s = 1.0) const;
    Rect get_color_map_preview_rect(bool ltr, double width, double s = 1.0) const;
    Point get_curve_preview_size(double s = 1.0) const;
    Rect get_curve_preview_rect(bool ltr, double width, double s = 1.0) const;
    Rect get_control_value_rect(bool ltr, double s = 1.0) const;
    double get_row_inset(bool ltr, double s = 1.0) const;
    double get_control_row_inset(bool ltr, double s = 1.0) const;
    double get_min_box_height(double s = 1.0) const;
    // 55 % of the width of the display that shows the control, rounded down.
    static double get_screen_fraction(const Control& control);

private:
    void create_fonts();
    void free_fonts();
    const MaskedBitmap& mark(uint32_t index) const;

    double m_thumbnail_width = 64.0;
    double m_thumbnail_height = 64.0;
    int32_t m_thumbnail_kind = 0;
    std::array<Zelk::NativeFont*, 8> m_fonts{};
    // A draw context on no window, for measuring text only.
    std::unique_ptr<Utils::WindowDrawContext> m_metric_context;
    // Indexes: 0-3 small arcs, 4-7 large arcs, 8-9 pointers, 10-15 connector bars (size, mirrored),
    // 16-21 noses, 22-27 grips, 28-33 arrows (colour, mirrored), 34 lock, 35 transparent lock,
    // 36 warning, 37-38 HDR input, 39-40 HDR output (as loaded, mirrored).
    std::array<std::unique_ptr<MaskedBitmap>, 41> m_marks;
    bool m_loaded = false;
};

} // namespace Controls
