// A scope guard that owns one action and runs it when the scope is left, also when it is left through an
// exception: the input editor's end of editing shows its balloon this way once the list and the fields are up
// to date.
#pragma once

#include "Zelk_Core/Object.h"

#include <exception>
#include <functional>
#include <utility>

namespace PVN::InputEditorFormHelpers
{

class BlockSurrounder : public Zelk::Features::NonCopyable
{
public:
    explicit BlockSurrounder(std::function<void()> action = {}) : m_action(std::move(action)) {}
    // A failure of the action is passed on, unless the scope is being left by a failure of its own, which is the
    // one that goes on.
    ~BlockSurrounder() noexcept(false)
    {
        if (!m_action)
            return;
        if (std::uncaught_exceptions() > m_exceptions)
        {
            try
            {
                m_action();
            }
            catch (...)
            {
            }
            return;
        }
        m_action();
    }

    void set_action(std::function<void()> action) { m_action = std::move(action); }

private:
    std::function<void()> m_action;
    int m_exceptions = std::uncaught_exceptions();
};

} // namespace PVN::InputEditorFormHelpers
