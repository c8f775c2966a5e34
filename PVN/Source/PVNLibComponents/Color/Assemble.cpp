// The assemble components: one opaque colour from three greyscale channels, in the RGB, HSB, HSY, HLS and
// Lab models. One engine serves every model and generation:
//   first generation (and the single one of HLS and Lab): every channel read clamped;
//   second: the intensity channels (all of RGB, B of HSB, Y of HSY) read unclamped, output not declared HDR;
//   current: as the second, with HDR constants on those channels and HDR output declared.
// The classes register from one list, in a fixed order, at the end of this file.
#include "PVNLibComponents/Color/ColorAdjustment.h"

#include "PVNLib/Core/Utils.h"
#include "PVNLib/DataExchange/DataExchange.h"
#include "PVNLib/Graph/Renderer.h"

namespace PVNLib
{

enum class ColorModel
{
    RGB,
    HSB,
    HSY,
    HLS,
    LAB,
};

template <ColorModel MODEL, int GENERATION>
class AssembleEngine : public MapFrame<AssembleEngine<MODEL, GENERATION>>
{
    using Frame = MapFrame<AssembleEngine<MODEL, GENERATION>>;

    struct Channel
    {
        const wchar_t* name;
        double built_in;
        // The user-interface range, when the channel has one.
        double ui_minimum, ui_maximum;
        // Read unclamped from the second generation on.
        bool intensity;
    };

    // The channels in interface order.
    static constexpr Channel channel(int i)
    {
        switch (MODEL)
        {
        case ColorModel::RGB:
        {
            const double range = GENERATION < 3 ? 2.55 : 0.0;
            const Channel rgb[3] = {{L"R", 100 / 255.0, 0.0, range, true},
                                    {L"G", 140 / 255.0, 0.0, range, true},
                                    {L"B", 210 / 255.0, 0.0, range, true}};
            return rgb[i];
        }
        case ColorModel::HSB:
        case ColorModel::HSY:
        {
            const Channel hsx[3] = {{L"H", 1 / 12.0, 0.0, 3.6, false},
                                    {L"S", 0.7, 0.0, 0.0, false},
                                    {MODEL == ColorModel::HSB ? L"B" : L"Y", 1.0, 0.0, 0.0, true}};
            return hsx[i];
        }
        case ColorModel::HLS:
        {
            const Channel hls[3] = {
                {L"H", 25 / 360.0, 0.0, 3.6, false}, {L"L", 0.5, 0.0, 0.0, false}, {L"S", 0.7, 0.0, 0.0, false}};
            return hls[i];
        }
        default:
        {
            const Channel lab[3] = {{L"L", 0.6, 0.0, 0.0, false},
                                    {L"a", 158 / 255.0, -1.28, 1.27, false},
                                    {L"b", 78 / 255.0, -1.28, 1.27, false}};
            return lab[i];
        }
        }
    }
    static constexpr bool reads_hdr(int i) { return GENERATION >= 2 && channel(i).intensity; }
    // The order in which the constructor binds and sets up the channels: interface order, except HLS,
    // which takes H, S, L.
    static constexpr int record_channel(int r)
    {
        constexpr int hls[3] = {0, 2, 1};
        return MODEL == ColorModel::HLS ? hls[r] : r;
    }

public:
    AssembleEngine(ComponentManager* manager, const ComponentCreateParams& params) : Frame(manager, params)
    {
        this->construct([&] {
            for (int r = 0; r < 3; ++r)
            {
                const int i = record_channel(r);
                m_channels[i] = ValueInput(this->input(channel(i).name));
            }
            for (int r = 0; r < 3; ++r)
            {
                const int i = record_channel(r);
                const Channel c = channel(i);
                m_channels[i].point->set_perks(POINT_PERK_FORWARDS_KEYS);
                if (c.ui_maximum != c.ui_minimum)
                    m_channels[i].point->set_real_ui_range(c.ui_minimum, c.ui_maximum);
                m_channels[i].apply_default(params.get_defaults(), c.built_in);
            }
            if (MODEL == ColorModel::LAB)
            {
                double x = 0.0, y = 0.0, z = 0.0;
                Utils::srgb_to_xyz(1.0, 1.0, 1.0, 1.0, x, y, z);
                Utils::bradford_d65_to_d50(x, y, z, m_white[0], m_white[1], m_white[2]);
            }
        });
    }
    ~AssembleEngine() override { this->prepare_destruction(); }

