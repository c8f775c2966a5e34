/*
 * Implements a choice input that holds a stored index and, in its map variant, may be fed by a map
 * instead. The constructor settles m_is_map once from the samplable flag, and map access,
 * connection checks, suggested sources and the property form all branch on it. Most of the work
 * goes to PointHelpers with that flag, while the index and its list belong to the base class.
 */
#include "PVNLib/Graph/ConnectionPoints/ListConnectionPoint.h"

#include "PVNLib/Graph/ClassInfo.h"
#include "PVNLib/Graph/ComponentInterfaceDescription.h"
#include "PVNLib/Graph/ConnectionPoints/PointHelpers.h"
#include "PVNLib/Graph/Map.h"

#include <functional>

namespace PVNLib
{

ListConnectionPoint::ListConnectionPoint(ComponentManager* manager, const std::wstring& name,
                                         const std::wstring& caption, uint32_t type, uint32_t flags,
                                         uint32_t group_interface, RenderableComponent* owner)
    : StringListConnectionPoint(manager, name, caption, type, flags, group_interface, owner, 3)
{
    construct_connection_point(*this, [&] {
        check_construction_type(type, CONNECTION_POINT_LIST);
        check_optional_flags(flags, CONNECTION_POINT_SAMPLABLE);
        m_is_map = (flags & CONNECTION_POINT_SAMPLABLE) != 0;
    });
}

ListConnectionPoint::~ListConnectionPoint()
{
    // Called while the object is still a ListConnectionPoint; from a base destructor, virtual
    // calls would no longer reach the overrides here.
    prepare_destruction();
}

Map* ListConnectionPoint::get_map() const
{
    return PointHelpers::get_flagged_map(*this, m_is_map);
}

SamplableComponent* ListConnectionPoint::get_samplable_component() const
{
    return get_map();
}

void ListConnectionPoint::set_value_from_control(const ControlComponent& control)
{
    set_unsigned_value(control.get_unsigned());
}

// ---- Connection ----

int32_t ListConnectionPoint::check_class_connection(const ClassInfo& info) const
{
    return PointHelpers::class_connection_result(info, m_is_map ? CONNECTION_ALLOWED : CONNECTION_INCOMPATIBLE,
                                                 CONNECTION_INCOMPATIBLE, CONNECTION_ALLOWED);
}

bool ListConnectionPoint::has_samplable_source() const
{
    return m_is_map && ConnectionPoint::has_samplable_source();
}

bool ListConnectionPoint::has_connected_component() const
{
    // A plain list reports false even when a control drives it, and a hidden map list does so even
    // when connected.
    return m_is_map && is_visible() && is_connected();
}

void ListConnectionPoint::connected_control_value_changed(const ControlComponent& control, bool force)
{
    PointHelpers::notify_control_value_change(*this, control, force, PVNLIB_POINT_CONVERSIONS(list),
                                              std::not_equal_to<uint32_t>(), PointHelpers::is_map_control);
}

ConnectionPoint::SensibleConnections ListConnectionPoint::get_sensible_connections() const
{
    SensibleConnections connections{{CONTROL_INT_SLIDER, true}, {CONTROL_CHECKBOX, false}};
    if (m_is_map)
    {
        connections[CONTROL_COLOR_MAP] = false;
        connections[CONTROL_GRAYSCALE_MAP] = false;
    }
    return connections;
}

// ---- Properties ----

Property ListConnectionPoint::get_own_property(const std::wstring& name, uint32_t interface_id) const
{
    PointHelpers::check_proxy_interface(*this, interface_id);
    const uint32_t kind = m_is_map ? 2 : 3;
    // A map list shows a reference for a connection of either sort, map or control, while a plain
    // list does so only under a control. Otherwise the editable list is returned. Kind is 2 for a
    // map list and 3 for a plain one in both forms.
    if (m_is_map ? is_connected() : is_controlled())
        return PointHelpers::make_reference_property(*this, name, kind, interface_id, get_connected_component());
    return make_own_list_property(name, kind, interface_id);
}

} // namespace PVNLib
