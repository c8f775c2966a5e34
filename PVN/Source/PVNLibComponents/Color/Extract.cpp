// The extract components: one channel of the Source colour as an opaque grey, in the alpha, HSB, HSY, HLS,
// RGB and Lab models. One engine serves the five colour models through their releases:
//   1.017  Source read clamped; result clamped; the precise HSY weights; Channel checked in initialize;
//   6.002  Source read unclamped (HSB, HSY, RGB), negative channels dropped (HSB, HSY), result unclamped;
//   6.003  as 6.002, with Invert drivable by a map;
//   current  as 6.003, with Channel drivable by a map too and no check of its own.
// HLS and Lab first appeared in 6.002 and always read their Source clamped and clamp their result.
// The classes register from one list, in a fixed order, at the end of this file.
#include "PVNLibComponents/Color/ColorAdjustment.h"

#include "PVNLib/Core/Utils.h"
#include "PVNLib/DataExchange/DataExchange.h"
#include "PVNLib/Graph/Renderer.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"

#include <array>
#include <string>

#include <type_traits>

namespace PVNLib
{

// Get Alpha: the alpha of the Source colour (read unclamped), inverted when Invert is on, as an opaque grey.
// The older generation reads Invert once per pass; the current one lets a map drive it.
template <int GENERATION>
class GetAlphaEngine : public MapFrame<GetAlphaEngine<GENERATION>>
{
    using Frame = MapFrame<GetAlphaEngine<GENERATION>>;
    static constexpr bool MAPPED_INVERT = GENERATION == 2;

public:
    GetAlphaEngine(ComponentManager* manager, const ComponentCreateParams& params) : Frame(manager, params)
    {
        this->construct([&] {
            m_source = ColorInput(this->input(L"Source"));
            if constexpr (MAPPED_INVERT)
                m_invert = BoolInput(this->input(L"Invert"));
            else
                m_invert = false;
            m_source.apply_default(params.get_defaults(), RGBAColor{93 / 255.0, 16 / 255.0, 180 / 255.0, 1.0});
            m_source.point->set_perks(POINT_PERK_FORWARDS_KEYS);
            if constexpr (MAPPED_INVERT)
                m_invert.apply_default(params.get_defaults(), false);
            else
                this->input(L"Invert").apply_default_bool_value(params.get_defaults(), false);
        });
    }
    ~GetAlphaEngine() override { this->prepare_destruction(); }

    void initialize(Renderer& renderer, const SamplableComponent::SampleFlowValues& flow_values) override
    {
        Frame::initialize(renderer, flow_values);
        if (!this->is_changed())
            return;
        m_source.update();
        if constexpr (MAPPED_INVERT)
            m_invert.update();
        else
            m_invert = this->input(L"Invert").get_bool_value();
    }

    void compute_sample(SampleRecord& record, SamplingContext& context, const MetadataStack* states,
                        uint64_t key) override
    {
        bool invert = false;
        if constexpr (MAPPED_INVERT)
            invert = m_invert.sample(record, context, states, key);
        else
            invert = m_invert;
        m_source.sample(record, context, states, key, true);
        const double v = invert ? 1.0 - record.alpha : record.alpha;
        record.red = v;
        record.green = v;
        record.blue = v;
        record.alpha = 1.0;
    }

    static const ClassInfo& get_class_info_static()
    {
        static const ClassInfo info =
            GENERATION == 2 ? ClassInfo(L"GetAlpha2", L"Get Alpha", L"Channels", PLACEMENT_MAPS, true, CLASS_TYPE_MAP)
                            : ColorAdjustments::obsolete_class(L"GetAlpha", L"Get Alpha 6.002");
        return info;
    }
    static ComponentInterfaceDescription get_class_interface_description()
    {
        return describe_inputs({{L"Source", L"Source", CONNECTION_POINT_COLOR, CONNECTION_POINT_HDR},
                                {L"Invert", L"Invert", CONNECTION_POINT_BOOL,
                                 GENERATION == 2 ? uint32_t(CONNECTION_POINT_SAMPLABLE) : 0u}},
                               L"Source");
    }

private:
    ColorInput m_source;
    // A map may drive the current generation's Invert; the older one reads it once per pass.
    std::conditional_t<MAPPED_INVERT, BoolInput, bool> m_invert{};
};

enum class ExtractModel
{
    HSB,
    HSY,
    HLS,
    RGB,
    LAB,
};

// RELEASE: 1 for 1.017, 2 for 6.002, 3 for 6.003, 4 for the current class.
template <ExtractModel MODEL, int RELEASE>
class ExtractEngine : public MapFrame<ExtractEngine<MODEL, RELEASE>>
{
    using Frame = MapFrame<ExtractEngine<MODEL, RELEASE>>;

