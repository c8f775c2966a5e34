#include "Controls/DispatchHold.h"

#include "Controls/ChildControl.h"

#include <algorithm>
#include <vector>

namespace Controls
{

namespace
{

// The controls held by the running dispatches of the UI thread, innermost last; an entry whose control was
// destroyed meanwhile is null.
std::vector<const Control*>& held_controls()
{
    thread_local std::vector<const Control*> held;
    return held;
}

// The controls whose deletion waits for the end of a dispatch, in the order it was asked.
std::vector<ChildControl*>& waiting_deletions()
{
    thread_local std::vector<ChildControl*> waiting;
    return waiting;
}

void release_and_delete_now(ChildControl* control)
{
    try
    {
        control->release();
    }
    catch (...)
    {
        // A control whose release failed is still deleted: its owner has let it go.
    }
    delete control;
}

} // namespace

DispatchHold::DispatchHold(Control& control)
{
    held_controls().push_back(&control);
}

DispatchHold::~DispatchHold()
{
    held_controls().pop_back();
    // The waiting controls go when the outermost dispatch has returned: nothing of any running dispatch is
    // deleted, and a release that dispatches events of its own (the native view's disposal) starts no second
    // round of deletions.
    thread_local bool deleting = false;
    if (!held_controls().empty() || deleting)
        return;
    deleting = true;
    std::vector<ChildControl*>& waiting = waiting_deletions();
    while (!waiting.empty())
    {
        ChildControl* control = waiting.front();
        waiting.erase(waiting.begin());
        release_and_delete_now(control);
    }
    deleting = false;
}

bool DispatchHold::holds(const Control& control)
{
    for (const Control* held : held_controls())
        for (const Control* part = held; part != nullptr; part = part->has_parent() ? part->get_parent() : nullptr)
            if (part == &control)
                return true;
    return false;
}

void DispatchHold::release_and_delete(ChildControl* control)
{
    if (control == nullptr)
        return;
    if (!holds(*control))
    {
        release_and_delete_now(control);
        return;
    }
    if (std::find(waiting_deletions().begin(), waiting_deletions().end(), control) != waiting_deletions().end())
        return;
    try
    {
        control->set_visible(false);
    }
    catch (...)
    {
        // A control that cannot be hidden stays shown until it is deleted.
    }
    waiting_deletions().push_back(control);
}

void DispatchHold::forget(const Control& control)
{
    std::replace(held_controls().begin(), held_controls().end(), &control, static_cast<const Control*>(nullptr));
    std::erase(waiting_deletions(), &control);
}

} // namespace Controls
