// A directed graph of samplable components: one vertex per component with its own data, and the
// edges of the flows between them, each through a connection point or through none.
#pragma once

#include "PVNLib/Graph/GraphView.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

namespace PVNLib
{

namespace GraphDetail
{
[[noreturn]] void raise_invalid_flow_path();
[[noreturn]] void raise_cycle();
[[noreturn]] void raise_missing_vertex(const SamplableComponent* component);
// The owner of the point as a samplable component; TypeCastError otherwise.
SamplableComponent* get_point_owner(ConnectionPoint* point);
} // namespace GraphDetail

// VertexData is built from the vertex's component: VertexData(SamplableComponent&).
template <class VertexData>
class GraphRepresentation : public GraphView
{
public:
    struct Vertex;
    // The vertex at the other end and the point the flow passes (null for none).
    using Edge = std::pair<Vertex*, ConnectionPoint*>;
    struct EdgeOrder
    {
        bool operator()(const Edge& a, const Edge& b) const
        {
            if (a.first != b.first)
                return std::less<Vertex*>()(a.first, b.first);
            return std::less<ConnectionPoint*>()(a.second, b.second);
        }
    };
    using Edges = std::set<Edge, EdgeOrder>;

    struct Vertex
    {
        explicit Vertex(SamplableComponent& component) : data(component) {}

        VertexData data;
        // 0 not visited, 1 being visited, 2 done; 0 outside an ordering run.
        int32_t visit_state = 0;
        // Edges that end at this vertex and edges that start at it.
        Edges sources;
        Edges targets;
    };
    using Vertices = std::map<const SamplableComponent*, std::unique_ptr<Vertex>, std::less<const SamplableComponent*>>;

    GraphRepresentation() = default;
    GraphRepresentation(const GraphRepresentation&) = delete;
    GraphRepresentation& operator=(const GraphRepresentation&) = delete;

    void add_flow(SamplableComponent* source, ConnectionPoint* point) override
    {
        SamplableComponent* target = GraphDetail::get_point_owner(point);
        add_edge(source, point, target);
    }

    void add_flow(SamplableComponent* source, ConnectionPoint* point, SamplableComponent* target) override
    {
        if (point != nullptr)
            GraphDetail::raise_invalid_flow_path();
        add_edge(source, nullptr, target);
    }

    void add_vertex(SamplableComponent* component) override { ensure_vertex(component); }

    // Every vertex after all vertices that feed it. A cycle raises "Found a cycle in the sample flow
    // map."; the graph is then left as it is and must be discarded.
    std::vector<Vertex*> get_topological_order()
    {
        std::vector<Vertex*> order;
        order.reserve(m_vertices.size());
        for (auto& entry : m_vertices)
            if (entry.second->visit_state == 0)
                visit(*entry.second, order);
        for (auto& entry : m_vertices)
            entry.second->visit_state = 0;
        return order;
    }

    VertexData& get_vertex_data(const SamplableComponent* component)
    {
        auto it = m_vertices.find(component);
        if (it == m_vertices.end())
            GraphDetail::raise_missing_vertex(component);
        return it->second->data;
    }

    Vertex* find_vertex(const SamplableComponent* component) const
    {
        auto it = m_vertices.find(component);
        return it != m_vertices.end() ? it->second.get() : nullptr;
    }

    const Vertices& get_vertices() const { return m_vertices; }

private:
    Vertex& ensure_vertex(SamplableComponent* component)
    {
        auto it = m_vertices.find(component);
        if (it == m_vertices.end())
            it = m_vertices.emplace(component, std::make_unique<Vertex>(*component)).first;
        return *it->second;
    }

    void add_edge(SamplableComponent* source, ConnectionPoint* point, SamplableComponent* target)
    {
        Vertex& from = ensure_vertex(source);
        Vertex& to = ensure_vertex(target);
        from.targets.insert(Edge(&to, point));
        to.sources.insert(Edge(&from, point));
    }

    // Depth-first over the sources; an explicit stack keeps long chains off the call stack.
    void visit(Vertex& start, std::vector<Vertex*>& order)
    {
        struct Frame
        {
            Vertex* vertex;
            typename Edges::iterator next;
        };
        std::vector<Frame> stack;
        start.visit_state = 1;
        stack.push_back(Frame{&start, start.sources.begin()});
        while (!stack.empty())
        {
            Frame& frame = stack.back();
            if (frame.next == frame.vertex->sources.end())
            {
                frame.vertex->visit_state = 2;
                order.push_back(frame.vertex);
                stack.pop_back();
                continue;
            }
            Vertex* source = (frame.next++)->first;
            if (source->visit_state == 2)
                continue;
            if (source->visit_state == 1)
                GraphDetail::raise_cycle();
            source->visit_state = 1;
            stack.push_back(Frame{source, source->sources.begin()});
        }
    }

    Vertices m_vertices;
};

} // namespace PVNLib
