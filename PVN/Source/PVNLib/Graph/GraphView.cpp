#include "PVNLib/Graph/GraphView.h"

#include "PVNLib/Graph/ConnectionPoint.h"
#include "PVNLib/Graph/GraphRepresentation.h"
#include "PVNLib/Graph/SamplableComponent.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"

namespace PVNLib
{

GraphView::~GraphView() = default;

namespace GraphDetail
{

void raise_invalid_flow_path()
{
    throw Zelk::RuntimeError(L"Invalid flow path, target component can be provided only if there is no real connection "
                             L"point between source and target components.");
}

void raise_cycle()
{
    throw Zelk::RuntimeError(L"Found a cycle in the sample flow map.");
}

void raise_missing_vertex(const SamplableComponent* component)
{
    throw Zelk::RuntimeError(
        Zelk::Strings::format(L"Data for the component %p('%ls') is missing in the graph representation.",
                              static_cast<const void*>(component), Zelk::describe_object(component).c_str()));
}

SamplableComponent* get_point_owner(ConnectionPoint* point)
{
    return Zelk::checked_cast<SamplableComponent>(point->get_component());
}

} // namespace GraphDetail

} // namespace PVNLib
