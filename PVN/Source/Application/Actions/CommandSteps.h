// The undo step that a command of several actions builds while it changes the filter: each action runs at
// once and joins one batch. When a step fails, the steps that already ran are undone in reverse before the
// failure passes on, so that the filter and the undo list are left as the command found them.
#pragma once

#include "Application/Actions/BatchAction.h"

#include <memory>

namespace PVN
{

class FilterEditorOperations;

class CommandSteps : public Zelk::Features::NonCopyable
{
public:
    CommandSteps(FilterEditorOperations* form, bool suspend_rendering);
    // Undoes what ran unless the steps were committed.
    ~CommandSteps();

    // Runs the action's redo and keeps a copy; false, keeping nothing, when the redo made no change or the
    // window refused it (the action's undo then takes back what it did). A failing redo undoes the earlier
    // steps and passes on.
    bool execute(BaseAction& action);
    // Keeps a copy of an action that has already been applied.
    void add_applied(const BaseAction& action);
    // Runs work that executes steps; any failure undoes the steps so far and passes on.
    template <class Work>
    void run(Work&& work)
    {
        try
        {
            work();
        }
        catch (...)
        {
            roll_back();
            throw;
        }
    }
    // Undoes every step that ran, in reverse; a failure of that undo is swallowed so that the first error
    // stays the one reported.
    void roll_back() noexcept;
    bool is_empty() const { return m_batch->is_empty(); }
    // The batch of the applied steps; the steps count as kept from now on.
    const BatchAction& commit();

private:
    std::unique_ptr<BatchAction> m_batch;
    bool m_done = false;
};

} // namespace PVN