    bool clamps_output() const override
    {
        return GENERATION == 3 && MODEL != ColorModel::HLS && MODEL != ColorModel::LAB;
    }

    void initialize(Renderer& renderer, const SamplableComponent::SampleFlowValues& flow_values) override
    {
        Frame::initialize(renderer, flow_values);
        if (!this->is_changed())
            return;
        for (ValueInput& input : m_channels)
            input.update();
        if (MODEL == ColorModel::LAB)
            m_gamma = this->get_renderer().get_data_exchange().get_gamma();
    }

    void compute_sample(SampleRecord& record, SamplingContext& context, const MetadataStack* states,
                        uint64_t key) override
    {
        double v[3];
        for (int i = 0; i < 3; ++i)
            v[i] = m_channels[i].sample(record, context, states, key, reads_hdr(i));
        double alpha = 1.0;
        switch (MODEL)
        {
        case ColorModel::RGB:
            record.red = v[0];
            record.green = v[1];
            record.blue = v[2];
            break;
        case ColorModel::HSB:
            Utils::hsb_to_rgb(v[0] * 360.0, v[1], v[2], record.red, record.green, record.blue, alpha);
            break;
        case ColorModel::HSY:
            // The first generation: precise weights, clamped; the later ones: the plain weights, unclamped.
            if (GENERATION == 1)
                Utils::hsy_to_rgb(v[0] * 360.0, v[1], v[2], record.red, record.green, record.blue, alpha);
            else
                Utils::hsy_to_rgb_simple(v[0] * 360.0, v[1], v[2], record.red, record.green, record.blue, alpha);
            break;
        case ColorModel::HLS:
            Utils::hls_to_rgb(v[0] * 360.0, v[1], v[2], record.red, record.green, record.blue, alpha);
            break;
        case ColorModel::LAB:
        {
            double x = 0.0, y = 0.0, z = 0.0, x65 = 0.0, y65 = 0.0, z65 = 0.0;
            Utils::lab_to_xyz(v[0] * 100.0, (v[1] - 0.5) * 255.0, (v[2] - 0.5) * 255.0, m_white[0], m_white[1],
                              m_white[2], x, y, z);
            Utils::bradford_d50_to_d65(x, y, z, x65, y65, z65);
            Utils::xyz_to_srgb(x65, y65, z65, m_gamma, record.red, record.green, record.blue);
            break;
        }
        }
        record.alpha = 1.0;
    }

