// The ordered, owned list of a renderable component's connection points.
#pragma once

#include "Zelk_Core/Object.h"

#include <cstdint>
#include <string>
#include <vector>

namespace PVNLib
{

class ComponentInterfaceDescription;
class ComponentManager;
class ConnectionPoint;
class ConnectionPointDescriptor;
class RenderableComponent;

class ComponentInterface : public Zelk::Object, public virtual Zelk::Features::NonCopyable
{
public:
    using Points = std::vector<ConnectionPoint*>;

    // Creates one connection point per descriptor, in order; a failure leaves no point alive.
    ComponentInterface(ComponentManager* manager, RenderableComponent* owner,
                       const ComponentInterfaceDescription& description);
    ~ComponentInterface() override;

    void release() override;
    void dispose() override;

    uint64_t get_connection_points_count() const { return m_points.size(); }
    ConnectionPoint* find_connection_point(const std::wstring& name) const;
    ConnectionPoint* get_connection_point(const std::wstring& name) const;
    bool has_connection_point(const std::wstring& name) const { return find_connection_point(name) != nullptr; }
    Points::const_iterator begin() const { return m_points.begin(); }
    Points::const_iterator end() const { return m_points.end(); }
    static bool is_visible_point(const ConnectionPoint* point);

    void add_connection_point(const ConnectionPointDescriptor& descriptor);
    void remove_connection_point(const std::wstring& name);
    // Puts a point built from the descriptor in place of the named one, which must not be connected; the
    // control component behind the old point moves to the new one. The owner is not notified.
    void replace_connection_point(const std::wstring& name, const ConnectionPointDescriptor& descriptor);
    ComponentInterfaceDescription create_interface_description() const;

private:
    void destroy_points();

    ComponentManager* m_manager;
    RenderableComponent* m_owner;
    Points m_points;
};

} // namespace PVNLib
