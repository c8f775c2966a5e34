// An action that sets one value of a window before and after a change: redo hands the new value to the
// setter, undo the old one. The value is one type, or a std::tuple of fields handed to the setter one
// argument each; the setter is a member function of the window's operations interface, or a function
// taking that interface first where the value needs translating. The rules say how the step sits in an
// undo chain and when it changes nothing.
#pragma once

#include "Application/Actions/BaseAction.h"

#include <cstddef>
#include <functional>
#include <tuple>
#include <type_traits>

namespace PVN
{

enum class ValueChain
{
    Alone,   // a step of its own
    Chained, // undone and redone with its neighbours
    Barrier, // an undo chain stops in front of it
};

enum class ValueEmptiness
{
    Equal,           // empty when the old and the new value are equal
    FirstFieldEqual, // empty when the first field does not change, whatever the others
    Never,           // always a change
};

struct ValueActionRules
{
    ValueChain chain = ValueChain::Alone;
    ValueEmptiness empty = ValueEmptiness::Equal;
};

namespace ValueActions
{

template <class Value>
struct Fields
{
    static constexpr std::size_t count = 0;
};
template <class... Field>
struct Fields<std::tuple<Field...>>
{
    static constexpr std::size_t count = sizeof...(Field);
};

// Field I of a tuple value; a distinct placeholder where there is none, so that the constructors of
// the other arities stay well-formed declarations.
template <std::size_t I>
struct NoField
{
};
template <class Value, std::size_t I, bool = (I < Fields<Value>::count)>
struct FieldOf
{
    using type = NoField<I>;
};
template <class Value, std::size_t I>
struct FieldOf<Value, I, true>
{
    using type = std::tuple_element_t<I, Value>;
};

// The interface a setter works on: the class of a member function, the first parameter of a function.
template <class Setter>
struct HostOf;
template <class Host, class... Arguments>
struct HostOf<void (Host::*)(Arguments...)>
{
    using type = Host;
};
template <class Host, class... Arguments>
struct HostOf<void (*)(Host&, Arguments...)>
{
    using type = Host;
};

} // namespace ValueActions

template <class Value, auto Setter, ValueActionRules Rules = ValueActionRules{}>
class ValueChangeAction : public BaseAction, public Zelk::Features::NonAssignable
{
public:
    using Host = typename ValueActions::HostOf<decltype(Setter)>::type;
    static constexpr std::size_t FIELDS = ValueActions::Fields<Value>::count;
    template <std::size_t I>
    using Field = typename ValueActions::FieldOf<Value, I>::type;

    ValueChangeAction(Host* host, const Value& old_value, const Value& new_value) requires(FIELDS == 0)
        : BaseAction(Rules.chain == ValueChain::Chained, false, Rules.chain == ValueChain::Barrier), m_host(host),
          m_old(old_value), m_new(new_value)
    {
    }
    // The fields of a tuple value, old and new side by side.
    ValueChangeAction(Host* host, const Field<0>& old_0, const Field<0>& new_0, const Field<1>& old_1,
                      const Field<1>& new_1) requires(FIELDS == 2)
        : ValueChangeAction(host, Value(old_0, old_1), Value(new_0, new_1), 0)
    {
    }
    ValueChangeAction(Host* host, const Field<0>& old_0, const Field<0>& new_0, const Field<1>& old_1,
                      const Field<1>& new_1, const Field<2>& old_2, const Field<2>& new_2) requires(FIELDS == 3)
        : ValueChangeAction(host, Value(old_0, old_1, old_2), Value(new_0, new_1, new_2), 0)
    {
    }

    bool redo() override
    {
        return run_step(true, [&] { return apply(m_new); });
    }
    bool undo() override
    {
        return run_step(false, [&] { return apply(m_old); });
    }
    bool is_empty() const override
    {
        if constexpr (Rules.empty == ValueEmptiness::Never)
            return false;
        else if constexpr (Rules.empty == ValueEmptiness::FirstFieldEqual)
            return std::get<0>(m_old) == std::get<0>(m_new);
        else
            return m_old == m_new;
    }
    ValueChangeAction* clone() const override { return new ValueChangeAction(*this); }

private:
    ValueChangeAction(Host* host, Value&& old_value, Value&& new_value, int)
        : BaseAction(Rules.chain == ValueChain::Chained, false, Rules.chain == ValueChain::Barrier), m_host(host),
          m_old(std::move(old_value)), m_new(std::move(new_value))
    {
    }

    bool apply(const Value& value)
    {
        if constexpr (FIELDS == 0)
            std::invoke(Setter, *m_host, value);
        else
            std::apply([&](const auto&... fields) { std::invoke(Setter, *m_host, fields...); }, value);
        return true;
    }

    Host* m_host;
    Value m_old;
    Value m_new;
};

} // namespace PVN
