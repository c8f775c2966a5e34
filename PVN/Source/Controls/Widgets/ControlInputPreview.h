// The thumbnail of a filter input: a source picture given by the application (for example the
// rendered picture of a curve) stretched into the control's own picture of a fixed size and framed
// with a one-pixel outline blended toward the text colour.
#pragma once

#include "Controls/Widgets/ImageControl.h"

#include <memory>

namespace Controls
{

class ControlInputPreview : public ImageControl
{
public:
    explicit ControlInputPreview(Control* parent);
    ~ControlInputPreview() override;

    void release() override;
    void dispose() override {}
    void on_mouse_down(MouseEvent& event) override;
    void on_enabled_changed(bool enabled) override;
    void on_focus_changed(FocusEvent& event) override;
    void on_after_render(Zelk::GraphicsContext& context, const Region& update_region) override;

    double get_outline_strength() const { return m_outline_strength; }
    // Clamped to 0..1.
    void set_outline_strength(double strength);
    // The own picture, at scale 1.
    void set_image_size(double width, double height);
    void set_source_image(const BitmapWrapper::PixelBitmap& bitmap);
    bool has_source_image() const { return m_source != nullptr; }
    // The source picture stretched into the own picture and framed.
    void update_picture();
    // Drops the source picture; the own picture becomes neutral grey with its outline.
    void clear();

private:
    std::unique_ptr<BitmapWrapper> m_source;
    double m_outline_strength = 1.0;
};

} // namespace Controls
