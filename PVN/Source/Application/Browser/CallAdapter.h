// Binds a control's event to a function of the window: the event's arguments reach the function as their own
// class, and arguments of another class are a type-cast error. A record that answers nothing reaches it read-only
// (the class is given const); a function that writes its answer cannot be called read-only (std::bad_cast).
#pragma once

#include "Zelk_Core/Events.h"

#include <functional>
#include <type_traits>
#include <typeinfo>
#include <utility>

namespace PVN::BrowserFormParts
{

template <class Arguments>
class CallAdapter : public Zelk::Events::BaseEventInvokeAdapter
{
    static_assert(std::is_const_v<Arguments> || Zelk::Events::answers_raiser<Arguments>,
                  "a function of a record that answers nothing takes it read-only");

public:
    explicit CallAdapter(std::function<void(Arguments&)> call) : m_call(std::move(call)) {}
    void invoke(Zelk::Events::BaseEventArgs& arguments) const override
    {
        auto* typed = dynamic_cast<Arguments*>(&arguments);
        if (typed == nullptr)
            Zelk::raise_type_cast_error(&arguments, Zelk::demangle_type_name(typeid(Arguments).name()).c_str());
        m_call(*typed);
    }
    void invoke(const Zelk::Events::BaseEventArgs& arguments) const override
    {
        if constexpr (std::is_const_v<Arguments>)
        {
            auto* typed = dynamic_cast<Arguments*>(&arguments);
            if (typed == nullptr)
                Zelk::raise_type_cast_error(&arguments, Zelk::demangle_type_name(typeid(Arguments).name()).c_str());
            m_call(*typed);
        }
        else
            throw std::bad_cast();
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
