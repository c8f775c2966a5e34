#include "Application/Editor/EditorUpdateLock.h"

#include "Zelk_Core/Exception.h"

namespace PVN
{

void EditorUpdateLock::unlock(const std::function<void()>& released)
{
    if (m_counter == 0)
        throw Zelk::StateError(L"Update lock counter underflow in filter editor form.");
    --m_counter;
    if (released)
        released();
    if (m_counter > 0)
        return;
    // The runners may request further refreshes: they run at once, the counter being 0. A runner may drop a
    // pending refresh it makes needless (a rebuild of the filter controls applies the controls order itself):
    // the flags are read as each refresh's turn comes, and cleared once all have run.
    for (std::size_t refresh = 0; refresh < REFRESH_COUNT; ++refresh)
        if (m_pending[refresh])
            m_runner(static_cast<Refresh>(refresh), m_modes[refresh]);
    clear_flags();
}

bool EditorUpdateLock::request(Refresh refresh, std::uint32_t mode)
{
    if (m_counter == 0)
        return true;
    m_pending[refresh] = true;
    m_modes[refresh] |= mode;
    return false;
}

void EditorUpdateLock::clear_flags()
{
    if (m_counter != 0)
        throw Zelk::StateError(L"Unable to clear update flags while the update is still in progress.");
    m_pending.fill(false);
    m_modes.fill(0);
}

void EditorUpdateLock::reset()
{
    m_counter = 0;
    clear_flags();
}

} // namespace PVN
