#include "PVNLibComponents/Blurs/InputCacheBase.h"

#include "PVNLib/Graph/Renderer.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"

#include <algorithm>
#include <cmath>

namespace PVNLib
{

using Zelk::Strings::format;

namespace
{

const wchar_t* const SETTINGS_PROPERTY = L"SourceInputCacheSettings";
const wchar_t* const SETTINGS_ITEM = L"InputCacheSettings";
constexpr double EPSILON = 2.220446049250313e-16; // 2^-52

// The cell side of one axis for a radius in pixels: its ceiling, limited to 32..512 before any conversion.
int32_t radius_cell_side(double radius)
{
    const double side = std::ceil(radius);
    return side >= 512.0 ? 512 : (side >= 32.0 ? static_cast<int32_t>(side) : 32);
}

// Makes the source side a divisor of the result side or the result side equal to it.
void match_sides(int32_t& source, int32_t& result)
{
    if (source < result)
    {
        const int32_t k = result / source;
        source = result / k;
        result = source * k;
    }
    else if (source > result)
    {
        const int32_t k = (source + result - 1) / result;
        source = source / k;
        result = source;
    }
    source = std::clamp(source, 32, 512);
    result = std::clamp(result, 32, 512);
}

} // namespace

void InputCacheBase::match_cell_sizes(const BitmapCache::Size& result_start, double radius_x, double radius_y,
                                      BitmapCache::Size& source, BitmapCache::Size& result)
{
    result = result_start;
    source = {radius_cell_side(radius_x), radius_cell_side(radius_y)};
    match_sides(source.width, result.width);
    match_sides(source.height, result.height);
}

// ---- Input cache settings ----

bool InputCacheBase::are_equal(const InputCacheSettings& a, const InputCacheSettings& b)
{
    return a.edges_only == b.edges_only && a.antialiasing == b.antialiasing &&
           std::fabs(a.resolution - b.resolution) < EPSILON && std::fabs(a.jittering - b.jittering) < EPSILON;
}

void InputCacheBase::check_input_cache_settings(const InputCacheSettings& settings)
{
    if (settings.antialiasing > MAX_ANTIALIASING)
        throw Zelk::ArgumentError(format(L"Invalid input cache settings: antialiasing %u is out of range [0, %u].",
                                         settings.antialiasing, MAX_ANTIALIASING));
    if (!(settings.jittering >= 0.0 && settings.jittering <= 1.0))
        throw Zelk::ArgumentError(
            format(L"Invalid input cache settings: jittering %g is out of range [0, 1].", settings.jittering));
    if (!(settings.resolution > 0.0 && settings.resolution <= MAX_RESOLUTION))
        throw Zelk::ArgumentError(format(L"Invalid input cache settings: resolution %g is out of range (0, %g].",
                                         settings.resolution, MAX_RESOLUTION));
}

InputCacheSettings InputCacheBase::read_input_cache_settings(const Serialization::DataItem& item)
{
    if (!item.has_item(SETTINGS_ITEM))
        return default_input_cache_settings();
    const Serialization::DataItem& child = item.get_item(SETTINGS_ITEM);
    InputCacheSettings settings;
    settings.antialiasing = child.get_parameter(L"antialiasing").get_unsigned();
    settings.edges_only = child.get_parameter(L"edges_only").get_boolean();
    settings.jittering = child.get_parameter(L"jittering").get_real();
    settings.resolution = child.get_parameter(L"resolution").get_real();
    check_input_cache_settings(settings);
    return settings;
}

void InputCacheBase::write_input_cache_settings(Serialization::DataItem& item, const InputCacheSettings& settings)
{
    if (are_equal(settings, default_input_cache_settings()))
        return;
    Serialization::DataItem& child = item.add_unique_item(SETTINGS_ITEM);
    child.add_parameter(Serialization::TYPE_UNSIGNED, L"antialiasing").set_unsigned(settings.antialiasing);
    child.add_parameter(Serialization::TYPE_BOOLEAN, L"edges_only").set_boolean(settings.edges_only);
    child.add_parameter(Serialization::TYPE_REAL, L"jittering").set_real(settings.jittering);
    child.add_parameter(Serialization::TYPE_REAL, L"resolution").set_real(settings.resolution);
}

void InputCacheBase::add_input_cache_settings_schema(Serialization::Schema& item)
{
    Serialization::Schema& child = item.add_item(SETTINGS_ITEM, Serialization::ITEM_UNIQUE);
    child.add_parameter(L"antialiasing", Serialization::TYPE_UNSIGNED, Serialization::PARAMETER_REQUIRED);
    child.add_parameter(L"edges_only", Serialization::TYPE_BOOLEAN, Serialization::PARAMETER_REQUIRED);
    child.add_parameter(L"jittering", Serialization::TYPE_REAL, Serialization::PARAMETER_REQUIRED);
    child.add_parameter(L"resolution", Serialization::TYPE_REAL, Serialization::PARAMETER_REQUIRED);
}

InputCacheSettings InputCacheBase::source_cache_settings(const InputCacheSettings& settings, bool coarse_input)
{
    if (!coarse_input)
        return settings;
    return {false, 0, 0.0, std::min(settings.resolution, 0.25)};
}

RenderDraftOptions InputCacheBase::to_rendering_options(const InputCacheSettings& settings)
{
    return RenderDraftOptions{!settings.edges_only, static_cast<int32_t>(settings.antialiasing), settings.jittering};
}

// ---- Life ----

InputCacheBase::InputCacheBase(ComponentManager* manager, const ComponentCreateParams& params,
                               const ComponentInterfaceDescription& description)
    : FrameCore<Map>(manager, params, description)
{
    construct([&] {
        m_source = ColorInput(input(L"Source"));
        if (const Serialization::DataItem* defaults = params.get_defaults())
            if (defaults->has_item(L"Source"))
                m_settings = read_input_cache_settings(defaults->get_item(L"Source"));
    });
}

InputCacheBase::~InputCacheBase()
{
    prepare_destruction();
}

void InputCacheBase::release_caches(Zelk::DeferredException& deferred)
{
    clear_inputs();
    for (int index : {SOURCE, SECOND, RESULT})
        deferred.run([this, index] { m_caches[index].reset(); });
}

void InputCacheBase::release()
{
    Zelk::DeferredException deferred;
    release_caches(deferred);
    deferred.run([this] { FrameCore<Map>::release(); });
    deferred.raise_if_any();
}

// ---- Properties and storage ----

void InputCacheBase::get_properties(PropertiesList& properties, uint32_t interface_id) const
{
    properties.push_back(get_property(SETTINGS_PROPERTY, get_property_interface_id(interface_id, 1)));
    FrameCore<Map>::get_properties(properties, interface_id);
}

Property InputCacheBase::get_property(const std::wstring& name, uint32_t interface_id) const
{
    if (name != SETTINGS_PROPERTY)
        return FrameCore<Map>::get_property(name, interface_id);
    Property property(SETTINGS_PROPERTY, SETTINGS_ITEM, PROPERTY_OBJECT, 1, 7, false);
    property.set_interface(interface_id);
    property.set_object(InputCacheSettingsProrperty(L"Source", m_settings));
    return property;
}

void InputCacheBase::set_property(const Property& property)
{
    if (property.get_name() != SETTINGS_PROPERTY)
    {
        FrameCore<Map>::set_property(property);
        return;
    }
    const auto* object = dynamic_cast<const InputCacheSettingsProrperty*>(&property.get_object());
    if (object == nullptr)
        Zelk::raise_type_cast_error(&property.get_object(), "PVNLib::InputCacheSettingsProrperty");
    if (object->get_input_name() != L"Source")
        throw Zelk::ArgumentError(format(L"Unexpected input cache settings of %ls.", object->get_input_name().c_str()));
    if (&object->get_settings() == &m_settings || are_equal(object->get_settings(), m_settings))
        return;
    check_input_cache_settings(object->get_settings());
    m_settings = object->get_settings();
    mark_changed();
    notify_changed(nullptr);
}

void InputCacheBase::fetch(FetchItemHolder& holder)
{
    FrameCore<Map>::fetch(holder);
    m_settings = read_input_cache_settings(holder.get_item().get_item(L"Source"));
    mark_changed();
    notify_changed(nullptr);
}

void InputCacheBase::store(StoreItemHolder& holder) const
{
    FrameCore<Map>::store(holder);
    write_input_cache_settings(holder.get_item().get_item(L"Source"), m_settings);
}

void InputCacheBase::store_defaults(Serialization::DataItem& item) const
{
    FrameCore<Map>::store_defaults(item);
    if (item.has_item(L"Source"))
        write_input_cache_settings(item.get_item(L"Source"), m_settings);
}

void InputCacheBase::adjust_property(Property& property)
{
    if (property.get_name() == L"Source")
        property.set_linked_name(SETTINGS_PROPERTY);
}

Perks InputCacheBase::get_own_perks() const
{
    Perks perks = FrameCore<Map>::get_own_perks();
    perks[PERK_SIZABLE] = 1;
    perks[PERK_BLUR_RADIUS] = 1;
    perks[PERK_SUPERSAMPLE_INPUTS] = 1;
    return perks;
}

bool InputCacheBase::needs_no_antialiasing() const
{
    return m_source.map != nullptr && m_source.map->needs_no_antialiasing();
}

void InputCacheBase::bind_sampling_context(SamplingContext& context)
{
    FrameCore<Map>::bind_sampling_context(context);
    Zelk::Threading::ExecutionContext* execution = &get_renderer().get_execution_context();
    for (auto& cache : m_caches)
        if (cache != nullptr)
            cache->set_execution_context(execution);
}

void InputCacheBase::unbind_sampling_context(SamplingContext& context)
{
    FrameCore<Map>::unbind_sampling_context(context);
    for (auto& cache : m_caches)
        if (cache != nullptr)
        {
            cache->release_current_cell();
            cache->reset_execution_context();
        }
}

void InputCacheBase::refuse_loops() const
{
    if (is_inside_loop())
        throw LoopsUnsupportedError(get_name());
}

void InputCacheBase::mark_invalid(SampleRecord& record) const
{
    record.red = 1.0;
    record.green = 0.0;
    record.blue = 1.0;
    record.alpha = 1.0;
    merge_choice(record, 1);
}

} // namespace PVNLib
