// Bindings of user-interface events to member functions of their subscribers.
#pragma once

#include "Zelk_Core/Object.h"

#include <typeinfo>

namespace Zelk::Events
{

// Base of the argument records of events; the empty record serves plain notifications.
class BaseEventArgs : public Mixins::TypeConvertible
{
public:
    ~BaseEventArgs() override = default;
};

// An owned binding of an event to a subscriber. Invoking it with arguments of another class than the bound one
// raises TypeCastError "Cannot cast from <%ls*>@%p to <%hs>.".
class EventInvokeAdapter : public virtual Mixins::Clonable<EventInvokeAdapter>
{
public:
    ~EventInvokeAdapter() override = default;
    virtual void invoke(BaseEventArgs& arguments) const = 0;
};

// The binding to one member function of an owner (not owned) for one argument class.
template <class Owner, class Arguments>
class MethodInvokeAdapter : public EventInvokeAdapter
{
public:
    using Method = void (Owner::*)(Arguments& arguments);

    MethodInvokeAdapter(Owner* owner, Method method) : m_owner(owner), m_method(method) {}

    void invoke(BaseEventArgs& arguments) const override
    {
        auto* typed = dynamic_cast<Arguments*>(&arguments);
        if (typed == nullptr)
            raise_type_cast_error(&arguments, demangle_type_name(typeid(Arguments).name()).c_str());
        (m_owner->*m_method)(*typed);
    }
    MethodInvokeAdapter* clone() const override { return new MethodInvokeAdapter(*this); }

private:
    Owner* m_owner;
    Method m_method;
};

template <class Owner, class Arguments>
MethodInvokeAdapter<Owner, Arguments>* make_invoke_adapter(Owner* owner, void (Owner::*method)(Arguments&))
{
    return new MethodInvokeAdapter<Owner, Arguments>(owner, method);
}

} // namespace Zelk::Events
