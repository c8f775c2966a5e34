#include "Application/Actions/BaseAction.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"

namespace PVN
{

BaseAction::BaseAction(bool chained, bool revertible, bool chain_barrier)
    : m_chained(chained), m_chain_barrier(chain_barrier), m_revertible(revertible)
{
}

bool BaseAction::redo()
{
    if (m_state != NotApplied)
        throw Zelk::StateError(Zelk::Strings::format(L"Cannot perform a redo action in action %p(%ls).",
                                                     static_cast<const void*>(this),
                                                     Zelk::describe_object(this).c_str()));
    m_error.clear();
    m_state = Applied;
    return !is_empty();
}

bool BaseAction::undo()
{
    if (m_state != Applied)
        throw Zelk::StateError(Zelk::Strings::format(L"Cannot perform an undo action in action %p(%ls).",
                                                     static_cast<const void*>(this),
                                                     Zelk::describe_object(this).c_str()));
    m_error.clear();
    m_state = NotApplied;
    return !is_empty();
}

bool BaseAction::is_empty() const
{
    return false;
}

bool BaseAction::can_merge(const BaseAction&) const
{
    return false;
}

void BaseAction::merge(const BaseAction&)
{
}

BaseAction::State BaseAction::revert()
{
    if (!m_revertible)
        throw Zelk::StateError(
            Zelk::Strings::format(L"Unable to revert unrevertible action %ls.", Zelk::describe_object(this).c_str()));
    if (m_state == Applied)
        m_state = NotApplied;
    else if (m_state == NotApplied)
        m_state = Applied;
    return m_state;
}

const std::wstring& BaseAction::get_error() const
{
    if (m_error.empty())
        throw Zelk::StateError(Zelk::Strings::format(L"Unable to get error message for action %p(%ls).",
                                                     static_cast<const void*>(this),
                                                     Zelk::describe_object(this).c_str()));
    return m_error;
}

void BaseAction::set_error(const std::wstring& message)
{
    if (!m_error.empty())
        throw Zelk::StateError(Zelk::Strings::format(L"Error state was already assigned for action %p(%ls).",
                                                     static_cast<const void*>(this),
                                                     Zelk::describe_object(this).c_str()));
    if (message.empty())
        throw Zelk::StateError(Zelk::Strings::format(L"Cannot set empty error message for action %p(%ls).",
                                                     static_cast<const void*>(this),
                                                     Zelk::describe_object(this).c_str()));
    m_error = message;
}

} // namespace PVN
