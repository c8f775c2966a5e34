#include "Application/Actions/UndoRedoList.h"

#include "Controls/ChildControl.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"

#include <algorithm>

namespace PVN
{

namespace
{

std::wstring describe_control(const Controls::ChildControl* control)
{
    return control != nullptr ? Zelk::describe_object(control) : std::wstring(L"<null pointer>");
}

} // namespace

UndoRedoList::~UndoRedoList()
{
    prepare_destruction();
}

void UndoRedoList::release()
{
    m_on_change.delete_handler();
    m_on_lock_change.delete_handler();
    Zelk::DeferredException deferred;
    deferred.run([&] { clear(); });
    m_locking_control = nullptr;
    deferred.run([&] { Zelk::Object::release(); });
    deferred.raise_if_any();
}

void UndoRedoList::dispose()
{
    m_on_change.delete_handler();
    m_on_lock_change.delete_handler();
    Zelk::Object::dispose();
}

void UndoRedoList::add(const BaseAction& action)
{
    if (is_locked())
        throw Zelk::StateError(Zelk::Strings::format(L"Unable to add action to locked undo redo list %p.",
                                                     static_cast<const void*>(this)));
    if (action.is_empty())
        return;
    const auto count = static_cast<int64_t>(m_actions.size());
    if (m_position >= 0 && m_position < count)
    {
        m_actions.resize(static_cast<size_t>(m_position));
        if (m_saved_position > m_position)
            m_saved_position = -2;
    }
    if (!m_actions.empty() && m_actions.back()->can_merge(action))
        m_actions.back()->merge(action);
    else
        m_actions.emplace_back(action.clone());
    m_position = static_cast<int64_t>(m_actions.size());
    raise_change();
}

void UndoRedoList::undo()
{
    if (is_locked())
        return;
    if (m_position < 1)
        throw Zelk::StateError(L"Unable to perform undo action.");
    int64_t i = m_position;
    bool first = true;
    while (i > 0)
    {
        m_position = i - 1;
        BaseAction& entry = *m_actions[static_cast<size_t>(i - 1)];
        if (!first && entry.is_chain_barrier())
        {
            m_position = i;
            break;
        }
        const bool chained = entry.is_chained();
        entry.undo();
        if (!chained)
            break;
        i = m_position;
        first = false;
    }
    raise_change();
}

void UndoRedoList::redo()
{
    if (is_locked())
        return;
    if (!can_redo())
        throw Zelk::StateError(L"Unable to perform redo action.");
    while (can_redo())
    {
        BaseAction& entry = *m_actions[static_cast<size_t>(m_position)];
        const bool chained = entry.is_chained();
        entry.redo();
        ++m_position;
        if (!chained)
            break;
    }
    raise_change();
}

bool UndoRedoList::can_redo() const
{
    return m_position >= 0 && m_position < static_cast<int64_t>(m_actions.size());
}

bool UndoRedoList::is_modified() const
{
    if (m_saved_position == -2)
        return true;
    // Chained entries are the view's own steps (a selection, the view shown, the paste cascade): they change
    // nothing that is saved. Only another entry between the saved position and the current one is a change.
    const int64_t saved = std::max<int64_t>(m_saved_position, 0);
    const int64_t position = std::max<int64_t>(m_position, 0);
    const int64_t low = std::min(saved, position);
    const int64_t high = std::max(saved, position);
    for (int64_t index = low; index < high; ++index)
        if (!m_actions[static_cast<size_t>(index)]->is_chained())
            return true;
    return false;
}

void UndoRedoList::clear()
{
    m_actions.clear();
    m_position = -1;
    m_saved_position = -1;
    raise_change();
}

void UndoRedoList::begin_editing_session(Controls::ChildControl* control)
{
    if (control == m_locking_control)
        return;
    if (m_locking_control != nullptr)
        m_locking_control->finish_editing();
    if (m_locking_control != nullptr)
        throw Zelk::StateError(Zelk::Strings::format(
            L"Unable to start editing session for control %p('%ls') because editing session for control %p('%ls') "
            L"is still in progress.",
            static_cast<const void*>(control), describe_control(control).c_str(),
            static_cast<const void*>(m_locking_control), describe_control(m_locking_control).c_str()));
    m_locking_control = control;
    raise_lock_change(true);
}

void UndoRedoList::end_editing_session(Controls::ChildControl* control)
{
    if (control != m_locking_control)
        throw Zelk::StateError(Zelk::Strings::format(
            L"Unable to end editing session for control %p('%ls') because editing session for control %p('%ls') "
            L"is still in progress.",
            static_cast<const void*>(control), describe_control(control).c_str(),
            static_cast<const void*>(m_locking_control), describe_control(m_locking_control).c_str()));
    m_locking_control = nullptr;
    raise_lock_change(false);
}

void UndoRedoList::finish_editing_session()
{
    if (!is_locked())
        return;
    begin_editing_session(nullptr);
    end_editing_session(nullptr);
}

void UndoRedoList::raise_change()
{
    const Zelk::Events::BaseEventArgs arguments;
    m_on_change.raise(arguments);
}

void UndoRedoList::raise_lock_change(bool locked)
{
    LockChangeEventArgs arguments(this, locked);
    m_on_lock_change.raise(arguments);
}

} // namespace PVN
