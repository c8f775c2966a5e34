/*
 * Implements a control whose value is a curve. The control points are kept in a service component
 * that the constructor asks the manager for, while the control holds only a pointer to it.
 * Properties, files and presets read and write the curve through get_sampling_source(), and a
 * changed or loaded curve goes to that component before notify_value_changed() is called. When the
 * proxy point changes, the curve it offers, or null, is handed to the same component. Both
 * release() and dispose() take the service component out of the manager, after which access to the
 * curve throws.
 */
#include "PVNLib/Graph/Controls/CurveControlComponent.h"

#include "PVNLib/Core/Serialization.h"
#include "PVNLib/Graph/ClassInfo.h"
#include "PVNLib/Graph/ComponentManager.h"
#include "PVNLib/Graph/Controls/ValueControlHelpers.h"
#include "PVNLib/Graph/CurveControlSamplingSource.h"
#include "PVNLib/Graph/PointCurve.h"

using namespace PVNLib::Serialization;

namespace PVNLib
{

CurveControlComponent::CurveControlComponent(ComponentManager* manager, const ComponentCreateParams& params)
    : ControlComponent(manager, ComponentInterfaceDescription(), params, false)
{
    // A constructor that throws never gets its destructor run, so the catch block calls release()
    // itself before passing the exception on.
    try
    {
        RenderableComponent* source = manager->create_service_component(L"CurveControlSamplingSource");
        // The manager returns the component by its base type; the cast yields null for another
        // type and for a null result, and both end in the type error below.
        m_sampling_source = dynamic_cast<CurveControlSamplingSource*>(source);
        if (m_sampling_source == nullptr)
        {
            Zelk::raise_type_cast_error(source, "PVNLib::CurveControlSamplingSource");
        }
    }
    catch (...)
    {
        release();
        throw;
    }
}

CurveControlComponent::~CurveControlComponent()
{
    prepare_destruction();
}

void CurveControlComponent::delete_sampling_source()
{
    // Both release() and dispose() come here, so a second call must find null and do nothing.
    if (m_sampling_source == nullptr)
        return;
    CurveControlSamplingSource* source = m_sampling_source;
    // The member is cleared before the removal, so code that runs during it, or after it has
    // thrown, finds null and not a pointer to a component being destroyed.
    m_sampling_source = nullptr;
    get_component_manager()->remove_component(source->get_name());
}

void CurveControlComponent::release()
{
    Zelk::DeferredException deferred;
    deferred.run([&] { delete_sampling_source(); });
    deferred.run([&] { ControlComponent::release(); });
    deferred.raise_if_any();
}

void CurveControlComponent::dispose()
{
    delete_sampling_source();
    // Also drops the proxy link, so that the group's point keeps no pointer to a destroyed control.
    ControlComponent::dispose();
}

// Returns a reference so that callers need no null check; once the source has been deleted they
// get the exception instead.
CurveControlSamplingSource& CurveControlComponent::get_sampling_source() const
{
    if (m_sampling_source == nullptr)
        throw Zelk::StateError(L"Sampling source is not initialized");
    return *m_sampling_source;
}

// The implicit conversion to Curve* needs the full type of the sampling source, which the header
// only forward-declares.
Curve* CurveControlComponent::get_curve() const
{
    return &get_sampling_source();
}

RenderableComponent* CurveControlComponent::get_samplable_source()
{
    return get_curve();
}

const RenderableComponent* CurveControlComponent::get_samplable_source() const
{
    return get_curve();
}

void CurveControlComponent::on_proxy_changed()
{
    // The source may already be gone, because dispose() deletes it before the base class drops the
    // proxy link. Going through get_sampling_source() would throw in that state.
    if (m_sampling_source != nullptr)
    {
        const ConnectionPoint* proxy = get_proxy_connection_point();
        // Passes null both when there is no proxy and when the proxy has nothing to sample, so a
        // curve set earlier does not stay connected.
        m_sampling_source->set_connected_curve(proxy != nullptr && proxy->has_samplable_source() ? proxy->get_curve()
                                                                                                 : nullptr);
    }
    notify_changed(nullptr);
}

// ---- Properties ----

void CurveControlComponent::get_properties(PropertiesList& properties, uint32_t interface_id) const
{
    ControlComponent::get_properties(properties, interface_id);
    if ((interface_id & PROPERTY_INTERFACE_ORDINARY) != 0)
        properties.push_back(get_property(L"Curve", get_property_interface_id(interface_id, 1)));
}

Property CurveControlComponent::get_property(const std::wstring& name, uint32_t interface_id) const
{
    // Both names lead to the same property, which is named "Curve" whichever was asked for.
    // set_property() accepts either name, so the result can be handed straight back.
    if (name == L"Curve" || name == L"ControlValue")
    {
        Property property(const_cast<CurveControlComponent&>(*this), L"Curve", L"Curve", PROPERTY_CURVE, 1,
                          interface_id, false);
        property.set_curve(get_sampling_source().get_control_points());
        return property;
    }
    return ControlComponent::get_property(name, interface_id);
}

void CurveControlComponent::set_property(const Property& property)
{
    if (property.get_name() == L"Curve" || property.get_name() == L"ControlValue")
    {
        CurveControlSamplingSource& source = get_sampling_source();
        // Writing back an equal curve ends here, without touching the source or sending a
        // notification.
        if (PointCurveBase::points_equal(property.get_curve(), source.get_control_points()))
            return;
        source.set_control_points(property.get_curve());
        notify_value_changed(false);
        return;
    }
    ControlComponent::set_property(property);
}

// ---- Files and presets: the curve lives in the control's own item ----

void CurveControlComponent::read_curve(const DataItem& item)
{
    // The definition is read into a local first, so an exception while reading leaves the
    // control's present curve as it was. There is no equality check here: each load notifies.
    CurveDefinition definition;
    definition.fetch(item);
    get_sampling_source().set_control_points(definition);
    notify_value_changed(false);
}

void CurveControlComponent::fetch(FetchItemHolder& holder)
{
    ControlComponent::fetch(holder);
    read_curve(holder.get_item());
}

void CurveControlComponent::store(StoreItemHolder& holder) const
{
    ControlComponent::store(holder);
    get_sampling_source().get_control_points().store(holder.get_item());
}

void CurveControlComponent::fetch_preset(FetchItemHolder& holder)
{
    ControlComponent::fetch_preset(holder);
    read_curve(holder.get_item());
}

void CurveControlComponent::store_preset(StoreItemHolder& holder) const
{
    ControlComponent::store_preset(holder);
    get_sampling_source().get_control_points().store(holder.get_item());
}

void CurveControlComponent::store_preset_value(StoreItemHolder& holder, const Property& value) const
{
    // Names the base version on purpose: this class's store_preset() would also write the
    // control's own curve into the item that is to receive the given one.
    ControlComponent::store_preset(holder);
    value.get_curve().store(holder.get_item());
}

Property CurveControlComponent::read_preset_value(const DataItem& item) const
{
    CurveDefinition definition;
    definition.fetch(item);
    // The property starts out with the control's current curve, which the next line replaces; the
    // control itself is not changed.
    Property property = get_property(L"ControlValue", PROPERTY_INTERFACE_ORDINARY);
    property.set_curve(definition);
    return property;
}

void CurveControlComponent::create_component_schema(Schema& item)
{
    ControlComponent::create_component_schema(item);
    // The curve's entries go directly into the control's item, which is why read_curve() and the
    // store methods pass that same item to CurveDefinition.
    CurveDefinition::create_schema(item);
}

void CurveControlComponent::create_preset_schema(Schema& item)
{
    RenderableComponent::create_component_schema(item);
    CurveDefinition::create_schema(item);
}

// ---- Remapped getters: a point driven by a curve control samples the control's curve ----

PVNLIB_DEFINE_REFUSED_REMAPPED_GETTERS(CurveControlComponent)

const ClassInfo& CurveControlComponent::get_class_info_static()
{
    static const ClassInfo info(L"CurveControl", L"Curve Control", L"Controls", PLACEMENT_CONTROLS, true,
                                CLASS_TYPE_CURVE, CLASS_DOMAIN_NORMAL, 1, 1, 0, false);
    return info;
}

} // namespace PVNLib
