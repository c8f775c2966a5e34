#include "PVNLibComponents/SelectionInput.h"

#include "PVNLib/DataExchange/DataExchange.h"
#include "PVNLib/Graph/ComponentInterfaceDescription.h"

namespace PVNLib
{

SelectionInputMap::SelectionInputMap(ComponentManager* manager, const ComponentCreateParams& params, bool scalable,
                                     const wchar_t* class_name, const char* source_file)
    : ExchangeInputMap(manager, params, scalable, class_name, L"unnoticed mask data exchange change", source_file)
{
}

SelectionInputMap::~SelectionInputMap()
{
    prepare_destruction();
}

bool SelectionInputMap::holds_working_data(DataExchange& exchange) const
{
    if (!exchange.has_mask())
        return !m_mask_cache;
    return exchange.get_working_mask_cache() == m_mask_cache;
}

void SelectionInputMap::take_working_data(DataExchange& exchange, int32_t width, int32_t height)
{
    m_wrap_width = width;
    m_wrap_height = height;
    const Zelk::Graphics::IntRect rect = exchange.get_image_rect();
    m_image_rect[0] = rect.left;
    m_image_rect[1] = rect.top;
    m_image_rect[2] = rect.right;
    m_image_rect[3] = rect.bottom;
    m_mask_cache.reset();
    if (exchange.has_mask())
        m_mask_cache = exchange.get_working_mask_cache();
}

void SelectionInputMap::forget_working_data()
{
    m_mask_cache.reset();
}

void SelectionInputMap::compute_sample(SampleRecord& record, SamplingContext& context, const MetadataStack* states,
                                       uint64_t caller_key)
{
    sample_picture<1>(
        record, [this](int32_t i, int32_t j, double* value) { value[0] = mask_value(i, j); },
        [](SampleRecord& out, const double* value) {
            const double g = value[0];
            const double v = g >= 0.0 ? (g < 1.0 ? g : 1.0) : 0.0;
            out.red = v;
            out.green = v;
            out.blue = v;
            out.alpha = 1.0;
        });
}

ComponentInterfaceDescription SelectionInputMap::get_class_interface_description()
{
    return ComponentInterfaceDescription();
}

void SelectionInputMap::create_component_schema(Serialization::Schema& item)
{
    FilterComponent::create_component_schema(item);
}

void SelectionInputMap::create_defaults_schema(Serialization::Schema& item)
{
    FilterComponent::create_defaults_schema(item);
}

} // namespace PVNLib
