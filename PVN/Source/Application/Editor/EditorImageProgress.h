// What the filter editor's preview area asks of the editor's images: their state (a load under way, the
// placement), the progress of a load or save shown over the window, and the wait of an image step for the
// preview's rendering. The images area implements it; the form hands it to the preview area. UI thread only.
#pragma once

namespace PVN
{

class EditorImageState;

class EditorImageProgress
{
public:
    virtual ~EditorImageProgress() = default;

    virtual EditorImageState& state() = 0;
    // The window's progress (0 to 1); done ends it.
    virtual void report_window_progress(double value, bool done) = 0;
    virtual bool is_waiting_for_rendering() const = 0;
    virtual void end_rendering_wait() = 0;
};

} // namespace PVN
