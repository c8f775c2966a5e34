/*
 * Destruction runs the same teardown as an explicit release; the timer and window are reset to
 * null, so a later call skips whatever is already gone.
 */
#include "Application/Editor/EditorStartState.h"

#include "Application/Dialogs/FileProcessingForm.h"

#include "Controls/TimerWrapper.h"

namespace PVN
{

EditorStartState::EditorStartState() = default;

EditorStartState::~EditorStartState()
{
    release_waiting();
}

void EditorStartState::release_waiting()
{
    if (timer)
    {
        timer->release();
        timer.reset();
    }
    if (!progress)
        return;
    progress->complete();
    if (progress_running)
        return;
    progress->release();
    progress.reset();
}

} // namespace PVN
