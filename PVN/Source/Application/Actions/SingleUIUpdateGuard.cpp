#include "Application/Actions/SingleUIUpdateGuard.h"

#include "Application/Workspace/FilterEditorOperations.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"

namespace PVN
{

SingleUIUpdateGuard::SingleUIUpdateGuard(FilterEditorOperations* form, State state) : m_form(form)
{
    set_state(state);
}

SingleUIUpdateGuard::SingleUIUpdateGuard(const SingleUIUpdateGuard& other)
    : Zelk::Mixins::Clonable<BaseAction>(), BaseAction(other), Zelk::Features::NonAssignable(), m_form(other.m_form)
{
    if (other.m_action)
        set_action(*other.m_action);
}

void SingleUIUpdateGuard::set_action(const BaseAction& action)
{
    if (m_action)
        throw Zelk::StateError(Zelk::Strings::format(L"Action is already assigned for single ui update guard %p.",
                                                     static_cast<const void*>(this)));
    m_action.reset(action.clone());
}

BaseAction& SingleUIUpdateGuard::get_action() const
{
    if (!m_action)
        throw Zelk::StateError(
            Zelk::Strings::format(L"Missing action in the single ui update guard %p.", static_cast<const void*>(this)));
    return *m_action;
}

template <class Step>
void SingleUIUpdateGuard::locked(Step&& step)
{
    m_form->set_update_lock(true);
    try
    {
        step();
    }
    catch (...)
    {
        m_form->set_update_lock(false);
        throw;
    }
    m_form->set_update_lock(false);
}

bool SingleUIUpdateGuard::redo()
{
    if (!BaseAction::redo())
        return false;
    BaseAction& action = get_action();
    locked([&] { action.redo(); });
    return true;
}

bool SingleUIUpdateGuard::undo()
{
    if (!BaseAction::undo())
        return false;
    BaseAction& action = get_action();
    locked([&] { action.undo(); });
    return true;
}

bool SingleUIUpdateGuard::is_empty() const
{
    return get_action().is_empty();
}

} // namespace PVN