    static const ClassInfo& get_class_info_static()
    {
        static const ClassInfo info = make_class_info();
        return info;
    }
    static ComponentInterfaceDescription get_class_interface_description()
    {
        uint32_t flags[3];
        for (int i = 0; i < 3; ++i)
            flags[i] =
                CONNECTION_POINT_SAMPLABLE | (GENERATION == 3 && channel(i).intensity ? CONNECTION_POINT_HDR : 0u);
        return describe_inputs({{channel(0).name, channel(0).name, CONNECTION_POINT_GRAYSCALE, flags[0]},
                                {channel(1).name, channel(1).name, CONNECTION_POINT_GRAYSCALE, flags[1]},
                                {channel(2).name, channel(2).name, CONNECTION_POINT_GRAYSCALE, flags[2]}},
                               channel(0).name);
    }

private:
    static ClassInfo make_class_info()
    {
        const wchar_t* const model = MODEL == ColorModel::RGB   ? L"RGB"
                                     : MODEL == ColorModel::HSB ? L"HSB"
                                     : MODEL == ColorModel::HSY ? L"HSY"
                                     : MODEL == ColorModel::HLS ? L"HLS"
                                                                : L"Lab";
        const std::wstring class_name = std::wstring(L"Assemble") + model;
        const std::wstring display = std::wstring(L"Assemble ") + model;
        if (GENERATION == 1 && (MODEL == ColorModel::HLS || MODEL == ColorModel::LAB))
            return ClassInfo(class_name, display, L"Channels", PLACEMENT_MAPS, true, CLASS_TYPE_MAP);
        if (GENERATION == 3)
            return ClassInfo(class_name + L"3", display, L"Channels", PLACEMENT_MAPS, true, CLASS_TYPE_MAP);
        if (GENERATION == 2)
            return ColorAdjustments::obsolete_class((class_name + L"2").c_str(), (display + L" 2.004").c_str());
        return ColorAdjustments::obsolete_class(class_name.c_str(), (display + L" 1.017").c_str());
    }

    ValueInput m_channels[3];
    // Lab: the D50 white and the render's gamma of the sRGB encoding.
    double m_white[3] = {0.0, 0.0, 0.0};
    double m_gamma = 1.0;
};

class HSYAssemble final : public AssembleEngine<ColorModel::HSY, 1>
{
public:
    using AssembleEngine::AssembleEngine;
};

class HSYAssemble2 final : public AssembleEngine<ColorModel::HSY, 2>
{
public:
    using AssembleEngine::AssembleEngine;
};

class HSYAssemble3 final : public AssembleEngine<ColorModel::HSY, 3>
{
public:
    using AssembleEngine::AssembleEngine;
};

class HSBAssemble final : public AssembleEngine<ColorModel::HSB, 1>
{
public:
    using AssembleEngine::AssembleEngine;
};

class HSBAssemble2 final : public AssembleEngine<ColorModel::HSB, 2>
{
public:
    using AssembleEngine::AssembleEngine;
};

class HSBAssemble3 final : public AssembleEngine<ColorModel::HSB, 3>
{
public:
    using AssembleEngine::AssembleEngine;
};

class HLSAssemble final : public AssembleEngine<ColorModel::HLS, 1>
{
public:
    using AssembleEngine::AssembleEngine;
};

class RGBAssemble final : public AssembleEngine<ColorModel::RGB, 1>
{
public:
    using AssembleEngine::AssembleEngine;
};

class RGBAssemble2 final : public AssembleEngine<ColorModel::RGB, 2>
{
public:
    using AssembleEngine::AssembleEngine;
};

class RGBAssemble3 final : public AssembleEngine<ColorModel::RGB, 3>
{
public:
    using AssembleEngine::AssembleEngine;
};

class LabAssemble final : public AssembleEngine<ColorModel::LAB, 1>
{
public:
    using AssembleEngine::AssembleEngine;
};

namespace
{

// Every assemble class, in the order filters and the class list expect.
bool register_assemble_classes()
{
    ComponentRegistrar<HSYAssemble>::register_class();
    ComponentRegistrar<HSYAssemble2>::register_class();
    ComponentRegistrar<HSYAssemble3>::register_class();
    ComponentRegistrar<HSBAssemble>::register_class();
    ComponentRegistrar<HSBAssemble2>::register_class();
    ComponentRegistrar<HSBAssemble3>::register_class();
    ComponentRegistrar<HLSAssemble>::register_class();
    ComponentRegistrar<RGBAssemble>::register_class();
    ComponentRegistrar<RGBAssemble2>::register_class();
    ComponentRegistrar<RGBAssemble3>::register_class();
    ComponentRegistrar<LabAssemble>::register_class();
    return true;
}

[[maybe_unused]] const bool registered = register_assemble_classes();

} // namespace

} // namespace PVNLib
