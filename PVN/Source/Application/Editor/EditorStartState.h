// What the editor keeps while the preview loads the images that the filter's presets name, at the start or for an
// applied preset: the timer that shows the progress window only after a second, that window, and the images that
// failed to load.
// Owned by the form; UI thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace Controls
{
class TimerWrapper;
}

namespace PVN
{

class FileProcessingForm;

struct EditorStartState
{
    EditorStartState();
    ~EditorStartState();
    EditorStartState(const EditorStartState&) = delete;
    EditorStartState& operator=(const EditorStartState&) = delete;

    // Gives up the timer and ends the progress window (released here unless its modal run is still on the stack,
    // which then releases it); the failures are kept.
    void release_waiting();

    std::unique_ptr<Controls::TimerWrapper> timer;
    std::unique_ptr<FileProcessingForm> progress;
    // The loading has not ended yet.
    bool loading = false;
    // Set as a loading starts, cleared as its timer shows the progress window.
    bool show_pending = false;
    // The progress window's modal run is on the stack.
    bool progress_running = false;
    // The files (or ids when no file is known) and the ids of the images that failed, in the order told.
    std::vector<std::wstring> failed;
    std::vector<std::wstring> failed_ids;
};

} // namespace PVN
