#include "Application/Actions/BatchAction.h"

#include "Application/Workspace/FilterEditorOperations.h"
#include "PVNCommon/MessageBox.h"

#include "Zelk_Core/Exception.h"

namespace PVN
{

BatchAction::BatchAction(FilterEditorOperations* form, State state, bool suspend_rendering, const UndoOrder& undo_order)
    : m_form(form), m_suspend_rendering(suspend_rendering), m_undo_order(undo_order)
{
    set_state(state);
}

BatchAction::BatchAction(const BatchAction& other)
    : Zelk::Mixins::Clonable<BaseAction>(), Zelk::Features::NonAssignable(), BaseAction(other), m_form(other.m_form),
      m_suspend_rendering(other.m_suspend_rendering), m_executed(other.m_executed), m_undo_order(other.m_undo_order)
{
    m_actions.reserve(other.m_actions.size());
    for (const auto& action : other.m_actions)
        m_actions.emplace_back(action->clone());
}

void BatchAction::add(const BaseAction& action)
{
    if (m_executed)
        throw Zelk::StateError(L"Cannot modify action because it was executed already.");
    if (action.is_empty())
        return;
    m_actions.emplace_back(action.clone());
}

bool BatchAction::is_empty() const
{
    for (const auto& action : m_actions)
        if (!action->is_empty())
            return false;
    return true;
}

template <class Body>
void BatchAction::run(Body&& body)
{
    if (!m_suspend_rendering)
    {
        body();
        return;
    }
    m_form->allow_rendering(false);
    try
    {
        body();
    }
    catch (...)
    {
        m_form->allow_rendering(true);
        throw;
    }
    m_form->allow_rendering(true);
    m_form->resume_rendering();
}

void BatchAction::show_errors()
{
    for (const auto& action : m_actions)
        if (action->has_error())
            m_form->show_message_box(action->get_error(), PVNCommon::MESSAGE_BUTTONS_OK,
                                     PVNCommon::MESSAGE_ICON_INFORMATION);
}

bool BatchAction::redo()
{
    if (!BaseAction::redo())
        return false;
    run([&] {
        m_executed = true;
        for (const auto& action : m_actions)
            action->redo();
        show_errors();
    });
    return true;
}

bool BatchAction::undo()
{
    if (!BaseAction::undo())
        return false;
    run([&] {
        m_executed = true;
        if (m_undo_order == Reverse)
            for (auto entry = m_actions.rbegin(); entry != m_actions.rend(); ++entry)
                (*entry)->undo();
        else if (m_undo_order == Forward)
            for (const auto& action : m_actions)
                action->undo();
        show_errors();
    });
    return true;
}

} // namespace PVN
