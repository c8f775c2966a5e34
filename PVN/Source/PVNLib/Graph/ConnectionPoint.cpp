#include "PVNLib/Graph/ConnectionPoint.h"

#include "PVNLib/Core/Serialization.h"
#include "PVNLib/Graph/ClassInfo.h"
#include "PVNLib/Graph/ComponentManager.h"
#include "PVNLib/Graph/Controls/ControlComponent.h"
#include "PVNLib/Graph/Curve.h"
#include "PVNLib/Graph/FilterComponent.h"
#include "PVNLib/Graph/GroupRootComponents.h"
#include "PVNLib/Graph/Map.h"
#include "PVNLib/Graph/RootComponent.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Languages.h"
#include "Zelk_Core/Strings.h"

#include <algorithm>

using Zelk::Strings::format;
using namespace PVNLib::Serialization;

namespace PVNLib
{

ConnectionPoint::ConnectionPoint(ComponentManager* manager, const std::wstring& name, const std::wstring& caption,
                                 uint32_t type, uint32_t flags, uint32_t group_interface, RenderableComponent* owner)
    : FilterItem(manager), m_caption(caption), m_type(type), m_flags(flags), m_component(owner)
{
    try
    {
        set_name(name, false);
    }
    catch (...)
    {
        try
        {
            release();
        }
        catch (...)
        {
        }
        throw;
    }
    m_is_group_interface_point = (group_interface & 1) != 0;
}

ConnectionPoint::~ConnectionPoint()
{
    prepare_destruction();
}

void ConnectionPoint::release()
{
    Zelk::DeferredException deferred;
    if (m_source != nullptr)
    {
        deferred.run([&] { m_source->register_outgoing_connection(this, false); });
        m_source = nullptr;
    }
    if (m_proxy_control_component != nullptr)
        deferred.run([&] { drop_proxy_control_component(); });
    m_properties_list_handler.reset();
    m_property_handler.reset();
    deferred.run([&] { FilterItem::release(); });
    deferred.raise_if_any();
}

void ConnectionPoint::dispose()
{
    if (m_proxy_control_component != nullptr)
        drop_proxy_control_component();
    m_properties_list_handler.reset();
    m_property_handler.reset();
    FilterItem::dispose();
}

void ConnectionPoint::drop_proxy_control_component()
{
    ControlComponent* control = m_proxy_control_component;
    m_proxy_control_component = nullptr;
    control->set_proxy_connection_point(nullptr);
}

const ClassInfo& ConnectionPoint::get_class_info() const
{
    throw Zelk::RuntimeError(
        format(L"Class information is not supported for connection point %ls.", describe().c_str()));
}

std::wstring ConnectionPoint::get_title() const
{
    if (is_controlled())
        return format(L"Remapper (%ls to %ls)",
                      get_source_control_component().get_class_info().get_display_name().c_str(),
                      get_remapper_target_name().c_str());
    return format(L"Connection Point '%ls'", get_name().c_str());
}

std::wstring ConnectionPoint::describe() const
{
    const std::wstring owner_name = m_component != nullptr ? m_component->get_name() : std::wstring();
    return format(L"'%ls', component '%ls'(%ls)", get_name().c_str(), owner_name.c_str(),
                  Zelk::describe_object(m_component).c_str());
}

// ---- Construction checks ----

void ConnectionPoint::check_construction_type(uint32_t type, uint32_t accepted) const
{
    if (type != accepted)
        throw Zelk::RuntimeError(format(L"Unexpected type %i provided to construct the connection point of type %ls.",
                                        static_cast<int>(type), Zelk::describe_object(this).c_str()));
}

void ConnectionPoint::check_construction_type(uint32_t type, uint32_t accepted, uint32_t other_accepted) const
{
    if (type != accepted && type != other_accepted)
        throw Zelk::RuntimeError(format(L"Unexpected type %i provided to construct the connection point of type %ls.",
                                        static_cast<int>(type), Zelk::describe_object(this).c_str()));
}

uint64_t ConnectionPoint::check_construction_types(uint32_t type, const std::vector<uint32_t>& accepted) const
{
    auto it = std::find(accepted.begin(), accepted.end(), type);
    if (it != accepted.end())
        return static_cast<uint64_t>(it - accepted.begin());
    std::wstring list;
    for (size_t i = 0; i < accepted.size(); ++i)
    {
        if (i > 0)
            list += L", ";
        list += std::to_wstring(accepted[i]);
    }
    throw Zelk::RuntimeError(
        format(L"Unexpected types %ls were provided to construct the connection point of type %ls.", list.c_str(),
               Zelk::describe_object(this).c_str()));
}

void ConnectionPoint::check_optional_flags(uint32_t flags, uint32_t accepted_mask) const
{
    if ((flags & ~accepted_mask) != 0)
        throw Zelk::ArgumentError(format(
            L"Unsupported optional connection point flags in connection point '%ls'('%ls'), owner component class '%ls'.",
            get_name().c_str(), Zelk::describe_object(this).c_str(), Zelk::describe_object(m_component).c_str()));
}

// ---- State ----

void ConnectionPoint::set_visible(bool visible)
{
    if (visible == m_is_visible)
        return;
    if (!visible)
        connect(nullptr);
    m_is_visible = visible;
    on_visibility_changed();
    notify_changed();
}

void ConnectionPoint::set_high_precision(bool high_precision)
{
    if (m_source != nullptr)
        throw Zelk::StateError(
            format(L"Cannot set high precision flag for connected connection point %ls.", describe().c_str()));
    m_is_high_precision = high_precision;
}

void ConnectionPoint::set_derivative(bool derivative)
{
    if (m_source != nullptr)
        throw Zelk::StateError(
            format(L"Cannot set derivative flag for connected connection point %ls.", describe().c_str()));
    m_is_derivative = derivative;
}

void ConnectionPoint::set_properties_list_handler(Zelk::Events::BaseEventInvokeAdapter* adapter)
{
    m_properties_list_handler.reset(adapter);
    set_event_driven(true);
}

void ConnectionPoint::set_property_handler(Zelk::Events::BaseEventInvokeAdapter* adapter)
{
    m_property_handler.reset(adapter);
    set_event_driven(true);
}

// ---- Connection ----

int32_t ConnectionPoint::check_connection(RenderableComponent* candidate) const
{
    if (dynamic_cast<const RootComponent*>(candidate) != nullptr)
        return CONNECTION_ROOT;
    if (dynamic_cast<const MapGroupRootComponent*>(candidate) != nullptr)
        return CONNECTION_GROUP_ROOT;
    if (m_component->is_connected_to(candidate, false))
        return CONNECTION_LOOPED;
    if (m_component->get_group_name() != candidate->get_group_name())
        return CONNECTION_DIFFERENT_GROUPS;
    if (m_component->get_master_component() == candidate)
        return CONNECTION_OWN_MASTER;
    return check_class_connection(candidate->get_class_info());
}

void ConnectionPoint::connect(RenderableComponent* candidate)
{
    if (candidate == m_source)
        return;
    if (!m_is_visible)
        throw Zelk::StateError(format(L"Cannot connect component %ls to the invisible connection point %ls.",
                                      candidate != nullptr ? Zelk::describe_object(candidate).c_str() : L"<null>",
                                      describe().c_str()));
    if (candidate != nullptr)
    {
        const int32_t result = check_connection(candidate);
        const wchar_t* candidate_name = candidate->get_name().c_str();
        switch (result)
        {
        case CONNECTION_ALLOWED:
            break;
        case CONNECTION_INCOMPATIBLE:
            throw Zelk::RuntimeError(format(L"Cannot connect incompatible component '%ls' to connection point %ls.",
                                            candidate_name, describe().c_str()));
        case CONNECTION_LOOPED:
            throw Zelk::RuntimeError(format(L"Cannot connect looped component '%ls' to connection point %ls.",
                                            candidate_name, describe().c_str()));
        case CONNECTION_DIFFERENT_GROUPS:
            throw Zelk::RuntimeError(
                format(L"Cannot connect component '%ls' to connection point %ls because they are in different groups.",
                       candidate_name, describe().c_str()));
        case CONNECTION_UNCONNECTABLE:
            throw Zelk::RuntimeError(format(L"Cannot connect component '%ls' to unconnectable connection point %ls.",
                                            candidate_name, describe().c_str()));
        case CONNECTION_NEEDS_SAMPLABLE:
            throw Zelk::RuntimeError(
                format(L"Connection point '%ls' requires samplable connected component.", describe().c_str()));
        case CONNECTION_ROOT:
            throw Zelk::RuntimeError(L"The root component cannot be connected to any connection points.");
        case CONNECTION_GROUP_ROOT:
            throw Zelk::RuntimeError(L"The root component of a group cannot be connected to any connection points.");
        case CONNECTION_OWN_MASTER:
            throw Zelk::RuntimeError(L"The master component couldn't be connected to his own slave component.");
        default:
            throw Zelk::StateError(format(L"Invalid connection result %i.", result));
        }
        if (m_source != nullptr)
            m_source->register_outgoing_connection(this, false);
        m_source = candidate;
        candidate->register_outgoing_connection(this, true);
    }
    else
    {
        m_source->register_outgoing_connection(this, false);
        m_source = nullptr;
    }
    on_connection_changed();
    notify_changed();
}

bool ConnectionPoint::has_samplable_source() const
{
    return m_source != nullptr && m_source->has_samplable_source();
}

RenderableComponent* ConnectionPoint::get_connected_component() const
{
    if (m_source == nullptr)
        throw Zelk::RuntimeError(format(L"Unconnected connection point %ls.", describe().c_str()));
    return m_source;
}

Perks ConnectionPoint::get_connected_component_perks(PerksMemo& memo) const
{
    if (!has_connected_component())
        throw Zelk::StateError(
            format(L"Cannot get connected component perks in connection point %ls.", describe().c_str()));
    return get_connected_component()->get_perks(memo);
}

bool ConnectionPoint::is_controlled() const
{
    return m_source != nullptr && dynamic_cast<ControlComponent*>(m_source) != nullptr;
}

ControlComponent& ConnectionPoint::get_source_control_component() const
{
    RenderableComponent* source = get_connected_component();
    auto* control = dynamic_cast<ControlComponent*>(source);
    if (control == nullptr)
        throw Zelk::RuntimeError(format(L"Connected component %ls is not a control component (connection point %ls).",
                                        Zelk::describe_object(source).c_str(), describe().c_str()));
    return *control;
}

Map* ConnectionPoint::get_map_source() const
{
    RenderableComponent* source = get_connected_component();
    auto* map = dynamic_cast<Map*>(source->get_samplable_source());
    if (map == nullptr)
        throw Zelk::RuntimeError(format(L"Connected component %ls is not a map (connection point %ls).",
                                        Zelk::describe_object(source).c_str(), describe().c_str()));
    return map;
}

Curve* ConnectionPoint::get_curve_source() const
{
    RenderableComponent* source = get_connected_component();
    auto* curve = dynamic_cast<Curve*>(source->get_samplable_source());
    if (curve == nullptr)
        throw Zelk::RuntimeError(format(L"Connected component %ls is not a curve (connection point %ls).",
                                        Zelk::describe_object(source).c_str(), describe().c_str()));
    return curve;
}

void ConnectionPoint::set_proxy_control_component(ControlComponent* control)
{
    if (control == m_proxy_control_component)
        return;
    if (m_proxy_control_component != nullptr)
        drop_proxy_control_component();
    m_proxy_control_component = control;
    on_proxy_control_changed();
    if (control != nullptr)
        control->set_proxy_connection_point(this);
}

void ConnectionPoint::notify_changed()
{
    // The proxy control handles the change under the manager's invalidation lock; the owner then propagates it.
    ComponentManager* manager = get_component_manager();
    manager->lock_notifications();
    try
    {
        if (m_proxy_control_component != nullptr)
            m_proxy_control_component->on_proxy_changed();
    }
    catch (...)
    {
        manager->unlock_notifications();
        throw;
    }
    manager->unlock_notifications();
    m_component->notify_changed(this);
}

// ---- Control link and remapping ----

void ConnectionPoint::connected_control_value_changed(const ControlComponent& control, bool force)
{
    if (&control != &get_source_control_component())
        Zelk::Helpers::raise_check_failed("&control == &get_source_control_component()", L"invalid control",
                                          "connected_control_value_changed", __FILE__, __LINE__);
    if (force)
        notify_changed();
}

void ConnectionPoint::control_component_use_remapping_change(const ControlComponent& control)
{
    if (&control != &get_source_control_component())
        Zelk::Helpers::raise_check_failed("&control == &get_source_control_component()", L"invalid control",
                                          "control_component_use_remapping_change", __FILE__, __LINE__);
    notify_changed();
}

bool ConnectionPoint::is_remapping_used() const
{
    if (!is_controlled())
        throw Zelk::StateError(
            format(L"Cannot get remapping state for uncontrolled connection point %ls.", describe().c_str()));
    return get_source_control_component().is_remapping_used();
}

void ConnectionPoint::check_remapper_property(const std::wstring& name, const std::vector<uint32_t>& allowed_types,
                                              uint32_t interface_id, bool setting) const
{
    if ((interface_id & 0x80) != 0)
        return;
    if (!is_controlled() || !is_remapping_used())
        throw Zelk::StateError(
            format(L"Remapper property '%ls' is not available due to whether connection point is "
                   L"not controlled or 'use remapper' setting is turned off (connection point '%ls').",
                   name.c_str(), describe().c_str()));
    const uint32_t type = get_source_control_component().get_control_type();
    if (std::find(allowed_types.begin(), allowed_types.end(), type) == allowed_types.end())
        throw Zelk::StateError(format(setting ? L"Unable to set property '%ls' because of incompatible connected "
                                                L"control type for connection point %ls."
                                              : L"Unable to get property '%ls' because of incompatible connected "
                                                L"control type for connection point %ls.",
                                      name.c_str(), describe().c_str()));
}

void ConnectionPoint::check_remapper_property_get(const std::wstring& name, uint32_t allowed_type,
                                                  uint32_t interface_id) const
{
    check_remapper_property(name, {allowed_type}, interface_id, false);
}

void ConnectionPoint::check_remapper_property_get(const std::wstring& name, const std::vector<uint32_t>& allowed_types,
                                                  uint32_t interface_id) const
{
    check_remapper_property(name, allowed_types, interface_id, false);
}

void ConnectionPoint::check_remapper_property_set(const std::wstring& name, uint32_t allowed_type,
                                                  uint32_t interface_id) const
{
    check_remapper_property(name, {allowed_type}, interface_id, true);
}

void ConnectionPoint::check_remapper_property_set(const std::wstring& name, const std::vector<uint32_t>& allowed_types,
                                                  uint32_t interface_id) const
{
    check_remapper_property(name, allowed_types, interface_id, true);
}

void ConnectionPoint::store(DataItem& item) const
{
    store_value(item);
    store_source(item);
}

void ConnectionPoint::store_source(DataItem& item) const
{
    if (m_source == nullptr)
        return;
    const std::wstring& name =
        m_source->get_group_name().empty() ? m_source->get_name() : m_source->get_name_in_group();
    item.add_parameter(TYPE_ID, L"source").set_id(name);
    if (is_controlled())
        store_remapper(item);
}

double ConnectionPoint::remap_value(double value, double source_minimum, double source_maximum, double target_minimum,
                                    double target_maximum)
{
    if (source_minimum == source_maximum)
        throw Zelk::ArgumentError(L"Cannot remap value because of zero initial range.");
    const double t = (value - source_minimum) / (source_maximum - source_minimum);
    double r = (target_maximum - target_minimum) * t + target_minimum;
    if (r >= target_maximum)
        r = target_maximum;
    if (r <= target_minimum)
        r = target_minimum;
    return r;
}

bool ConnectionPoint::is_connection_sensible() const
{
    if (!is_controlled())
        throw Zelk::StateError(
            format(L"Cannot get connection sensibility state because of connection point %ls is not controlled.",
                   describe().c_str()));
    const SensibleConnections connections = get_sensible_connections();
    return connections.count(static_cast<int32_t>(get_source_control_component().get_control_type())) != 0;
}

int32_t ConnectionPoint::get_preferred_connection() const
{
    int32_t preferred = -1;
    int preferred_count = 0;
    for (const auto& entry : get_sensible_connections())
        if (entry.second)
        {
            preferred = entry.first;
            ++preferred_count;
        }
    if (preferred_count != 1)
        throw Zelk::StateError(
            format(L"Connection point '%ls' has invalid preferred connection info.", get_name().c_str()));
    return preferred;
}

ConnectionPoint::SensibleConnections ConnectionPoint::get_sensible_connections() const
{
    throw Zelk::RuntimeError(
        format(L"Sensible connection is not available for connection point %ls.", describe().c_str()));
}

// ---- Properties ----

Property ConnectionPoint::make_property(const std::wstring& name, const std::wstring& display_name, uint32_t type,
                                        uint32_t kind, uint32_t interface_id, bool read_only) const
{
    return Property(*m_component, name, display_name, type, kind, interface_id, read_only);
}

void ConnectionPoint::raise_not_controlled() const
{
    throw Zelk::StateError(
        format(L"Cannot evaluate remapper value for non-controlled connection point %ls.", describe().c_str()));
}

void ConnectionPoint::raise_proxy_not_supported() const
{
    throw Zelk::StateError(format(L"Proxy interface is not supported by non-group connection point '%ls'(%ls).",
                                  get_name().c_str(), Zelk::describe_object(this).c_str()));
}

void ConnectionPoint::get_properties(PropertiesList& properties, uint32_t interface_mask) const
{
    if ((interface_mask & PROPERTY_INTERFACE_PROXY) != 0 && interface_mask != PROPERTY_INTERFACE_ALL)
        properties.push_back(get_property(get_name(), PROPERTY_INTERFACE_PROXY));
    if (m_properties_list_handler && !m_properties_list_handler_suppressed)
    {
        GetPropertiesListEventArgs args(*this, properties, interface_mask);
        Zelk::Events::invoke_as_raised(*m_properties_list_handler, args);
    }
    FilterItem::get_properties(properties, interface_mask);
}

Property ConnectionPoint::get_property(const std::wstring& name, uint32_t interface_id) const
{
    if (name == L"Name")
    {
        Property property = make_property(L"Name", L"Name", PROPERTY_LOCALIZED_STRING, 1, interface_id,
                                          m_proxy_control_component == nullptr);
        property.set_localized_string(Zelk::LocalizedString(m_caption, Zelk::Languages::get_current_language()));
        return property;
    }
    if (m_property_handler && !m_property_handler_suppressed)
    {
        GetPropertyEventArgs args(*this, name, interface_id);
        Zelk::Events::invoke_as_raised(*m_property_handler, args);
        if (args.result)
            return *args.result;
    }
    return FilterItem::get_property(name, interface_id);
}

void ConnectionPoint::set_property(const Property& property)
{
    if (property.get_name() == L"Name")
    {
        m_caption = property.get_localized_string().get_value();
        return;
    }
    if ((property.get_interface() & PROPERTY_INTERFACE_PROXY) != 0 && !m_is_group_interface_point)
        throw Zelk::RuntimeError(format(L"Connection point '%ls'(%ls) does not support proxy property %ls because it "
                                        L"is not belongs to a group interface.",
                                        get_name().c_str(), Zelk::describe_object(this).c_str(),
                                        property.get_name().c_str()));
    FilterItem::set_property(property);
}

// ---- Typed value interface: the base refuses every kind ----

namespace
{

[[noreturn]] void raise_value_type(const wchar_t* pattern, const ConnectionPoint& point)
{
    throw InvalidConnectionValueType(format(pattern, point.describe().c_str()));
}

} // namespace

bool ConnectionPoint::get_bool_value() const
{
    raise_value_type(L"Incompatible type (bool) for connection point %ls.", *this);
}

uint32_t ConnectionPoint::get_unsigned_value() const
{
    raise_value_type(L"Incompatible type (unsigned) for connection point %ls.", *this);
}

double ConnectionPoint::get_real_value() const
{
    raise_value_type(L"Incompatible type (real) for connection point %ls.", *this);
}

double ConnectionPoint::get_big_value() const
{
    raise_value_type(L"Incompatible type (value) for connection point %ls.", *this);
}

RGBAColor ConnectionPoint::get_color_value() const
{
    raise_value_type(L"Incompatible type (color) for connection point %ls.", *this);
}

Map* ConnectionPoint::get_map() const
{
    raise_value_type(L"Incompatible type (map) for connection point %ls.", *this);
}

Curve* ConnectionPoint::get_curve() const
{
    raise_value_type(L"Incompatible type (curve) for connection point %ls.", *this);
}

SamplableComponent* ConnectionPoint::get_samplable_component() const
{
    raise_value_type(L"Cannot get samplable component for connection point %ls.", *this);
}

void ConnectionPoint::set_bool_value(bool)
{
    raise_value_type(L"Incompatible type (bool) for connection point %ls.", *this);
}

void ConnectionPoint::set_bool_value_ex(bool)
{
    raise_value_type(L"Incompatible type (bool) for connection point %ls.", *this);
}

void ConnectionPoint::apply_default_bool_value(const DataItem*, bool)
{
    raise_value_type(L"Incompatible default value type (bool) for connection point %ls.", *this);
}

void ConnectionPoint::set_unsigned_value(uint32_t)
{
    raise_value_type(L"Incompatible type (unsigned) for connection point %ls.", *this);
}

void ConnectionPoint::set_unsigned_value_ex(uint32_t)
{
    raise_value_type(L"Incompatible type (unsigned) for connection point %ls.", *this);
}

void ConnectionPoint::apply_default_unsigned_value(const DataItem*, uint32_t)
{
    raise_value_type(L"Incompatible default value type (unsigned) for connection point %ls.", *this);
}

void ConnectionPoint::set_real_value(double)
{
    raise_value_type(L"Incompatible type (real) for connection point %ls.", *this);
}

void ConnectionPoint::set_real_value_ex(double)
{
    raise_value_type(L"Incompatible type (real) for connection point %ls.", *this);
}

void ConnectionPoint::apply_default_real_value(const DataItem*, double)
{
    raise_value_type(L"Incompatible default value type (double) for connection point %ls.", *this);
}

void ConnectionPoint::set_big_value(double)
{
    raise_value_type(L"Incompatible type (value) for connection point %ls.", *this);
}

void ConnectionPoint::set_big_value_ex(double)
{
    raise_value_type(L"Incompatible type (value) for connection point %ls.", *this);
}

void ConnectionPoint::apply_default_big_value(const DataItem*, double)
{
    raise_value_type(L"Incompatible default value type (value) for connection point %ls.", *this);
}

void ConnectionPoint::set_color_value(const RGBAColor&)
{
    raise_value_type(L"Incompatible type (color) for connection point %ls.", *this);
}

void ConnectionPoint::set_color_value_ex(const RGBAColor&)
{
    raise_value_type(L"Incompatible type (color) for connection point %ls.", *this);
}

void ConnectionPoint::apply_default_color_value(const DataItem*, const RGBAColor&)
{
    raise_value_type(L"Incompatible default value type (color) for connection point %ls.", *this);
}

void ConnectionPoint::get_input_range(uint32_t&, uint32_t&) const
{
    throw Zelk::StateError(format(L"Cannot get input range (unsigned) for connection point %ls.", describe().c_str()));
}

void ConnectionPoint::get_unsigned_range(uint32_t&, uint32_t&) const
{
    throw Zelk::StateError(format(L"Cannot get range (unsigned) for the connection point %ls.", describe().c_str()));
}

void ConnectionPoint::set_unsigned_range(uint32_t, uint32_t)
{
    throw Zelk::StateError(format(L"Cannot set range (unsigned) for connection point %ls.", describe().c_str()));
}

void ConnectionPoint::get_real_range(double&, double&) const
{
    throw Zelk::StateError(format(L"Cannot get range (real) for the connection point %ls.", describe().c_str()));
}

void ConnectionPoint::set_real_range(double, double)
{
    throw Zelk::StateError(format(L"Cannot set range (real) for connection point %ls.", describe().c_str()));
}

void ConnectionPoint::set_real_ui_range(double, double)
{
    throw Zelk::StateError(format(L"Cannot set ui range (real) for connection point %ls.", describe().c_str()));
}

void ConnectionPoint::set_value_from_control(const ControlComponent&)
{
    throw Zelk::StateError(
        format(L"Cannot set value taken from control component for connection point %ls.", describe().c_str()));
}

const std::wstring& ConnectionPoint::get_string(uint32_t) const
{
    raise_value_type(L"Incompatible type (string) for connection point %ls.", *this);
}

void ConnectionPoint::add_string(const std::wstring&)
{
    raise_value_type(L"Incompatible type (string) for connection point %ls.", *this);
}

// The 49 conversions refuse with "Invalid conversion from <source> to <target> ...".
#define PVNLIB_DEFINE_CONVERSION(name, signature, source_word, target_word, result)                           \
    result ConnectionPoint::name signature const                                                              \
    {                                                                                                         \
        throw InvalidConversion(                                                                              \
            format(L"Invalid conversion from " source_word L" to " target_word L" for connection point %ls.", \
                   describe().c_str()));                                                                      \
    }

#define PVNLIB_DEFINE_CONVERSIONS(target, target_word, result)                                                 \
    PVNLIB_DEFINE_CONVERSION(convert_bool_to_##target, (bool), L"bool", target_word, result)                   \
    PVNLIB_DEFINE_CONVERSION(convert_unsigned_to_##target, (uint32_t), L"unsigned", target_word, result)       \
    PVNLIB_DEFINE_CONVERSION(convert_ranged_unsigned_to_##target, (uint32_t, uint32_t, uint32_t), L"unsigned", \
                             target_word, result)                                                              \
    PVNLIB_DEFINE_CONVERSION(convert_real_to_##target, (double), L"real", target_word, result)                 \
    PVNLIB_DEFINE_CONVERSION(convert_big_value_to_##target, (double), L"value", target_word, result)           \
    PVNLIB_DEFINE_CONVERSION(convert_angle_to_##target, (double), L"angle", target_word, result)               \
    PVNLIB_DEFINE_CONVERSION(convert_color_to_##target, (const RGBAColor&), L"color", target_word, result)

PVNLIB_DEFINE_CONVERSIONS(bool, L"bool", bool)
PVNLIB_DEFINE_CONVERSIONS(unsigned, L"unsigned", uint32_t)
PVNLIB_DEFINE_CONVERSIONS(real, L"real", double)
PVNLIB_DEFINE_CONVERSIONS(big_value, L"value", double)
PVNLIB_DEFINE_CONVERSIONS(angle, L"angle", double)
PVNLIB_DEFINE_CONVERSIONS(color, L"color", RGBAColor)
PVNLIB_DEFINE_CONVERSIONS(list, L"list", uint32_t)

#undef PVNLIB_DEFINE_CONVERSIONS
#undef PVNLIB_DEFINE_CONVERSION

} // namespace PVNLib
