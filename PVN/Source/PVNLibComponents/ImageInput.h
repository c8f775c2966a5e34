// The Image components: the render job's source image as a map, stretched over the output (or fitted into the
// unit square in the particle mode of "Image 2.009") and repeated mirrored, or periodically in seamless renders.
#pragma once

#include "PVNLibComponents/ExchangeInput.h"

#include "PVNLib/Imaging/ImageBitmapCache.h"

#include "Zelk_Core/Object.h"

namespace PVNLib
{

// The shared part of the three generations: the working image cache and the sampling.
class ImageInputMap : public ExchangeInputMap, public virtual Zelk::Features::NonCopyable
{
public:
    ~ImageInputMap() override;

    void compute_sample(SampleRecord& record, SamplingContext& context, const MetadataStack* states,
                        uint64_t caller_key) override;
    // The image's pixels are read, not computed: there are no edges to smooth.
    bool needs_no_antialiasing() const override { return true; }

    static ComponentInterfaceDescription get_class_interface_description();
    static void create_component_schema(Serialization::Schema& item);
    static void create_defaults_schema(Serialization::Schema& item);

protected:
    // clamps: each channel limited to 0..1 by the component itself ("Image 1.017").
    ImageInputMap(ComponentManager* manager, const ComponentCreateParams& params, bool scalable, bool clamps,
                  const wchar_t* class_name, const char* source_file);

    bool holds_working_data(DataExchange& exchange) const override;
    void take_working_data(DataExchange& exchange, int32_t width, int32_t height) override;
    void forget_working_data() override;
    BitmapCache* get_working_cache() const override { return m_image_cache.get(); }

private:
    // The interpolated colour into the record, limited to 0..1 when the generation clamps.
    void finish_color(SampleRecord& out, const double* color) const;

    bool m_clamps;
    Zelk::SharedObjectRef<ImageBitmapCache> m_image_cache;
};

// "Image": the current generation; colours may leave 0..1 (clamped for readers that ask for it).
class Image3 : public ImageInputMap, public virtual Zelk::Features::NonCopyable
{
public:
    Image3(ComponentManager* manager, const ComponentCreateParams& params);
    ~Image3() override;

    const ClassInfo& get_class_info() const override { return get_class_info_static(); }
    bool clamps_output() const override { return true; }
    static const ClassInfo& get_class_info_static();
};

// "Image 2.009": adds the "ScalingMode" property; Particle fits the whole image into the unit square.
class Image2 : public ImageInputMap, public virtual Zelk::Features::NonCopyable
{
public:
    Image2(ComponentManager* manager, const ComponentCreateParams& params);
    ~Image2() override;

    const ClassInfo& get_class_info() const override { return get_class_info_static(); }
    bool clamps_output() const override { return true; }
    static const ClassInfo& get_class_info_static();
    static void create_component_schema(Serialization::Schema& item);
};

// "Image 1.017": limits every channel to 0..1 itself.
class Image : public ImageInputMap, public virtual Zelk::Features::NonCopyable
{
public:
    Image(ComponentManager* manager, const ComponentCreateParams& params);
    ~Image() override;

    const ClassInfo& get_class_info() const override { return get_class_info_static(); }
    static const ClassInfo& get_class_info_static();
};

} // namespace PVNLib
