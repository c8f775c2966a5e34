// Binds a control's event to a function of the window: the event's arguments reach the function as their own
// class, and arguments of another class are a type-cast error.
#pragma once

#include "Zelk_Core/Events.h"

#include <functional>
#include <typeinfo>
#include <utility>

namespace PVN::BrowserFormParts
{

template <class Arguments>
class CallAdapter : public Zelk::Events::BaseEventInvokeAdapter
{
public:
    explicit CallAdapter(std::function<void(Arguments&)> call) : m_call(std::move(call)) {}
    void invoke(Zelk::Events::BaseEventArgs& arguments) const override
    {
        auto* typed = dynamic_cast<Arguments*>(&arguments);
        if (typed == nullptr)
            Zelk::raise_type_cast_error(&arguments, Zelk::demangle_type_name(typeid(Arguments).name()).c_str());
        m_call(*typed);
    }
    CallAdapter* clone() const override { return new CallAdapter(*this); }

private:
    std::function<void(Arguments&)> m_call;
};

template <class Arguments>
CallAdapter<Arguments>* call(std::function<void(Arguments&)> function)
{
    return new CallAdapter<Arguments>(std::move(function));
}

} // namespace PVN::BrowserFormParts
