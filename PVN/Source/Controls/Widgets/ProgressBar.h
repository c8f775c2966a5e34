// The platform's determinate progress bar, optionally dimmed: the application dims it while
// nothing runs and shows it plain while work progresses.
#pragma once

#include "Controls/BitmapWrapper.h"
#include "Controls/CustomControl.h"

#include <cstdint>

namespace Controls
{

class ProgressBar : public CustomControl
{
public:
    explicit ProgressBar(Control* parent);
    ~ProgressBar() override;

    void release() override;
    void dispose() override {}
    ControlStyle get_style() const override;
    // The native bar draws itself.
    bool on_render(Zelk::GraphicsContext&, const Region&) override { return true; }
    // Dimmed: the window background at 70 % over the bar.
    void on_after_render(Zelk::GraphicsContext& context, const Region& update_region) override;

    void get_range(std::int32_t& minimum, std::int32_t& maximum) const;
    void set_range(std::uint32_t minimum, std::uint32_t maximum);
    std::int32_t get_position() const;
    void set_position(std::uint32_t position);
    bool is_dimmed() const { return m_dimmed; }
    void set_dimmed(bool dimmed);

private:
    BitmapWrapper m_bitmap;
    bool m_dimmed = false;
};

} // namespace Controls
