#include "PVNLibComponents/ImageInput.h"

#include "PVNLib/DataExchange/DataExchange.h"
#include "PVNLib/Graph/ComponentInterfaceDescription.h"

#include <algorithm>
#include <cmath>

namespace PVNLib
{

namespace
{

// 1 above 1, the value above 0, else 0 (NaN included).
double limit_channel(double v)
{
    if (v > 1.0)
        return 1.0;
    return v > 0.0 ? v : 0.0;
}

} // namespace

ImageInputMap::ImageInputMap(ComponentManager* manager, const ComponentCreateParams& params, bool scalable, bool clamps,
                             const wchar_t* class_name, const char* source_file)
    : ExchangeInputMap(manager, params, scalable, class_name, L"unnoticed image data exchange change", source_file),
      m_clamps(clamps)
{
}

ImageInputMap::~ImageInputMap()
{
    prepare_destruction();
}

bool ImageInputMap::holds_working_data(DataExchange& exchange) const
{
    return exchange.get_working_image_cache() == m_image_cache;
}

void ImageInputMap::take_working_data(DataExchange& exchange, int32_t width, int32_t height)
{
    m_image_cache = exchange.get_working_image_cache();
}

void ImageInputMap::forget_working_data()
{
    m_image_cache.reset();
}

void ImageInputMap::finish_color(SampleRecord& out, const double* color) const
{
    if (m_clamps)
    {
        out.red = limit_channel(color[0]);
        out.green = limit_channel(color[1]);
        out.blue = limit_channel(color[2]);
        out.alpha = limit_channel(color[3]);
        return;
    }
    out.red = color[0];
    out.green = color[1];
    out.blue = color[2];
    out.alpha = color[3];
}

void ImageInputMap::compute_sample(SampleRecord& record, SamplingContext& context, const MetadataStack* states,
                                   uint64_t caller_key)
{
    ImageBitmapCache* const cache = m_image_cache.get();
    const bool mirror = is_mirrored();
    sample_picture<4>(
        record, [cache, mirror](int32_t i, int32_t j, double* color) { cache->get_color(color, i, j, mirror); },
        [this](SampleRecord& out, const double* color) { finish_color(out, color); });
}

ComponentInterfaceDescription ImageInputMap::get_class_interface_description()
{
    return ComponentInterfaceDescription();
}

void ImageInputMap::create_component_schema(Serialization::Schema& item)
{
    FilterComponent::create_component_schema(item);
}

void ImageInputMap::create_defaults_schema(Serialization::Schema& item)
{
    FilterComponent::create_defaults_schema(item);
}

} // namespace PVNLib