    static constexpr bool WIDE = MODEL == ExtractModel::HSB || MODEL == ExtractModel::HSY || MODEL == ExtractModel::RGB;
    static constexpr bool SOURCE_HDR = WIDE && RELEASE >= 2;
    static constexpr bool CLAMPED_RESULT = !WIDE || RELEASE == 1;
    static constexpr bool INVERT_MAP = RELEASE >= 3;
    static constexpr bool CHANNEL_MAP = RELEASE == 4;

public:
    ExtractEngine(ComponentManager* manager, const ComponentCreateParams& params) : Frame(manager, params)
    {
        this->construct([&] {
            const Serialization::DataItem* defaults = params.get_defaults();
            m_source = ColorInput(this->input(L"Source"));
            if (INVERT_MAP)
                m_invert = BoolInput(this->input(L"Invert"));
            if (CHANNEL_MAP)
                m_channel = IntegerInput(this->input(L"Channel"));
            m_invert_flag = false;
            m_channel_index = -1;
            if (MODEL == ExtractModel::LAB)
            {
                double x = 0.0, y = 0.0, z = 0.0;
                Utils::srgb_to_xyz(1.0, 1.0, 1.0, 1.0, x, y, z);
                Utils::bradford_d65_to_d50(x, y, z, m_white[0], m_white[1], m_white[2]);
            }
            m_source.apply_default(defaults, RGBAColor{93 / 255.0, 16 / 255.0, 180 / 255.0, 1.0});
            m_source.point->set_perks(POINT_PERK_FORWARDS_KEYS);
            if (INVERT_MAP)
                m_invert.apply_default(defaults, false);
            else
                this->input(L"Invert").apply_default_bool_value(defaults, false);
            ConnectionPoint& channel = this->input(L"Channel");
            for (const wchar_t* item : items())
                channel.add_string(item);
            if (CHANNEL_MAP)
                m_channel.apply_default(defaults, 0);
            else
                channel.apply_default_unsigned_value(defaults, 0);
        });
    }
    ~ExtractEngine() override { this->prepare_destruction(); }

    bool clamps_output() const override { return WIDE && RELEASE >= 2; }

    void initialize(Renderer& renderer, const SamplableComponent::SampleFlowValues& flow_values) override
    {
        Frame::initialize(renderer, flow_values);
        if (!this->is_changed())
            return;
        if (!CHANNEL_MAP)
        {
            // The older releases take the channel once per pass and refuse one they do not know (it stays
            // stored; the inputs are then not refreshed).
            const uint32_t channel = this->input(L"Channel").get_unsigned_value();
            m_channel_index = static_cast<int32_t>(channel);
            if (channel >= 3)
                throw Zelk::StateError(Zelk::Strings::format(L"Unexpected function %u in %ls '%ls'.", channel,
                                                             cpp_class_name().c_str(), this->get_name().c_str()));
        }
        m_source.update();
        if (INVERT_MAP)
            m_invert.update();
        else
            m_invert_flag = this->input(L"Invert").get_bool_value();
        if (MODEL == ExtractModel::LAB)
            m_gamma = this->get_renderer().get_data_exchange().get_gamma();
        if (CHANNEL_MAP)
            m_channel.update();
    }

    void compute_sample(SampleRecord& record, SamplingContext& context, const MetadataStack* states,
                        uint64_t key) override
    {
        const bool invert = INVERT_MAP ? m_invert.sample(record, context, states, key) : m_invert_flag;
        m_source.sample(record, context, states, key, SOURCE_HDR);
        double r = record.red, g = record.green, b = record.blue;
        if (RELEASE >= 2 && MODEL == ExtractModel::HSB)
            for (double* c : {&r, &g, &b})
                if (*c < 0.0)
                    *c = 0.0;
        if (RELEASE >= 2 && MODEL == ExtractModel::HSY)
            for (double* c : {&r, &g, &b})
                if (!(*c > 0.0))
                    *c = 0.0;
        const uint32_t channel =
            CHANNEL_MAP ? m_channel.sample(record, context, states, key) : static_cast<uint32_t>(m_channel_index);
        double v = channel < 3 ? value(channel, r, g, b) : 0.0;
        if (invert)
            v = 1.0 - v;
        if (CLAMPED_RESULT)
            v = ColorAdjustments::clamp_unit(v);
        record.red = v;
        record.green = v;
        record.blue = v;
        record.alpha = 1.0;
    }

