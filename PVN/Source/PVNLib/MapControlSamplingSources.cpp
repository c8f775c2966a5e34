#include "PVNLib/MapControlSamplingSources.h"

#include "PVNLib/ClassInfo.h"
#include "PVNLib/ComponentInterfaceDescription.h"
#include "PVNLib/ComponentRegistrar.h"
#include "PVNLib/Remapper.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"

using Zelk::Strings::format;

namespace PVNLib
{

namespace
{

ClassInfo make_service_class_info(const wchar_t* class_name)
{
    return ClassInfo(class_name, class_name, L"ServiceComponents", PLACEMENT_NOT_LISTED, false, CLASS_TYPE_MAP,
                     CLASS_DOMAIN_NORMAL, 0, 0, 0, false);
}

// Refuses a component that is not a service instance; the half-built component is released first.
void check_service_instance(Map& component, const ComponentCreateParams& params)
{
    if (params.is_service())
        return;
    const std::wstring reference = Zelk::describe_object(&component);
    try
    {
        component.release();
    }
    catch (...)
    {
    }
    throw Zelk::ArgumentError(format(L"Only service instance of component %ls can be created.", reference.c_str()));
}

void set_record_color(SampleRecord& record, const RGBAColor& color)
{
    record.red = color.r;
    record.green = color.g;
    record.blue = color.b;
    record.alpha = color.a;
}

void set_record_grey(SampleRecord& record, double grey)
{
    record.red = grey;
    record.green = grey;
    record.blue = grey;
    record.alpha = 1.0;
}

} // namespace

// ---- Image sources ----

MapControlImageSource::MapControlImageSource(ComponentManager* manager, const ComponentCreateParams& params)
    : Map(manager, params, ComponentInterfaceDescription())
{
    check_service_instance(*this, params);
}

MapControlImageSource::~MapControlImageSource()
{
    prepare_destruction();
}

Perks MapControlImageSource::get_own_perks() const
{
    const MapControlImageSettings& settings = get_image_settings();
    Perks perks{};
    perks[PERK_INPUT_IMAGE_LOADED] = settings.is_image_loaded() ? 1 : 0;
    perks[PERK_IMAGE_DEPENDENT] = settings.is_external_images_enabled() ? 1 : 0;
    perks[PERK_BASE] = 1;
    return perks;
}

ColorMapControlImageSource::ColorMapControlImageSource(ComponentManager* manager,
                                                       const ComponentCreateParams& params)
    : MapControlImageSource(manager, params)
{
    m_value.set_color(0.0, 0.0, 0.0, 0.0);
}

ColorMapControlImageSource::~ColorMapControlImageSource()
{
    prepare_destruction();
}

void ColorMapControlImageSource::set_value(const ColorMapControlValue& value)
{
    if (value == m_value)
        return;
    m_value = value;
    notify_changed(nullptr);
}

void ColorMapControlImageSource::initialize(Renderer& renderer, const SampleFlowValues& flow_values)
{
    const bool changed = is_changed();
    Map::initialize(renderer, flow_values);
    if (!changed)
        return;
    RGBAColor color = m_value.get_color();
    if (!m_value.is_alpha_enabled())
        color.a = 1.0;
    if (!m_value.get_settings().is_hdr_enabled())
        color = {Remapper::clamp_unit(color.r), Remapper::clamp_unit(color.g), Remapper::clamp_unit(color.b),
                 Remapper::clamp_unit(color.a)};
    m_prepared_color = color;
}

void ColorMapControlImageSource::compute_sample(SampleRecord& record, SamplingContext&, const MetadataStack*,
                                                uint64_t)
{
    // The input image path (placement, bound and filtering) belongs to the image machinery, which is not built
    // yet; until then the source answers its constant.
    set_record_color(record, m_prepared_color);
}

const ClassInfo& ColorMapControlImageSource::get_class_info_static()
{
    static const ClassInfo info = make_service_class_info(L"ColorMapControlImageSource");
    return info;
}

ComponentInterfaceDescription ColorMapControlImageSource::get_class_interface_description()
{
    return ComponentInterfaceDescription();
}

GrayscaleMapControlImageSource::GrayscaleMapControlImageSource(ComponentManager* manager,
                                                               const ComponentCreateParams& params)
    : MapControlImageSource(manager, params)
{
}

GrayscaleMapControlImageSource::~GrayscaleMapControlImageSource()
{
    prepare_destruction();
}

void GrayscaleMapControlImageSource::set_value(const GrayscaleMapControlValue& value)
{
    if (&value == &m_value || value == m_value)
        return;
    m_value = value;
    notify_changed(nullptr);
}

void GrayscaleMapControlImageSource::initialize(Renderer& renderer, const SampleFlowValues& flow_values)
{
    const bool changed = is_changed();
    Map::initialize(renderer, flow_values);
    if (!changed)
        return;
    const double grey = m_value.get_value();
    m_prepared_grey = m_value.get_settings().is_hdr_enabled() ? grey : Remapper::clamp_unit(grey);
}

void GrayscaleMapControlImageSource::compute_sample(SampleRecord& record, SamplingContext&, const MetadataStack*,
                                                    uint64_t)
{
    // As the colour source: the constant until the image machinery is built.
    set_record_grey(record, m_prepared_grey);
}

const ClassInfo& GrayscaleMapControlImageSource::get_class_info_static()
{
    static const ClassInfo info = make_service_class_info(L"GrayscaleMapControlImageSource");
    return info;
}

ComponentInterfaceDescription GrayscaleMapControlImageSource::get_class_interface_description()
{
    return ComponentInterfaceDescription();
}

// ---- Sample sources ----

MapControlSampleSource::MapControlSampleSource(ComponentManager* manager, const ComponentCreateParams& params)
    : Map(manager, params, ComponentInterfaceDescription())
{
    check_service_instance(*this, params);
}

MapControlSampleSource::~MapControlSampleSource()
{
    prepare_destruction();
}

void MapControlSampleSource::set_hdr(bool hdr)
{
    if (hdr == m_hdr)
        return;
    m_hdr = hdr;
    notify_changed(nullptr);
}

bool MapControlSampleSource::set_input(Map* input)
{
    const uint32_t revision = input != nullptr ? input->get_change_counter() : 0;
    const bool changed = input != m_input || revision != m_input_revision;
    m_input = input;
    m_input_revision = revision;
    return changed;
}

Map& MapControlSampleSource::get_input() const
{
    if (m_input == nullptr)
        throw Zelk::StateError(format(L"Map input component is not initialized for the component %ls (%ls)",
                                      get_name().c_str(), Zelk::describe_object(this).c_str()));
    return *m_input;
}

Perks MapControlSampleSource::collect_perks(PerksMemo& memo) const
{
    Perks perks = get_own_perks();
    if (m_input == nullptr)
        return perks;
    const Perks& input = m_input->get_perks(memo);
    for (size_t i = 0; i < PERKS_COUNT; ++i)
        if (perks[i] == 0)
            perks[i] = input[i];
    return perks;
}

void MapControlSampleSource::initialize(Renderer& renderer, const SampleFlowValues& flow_values)
{
    Map::initialize(renderer, flow_values);
    get_input();
}

void MapControlSampleSource::sample_input(SampleRecord& record, SamplingContext& context,
                                          const MetadataStack* states, uint64_t caller_key) const
{
    if (m_hdr)
        m_input->sample_hdr_cached(record, context, states, caller_key);
    else
        m_input->sample_cached(record, context, states, caller_key);
}

ColorMapControlSampleSource::ColorMapControlSampleSource(ComponentManager* manager,
                                                         const ComponentCreateParams& params)
    : MapControlSampleSource(manager, params)
{
}

ColorMapControlSampleSource::~ColorMapControlSampleSource()
{
    prepare_destruction();
}

void ColorMapControlSampleSource::set_alpha_enabled(bool enabled)
{
    if (enabled == m_alpha_enabled)
        return;
    m_alpha_enabled = enabled;
    notify_changed(nullptr);
}

void ColorMapControlSampleSource::compute_sample(SampleRecord& record, SamplingContext& context,
                                                 const MetadataStack* states, uint64_t caller_key)
{
    sample_input(record, context, states, caller_key);
    if (!m_alpha_enabled)
        record.alpha = 1.0;
}

const ClassInfo& ColorMapControlSampleSource::get_class_info_static()
{
    static const ClassInfo info = make_service_class_info(L"ColorMapControlSampleSource");
    return info;
}

ComponentInterfaceDescription ColorMapControlSampleSource::get_class_interface_description()
{
    return ComponentInterfaceDescription();
}

GrayscaleMapControlSampleSource::GrayscaleMapControlSampleSource(ComponentManager* manager,
                                                                 const ComponentCreateParams& params)
    : MapControlSampleSource(manager, params)
{
}

GrayscaleMapControlSampleSource::~GrayscaleMapControlSampleSource()
{
    prepare_destruction();
}

void GrayscaleMapControlSampleSource::compute_sample(SampleRecord& record, SamplingContext& context,
                                                     const MetadataStack* states, uint64_t caller_key)
{
    sample_input(record, context, states, caller_key);
    set_record_grey(record, (record.red + record.green + record.blue) * record.alpha / 3.0);
}

const ClassInfo& GrayscaleMapControlSampleSource::get_class_info_static()
{
    static const ClassInfo info = make_service_class_info(L"GrayscaleMapControlSampleSource");
    return info;
}

ComponentInterfaceDescription GrayscaleMapControlSampleSource::get_class_interface_description()
{
    return ComponentInterfaceDescription();
}

namespace
{
const bool registered = ComponentRegistrar<ColorMapControlImageSource>::register_class() &&
                        ComponentRegistrar<GrayscaleMapControlImageSource>::register_class() &&
                        ComponentRegistrar<ColorMapControlSampleSource>::register_class() &&
                        ComponentRegistrar<GrayscaleMapControlSampleSource>::register_class();
}

} // namespace PVNLib
