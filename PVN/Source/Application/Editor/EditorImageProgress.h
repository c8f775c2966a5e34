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
    // An event of the preview's rendering (a finished block, a stop): the wait follows it and ends once the
    // rendering has ended, complete or not.
    virtual void update_rendering_wait() = 0;
    // The preview's rendering started anew, or an item of it failed (its block stays empty): the wait ends on the
    // failure, also on one from before the wait began.
    virtual void note_preview_start() = 0;
    virtual void note_preview_failure() = 0;
};

} // namespace PVN
