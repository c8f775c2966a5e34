/*
 * Builds a component's connection points from an interface description, owns them as raw pointers
 * in m_points, and turns them back into a description on request. Points keep the order of their
 * descriptors and are found by a linear search on the name, which the constructor and
 * add_connection_point refuse to duplicate. Teardown has two stages: release lets each point
 * release itself before it is deleted, and dispose deletes whatever is still listed. Adding or
 * removing a point also tells the owner that it has changed.
 */
#include "PVNLib/Graph/ComponentInterface.h"

#include "PVNLib/Graph/ComponentInterfaceDescription.h"
#include "PVNLib/Graph/ConnectionPoint.h"
#include "PVNLib/Graph/ConnectionPointRegistry.h"
#include "PVNLib/Graph/FilterComponent.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"

#include <algorithm>
#include <memory>

using Zelk::Strings::format;

namespace PVNLib
{

namespace
{

void destroy_point(ConnectionPoint* point)
{
    delete point;
}

} // namespace

ComponentInterface::ComponentInterface(ComponentManager* manager, RenderableComponent* owner,
                                       const ComponentInterfaceDescription& description)
    : m_manager(manager), m_owner(owner)
{
    // The destructor does not run for an object whose constructor throws, so points made before a
    // failure must be deleted here. With the names "a", "b", "a", the third descriptor throws and
    // the first two points are torn down before the exception goes on.
    try
    {
        for (const ConnectionPointDescriptor& descriptor : description)
        {
            if (find_connection_point(descriptor.get_name()) != nullptr)
                throw Zelk::RuntimeError(
                    format(L"Connection point '%ls' already exists.", descriptor.get_name().c_str()));
            m_points.push_back(ConnectionPointRegistry::create_connection_point(m_manager, descriptor, m_owner));
        }
    }
    catch (...)
    {
        // Leaves no point alive; the first failure travels on.
        try
        {
            release();
        }
        catch (...)
        {
        }
        dispose();
        throw;
    }
}

ComponentInterface::~ComponentInterface()
{
    prepare_destruction();
}

// A point that throws does not stop the loop: deferred holds the exception while the remaining
// points and the base class are released, and raise_if_any throws it at the end.
void ComponentInterface::release()
{
    Zelk::DeferredException deferred;
    while (!m_points.empty())
    {
        ConnectionPoint* point = m_points.front();
        deferred.run([&] { point->release(); });
        // The pointer leaves the list before the point is deleted, so a lookup cannot meet a dead
        // point.
        m_points.erase(m_points.begin());
        destroy_point(point);
    }
    deferred.run([&] { Zelk::Object::release(); });
    deferred.raise_if_any();
}

// Deletes points without calling their release. After a completed release the list is already
// empty and just the base class is left to dispose.
void ComponentInterface::dispose()
{
    while (!m_points.empty())
    {
        ConnectionPoint* point = m_points.front();
        m_points.erase(m_points.begin());
        destroy_point(point);
    }
    Zelk::Object::dispose();
}

ConnectionPoint* ComponentInterface::find_connection_point(const std::wstring& name) const
{
    for (ConnectionPoint* point : m_points)
        if (point->get_name() == name)
            return point;
    return nullptr;
}

ConnectionPoint* ComponentInterface::get_connection_point(const std::wstring& name) const
{
    ConnectionPoint* point = find_connection_point(name);
    if (point == nullptr)
        throw Zelk::ArgumentError(format(L"Connection point '%ls' not found in component interface %p.", name.c_str(),
                                         static_cast<const void*>(this)));
    return point;
}

bool ComponentInterface::is_visible_point(const ConnectionPoint* point)
{
    return point->is_visible();
}

void ComponentInterface::add_connection_point(const ConnectionPointDescriptor& descriptor)
{
    if (find_connection_point(descriptor.get_name()) != nullptr)
        throw Zelk::ArgumentError(format(L"The component '%ls'(%ls) already has connection point with name '%ls'.",
                                         m_owner->get_name().c_str(), Zelk::describe_object(m_owner).c_str(),
                                         descriptor.get_name().c_str()));
    m_points.push_back(ConnectionPointRegistry::create_connection_point(m_manager, descriptor, m_owner));
    m_owner->notify_changed(nullptr);
}

void ComponentInterface::remove_connection_point(const std::wstring& name)
{
    auto it = std::find_if(m_points.begin(), m_points.end(),
                           [&](const ConnectionPoint* point) { return point->get_name() == name; });
    if (it == m_points.end())
        throw Zelk::RuntimeError(format(L"Missing connection point '%ls' in the component '%ls'(%ls).", name.c_str(),
                                        m_owner->get_name().c_str(), Zelk::describe_object(m_owner).c_str()));
    ConnectionPoint* point = *it;
    // The point is released while still listed and deleted after it has left the list; the owner
    // hears of the change last, when the list is final.
    point->release();
    m_points.erase(it);
    destroy_point(point);
    m_owner->notify_changed(nullptr);
}

void ComponentInterface::replace_connection_point(const std::wstring& name, const ConnectionPointDescriptor& descriptor)
{
    auto it = std::find_if(m_points.begin(), m_points.end(),
                           [&](const ConnectionPoint* point) { return point->get_name() == name; });
    if (it == m_points.end())
        throw Zelk::RuntimeError(format(L"Missing connection point '%ls' in the component '%ls'(%ls).", name.c_str(),
                                        m_owner->get_name().c_str(), Zelk::describe_object(m_owner).c_str()));
    ConnectionPoint* old_point = *it;
    if (old_point->is_connected())
        throw Zelk::RuntimeError(format(L"Cannot replace connection point %ls('%ls'), because it is still connected.",
                                        name.c_str(), Zelk::describe_object(old_point).c_str()));
    // The control component is detached from the old point before the new one is built, and the
    // catch block below hands it back if building fails.
    ControlComponent* control = old_point->get_proxy_control_component();
    if (control != nullptr)
        old_point->set_proxy_control_component(nullptr);
    std::unique_ptr<ConnectionPoint> new_point;
    try
    {
        new_point.reset(ConnectionPointRegistry::create_connection_point(m_manager, descriptor, m_owner));
    }
    catch (...)
    {
        // A replacement that cannot be built leaves the old point as it was, with its control component.
        if (control != nullptr)
            old_point->set_proxy_control_component(control);
        throw;
    }
    if (control != nullptr)
        new_point->set_proxy_control_component(control);
    *it = new_point.release();
    // The slot already holds the new point here, at the same position, so the order of the points
    // is unchanged and lookups no longer reach the old one while it is released.
    old_point->release();
    destroy_point(old_point);
}

ComponentInterfaceDescription ComponentInterface::create_interface_description() const
{
    // The result carries descriptors in point order but no default connections, since points are
    // its sole source.
    ComponentInterfaceDescription description;
    for (const ConnectionPoint* point : m_points)
    {
        ConnectionPointDescriptor descriptor(point->get_name(), point->get_display_name(), point->get_type(),
                                             point->get_flags(), point->is_group_interface_point() ? 1u : 0u,
                                             point->get_editor_style());
        // Other types would make set_unsigned_range throw, as would a point whose minimum is not
        // below its maximum.
        if (point->get_type() == CONNECTION_POINT_UNSIGNED)
        {
            uint32_t minimum = 0;
            uint32_t maximum = 0;
            point->get_unsigned_range(minimum, maximum);
            descriptor.set_unsigned_range(minimum, maximum);
        }
        description.add_descriptor(descriptor);
    }
    return description;
}

} // namespace PVNLib
