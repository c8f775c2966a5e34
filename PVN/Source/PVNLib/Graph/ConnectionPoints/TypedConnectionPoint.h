// What the typed connection points share, whatever their value type: the constant a point keeps while no
// source drives it, the remapper settings a driving control's value goes through (the defaults and the user's),
// and, for the scalar kinds, the constant's "value" parameter in files and in the component defaults.
#pragma once

#include "PVNLib/Core/Serialization.h"
#include "PVNLib/Graph/ConnectionPoint.h"
#include "PVNLib/Graph/ConnectionPoints/PlaceholderFedPoint.h"
#include "PVNLib/Graph/ConnectionPoints/PointHelpers.h"
#include "PVNLib/Graph/Controls/ControlComponent.h"

#include <cstdint>
#include <functional>
#include <type_traits>

namespace PVNLib
{

// The file parameter that holds a scalar constant.
template <class Value>
struct ConstantParameter;

template <>
struct ConstantParameter<bool>
{
    static constexpr uint32_t TYPE = Serialization::TYPE_BOOLEAN;
    static bool get(const Serialization::DataParameter& parameter) { return parameter.get_boolean(); }
    static void set(Serialization::DataParameter& parameter, bool value) { parameter.set_boolean(value); }
};

template <>
struct ConstantParameter<uint32_t>
{
    static constexpr uint32_t TYPE = Serialization::TYPE_UNSIGNED;
    static uint32_t get(const Serialization::DataParameter& parameter) { return parameter.get_unsigned(); }
    static void set(Serialization::DataParameter& parameter, uint32_t value) { parameter.set_unsigned(value); }
};

template <>
struct ConstantParameter<double>
{
    static constexpr uint32_t TYPE = Serialization::TYPE_REAL;
    static double get(const Serialization::DataParameter& parameter) { return parameter.get_real(); }
    static void set(Serialization::DataParameter& parameter, double value) { parameter.set_real(value); }
};

// Base is the point family (ConnectionPoint, OptionallySamplablePoint or PlaceholderFedPoint), Value the type
// of the constant, Settings the remapper record.
template <class Base, class Value, class Settings>
class TypedConnectionPoint : public Base
{
public:
    // The record in use: the user's while the driving control uses remapping, else the defaults. A point fed by
    // a placeholder refuses it while required.
    const Settings& get_remapper() const
    {
        if constexpr (std::is_base_of_v<PlaceholderFedPoint, Base>)
            this->check_remapper_available();
        return this->is_remapping_used() ? m_remapper : m_default_remapper;
    }
    const Settings& get_user_remapper() const { return m_remapper; }
    const Settings& get_default_remapper() const { return m_default_remapper; }

protected:
    using Base::Base;

    // Keeps a new constant and notifies the owner, unless same(value, kept) says nothing changed.
    template <class Same = std::equal_to<Value>>
    void keep_constant(const Value& value, Same same = {})
    {
        if (same(value, m_value))
            return;
        m_value = value;
        this->notify_changed();
    }

    // The driving control's value remapped for the point, or the constant while nothing is connected; a map
    // source has no single value (kind names the value in the error).
    Value get_controlled_or_constant(Value (ControlComponent::*remapped)(const ConnectionPoint&) const,
                                     const wchar_t* kind) const
    {
        if (this->is_controlled())
            return (this->get_source_control_component().*remapped)(*this);
        if (!this->is_connected())
            return m_value;
        PointHelpers::raise_mapped_value(*this, kind);
    }

    // Sets the constant: refused while a source is connected (what names it in the error), then check(value).
    template <class Check>
    void set_constant(const Value& value, const wchar_t* what, Check&& check)
    {
        PointHelpers::check_unconnected(*this, what);
        check(value);
        keep_constant(value);
    }

    // ---- The scalar constant in files ----

    // The "value" parameter of the defaults' child named after the point, checked, else the fallback; handed to
    // set.
    template <class Check, class Set>
    void apply_default_constant(const Serialization::DataItem* defaults, const Value& fallback, Check&& check,
                                Set&& set)
    {
        const Serialization::DataParameter* parameter =
            PointHelpers::find_default_value(defaults, this->get_name(), ConstantParameter<Value>::TYPE);
        if (parameter != nullptr)
            check(ConstantParameter<Value>::get(*parameter));
        set(parameter != nullptr ? ConstantParameter<Value>::get(*parameter) : fallback);
    }

    // The "value" parameter of the point's own item, checked, then handed to set.
    template <class Check, class Set>
    void fetch_constant(const Serialization::DataItem& item, Check&& check, Set&& set)
    {
        const Value value = ConstantParameter<Value>::get(item.get_parameter(L"value"));
        check(value);
        set(value);
    }

    void store_constant(Serialization::DataItem& item) const
    {
        ConstantParameter<Value>::set(item.add_parameter(ConstantParameter<Value>::TYPE, L"value"), m_value);
    }

    Value m_value{};
    Settings m_default_remapper;
    Settings m_remapper;
};

} // namespace PVNLib
