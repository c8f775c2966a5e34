#include "Application/Actions/CommandSteps.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Log.h"

namespace PVN
{

CommandSteps::CommandSteps(FilterEditorOperations* form, bool suspend_rendering)
    : m_batch(std::make_unique<BatchAction>(form, BaseAction::Applied, suspend_rendering, BatchAction::Reverse))
{
}

CommandSteps::~CommandSteps()
{
    if (!m_done)
        roll_back();
}

bool CommandSteps::execute(BaseAction& action)
{
    bool done = false;
    run([&] {
        done = action.redo();
        if (done)
            m_batch->add(action);
        else if (action.get_state() == BaseAction::Applied)
            // Refused part-way by the window: the action's own undo takes back what it did, so that
            // neither the filter nor a class's change counter keeps a step that is not recorded.
            action.undo();
    });
    return done;
}

void CommandSteps::add_applied(const BaseAction& action)
{
    run([&] { m_batch->add(action); });
}

void CommandSteps::roll_back() noexcept
{
    if (m_done)
        return;
    m_done = true;
    try
    {
        m_batch->undo();
    }
    catch (const Zelk::Exception& error)
    {
        Zelk::Kernel::log_message(L"Undoing the steps of a failed command failed: " + error.get_message() + L"\n");
    }
    catch (...)
    {
        Zelk::Kernel::log_message(L"Undoing the steps of a failed command failed.\n");
    }
}

const BatchAction& CommandSteps::commit()
{
    m_done = true;
    return *m_batch;
}

} // namespace PVN
