#include "Controls/Preview/PreviewFetchTask.h"

#include "Controls/Preview/FilterPreview.h"
#include "Zelk_Core/Log.h"

namespace Controls
{

bool PreviewFetchTask::process(Zelk::OS::Environment&)
{
    // The preview takes this task out of the environment once its backlog is empty (which frees this
    // object later in the pass); nothing of it is used after the slice.
    FilterPreview* preview = m_preview;
    try
    {
        preview->fetch_queued_targets_turn();
    }
    catch (const Zelk::Exception& error)
    {
        Zelk::Kernel::handle_caught_exception(error);
    }
    return true;
}

} // namespace Controls
