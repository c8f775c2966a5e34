// An editor window for the snapshot tests: one component manager shown in a workspace control on a
// form; every operation changes that manager and the workspace directly and is logged.
#pragma once

#include "../Actions/RecordingForm.h"

#include "Controls/Form.h"
#include "Controls/Workspace/FilterEditor.h"
#include "Controls/Workspace/GeneralComponentInfo.h"

#include "PVNLib/Graph/ComponentDispatcher.h"
#include "PVNLib/Graph/ComponentInterface.h"
#include "PVNLib/Graph/ComponentManager.h"
#include "PVNLib/Graph/ConnectionPoint.h"
#include "PVNLib/Graph/CustomClassDefinition.h"
#include "PVNLib/Graph/FilterComponent.h"

namespace ParvaneTest
{

// Stands in for the editor window by carrying out the operations that actions ask for on one
// component manager and its workspace control. Calls arrive with names, which are resolved in the
// manager at the time of the call, so no component pointer is kept between an undo and a redo.
// Changes to the graph go to the manager and, where a box is concerned, to the workspace as well.
// Connecting, creating and deleting also append to the log inherited from RecordingForm, and the
// inherited set of refused inputs lets a test make a connection fail.
class ManagerForm : public RecordingForm
{
public:
    // Both objects are borrowed and must outlive the form, which is why the fixtures reset it
    // before they tear down the manager or the workspace.
    ManagerForm(PVNLib::ComponentManager& manager, Controls::FilterEditor& workspace)
        : m_manager(manager), m_workspace(workspace)
    {
    }

    Controls::FilterEditor& get_workspace() override { return m_workspace; }
    bool has_component(const std::wstring& name) override { return m_manager.has_component(name); }
    bool has_connection_point(const std::wstring& component, const std::wstring& point) override
    {
        // An unknown name and a component that is not renderable both end as a null pointer here,
        // so the answer is false in either case.
        auto* renderable = dynamic_cast<PVNLib::RenderableComponent*>(m_manager.find_component(component));
        return renderable != nullptr && renderable->get_interface().has_connection_point(point);
    }
    std::unique_ptr<PVNLib::Property> get_component_property(const std::wstring& component, const std::wstring& name,
                                                             uint32_t interface_id) override
    {
        return m_manager.get_component(component)->try_get_property(name, interface_id);
    }
    std::unique_ptr<PVNLib::Property> get_connection_point_property(const std::wstring& component,
                                                                    const std::wstring& point, const std::wstring& name,
                                                                    uint32_t interface_id) override
    {
        return m_manager.get_connection_point(component, point)->try_get_property(name, interface_id);
    }
    void get_component_properties(const std::wstring& component, PVNLib::PropertiesList& list) override
    {
        // The lists cover the ordinary interface only, while the single-property getters above
        // take the interface from the caller.
        m_manager.get_component(component)->get_properties(list, PVNLib::PROPERTY_INTERFACE_ORDINARY);
    }
    void get_connection_point_properties(const std::wstring& component, const std::wstring& point,
                                         PVNLib::PropertiesList& list) override
    {
        m_manager.get_connection_point(component, point)->get_properties(list, PVNLib::PROPERTY_INTERFACE_ORDINARY);
    }
    void set_component_property(const std::wstring& component, const PVNLib::Property& property, bool, bool,
                                const GroupSet*) override
    {
        // The two flags and the group set are ignored: the value goes to this one manager. Nothing
        // is logged here, so a test checks the write by reading the property back.
        m_manager.get_component(component)->set_property(property);
    }
    void set_connection_point_property(const std::wstring& component, const std::wstring& point,
                                       const PVNLib::Property& property, bool, bool, const GroupSet*) override
    {
        m_manager.get_connection_point(component, point)->set_property(property);
    }
    // Connects the input to the named source, or disconnects it when the source is empty. The log
    // line then ends in "-", as in "connect blend.Foreground <- -".
    bool connect_in_instances(const std::wstring& component, const std::wstring& point, const std::wstring& source,
                              const GroupSet*) override
    {
        PVNLib::ConnectionPoint* input = m_manager.get_connection_point(component, point);
        PVNLib::RenderableComponent* from = source.empty() ? nullptr : m_manager.get_renderable_component(source);
        // Both refusals come before any change, so false means that the link and the log are as
        // they were. The key is component and point joined by a dot, such as "blend.Foreground". A
        // disconnect skips the compatibility check, having no source to test, but can still be
        // refused by name.
        if (refused.count(component + L"." + point) != 0 || (from != nullptr && input->check_connection(from) != 0))
            return false;
        input->connect(from);
        log.push_back(L"connect " + component + L"." + point + L" <- " + (source.empty() ? L"-" : source));
        return true;
    }
    void create_mirrored_component(const std::wstring& class_name, const std::wstring& name, const std::wstring&,
                                   const std::wstring& master, const std::wstring&,
                                   const PVN::WorkspaceRect& rect) override
    {
        // An empty master name makes an ordinary component, any other a slave of that master. The
        // component has to exist before its box is added, and the box before its rectangle can be
        // set.
        PVNLib::FilterComponent* component = master.empty()
                                                 ? m_manager.create_component(class_name, name)
                                                 : m_manager.create_slave_component(class_name, name, master);
        m_workspace.add_item_info(*component, true);
        m_workspace.set_item_rectangle(*component, {rect.left, rect.top, rect.right, rect.bottom});
        log.push_back(L"create " + name);
    }
    void delete_mirrored_component(const std::wstring& name) override
    {
        // The box goes while its component still exists. Links are refreshed last, once the
        // manager no longer holds the component, so that the workspace drops those that led to it.
        m_workspace.remove_item_info(name);
        m_manager.remove_component(name);
        m_workspace.refresh_stale_connections();
        log.push_back(L"delete " + name);
    }
    void refresh_all() override
    {
        // Connections are brought up to date before the items are redrawn, so the drawings are
        // made from the current links.
        m_workspace.refresh_stale_connections();
        m_workspace.update_all_item_drawings();
    }
    void load_custom_class(const PVNLib::CustomClassDefinition& definition) override
    {
        // Classes are registered with the manager's own dispatcher, so a definition has to be
        // loaded before a component of that class is created through this form.
        m_manager.get_component_dispatcher().add_custom_class(definition);
    }
    void unload_custom_class(const std::wstring& class_name) override
    {
        m_manager.get_component_dispatcher().unload_custom_class(class_name);
    }

private:
    PVNLib::ComponentManager& m_manager;
    Controls::FilterEditor& m_workspace;
};

} // namespace ParvaneTest
