#include "Application/Actions/Curves/CurveEditorBatchAction.h"

#include "Zelk_Core/Exception.h"

namespace PVN
{

CurveEditorBatchAction::CurveEditorBatchAction(CurveEditorOperations* form, State state) : m_form(form)
{
    set_state(state);
}

CurveEditorBatchAction::CurveEditorBatchAction(const CurveEditorBatchAction& other)
    : Zelk::Mixins::Clonable<BaseAction>(), Zelk::Features::NonAssignable(), BaseAction(other), m_form(other.m_form),
      m_executed(other.m_executed)
{
    for (const auto& action : other.m_actions)
        m_actions.emplace_back(action->clone());
}

void CurveEditorBatchAction::add(const BaseAction& action)
{
    if (m_executed)
        throw Zelk::StateError(L"Cannot modify action because it was executed already.");
    if (action.is_empty())
        return;
    m_actions.emplace_back(action.clone());
}

bool CurveEditorBatchAction::is_empty() const
{
    for (const auto& action : m_actions)
        if (!action->is_empty())
            return false;
    return true;
}

bool CurveEditorBatchAction::redo()
{
    if (!BaseAction::redo())
        return false;
    m_executed = true;
    for (const auto& action : m_actions)
        action->redo();
    for (const auto& action : m_actions)
        if (action->has_error())
            m_form->show_message_box(action->get_error());
    return true;
}

bool CurveEditorBatchAction::undo()
{
    if (!BaseAction::undo())
        return false;
    m_executed = true;
    for (auto entry = m_actions.rbegin(); entry != m_actions.rend(); ++entry)
        (*entry)->undo();
    for (auto entry = m_actions.rbegin(); entry != m_actions.rend(); ++entry)
        if ((*entry)->has_error())
            m_form->show_message_box((*entry)->get_error());
    return true;
}

} // namespace PVN
