/*
 * Ties the life of a placeholder component to the point that needs it. Turning the point to
 * required creates the placeholder, connection and visibility changes switch its feeding on or
 * off, and release, dispose or dropping the requirement removes it. The queries then fall back to
 * it while no real source is connected. m_warning_component is the state they share, and null
 * means there is no placeholder.
 */
#include "PVNLib/Graph/ConnectionPoints/PlaceholderFedPoint.h"

#include "PVNLib/Graph/ComponentInterfaceDescription.h"
#include "PVNLib/Graph/ConnectionPoints/PointHelpers.h"
#include "PVNLib/Graph/Map.h"

namespace PVNLib
{

PlaceholderFedPoint::PlaceholderFedPoint(ComponentManager* manager, const std::wstring& name,
                                         const std::wstring& caption, uint32_t type, uint32_t flags,
                                         uint32_t group_interface, RenderableComponent* owner)
    : ConnectionPoint(manager, name, caption, type, flags, group_interface, owner)
{
}

void PlaceholderFedPoint::release()
{
    PointHelpers::release_with_placeholder(*this, m_warning_component);
}

void PlaceholderFedPoint::dispose()
{
    // Does nothing after release(), which has already cleared the pointer.
    PointHelpers::remove_placeholder(*this, m_warning_component);
    // Also lets a proxy control forget this point, so that a control outliving an unreleased point does not
    // reach it.
    ConnectionPoint::dispose();
}

void PlaceholderFedPoint::create_placeholder()
{
    // A self-supplied point keeps a null pointer, so the code below must allow for a required
    // point without a placeholder.
    if (!is_self_supplied())
        PointHelpers::create_placeholder(*this, get_placeholder_class(), m_warning_component);
}

void PlaceholderFedPoint::on_connection_changed()
{
    if (m_warning_component != nullptr)
        PointHelpers::update_placeholder_feeding(*this, *m_warning_component);
}

void PlaceholderFedPoint::on_visibility_changed()
{
    if (m_warning_component != nullptr)
        PointHelpers::update_placeholder_visibility(*this, *m_warning_component);
}

void PlaceholderFedPoint::switch_required(bool required)
{
    // The flag is toggled, not set, so a repeated call must stop here: a second
    // switch_required(true) would clear the flag while m_is_required stayed true.
    if (required == m_is_required)
        return;
    // Updated before the placeholder is created or removed, because both may notify listeners, who
    // should already see the new state.
    m_is_required = required;
    toggle_flags(CONNECTION_POINT_REQUIRED);
    if (required)
        create_placeholder();
    else
        PointHelpers::remove_placeholder(*this, m_warning_component);
}

bool PlaceholderFedPoint::switch_hdr(bool hdr)
{
    // Guards the toggle below in the same way and tells the caller that nothing changed.
    if (hdr == m_is_hdr)
        return false;
    m_is_hdr = hdr;
    toggle_flags(CONNECTION_POINT_HDR);
    return true;
}

void PlaceholderFedPoint::check_remapper_available() const
{
    if (m_is_required)
        throw Zelk::RuntimeError(L"Remapper settings are available for non-required connection points only.");
}

SamplableComponent* PlaceholderFedPoint::get_samplable_component() const
{
    return get_map();
}

bool PlaceholderFedPoint::has_samplable_source() const
{
    // Answers without looking at connections, since either a real source or the placeholder can
    // supply the map.
    if (m_is_required && m_warning_component != nullptr)
        return true;
    return ConnectionPoint::has_samplable_source();
}

RenderableComponent* PlaceholderFedPoint::get_connected_component() const
{
    return PointHelpers::get_source_or_placeholder(*this, m_warning_component);
}

bool PlaceholderFedPoint::has_connected_component() const
{
    return PointHelpers::has_fed_component(*this, m_is_required, m_warning_component);
}

Property PlaceholderFedPoint::make_placeholder_marker(const std::wstring& name, uint32_t interface_id) const
{
    return make_property(name, get_display_name(),
                         m_warning_component != nullptr ? PROPERTY_MARKER_15 : PROPERTY_MARKER_16, 2, interface_id,
                         true);
}

} // namespace PVNLib
