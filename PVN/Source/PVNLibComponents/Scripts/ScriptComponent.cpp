#include "PVNLibComponents/Scripts/ScriptComponent.h"

#include "PVNLibComponents/Scripts/LuaBox.h"
#include "PVNLibComponents/Scripts/ScriptErrors.h"

#include "PVNLib/Core/Serialization.h"
#include "PVNLib/Core/Utils.h"
#include "PVNLib/Graph/ComponentInterface.h"
#include "PVNLib/Graph/ComponentRegistrar.h"
#include "PVNLib/Graph/ConnectionPoint.h"
#include "PVNLib/Graph/Renderer.h"

#include "Zelk_Core/Strings.h"

namespace PVNLib
{

using namespace Serialization;

namespace
{
const std::string CURVE_TEMPLATE =
    "function prepare()\r\n\t-- This function is called once,\r\n\t-- before the rendering begins.\r\n\t-- Use it for "
    "querying non-mapped\r\n\t-- inputs and precalculation.\r\nend;\r\n\r\nfunction get_sample(x, y, t)\r\n\t-- Curve "
    "generation code goes here.\r\n\tlocal pi = math.pi\r\n\tlocal v = 0.5 + 0.5 * math.sin(t*2*pi)\r\n\treturn "
    "v\r\nend;";
const std::string MAP_TEMPLATE =
    "function prepare()\r\n\t-- This function is called once,\r\n\t-- before the rendering begins.\r\n\t-- Use it for "
    "querying non-mapped\r\n\t-- inputs and precalculation.\r\nend;\r\n\r\nfunction get_sample(x, y)\r\n\t-- Image "
    "generation code goes here.\r\n\tlocal r = x\r\n\tlocal g = y\r\n\tlocal b = (x + y) / 2\r\n\tlocal a = "
    "1\r\n\treturn r, g, b, a\r\nend;";

// Every occurrence of the search text replaced, scanning on after each inserted text.
std::wstring replace_all(std::wstring text, const std::wstring& search, const std::wstring& replacement)
{
    std::size_t position = 0;
    while ((position = text.find(search, position)) != std::wstring::npos)
    {
        text.replace(position, search.size(), replacement);
        position += replacement.size();
    }
    return text;
}
} // namespace

template <class Base>
ScriptComponent<Base>::ScriptComponent(ComponentManager* manager, TheComponentDispatcher& dispatcher,
                                       const std::wstring& class_name, const ComponentCreateParams& params)
    : Base(manager, dispatcher, class_name, params),
      m_settings(IS_CURVE ? ScriptSettings::KIND_CURVE : ScriptSettings::KIND_MAP), m_applied(m_settings)
{
    try
    {
        for (ConnectionPoint* point : this->get_interface())
            if (point->get_type() == CONNECTION_POINT_CURVE && !point->is_required())
                point->set_unsigned_value(0);
    }
    catch (...)
    {
        this->release();
        throw;
    }
}

template <class Base>
ScriptComponent<Base>::~ScriptComponent()
{
    this->prepare_destruction();
}

template <class Base>
void ScriptComponent<Base>::drop_prepared_state()
{
    m_prepared.reset();
    m_prepare_error.reset();
}

template <class Base>
void ScriptComponent<Base>::release()
{
    drop_prepared_state();
    Base::release();
}

template <class Base>
void ScriptComponent<Base>::dispose()
{
    drop_prepared_state();
    Base::dispose();
}

template <class Base>
const std::string& ScriptComponent<Base>::get_default_template()
{
    return IS_CURVE ? CURVE_TEMPLATE : MAP_TEMPLATE;
}

template <class Base>
void ScriptComponent<Base>::set_script(const std::string& script)
{
    m_script = script;
    this->notify_changed(nullptr);
}

template <class Base>
void ScriptComponent<Base>::get_properties(PropertiesList& properties, uint32_t interface_id) const
{
    Base::get_properties(properties, interface_id);
    if (has_property_interface(interface_id, PROPERTY_INTERFACE_ORDINARY))
    {
        properties.push_back(get_property(L"Script", get_property_interface_id(interface_id, 1)));
        properties.push_back(get_property(L"ScriptSettings", get_property_interface_id(interface_id, 1)));
    }
}

template <class Base>
Property ScriptComponent<Base>::get_property(const std::wstring& name, uint32_t interface_id) const
{
    auto& notifier = const_cast<ScriptComponent&>(*this);
    if (name == L"Script")
    {
        Property property(notifier, name, L"Script", PROPERTY_BYTES, 7, interface_id, false);
        property.set_bytes(get_effective_script());
        return property;
    }
    if (name == L"DefaultScriptTemplate")
    {
        Property property(notifier, name, L"Script", PROPERTY_BYTES, 7, interface_id, true);
        property.set_bytes(get_default_template());
        return property;
    }
    if (name == L"ScriptSettings")
    {
        Property property(notifier, name, L"Script Settings", PROPERTY_OBJECT, 7, interface_id, false);
        property.set_object(m_settings);
        return property;
    }
    return Base::get_property(name, interface_id);
}

template <class Base>
void ScriptComponent<Base>::set_property(const Property& property)
{
    const std::wstring& name = property.get_name();
    if (name == L"Script")
    {
        set_script(property.get_bytes());
        return;
    }
    if (name == L"DefaultScriptTemplate")
        throw Zelk::StateError(
            Zelk::Strings::format(L"Unable to set value for read-only property '%ls'", name.c_str()));
    if (name == L"ScriptSettings")
    {
        const PropertyObject& object = property.get_object();
        const auto* settings = dynamic_cast<const ScriptSettings*>(&object);
        if (settings == nullptr)
            throw Zelk::TypeCastError(
                Zelk::Strings::format(L"Cannot cast from <%ls*>@%p to <%hs>.", object.get_type_name().c_str(),
                                      static_cast<const void*>(&object), "PVNLib::ScriptSettings"));
        set_script_settings(*settings);
        return;
    }
    Base::set_property(property);
}

template <class Base>
void ScriptComponent<Base>::set_script_settings(const ScriptSettings& settings)
{
    if (&settings == &m_settings || settings.equals(m_settings))
        return;
    m_settings.assign(settings);
    this->notify_changed(nullptr);
}

template <class Base>
std::wstring ScriptComponent<Base>::encode_script(const std::string& script)
{
    std::wstring text = Zelk::Strings::widen(script);
    text = replace_all(std::move(text), L"\r\n", L"\\[br]");
    text = replace_all(std::move(text), L"\t", L"\\[tb]");
    return replace_all(std::move(text), L"\n", L"\\[br]");
}

template <class Base>
std::string ScriptComponent<Base>::decode_script(const std::wstring& text)
{
    std::wstring decoded = replace_all(text, L"\\[br]", L"\r\n");
    decoded = replace_all(std::move(decoded), L"\\[tb]", L"\t");
    return Zelk::Strings::narrow(decoded);
}

template <class Base>
void ScriptComponent<Base>::fetch(FetchItemHolder& holder)
{
    Base::fetch(holder);
    const DataItem& item = holder.get_item();
    set_script(decode_script(item.get_item(L"Script").get_parameter(L"value").get_id()));
    m_settings.fetch(item);
}

template <class Base>
void ScriptComponent<Base>::store(StoreItemHolder& holder) const
{
    Base::store(holder);
    DataItem& item = holder.get_item();
    item.add_unique_item(L"Script").add_parameter(TYPE_ID, L"value").set_id(encode_script(m_script));
    m_settings.store(item);
}

template <class Base>
void ScriptComponent<Base>::create_component_schema(const std::wstring&, Schema& class_item)
{
    Utils::create_id_value_schema(class_item.add_item(L"Script", ITEM_REQUIRED_UNIQUE));
    ScriptSettings::create_schema(IS_CURVE ? ScriptSettings::KIND_CURVE : ScriptSettings::KIND_MAP, class_item);
    Base::create_component_schema(class_item);
}

template <class Base>
void ScriptComponent<Base>::initialize(Renderer& renderer, const SamplableComponent::SampleFlowValues& flow_values)
{
    // The settings of a changed pass are applied before the base takes the pass's HDR output from them.
    if (this->is_changed())
        m_applied.assign(m_settings);
    Base::initialize(renderer, flow_values);
    m_box_slot = renderer.allocate_sampling_context_slot();
    if (!this->is_changed())
        return;
    m_inputs.rebuild(*this);
    drop_prepared_state();
    try
    {
        LuaBox box;
        m_prepared = box.prepare_and_persist(*this, get_effective_script(), m_applied, true, m_inputs);
    }
    catch (const Zelk::Exception& error)
    {
        m_prepare_error.reset(error.clone());
        throw;
    }
}

template <class Base>
void ScriptComponent<Base>::bind_sampling_context(SamplingContext& context)
{
    Base::bind_sampling_context(context);
    if (context.get_slot_checked(m_box_slot) != nullptr)
        return;
    // A component whose binding fails is left unbound: the caller unbinds only what it bound.
    try
    {
        if (m_prepared == nullptr)
        {
            if (m_prepare_error != nullptr)
                m_prepare_error->raise();
            throw LuaRuntimeError(L"Script error: the script has not been prepared.", this->get_name());
        }
        auto box = std::make_unique<LuaBox>();
        box->restore(*this, m_applied, true, m_inputs, &context, *m_prepared);
        context.set_slot(m_box_slot, box.release());
    }
    catch (...)
    {
        Base::unbind_sampling_context(context);
        throw;
    }
}

template <class Base>
void ScriptComponent<Base>::unbind_sampling_context(SamplingContext& context)
{
    if (m_box_slot != 0xFFFFFFFFu && m_box_slot < context.get_slot_count())
    {
        delete static_cast<LuaBox*>(context.get_slot(m_box_slot));
        context.set_slot(m_box_slot, nullptr);
    }
    Base::unbind_sampling_context(context);
}

template <class Base>
void ScriptComponent<Base>::compute_sample(SampleRecord& record, SamplingContext& context, const MetadataStack* states,
                                           uint64_t caller_key)
{
    auto* box = static_cast<LuaBox*>(context.get_slot(m_box_slot));
    SampleRecord fresh;
    fresh.x = record.x;
    fresh.y = record.y;
    if constexpr (IS_CURVE)
    {
        fresh.t = record.t;
        box->sample_curve(fresh, context, states, caller_key);
        record.value = fresh.value;
    }
    else
    {
        box->sample_map(fresh, context, states, caller_key);
        double* channels[4] = {&record.red, &record.green, &record.blue, &record.alpha};
        const double values[4] = {fresh.red, fresh.green, fresh.blue, fresh.alpha};
        for (int i = 0; i < 4; ++i)
            *channels[i] =
                m_applied.is_hdr() ? values[i] : (values[i] > 1.0 ? 1.0 : (values[i] > 0.0 ? values[i] : 0.0));
    }
    if (fresh.checksum != 0)
        record.checksum = merge_aa_zone(record.checksum, fresh.checksum, this->get_checksum_salt());
}

template class ScriptComponent<CustomCurve>;
template class ScriptComponent<CustomMap>;

ScriptCurve::~ScriptCurve()
{
    prepare_destruction();
}

ScriptMap::~ScriptMap()
{
    prepare_destruction();
}

namespace
{
const bool curve_registered = CustomComponentRegistrar<ScriptCurve>::register_class();
const bool map_registered = CustomComponentRegistrar<ScriptMap>::register_class();
} // namespace

} // namespace PVNLib
