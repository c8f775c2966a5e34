/*
 * Gates map access and samplable queries on one flag, passing it to the PointHelpers functions
 * that raise the errors and rate source classes. The constructor leaves the flag false, so a
 * derived class must set it before the point can take a map.
 */
#include "PVNLib/Graph/ConnectionPoints/OptionallySamplablePoint.h"

#include "PVNLib/Graph/ConnectionPoints/PointHelpers.h"
#include "PVNLib/Graph/Map.h"

namespace PVNLib
{

OptionallySamplablePoint::OptionallySamplablePoint(ComponentManager* manager, const std::wstring& name,
                                                   const std::wstring& caption, uint32_t type, uint32_t flags,
                                                   uint32_t group_interface, RenderableComponent* owner)
    : ConnectionPoint(manager, name, caption, type, flags, group_interface, owner)
{
}

Map* OptionallySamplablePoint::get_map() const
{
    return PointHelpers::get_flagged_map(*this, m_is_samplable);
}

SamplableComponent* OptionallySamplablePoint::get_samplable_component() const
{
    return get_map();
}

int32_t OptionallySamplablePoint::check_class_connection(const ClassInfo& info) const
{
    // With the flag clear a map class yields CONNECTION_INCOMPATIBLE, yet a value class is still
    // allowed; curves are refused either way.
    return PointHelpers::class_connection_result(info, m_is_samplable ? CONNECTION_ALLOWED : CONNECTION_INCOMPATIBLE,
                                                 CONNECTION_INCOMPATIBLE, CONNECTION_ALLOWED);
}

bool OptionallySamplablePoint::has_samplable_source() const
{
    return m_is_samplable && ConnectionPoint::has_samplable_source();
}

bool OptionallySamplablePoint::has_connected_component() const
{
    // A point driven by a control but not samplable answers false here.
    return m_is_samplable && is_visible() && is_connected();
}

} // namespace PVNLib
