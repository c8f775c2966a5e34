/*
 * Supplies a function of one variable to the owning component from a connection, from a default
 * curve the point creates, or from a named preset shared through the component manager. The
 * required flag is fixed during construction and decides which of the last two applies: a required
 * point works with its default curve, another one with a list of preset names and the stored
 * index. The sources meet in get_curve, which the samplable getter and the perks of a non-required
 * point go through. Presets are attached on demand by const getters, so release and dispose ask
 * the manager whether one is held before giving it back.
 */
#include "PVNLib/Graph/ConnectionPoints/CurveConnectionPoint.h"

#include "PVNLib/Graph/ClassInfo.h"
#include "PVNLib/Graph/ComponentInterfaceDescription.h"
#include "PVNLib/Graph/ComponentManager.h"
#include "PVNLib/Graph/ConnectionPoints/PointHelpers.h"
#include "PVNLib/Graph/Curve.h"

#include "Zelk_Core/Strings.h"

#include <exception>
#include <functional>

using Zelk::Strings::format;
using namespace PVNLib::Serialization;

namespace PVNLib
{

CurveConnectionPoint::CurveConnectionPoint(ComponentManager* manager, const std::wstring& name,
                                           const std::wstring& caption, uint32_t type, uint32_t flags,
                                           uint32_t group_interface, RenderableComponent* owner)
    : StringListConnectionPoint(manager, name, caption, type, flags, group_interface, owner, 4)
{
    // The destructor does not run for an object whose constructor throws, so the body catches
    // everything, undoes its own work and then passes the error on.
    try
    {
        check_construction_type(type, CONNECTION_POINT_CURVE);
        check_optional_flags(flags, CONNECTION_POINT_SELF_SUPPLIED | CONNECTION_POINT_REQUIRED);
        m_is_required = (flags & CONNECTION_POINT_REQUIRED) != 0;
        // Remembers the flag as it was passed in. on_proxy_control_changed toggles the live flag
        // later and needs this value to put it back.
        m_initially_self_supplied = (flags & CONNECTION_POINT_SELF_SUPPLIED) != 0;
        // A self-supplied required point leaves here without a default curve. The "Linear" preset
        // goes through the check in add_string, so construction fails with a StateError if the
        // manager does not know that preset.
        if (m_is_required)
            create_default_curve();
        else
            add_string(L"Linear");
    }
    catch (...)
    {
        abandon_construction();
        throw;
    }
}

void CurveConnectionPoint::abandon_construction()
{
    // The half-built point is released, then disposed; a framework error of the release replaces the
    // construction failure, after the disposal.
    std::exception_ptr release_failure;
    // A failing release must not prevent the disposal below. Only a Zelk::Exception is kept for
    // the end; anything else is dropped, and the constructor then rethrows its own error.
    try
    {
        release();
    }
    catch (const Zelk::Exception&)
    {
        release_failure = std::current_exception();
    }
    catch (...)
    {
    }
    try
    {
        dispose();
    }
    catch (...)
    {
    }
    if (release_failure)
        std::rethrow_exception(release_failure);
}

CurveConnectionPoint::~CurveConnectionPoint()
{
    prepare_destruction();
}

// The steps run through the deferred object so that an error in an early one does not keep the
// base release from running. The error comes out only at the last line.
void CurveConnectionPoint::release()
{
    Zelk::DeferredException deferred;
    ComponentManager* manager = get_component_manager();
    deferred.run([&] {
        if (manager->has_curve_preset(this))
            manager->release_curve_preset(this);
    });
    // A failed preset release skips the default curve, which the point then keeps for its disposal.
    if (!deferred.has_exception())
        PointHelpers::release_placeholder(*this, m_default_curve, deferred);
    deferred.run([&] { ConnectionPoint::release(); });
    deferred.raise_if_any();
}

// Asks the manager again instead of relying on release, so it covers a point whose preset was
// already given back as well as one whose release failed half-way.
void CurveConnectionPoint::dispose()
{
    ComponentManager* manager = get_component_manager();
    if (manager->has_curve_preset(this))
        manager->release_curve_preset(this);
    PointHelpers::remove_placeholder(*this, m_default_curve);
}

// Does nothing for a self-supplied point. m_default_curve can therefore be null on a required
// point, and code that reads it has to test for that.
void CurveConnectionPoint::create_default_curve()
{
    if (!is_self_supplied())
        PointHelpers::create_placeholder(*this, L"DefaultCurve", m_default_curve);
}

void CurveConnectionPoint::on_visibility_changed()
{
    if (m_default_curve != nullptr)
        PointHelpers::update_placeholder_visibility(*this, *m_default_curve);
}

// Keeps the default curve and the self-supplied flag in step with the proxy control. With a proxy
// present the point counts as self-supplied and has no default curve; without one it returns to
// the state it was constructed in.
void CurveConnectionPoint::on_proxy_control_changed()
{
    PointHelpers::remove_placeholder(*this, m_default_curve);
    if (get_proxy_control_component() == nullptr)
    {
        // The flag is restored before the curve is created, because create_default_curve reads it.
        // A required point constructed without the flag had it set by the proxy; were it still set
        // here, no default curve would appear.
        if (is_self_supplied() != m_initially_self_supplied)
            toggle_flags(CONNECTION_POINT_SELF_SUPPLIED);
        if (m_is_required)
            create_default_curve();
    }
    else if (!is_self_supplied())
    {
        toggle_flags(CONNECTION_POINT_SELF_SUPPLIED);
    }
}

// ---- Strings ----

void CurveConnectionPoint::check_list_use(ListUse use) const
{
    // The list belongs to non-required points only, so for them the check passes at once. On a
    // required point each listed use throws, with a message naming the operation that was tried.
    if (!m_is_required)
        return;
    switch (use)
    {
    case ListUse::COUNT:
        throw Zelk::RuntimeError(format(L"Strings count getter available for non-required connection points %ls.",
                                        Zelk::describe_object(this).c_str()));
    case ListUse::STRING:
        throw Zelk::RuntimeError(format(L"Strings getter available for non-required connection points %ls.",
                                        Zelk::describe_object(this).c_str()));
    case ListUse::INDEX_CHECK:
        throw Zelk::RuntimeError(L"Range checks are available for non-required connection points only.");
    case ListUse::VALUE_GET:
        throw Zelk::RuntimeError(
            format(L"Cannot get unsigned value for required connection point %ls.", describe().c_str()));
    case ListUse::VALUE_SET:
        throw Zelk::RuntimeError(
            format(L"Cannot set unsigned value for required connection point %ls.", describe().c_str()));
    case ListUse::REMAPPER:
        throw Zelk::RuntimeError(L"Remapper settings are available for non-required connection points only.");
    case ListUse::CONVERSION:
        throw Zelk::RuntimeError(L"Conversions to list are available for non-required connection points only.");
    }
}

void CurveConnectionPoint::add_string(const std::wstring& text)
{
    if (m_is_required)
        throw Zelk::RuntimeError(format(L"Strings adder available for non-required connection points %ls.",
                                        Zelk::describe_object(this).c_str()));
    ComponentManager* manager = get_component_manager();
    // Checking the name on entry means a wrong preset is reported when it is added, not later when
    // get_preset_curve tries to attach it.
    if (!manager->is_curve_preset(text))
        throw Zelk::StateError(format(L"Curve preset '%ls' could not be found in component manager %p, connection "
                                      L"point %ls.",
                                      text.c_str(), static_cast<const void*>(manager), describe().c_str()));
    StringListConnectionPoint::add_string(text);
}

// ---- Value and curve ----

Curve* CurveConnectionPoint::get_preset_curve(uint32_t index) const
{
    if (m_is_required)
        throw Zelk::RuntimeError(L"Internal curve getter is available for non-required connection points only.");
    // The name is looked up by index and the preset is attached for this point, which makes the
    // manager record a hold that release or dispose ends. The attach call takes a non-const point,
    // hence the cast in this const getter.
    const std::wstring& name = get_string(index);
    SamplableComponent* preset =
        get_component_manager()->attach_curve_preset(name, const_cast<CurveConnectionPoint*>(this));
    auto* curve = dynamic_cast<Curve*>(preset);
    if (curve == nullptr)
        Zelk::raise_type_cast_error(preset, "PVNLib::Curve");
    return curve;
}

Curve* CurveConnectionPoint::get_curve() const
{
    if (is_connected())
    {
        // A connection that is not a control, or a control with a samplable source of its own,
        // delivers the curve directly. Any other control delivers a number, which becomes a list
        // index.
        if (!is_controlled() || get_source_control_component().has_samplable_source())
            return get_curve_source();
        // The remapped number comes from outside the point, so it passes through limit_index
        // before it is used to pick a preset.
        return get_preset_curve(limit_index(get_source_control_component().get_remapped_unsigned(*this)));
    }
    if (m_is_required)
    {
        // Reached when nothing is connected and no default curve was created, as happens for a
        // self-supplied required point.
        if (m_default_curve == nullptr)
            throw Zelk::StateError(format(L"Unable to get curve in the connection point %ls (%ls) : default curve is "
                                          L"not initialized",
                                          get_name().c_str(), get_component()->get_name().c_str()));
        auto* curve = dynamic_cast<Curve*>(m_default_curve);
        if (curve == nullptr)
            Zelk::raise_type_cast_error(m_default_curve, "PVNLib::Curve");
        return curve;
    }
    return get_preset_curve(get_stored_index());
}

SamplableComponent* CurveConnectionPoint::get_samplable_component() const
{
    return get_curve();
}

// ---- Connection ----

int32_t CurveConnectionPoint::check_class_connection(const ClassInfo& info) const
{
    return PointHelpers::class_connection_result(info, CONNECTION_INCOMPATIBLE, CONNECTION_ALLOWED,
                                                 m_is_required ? CONNECTION_NEEDS_SAMPLABLE : CONNECTION_ALLOWED);
}

bool CurveConnectionPoint::has_samplable_source() const
{
    // A non-required point can fall back on its selected preset, so it reports a source even while
    // nothing is connected.
    if (!m_is_required)
        return true;
    return is_connected() || m_default_curve != nullptr;
}

bool CurveConnectionPoint::has_connected_component() const
{
    // The selected preset counts as a connected component here, so visibility alone decides.
    if (!m_is_required)
        return is_visible();
    return is_visible() && (is_connected() || m_default_curve != nullptr);
}

Perks CurveConnectionPoint::get_connected_component_perks(PerksMemo& memo) const
{
    if (!has_connected_component())
        throw Zelk::StateError(
            format(L"Cannot get connected component perks in the connection point %ls.", describe().c_str()));
    // Goes through get_curve, so the perks are those of the curve in effect, and asking for them
    // may attach a preset.
    if (!m_is_required)
        return get_curve()->get_perks(memo);
    if (is_connected())
        return ConnectionPoint::get_connected_component_perks(memo);
    if (m_default_curve != nullptr)
        return m_default_curve->get_perks(memo);
    throw Zelk::StateError(format(L"Unable to get component perks in the connection point %ls (%ls) : default curve is "
                                  L"not initialized",
                                  get_name().c_str(), get_component()->get_name().c_str()));
}

void CurveConnectionPoint::connected_control_value_changed(const ControlComponent& control, bool force)
{
    // A required point has no list into which a number could be converted, so it accepts
    // notifications from curve controls only.
    if (m_is_required && control.get_class_info().get_class_type() != CLASS_TYPE_CURVE)
        throw Zelk::RuntimeError(
            L"Connected numeric control value change interface are available for non-required connection points only.");
    // The values compared are list indices, so plain inequality of unsigned numbers is enough to
    // detect a change.
    PointHelpers::notify_control_value_change(*this, control, force, PVNLIB_POINT_CONVERSIONS(list),
                                              std::not_equal_to<uint32_t>(),
                                              [](uint32_t type) { return type == CONTROL_CURVE; });
}

std::wstring CurveConnectionPoint::get_remapper_target_name() const
{
    if (m_is_required)
        throw Zelk::StateError(format(L"Remappers are not supported by connection point %ls.", describe().c_str()));
    return L"List";
}

ConnectionPoint::SensibleConnections CurveConnectionPoint::get_sensible_connections() const
{
    SensibleConnections connections{{CONTROL_CURVE, true}};
    // The numeric controls make sense only where a list exists, since they select a preset by
    // index.
    if (!m_is_required)
    {
        connections[CONTROL_CHECKBOX] = false;
        connections[CONTROL_INT_SLIDER] = false;
    }
    return connections;
}

// ---- Properties ----

std::vector<ListItem> CurveConnectionPoint::make_list_items() const
{
    std::vector<ListItem> items;
    // Each item pairs the string kept in the list, which is the preset's key, with the name the
    // manager gives for that key.
    for (const std::wstring& name : get_strings())
        items.emplace_back(name, get_component_manager()->get_curve_preset_name(name));
    return items;
}

Property CurveConnectionPoint::get_own_property(const std::wstring& name, uint32_t interface_id) const
{
    PointHelpers::check_proxy_interface(*this, interface_id);
    if (is_connected())
        return PointHelpers::make_reference_property(*this, name, 4, interface_id, get_connected_component());
    // With nothing connected, a required point has no value to edit, so it shows a read-only
    // marker that differs by whether the default curve exists. Other points show the preset list.
    if (m_is_required)
        return make_property(name, get_display_name(),
                             m_default_curve != nullptr ? PROPERTY_MARKER_15 : PROPERTY_MARKER_17, 4, interface_id,
                             true);
    return make_own_list_property(name, 4, interface_id);
}

} // namespace PVNLib
