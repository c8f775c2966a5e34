// The Selection components: the render job's selection (the data exchange's mask) as a grey map, white where
// the source is selected, mapped onto the output exactly as the Image components map the source image.
// Points outside the source image rectangle are unselected; without a mask the whole rectangle is selected.
#pragma once

#include "PVNLibComponents/ExchangeInput.h"

#include "PVNLib/Imaging/ImageBitmapCache.h"
#include "PVNLib/Imaging/MaskBitmapCache.h"

#include "Zelk_Core/Object.h"

namespace PVNLib
{

// The shared part of the three generations: the working mask cache, its wrap size and the image rectangle.
class SelectionInputMap : public ExchangeInputMap, public virtual Zelk::Features::NonCopyable
{
public:
    ~SelectionInputMap() override;

    void compute_sample(SampleRecord& record, SamplingContext& context, const MetadataStack* states,
                        uint64_t caller_key) override;

    static ComponentInterfaceDescription get_class_interface_description();
    static void create_component_schema(Serialization::Schema& item);
    static void create_defaults_schema(Serialization::Schema& item);

protected:
    SelectionInputMap(ComponentManager* manager, const ComponentCreateParams& params, bool scalable,
                      const wchar_t* class_name, const char* source_file);

    bool holds_working_data(DataExchange& exchange) const override;
    void take_working_data(DataExchange& exchange, int32_t width, int32_t height) override;
    void forget_working_data() override;
    BitmapCache* get_working_cache() const override { return m_mask_cache.get(); }

private:
    // The mask value at a pixel: wrapped into the working image, 0 outside the image rectangle, 1 without
    // a mask.
    double mask_value(int32_t i, int32_t j) const
    {
        i = ImageBitmapCache::fold(i, m_wrap_width, is_mirrored());
        j = ImageBitmapCache::fold(j, m_wrap_height, is_mirrored());
        if (i < m_image_rect[0] || j < m_image_rect[1] || i >= m_image_rect[2] || j >= m_image_rect[3])
            return 0.0;
        return m_mask_cache ? m_mask_cache->get_value(i, j) : 1.0;
    }

    int32_t m_wrap_width = 0;
    int32_t m_wrap_height = 0;
    // Left, top, right, bottom.
    int32_t m_image_rect[4] = {0, 0, 0, 0};
    Zelk::SharedObjectRef<MaskBitmapCache> m_mask_cache;
};

// "Selection": the current generation.
class Selection3 : public SelectionInputMap, public virtual Zelk::Features::NonCopyable
{
public:
    Selection3(ComponentManager* manager, const ComponentCreateParams& params);
    ~Selection3() override;

    const ClassInfo& get_class_info() const override { return get_class_info_static(); }
    static const ClassInfo& get_class_info_static();
};

// "Selection 2.009": adds the "ScalingMode" property of "Image 2.009".
class Selection2 : public SelectionInputMap, public virtual Zelk::Features::NonCopyable
{
public:
    Selection2(ComponentManager* manager, const ComponentCreateParams& params);
    ~Selection2() override;

    const ClassInfo& get_class_info() const override { return get_class_info_static(); }
    static const ClassInfo& get_class_info_static();
    static void create_component_schema(Serialization::Schema& item);
};

// "Selection 1.017": behaves as "Selection".
class Selection : public SelectionInputMap, public virtual Zelk::Features::NonCopyable
{
public:
    Selection(ComponentManager* manager, const ComponentCreateParams& params);
    ~Selection() override;

    const ClassInfo& get_class_info() const override { return get_class_info_static(); }
    static const ClassInfo& get_class_info_static();
};

} // namespace PVNLib
