// Bindings of user-interface events to member functions of their subscribers.
#pragma once

#include "Zelk_Core/Object.h"

#include <concepts>
#include <type_traits>
#include <typeinfo>

namespace Zelk::Events
{

// Base of the argument records of events; the empty record serves plain notifications.
class BaseEventArgs : public Mixins::TypeConvertible
{
public:
    ~BaseEventArgs() override = default;
};

// A record whose subscriber writes an answer back for the raiser declares
// `static constexpr bool answers_raiser = true;` (derived records inherit it); every other record is raised
// read-only and bound to subscribers that take it read-only.
template <class Arguments>
inline constexpr bool answers_raiser = requires
{
    requires std::remove_cvref_t<Arguments>::answers_raiser;
};

// An owned binding of an event to a subscriber. Invoking it with arguments of another class than the bound one
// raises TypeCastError "Cannot cast from <%ls*>@%p to <%hs>.". Events that take an answer back in their arguments
// are raised with mutable arguments, the others read-only; a subscriber that writes into its arguments cannot be
// called read-only (std::bad_cast).
class BaseEventInvokeAdapter : public virtual Mixins::Clonable<BaseEventInvokeAdapter>
{
public:
    ~BaseEventInvokeAdapter() override = default;
    virtual void invoke(BaseEventArgs& arguments) const = 0;
    virtual void invoke(const BaseEventArgs& arguments) const { throw std::bad_cast(); }
};

// The binding to one member function of an owner (not owned) for one argument class.
template <class Owner, class Arguments>
class EventInvokeAdapter : public BaseEventInvokeAdapter
{
    // A plain BaseEventArgs subscriber may look at the record's own class and answer a sent one.
    static_assert(std::is_const_v<Arguments> || answers_raiser<Arguments> || std::is_same_v<Arguments, BaseEventArgs>,
                  "a subscriber of a record that answers nothing takes it read-only");

public:
    using Method = void (Owner::*)(Arguments& arguments);

    EventInvokeAdapter(Owner* owner, Method method) : m_owner(owner), m_method(method) {}

    void invoke(BaseEventArgs& arguments) const override
    {
        auto* typed = dynamic_cast<Arguments*>(&arguments);
        if (typed == nullptr)
            raise_type_cast_error(&arguments, demangle_type_name(typeid(Arguments).name()).c_str());
        (m_owner->*m_method)(*typed);
    }
    // Only a subscriber that takes its arguments read-only may be called with read-only arguments.
    void invoke(const BaseEventArgs& arguments) const override
    {
        if constexpr (std::is_const_v<Arguments>)
        {
            auto* typed = dynamic_cast<Arguments*>(&arguments);
            if (typed == nullptr)
                raise_type_cast_error(&arguments, demangle_type_name(typeid(Arguments).name()).c_str());
            (m_owner->*m_method)(*typed);
        }
        else
            throw std::bad_cast();
    }
    EventInvokeAdapter* clone() const override { return new EventInvokeAdapter(*this); }

private:
    Owner* m_owner;
    Method m_method;
};

template <class Owner, class Arguments>
EventInvokeAdapter<Owner, Arguments>* make_invoke_adapter(Owner* owner, void (Owner::*method)(Arguments&))
{
    return new EventInvokeAdapter<Owner, Arguments>(owner, method);
}

// Invokes the adapter as the record's class is raised: mutable for records that answer the raiser and for a record
// known only as BaseEventArgs (a forwarded record of any class), read-only otherwise.
template <class Arguments>
requires std::derived_from<std::remove_const_t<Arguments>, BaseEventArgs>
void invoke_as_raised(const BaseEventInvokeAdapter& adapter, Arguments& arguments)
{
    if constexpr (!std::is_const_v<Arguments> &&
                  (answers_raiser<Arguments> || std::is_same_v<Arguments, BaseEventArgs>))
        adapter.invoke(static_cast<BaseEventArgs&>(arguments));
    else
        adapter.invoke(static_cast<const BaseEventArgs&>(arguments));
}

} // namespace Zelk::Events
