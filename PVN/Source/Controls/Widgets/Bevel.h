// A separator line two device pixels thick: a dark line followed by a light one, horizontal or
// vertical.
#pragma once

#include "Controls/CustomControl.h"

#include <cstdint>

namespace Controls
{

class Bevel : public CustomDrawControl
{
public:
    // Style 0 vertical, any other horizontal.
    Bevel(Control* parent, std::int32_t style);
    ~Bevel() override;

    // The thickness becomes two device pixels.
    void set_bounds(const ControlRect& rect) override;
    bool on_render(Zelk::GraphicsContext& context, const Region& update_region) override;
    void on_after_render(Zelk::GraphicsContext&, const Region&) override {}

    bool is_horizontal() const { return m_style != 0; }

private:
    std::int32_t m_style;
};

} // namespace Controls
