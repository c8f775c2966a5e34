// The box of the main window's project panel that shows the filter of the current artboard: its 48 x 48
// thumbnail with the name and author beside it, or an empty frame with " No filter selected" and "Click here to
// select a filter". A left press raises m_clicked; painting without a thumbnail in the library raises
// m_thumbnail_missing. What it shows comes from the application's source; the box never changes the project.
#pragma once

#include "Controls/CustomControl.h"

namespace Controls
{

class ProjectFilterSource;

class ProjectFilterPreviewControl : public CustomDrawControl, public virtual Zelk::Features::NonCopyable
{
public:
    explicit ProjectFilterPreviewControl(Control* parent);
    ~ProjectFilterPreviewControl() override;

    void release() override;
    void dispose() override;
    void on_mouse_down(MouseEvent& event) override;
    bool on_render(Zelk::GraphicsContext& context, const Region& update_region) override;
    void on_after_render(Zelk::GraphicsContext&, const Region&) override {}

    // The source stays the caller's while the box lives.
    void set_source(ProjectFilterSource* source) { m_source = source; }
    // An opaque artboard (null for none); a different one repaints the box.
    void set_artboard(const void* artboard);
    const void* get_artboard() const { return m_artboard; }

    ControlEvent m_clicked;
    ControlEvent m_thumbnail_missing;

private:
    void delete_box_handlers();

    ProjectFilterSource* m_source = nullptr;
    const void* m_artboard = nullptr;
};

} // namespace Controls
