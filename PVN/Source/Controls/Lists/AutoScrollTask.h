// The automatic scrolling task of a control in its form's environment: every interval (15 ms)
// that fell due since the environment's last pass, the owner's step runs with the task's code.
// Tasks are equal when they have the same type, owner and code.
#pragma once

#include "Zelk_Core/Environment.h"
#include "Zelk_Core/Kernel.h"

#include <cstdint>

namespace Controls
{

template <class Owner, void (Owner::*Step)(std::int64_t), std::int64_t DefaultCode>
class AutoScrollTask : public Zelk::OS::Task, public Zelk::Features::NonAssignable
{
public:
    static constexpr std::int64_t CODE = DefaultCode;

    explicit AutoScrollTask(Owner* owner, std::int64_t code = DefaultCode, double interval = 0.015,
                            double next_time = -1.0)
        : m_owner(owner), m_code(code), m_interval(interval), m_next_time(next_time)
    {
    }
    AutoScrollTask(const AutoScrollTask& other)
        : Zelk::OS::Task(), Zelk::Features::NonAssignable(), m_owner(other.m_owner), m_code(other.m_code),
          m_interval(other.m_interval), m_next_time(other.m_next_time)
    {
    }
    bool equals(const Zelk::OS::Task& other) const override
    {
        if (this == &other)
            return true;
        const auto* same = dynamic_cast<const AutoScrollTask*>(&other);
        return same != nullptr && same->m_owner == m_owner && same->m_code == m_code;
    }
    bool process(Zelk::OS::Environment&) override
    {
        const double now = Zelk::OS::get_time();
        if (m_next_time < 0)
            m_next_time = now + m_interval;
        while (now - m_next_time >= m_interval)
        {
            m_next_time += m_interval;
            (m_owner->*Step)(m_code);
        }
        return true;
    }
    AutoScrollTask* clone() const override { return new AutoScrollTask(*this); }

    // Adds (on) or removes the owner's task in its form's environment; nothing for an owner
    // without a handle, a form or an environment.
    static void set_running(Owner& owner, bool on)
    {
        if (!owner.has_valid_handle() || owner.get_form() == nullptr || owner.get_form()->get_environment() == nullptr)
            return;
        Zelk::OS::Environment& environment = *owner.get_form()->get_environment();
        const AutoScrollTask task(&owner);
        if (on && !environment.has_task(task))
            environment.add_task(task);
        else if (!on && environment.has_task(task))
            environment.remove_task(task);
    }
    static bool is_running(const Owner& owner)
    {
        if (owner.get_form() == nullptr || owner.get_form()->get_environment() == nullptr)
            return false;
        return owner.get_form()->get_environment()->has_task(AutoScrollTask(const_cast<Owner*>(&owner)));
    }

private:
    Owner* m_owner;
    std::int64_t m_code;
    double m_interval;
    double m_next_time;
};

} // namespace Controls
