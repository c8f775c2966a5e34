// The interface through which samplable components describe the flow of samples between them.
#pragma once

namespace PVNLib
{

class ConnectionPoint;
class SamplableComponent;

class GraphView
{
public:
    virtual ~GraphView();

    // A flow from the source into the samplable component that owns the point.
    virtual void add_flow(SamplableComponent* source, ConnectionPoint* point) = 0;
    // A flow into an explicit target; only for flows that pass no connection point (the point is null).
    virtual void add_flow(SamplableComponent* source, ConnectionPoint* point, SamplableComponent* target) = 0;
    // Adds the component's vertex when it has none.
    virtual void add_vertex(SamplableComponent* component) = 0;
};

} // namespace PVNLib