    static const ClassInfo& get_class_info_static()
    {
        static const ClassInfo info = make_class_info();
        return info;
    }
    static ComponentInterfaceDescription get_class_interface_description()
    {
        return describe_inputs(
            {{L"Source", L"Source", CONNECTION_POINT_COLOR, SOURCE_HDR ? uint32_t(CONNECTION_POINT_HDR) : 0u},
             {L"Channel", L"Channel", CONNECTION_POINT_LIST, CHANNEL_MAP ? uint32_t(CONNECTION_POINT_SAMPLABLE) : 0u},
             {L"Invert", L"Invert", CONNECTION_POINT_BOOL, INVERT_MAP ? uint32_t(CONNECTION_POINT_SAMPLABLE) : 0u}},
            L"Source");
    }

private:
    static std::array<const wchar_t*, 3> items()
    {
        switch (MODEL)
        {
        case ExtractModel::HSB:
            return {{L"H", L"S", L"B"}};
        case ExtractModel::HSY:
            return {{L"H", L"S", L"Y"}};
        case ExtractModel::HLS:
            return {{L"H", L"L", L"S"}};
        case ExtractModel::RGB:
            return {{L"R", L"G", L"B"}};
        default:
            return {{L"L", L"a", L"b"}};
        }
    }

    static const wchar_t* model_name()
    {
        switch (MODEL)
        {
        case ExtractModel::HSB:
            return L"HSB";
        case ExtractModel::HSY:
            return L"HSY";
        case ExtractModel::HLS:
            return L"HLS";
        case ExtractModel::RGB:
            return L"RGB";
        default:
            return L"Lab";
        }
    }

    // The generation number in the class name: HLS and Lab count from 6.002.
    static constexpr int generation() { return WIDE ? RELEASE : RELEASE - 1; }
    static std::wstring numbered(const std::wstring& name)
    {
        return generation() == 1 ? name : name + std::to_wstring(generation());
    }
    // The name the older releases give in their messages, such as "HSBExtractor2".
    static std::wstring cpp_class_name() { return numbered(std::wstring(model_name()) + L"Extractor"); }

    static ClassInfo make_class_info()
    {
        const std::wstring class_name = numbered(std::wstring(L"Extract") + model_name());
        const std::wstring display = std::wstring(L"Extract ") + model_name();
        if (RELEASE == 4)
            return ClassInfo(class_name, display, L"Channels", PLACEMENT_MAPS, true, CLASS_TYPE_MAP);
        const wchar_t* const release = RELEASE == 1 ? L" 1.017" : RELEASE == 2 ? L" 6.002" : L" 6.003";
        return ColorAdjustments::obsolete_class(class_name.c_str(), (display + release).c_str());
    }

    double value(uint32_t channel, double r, double g, double b) const
    {
        switch (MODEL)
        {
        case ExtractModel::HSB:
        {
            double hue = 0.0, saturation = 0.0, brightness = 0.0;
            Utils::rgb_to_hsb(r, g, b, hue, saturation, brightness);
            const double values[3] = {hue / 360.0, saturation, brightness};
            return values[channel];
        }
        case ExtractModel::HSY:
        {
            double hue = 0.0, chroma = 0.0, luma = 0.0;
            // The first release measures with the precise weights, the later ones with the plain ones.
            if (RELEASE == 1)
            {
                Utils::rgb_to_hsy(r, g, b, hue, chroma, luma);
                luma = (r * 0.298839 + g * 0.586811) + b * 0.11435;
            }
            else
            {
                Utils::rgb_to_hsy_simple(r, g, b, hue, chroma, luma);
                luma = (r * 0.3 + g * 0.59) + b * 0.11;
            }
            const double values[3] = {hue / 360.0, chroma, luma};
            return values[channel];
        }
        case ExtractModel::HLS:
        {
            double hue = 0.0, lightness = 0.0, saturation = 0.0;
            Utils::rgb_to_hls(r, g, b, hue, lightness, saturation);
            const double values[3] = {hue / 360.0, lightness, saturation};
            return values[channel];
        }
        case ExtractModel::RGB:
        {
            const double values[3] = {r, g, b};
            return values[channel];
        }
        default:
        {
            double x = 0.0, y = 0.0, z = 0.0, x50 = 0.0, y50 = 0.0, z50 = 0.0, l = 0.0, a = 0.0, bb = 0.0;
            Utils::srgb_to_xyz(r, g, b, m_gamma, x, y, z);
            Utils::bradford_d65_to_d50(x, y, z, x50, y50, z50);
            Utils::xyz_to_lab(x50, y50, z50, m_white[0], m_white[1], m_white[2], l, a, bb);
            const double values[3] = {l / 100.0, a / 255.0 + 0.5, bb / 255.0 + 0.5};
            return values[channel];
        }
        }
    }

