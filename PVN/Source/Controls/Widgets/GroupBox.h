// A native titled box that holds related controls (created with the box as their parent); its
// title is the control's text.
#pragma once

#include "Controls/CustomControl.h"

namespace Controls
{

class GroupBox : public CustomControl
{
public:
    explicit GroupBox(Control* parent);
    ~GroupBox() override;

    // The native box draws itself.
    bool on_render(Zelk::GraphicsContext&, const Region&) override { return true; }
    void on_after_render(Zelk::GraphicsContext&, const Region&) override {}
};

} // namespace Controls
