/*
 * Implements a curve component whose value comes from a graph of components held inside it. The
 * inner graph lives in m_group_info and ends in a root component; queries about perks, bitmaps and
 * position combine the root's answer with that of Curve. Sampling needs initialize() to have run
 * first, because that call stores the root in m_root and compute_sample() goes straight to it. The
 * display name belongs to the custom class kept by the dispatcher, so the object looks it up by
 * class name whenever it is asked.
 */
#include "PVNLib/CurveGroup.h"

#include "PVNLib/ComponentDispatcher.h"
#include "PVNLib/ComponentRegistrar.h"
#include "PVNLib/ConnectionPoint.h"
#include "PVNLib/Controls/ControlComponent.h"
#include "PVNLib/GraphView.h"
#include "PVNLib/GroupRootComponents.h"

#include "Zelk_Core/Exception.h"

namespace PVNLib
{

CurveGroup::CurveGroup(ComponentManager* manager, TheComponentDispatcher& dispatcher, const std::wstring& class_name,
                   const ComponentCreateParams& params)
    : Curve(manager, params, dispatcher.get_interface_description(class_name)), m_dispatcher(dispatcher),
      m_class_info(dispatcher.get_class_info(class_name))
{
    // A constructor that throws never gets its own destructor run, so whatever was built up to
    // that point has to be released here.
    try
    {
        m_group_info = std::make_unique<GroupInfo>(this, CurveGroupRootComponent::get_class_info_static().get_class_name());
    }
    catch (...)
    {
        // A second error from release() is swallowed so that the rethrow below passes on the one
        // that stopped construction.
        try
        {
            release();
        }
        catch (...)
        {
        }
        throw;
    }
}

CurveGroup::~CurveGroup()
{
    // Called while the object is still a CurveGroup; from a base destructor, virtual calls would
    // no longer reach the overrides of this class.
    prepare_destruction();
}

void CurveGroup::release()
{
    Zelk::DeferredException deferred;
    if (m_group_info)
    {
        // Set only when the inner release came to its end. If that throws, m_group_info is kept,
        // Curve is still released, and the error is raised last.
        bool emptied = false;
        deferred.run([&] {
            m_group_info->release();
            emptied = true;
        });
        if (emptied)
            m_group_info.reset();
    }
    deferred.run([&] { Curve::release(); });
    deferred.raise_if_any();
}

void CurveGroup::dispose()
{
    // Drops the inner graph without calling its release() first, unlike release() above.
    m_group_info.reset();
    Curve::dispose();
}

std::wstring CurveGroup::get_display_name() const
{
    return make_group_display_name(m_class_info, m_dispatcher.get_custom_class(m_class_info.get_class_name()).get_display_name());
}

void CurveGroup::get_properties(PropertiesList& properties, uint32_t interface_id) const
{
    // The name is offered only to callers that ask for the ordinary property interface.
    if (has_property_interface(interface_id, PROPERTY_INTERFACE_ORDINARY))
        append_property(properties, get_property(L"Name", interface_id));
    Curve::get_properties(properties, interface_id);
}

Property CurveGroup::get_property(const std::wstring& name, uint32_t interface_id) const
{
    if (name == L"Name")
        return make_group_name_property(const_cast<CurveGroup&>(*this),
                                        m_dispatcher.get_custom_class(m_class_info.get_class_name()).get_display_name(),
                                        interface_id);
    return Curve::get_property(name, interface_id);
}

void CurveGroup::set_property(const Property& property)
{
    // Renaming acts on the class in the dispatcher, not on a field of this object, so
    // get_display_name() needs no update here.
    if (property.get_name() == L"Name")
        rename_group_class(m_dispatcher, m_class_info.get_class_name(), property.get_localized_string());
    else
        Curve::set_property(property);
}

void CurveGroup::fetch(FetchItemHolder& holder)
{
    Curve::fetch(holder);
    m_group_info->fetch();
}

void CurveGroup::propagate_change(ConnectionPoint* point)
{
    Curve::propagate_change(point);
    // A point that has a proxy control component stands for a control of the group, which must
    // hear of the change as well.
    if (point != nullptr && point->get_proxy_control_component() != nullptr)
        point->get_proxy_control_component()->notify_changed(nullptr);
}

// Gives null when the group info is gone or holds no root, so callers can ask at any stage of the
// object's life.
SamplableComponent* CurveGroup::find_root() const
{
    return m_group_info && m_group_info->has_root_component() ? m_group_info->get_root_component() : nullptr;
}

Perks CurveGroup::collect_perks(PerksMemo& memo) const
{
    const SamplableComponent* root = find_root();
    // The memo is handed on to the root, so that one traversal shares its results. Without a root
    // only the group's own perks count.
    return root != nullptr ? merge_perks(get_own_perks(), root->get_perks(memo)) : get_own_perks();
}

void CurveGroup::add_to_graph(GraphView& graph)
{
    Curve::add_to_graph(graph);
    if (SamplableComponent* root = find_root())
        graph.add_flow(root, nullptr, this);
}

void CurveGroup::collect_samplable_components(std::vector<SamplableComponent*>& components)
{
    // A component already in the list is not collected again, which also keeps the inner graph
    // from being walked twice.
    if (std::find(components.begin(), components.end(), this) != components.end())
        return;
    // The inner graph is collected before the group itself, since sampling the group means
    // sampling its root.
    if (SamplableComponent* root = find_root())
        root->collect_samplable_components(components);
    Curve::collect_samplable_components(components);
}

void CurveGroup::compute_sample(SampleRecord& record, SamplingContext& context, const MetadataStack* states,
                              uint64_t caller_key)
{
    // Requires a root stored by initialize(); there is no null check on this path.
    m_root->sample_cached(record, context, states, caller_key);
}

void CurveGroup::initialize(Renderer& renderer, const SampleFlowValues& flow_values)
{
    Curve::initialize(renderer, flow_values);
    // An unchanged group keeps the root it already has, and the cast is made only when the root is
    // a different object.
    if (!is_changed())
        return;
    SamplableComponent* root = m_group_info->get_root_component();
    if (root != m_root)
        m_root = Zelk::checked_cast<CurveGroupRootComponent>(root);
}

bool CurveGroup::is_bitmap_based_upstream() const
{
    const SamplableComponent* root = find_root();
    return (root != nullptr && root->is_bitmap_based_upstream()) || Curve::is_bitmap_based_upstream();
}

bool CurveGroup::depends_on_position() const
{
    const SamplableComponent* root = find_root();
    return (root != nullptr && root->depends_on_position()) || Curve::depends_on_position();
}

void CurveGroup::create_component_schema(const std::wstring&, Serialization::Schema& item)
{
    FilterComponent::create_component_schema(item);
}

namespace
{
// Registration happens as a side effect of initializing this constant, before any code can ask for
// the class by name through it.
const bool registered = CustomComponentRegistrar<CurveGroup>::register_class();
}

} // namespace PVNLib