    ColorInput m_source;
    // Invert: a flag read per pass by the releases before 6.003, an input from 6.003 on.
    bool m_invert_flag = false;
    BoolInput m_invert;
    // Channel: the index read per pass by the older releases (-1 until the first), an input in the current one.
    int32_t m_channel_index = -1;
    IntegerInput m_channel;
    // Lab: the render's gamma of the source colours and the D50 white.
    double m_gamma = 1.0;
    double m_white[3] = {0.0, 0.0, 0.0};
};

class AlphaExtractor final : public GetAlphaEngine<1>
{
public:
    using GetAlphaEngine::GetAlphaEngine;
};

class AlphaExtractor2 final : public GetAlphaEngine<2>
{
public:
    using GetAlphaEngine::GetAlphaEngine;
};

class HSBExtractor final : public ExtractEngine<ExtractModel::HSB, 1>
{
public:
    using ExtractEngine::ExtractEngine;
};

class HSBExtractor2 final : public ExtractEngine<ExtractModel::HSB, 2>
{
public:
    using ExtractEngine::ExtractEngine;
};

class HSBExtractor3 final : public ExtractEngine<ExtractModel::HSB, 3>
{
public:
    using ExtractEngine::ExtractEngine;
};

class HSBExtractor4 final : public ExtractEngine<ExtractModel::HSB, 4>
{
public:
    using ExtractEngine::ExtractEngine;
};

class HSYExtractor final : public ExtractEngine<ExtractModel::HSY, 1>
{
public:
    using ExtractEngine::ExtractEngine;
};

class HSYExtractor2 final : public ExtractEngine<ExtractModel::HSY, 2>
{
public:
    using ExtractEngine::ExtractEngine;
};

class HSYExtractor3 final : public ExtractEngine<ExtractModel::HSY, 3>
{
public:
    using ExtractEngine::ExtractEngine;
};

class HSYExtractor4 final : public ExtractEngine<ExtractModel::HSY, 4>
{
public:
    using ExtractEngine::ExtractEngine;
};

class HLSExtractor final : public ExtractEngine<ExtractModel::HLS, 2>
{
public:
    using ExtractEngine::ExtractEngine;
};

class HLSExtractor2 final : public ExtractEngine<ExtractModel::HLS, 3>
{
public:
    using ExtractEngine::ExtractEngine;
};

class HLSExtractor3 final : public ExtractEngine<ExtractModel::HLS, 4>
{
public:
    using ExtractEngine::ExtractEngine;
};

class RGBExtractor final : public ExtractEngine<ExtractModel::RGB, 1>
{
public:
    using ExtractEngine::ExtractEngine;
};

class RGBExtractor2 final : public ExtractEngine<ExtractModel::RGB, 2>
{
public:
    using ExtractEngine::ExtractEngine;
};

class RGBExtractor3 final : public ExtractEngine<ExtractModel::RGB, 3>
{
public:
    using ExtractEngine::ExtractEngine;
};

class RGBExtractor4 final : public ExtractEngine<ExtractModel::RGB, 4>
{
public:
    using ExtractEngine::ExtractEngine;
};

class LabExtractor final : public ExtractEngine<ExtractModel::LAB, 2>
{
public:
    using ExtractEngine::ExtractEngine;
};

class LabExtractor2 final : public ExtractEngine<ExtractModel::LAB, 3>
{
public:
    using ExtractEngine::ExtractEngine;
};

class LabExtractor3 final : public ExtractEngine<ExtractModel::LAB, 4>
{
public:
    using ExtractEngine::ExtractEngine;
};

namespace
{

// Every extract class, in the order filters and the class list expect.
bool register_extract_classes()
{
    ComponentRegistrar<AlphaExtractor>::register_class();
    ComponentRegistrar<AlphaExtractor2>::register_class();
    ComponentRegistrar<HSBExtractor>::register_class();
    ComponentRegistrar<HSBExtractor2>::register_class();
    ComponentRegistrar<HSBExtractor3>::register_class();
    ComponentRegistrar<HSBExtractor4>::register_class();
    ComponentRegistrar<HSYExtractor>::register_class();
    ComponentRegistrar<HSYExtractor2>::register_class();
    ComponentRegistrar<HSYExtractor3>::register_class();
    ComponentRegistrar<HSYExtractor4>::register_class();
    ComponentRegistrar<HLSExtractor>::register_class();
    ComponentRegistrar<HLSExtractor2>::register_class();
    ComponentRegistrar<HLSExtractor3>::register_class();
    ComponentRegistrar<RGBExtractor>::register_class();
    ComponentRegistrar<RGBExtractor2>::register_class();
    ComponentRegistrar<RGBExtractor3>::register_class();
    ComponentRegistrar<RGBExtractor4>::register_class();
    ComponentRegistrar<LabExtractor>::register_class();
    ComponentRegistrar<LabExtractor2>::register_class();
    ComponentRegistrar<LabExtractor3>::register_class();
    return true;
}

[[maybe_unused]] const bool registered = register_extract_classes();

} // namespace

} // namespace PVNLib
