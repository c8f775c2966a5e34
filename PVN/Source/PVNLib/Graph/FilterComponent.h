// Component base classes: FilterComponent, RenderableComponent and NonRenderableComponent, with the
// item holders of fetch and store and the creation parameters of components.
#pragma once

#include "PVNLib/Core/Property.h"
#include "PVNLib/Graph/ComponentInterface.h"
#include "PVNLib/Graph/ComponentPerks.h"
#include "PVNLib/Graph/FilterItem.h"
#include "PVNLib/Graph/MetadataStack.h"

#include "Zelk_Core/Languages.h"

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace PVNLib
{

namespace Serialization
{
// Defines the layers from which the nodes of a filter graph are built. The common base carries
// names, group membership and a set of virtual queries, which one derived layer answers with
// constants and the other from its links to inputs, outgoing connection points, a master and
// slaves. Loading and saving run through virtual fetch and store calls that receive a holder, and
// the code that deals with the item has to mark that holder. Links between components are raw
// pointers, so whoever ends a component's life must also end its links.
class DataItem;
class Schema;
}

class ComponentInterfaceDescription;
class ConnectionPoint;
class CustomClassDefinition;
class GroupInfo;
class RenderableComponent;

// Holds the item a fetch reads; a holder destroyed without having been handled is reported.
class FetchItemHolder : public Zelk::Features::NonCopyable
{
public:
    // Only a reference is kept, so the item must outlive the holder; passing a temporary would
    // leave the reference dangling.
    explicit FetchItemHolder(const Serialization::DataItem& item) : m_item(item) {}
    ~FetchItemHolder();

    const Serialization::DataItem& get_item() const { return m_item; }
    // The mark goes one way: a holder starts unhandled and this interface offers no means to clear
    // the flag again. Code that takes over a fetch must reach this call on every path it regards
    // as finished.
    void mark_handled() { m_handled = true; }
    bool is_handled() const { return m_handled; }

private:
    const Serialization::DataItem& m_item;
    bool m_handled = false;
};

// Holds the item a store writes; a holder destroyed without having been handled is reported.
class StoreItemHolder : public Zelk::Features::NonCopyable
{
public:
    explicit StoreItemHolder(Serialization::DataItem& item) : m_item(item) {}
    ~StoreItemHolder();

    // A const method that returns a mutable reference: constness of the holder does not extend to
    // the item, because the member is itself a reference.
    Serialization::DataItem& get_item() const { return m_item; }
    void mark_handled() { m_handled = true; }
    bool is_handled() const { return m_handled; }

private:
    Serialization::DataItem& m_item;
    bool m_handled = false;
};

// Passed to every component creation: the service flag byte and the class's stored defaults, if any.
class ComponentCreateParams
{
public:
    // The defaults pointer is taken by value and moved, so the parameters share ownership of the
    // snapshot with the caller. Replacing the class's defaults elsewhere cannot free the data
    // while these parameters exist.
    ComponentCreateParams(uint8_t flags, std::shared_ptr<const Serialization::DataItem> defaults)
        : m_flags(flags), m_defaults(std::move(defaults))
    {
    }

    uint8_t get_flags() const { return m_flags; }
    // Any non-zero byte counts as service: flags 0 gives false, flags 4 gives true. Code that
    // needs a single bit has to test get_flags() instead.
    bool is_service() const { return m_flags != 0; }
    // Null when the class has no stored defaults.
    const Serialization::DataItem* get_defaults() const { return m_defaults.get(); }

private:
    uint8_t m_flags;
    // Holds the defaults snapshot alive while the component reads it.
    std::shared_ptr<const Serialization::DataItem> m_defaults;
};

// NonCopyable is a virtual base here and in both derived layers, so those virtual mentions merge
// into one subobject. Dropping the virtual keyword in one layer would add a second one.
class FilterComponent : public FilterItem, public virtual Zelk::Features::NonCopyable
{
public:
    explicit FilterComponent(ComponentManager* manager);
    ~FilterComponent() override;

    void release() override;
    void dispose() override;

    std::wstring get_display_name() const override;
    std::wstring get_description() const override;

    virtual void fetch(FetchItemHolder& holder);
    // The component is const while it is being stored, but the holder is not, since writing the
    // item and marking it handled both go through the holder.
    virtual void store(StoreItemHolder& holder) const;
    virtual bool is_connected(bool visible_only) const;
    // The two overloads belong together: a derived class that overrides just one hides the other
    // for calls made through its own type. Both derived layers below therefore override the pair.
    virtual bool is_connected_to(const FilterComponent* component, bool through_groups) const;
    virtual bool is_connected_to(const ConnectionPoint* point) const;
    virtual bool is_service_component() const;
    virtual bool is_custom_component() const;
    virtual bool is_scriptable_component() const;
    virtual bool is_a_group() const;
    virtual uint64_t get_slaves_count() const;
    virtual uint32_t get_slavery_type() const;
    virtual RenderableComponent* get_master_component();
    virtual const RenderableComponent* get_master_component() const;
    virtual bool has_samplable_source() const;
    virtual bool supports_default_values() const;
    virtual GroupInfo& get_group_info();
    virtual void on_group_changed() {}

    const Zelk::LocalizedString& get_localized_name() const { return m_localized_name; }
    void set_localized_name(const Zelk::LocalizedString& name) { m_localized_name = name; }
    const std::wstring& get_group_name() const { return m_group_name; }
    const std::wstring& get_name_in_group() const { return m_name_in_group; }
    // Plain assignment of the name inside the group. The group name has no such inline setter and
    // changes through set_group_name or set_group_and_name.
    void set_name_in_group(const std::wstring& name) { m_name_in_group = name; }
    void set_group_name(const std::wstring& group_name);
    void set_group_and_name(const std::wstring& group_name, const std::wstring& name_in_group);

    // Base items of a component's schema item: "id", "master" and the unique child "Name".
    static void create_component_schema(Serialization::Schema& item);
    // Static like its neighbours, because a schema describes a class and not an instance; it can
    // be declared before any component exists.
    static void create_preset_schema(Serialization::Schema& item);
    static void create_defaults_schema(Serialization::Schema& item);

protected:
    void set_group(const std::wstring& group_name, const std::wstring& name_in_group);
    void fetch_name(const Serialization::DataItem& item);
    void store_name(Serialization::DataItem& item) const;

private:
    void check_grouping_loop(const FilterComponent& group) const;

    Zelk::LocalizedString m_localized_name;
    std::wstring m_group_name;
    std::wstring m_name_in_group;
};

// A component outside the connection graph: connection, master, slave and sampling queries have
// fixed answers, so generic code can ask any FilterComponent without a cast. Fetch and store
// remain real overrides, as such a component still has data to load and save.
class NonRenderableComponent : public FilterComponent,
                               public IPropertyNotifier,
                               public virtual Zelk::Features::NonCopyable
{
public:
    explicit NonRenderableComponent(ComponentManager* manager);
    ~NonRenderableComponent() override;

    void fetch(FetchItemHolder& holder) override;
    void store(StoreItemHolder& holder) const override;
    // The argument makes no difference, since this layer holds no connections, visible or hidden.
    bool is_connected(bool visible_only) const override { return false; }
    bool is_connected_to(const FilterComponent* component, bool through_groups) const override { return false; }
    bool is_connected_to(const ConnectionPoint* point) const override { return false; }
    bool is_service_component() const override { return false; }
    bool is_custom_component() const override { return false; }
    bool is_scriptable_component() const override { return false; }
    bool is_a_group() const override { return false; }
    uint64_t get_slaves_count() const override { return 0; }
    uint32_t get_slavery_type() const override { return 0; }
    // Null is a regular answer here, so code that follows masters through the base class must test
    // the pointer first.
    RenderableComponent* get_master_component() override { return nullptr; }
    const RenderableComponent* get_master_component() const override { return nullptr; }
    bool has_samplable_source() const override { return false; }
    bool supports_default_values() const override { return false; }
};

// Abstract because of depends_on_position. It holds its side of two relations: data flow, through
// the interface and the outgoing connection points, and control, through one optional master and a
// set of slaves.
class RenderableComponent : public FilterComponent, public IPropertyNotifier, public virtual Zelk::Features::NonCopyable
{
public:
    using OutgoingConnections = std::set<ConnectionPoint*>;
    using Slaves = std::set<RenderableComponent*>;

    RenderableComponent(ComponentManager* manager, const ComponentCreateParams& params,
                        const ComponentInterfaceDescription& description);
    ~RenderableComponent() override;

    void release() override;
    void dispose() override;

    void get_properties(PropertiesList& properties, uint32_t interface_id) const override;
    Property get_property(const std::wstring& name, uint32_t interface_id) const override;
    void set_property(const Property& property) override;

    void fetch(FetchItemHolder& holder) override;
    void store(StoreItemHolder& holder) const override;
    bool is_connected(bool visible_only) const override;
    bool is_connected_to(const FilterComponent* component, bool through_groups) const override;
    bool is_connected_to(const ConnectionPoint* point) const override;
    bool is_service_component() const override { return m_is_service; }
    bool is_custom_component() const override { return false; }
    bool is_scriptable_component() const override { return false; }
    bool is_a_group() const override { return false; }
    // Derived from the set and not counted separately, so it cannot drift; inserting the same
    // slave pointer twice still gives 1.
    uint64_t get_slaves_count() const override { return m_slaves.size(); }
    uint32_t get_slavery_type() const override { return 0; }
    RenderableComponent* get_master_component() override { return m_master; }
    const RenderableComponent* get_master_component() const override { return m_master; }
    bool has_samplable_source() const override { return false; }
    bool supports_default_values() const override;

    void on_property_created(Property& property) override {}

    virtual void fetch_preset(FetchItemHolder& holder);
    virtual void store_preset(StoreItemHolder& holder) const;
    // Takes the bare item and no holder, unlike the fetch and store calls, so there is no handled
    // mark to set.
    virtual void store_defaults(Serialization::DataItem& item) const;
    virtual RenderableComponent* get_samplable_source();
    virtual const RenderableComponent* get_samplable_source() const;
    virtual void register_outgoing_connection(ConnectionPoint* point, bool add);
    virtual void disconnect_all();
    virtual void adjust_property(Property& property) {}
    virtual bool is_metadata_suppressor(uint32_t kind) const { return false; }
    // Adds the shared values this component publishes to the provided set and those it reads to the required set.
    virtual void collect_shared_values(MetadataDeclarationSet& provided, MetadataDeclarationSet& required) const {}
    virtual void propagate_change(ConnectionPoint* point);
    virtual void on_control_listed(Serialization::DataItem& item) {}
    // Pure virtual without a default, so each concrete component has to decide this for itself.
    virtual bool depends_on_position() const = 0;
    virtual void set_custom_class(const CustomClassDefinition& definition);
    virtual void complete_setup() {}
    // Called by the source of one of this component's inputs marked with source-change notification when the
    // source re-initialises after a change.
    virtual void on_input_changed(ConnectionPoint* point) {}
    virtual std::vector<std::wstring> get_extra_list() const { return {}; }
    virtual Perks collect_perks(PerksMemo& memo) const;
    virtual Perks get_own_perks() const;
    // Both sides refuse by default, so a class takes part in a master and slave pairing only if it
    // overrides the matching query.
    virtual bool can_be_slave_for(const RenderableComponent* master) const { return false; }
    virtual bool can_be_master_for(const RenderableComponent* slave) const { return false; }
    // Returns the previous master.
    virtual RenderableComponent* set_master_component(RenderableComponent* master);
    virtual void on_slaves_changed() {}

    ComponentInterface& get_interface() { return m_interface; }
    const ComponentInterface& get_interface() const { return m_interface; }

    void notify_changed(ConnectionPoint* point);
    // The virtual collectors return perks by value, but this returns a reference. Callers should
    // not keep it beyond the life of the memo they passed in.
    const Perks& get_perks(PerksMemo& memo) const;

    void set_master_by_name(const std::wstring& master_name);
    void add_slave(RenderableComponent* slave);
    void remove_slave(RenderableComponent* slave);
    // This is the live set and not a copy. A loop over it must not erase the element it stands on,
    // for example by detaching that slave, or its iterator becomes invalid.
    const Slaves& get_slaves() const { return m_slaves; }
    void set_property_on_slaves(const Property& property, const RenderableComponent* except);

    uint64_t count_samplable_sources() const;
    // Results go into the caller's set, so a component reached along two paths is held once.
    void collect_upstream(std::set<const RenderableComponent*>& components) const;
    uint64_t get_downstream_depth() const;
    OutgoingConnections::const_iterator outgoing_connections_begin() const { return m_outgoing.begin(); }
    OutgoingConnections::const_iterator outgoing_connections_end() const { return m_outgoing.end(); }
    const OutgoingConnections& get_outgoing_connections() const { return m_outgoing; }
    uint32_t get_change_depth() const { return m_change_depth; }

private:
    void disconnect_outgoing();
    void drop_links();

    bool m_is_service;
    // Raw pointers that the set does not own: an entry has to be removed before its connection
    // point is destroyed. The order follows addresses and may differ between runs, so nothing
    // saved should depend on it.
    OutgoingConnections m_outgoing;
    // Declared after m_outgoing, hence constructed later and destroyed earlier; the outgoing set
    // still exists while the interface is torn down. Keep this order when adding members.
    ComponentInterface m_interface;
    // Null means no master, which is the state of a new component. The pointer does not keep the
    // master alive.
    RenderableComponent* m_master = nullptr;
    Slaves m_slaves;
    bool m_broadcast_guard = false;
    uint32_t m_change_depth = 0;
};

} // namespace PVNLib
