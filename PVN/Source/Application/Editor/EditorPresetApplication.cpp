/*
 * Runs a preset change as a transaction that is open while the previous preset is stored. A change
 * starts in the preview and reaches the copies and the undo list on completion, while a rollback
 * pushes the stored preset back through the same host calls. A completion that arrives inside the
 * preview's apply is parked and replayed by begin, so the copies never change in the middle of
 * that call.
 */
#include "Application/Editor/EditorPresetApplication.h"

namespace PVN
{

void EditorPresetApplication::begin(const PVNLib::Preset& previous, const PVNLib::Preset& preset,
                                    std::unique_ptr<BaseAction> action)
{
    roll_back();
    m_previous = previous;
    m_action = std::move(action);
    m_completed.reset();
    m_host.set_window_enabled(false);
    m_applying = true;
    try
    {
        m_host.apply_to_preview(preset);
    }
    catch (...)
    {
        m_applying = false;
        roll_back();
        throw;
    }
    m_applying = false;
    // The preview had every image at hand: the completion came during the apply.
    if (m_completed)
    {
        const PVNLib::Preset shown = *m_completed;
        m_completed.reset();
        complete(shown);
    }
}

void EditorPresetApplication::complete(const PVNLib::Preset& shown)
{
    // A completion that arrives after a rollback or discard finds no stored preset and is ignored.
    if (!is_loading())
        return;
    if (m_applying)
    {
        m_completed = shown;
        return;
    }
    try
    {
        m_host.apply_to_copies(shown);
        if (m_action)
            m_host.record(*m_action);
    }
    catch (...)
    {
        roll_back();
        throw;
    }
    m_previous.reset();
    m_action.reset();
    m_host.set_window_enabled(true);
}

void EditorPresetApplication::discard()
{
    m_previous.reset();
    m_action.reset();
    m_completed.reset();
}

void EditorPresetApplication::roll_back()
{
    if (!is_loading())
        return;
    // Copied out because the reset below ends the loading state, which turns a nested rollback
    // into a no-op.
    const PVNLib::Preset previous = *m_previous;
    m_previous.reset();
    m_action.reset();
    m_completed.reset();
    // The window comes back whatever the copies say.
    struct Enable
    {
        Host& host;
        ~Enable()
        {
            try
            {
                host.set_window_enabled(true);
            }
            catch (...)
            {
            }
        }
    } enable{m_host};
    m_host.apply_to_preview(previous);
    m_host.apply_to_copies(previous);
}

} // namespace PVN
