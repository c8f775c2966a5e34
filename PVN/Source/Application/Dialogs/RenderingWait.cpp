/*
 * Holds a modal progress window open while renders go on, and turns the way it closed into an
 * outcome. run() probes once, then blocks in the window; meanwhile update() and fail() are called
 * from render events and end the run through complete(). m_window marks a run in progress, and
 * outside one both calls do nothing.
 */
#include "Application/Dialogs/RenderingWait.h"

#include "Application/Dialogs/FileProcessingForm.h"

#include "PVNLib/Rendering/RenderingManager.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace PVN
{

namespace
{

constexpr double PERCENT = 100;

std::uint32_t percent_of(double fraction)
{
    // Tested before the clamp, which lets a NaN through to the integer cast. The cast drops
    // fractions, so 0.999 gives 99 and only a full 1 shows 100.
    if (!std::isfinite(fraction))
        return 0;
    return static_cast<std::uint32_t>(std::clamp(fraction, 0.0, 1.0) * PERCENT);
}

} // namespace

RenderingWait::State RenderingWait::state_of(const PVNLib::RenderingManager& manager)
{
    State state;
    if (manager.has_rendering_storage())
        state.fraction = manager.get_rendering_storage().get_progress().first;
    state.ended = !manager.has_rendering_storage() || manager.is_rendering_complete();
    return state;
}

RenderingWait::Outcome RenderingWait::run(FileProcessingForm& window, Probe probe)
{
    const State start = probe();
    if (start.failed)
        return Outcome::failed;
    if (start.ended)
        return Outcome::ended;
    m_window = &window;
    m_probe = std::move(probe);
    m_failed = false;
    // Clears the window and probe on every way out, exceptions included, so a late event cannot
    // reach a window that is gone.
    struct Reset
    {
        RenderingWait& wait;
        ~Reset()
        {
            wait.m_window = nullptr;
            wait.m_probe = nullptr;
        }
    } reset{*this};
    window.execute_rendering(percent_of(start.fraction));
    // A failure is tested before the cancel flag and wins if both are set.
    if (m_failed)
        return Outcome::failed;
    return window.is_cancelled() ? Outcome::cancelled : Outcome::ended;
}

void RenderingWait::update()
{
    if (m_window == nullptr || !m_probe)
        return;
    const State state = m_probe();
    m_window->set_progress(percent_of(state.fraction), static_cast<std::uint32_t>(PERCENT));
    if (!state.ended && !state.failed)
        return;
    m_failed = m_failed || state.failed;
    m_window->complete();
}

void RenderingWait::fail()
{
    if (m_window == nullptr)
        return;
    m_failed = true;
    m_window->complete();
}

} // namespace PVN
