// Bricks, Pavements and Tiles in their two generations: the pattern engine with the bonds, brick types and
// row shift each kind offers. The first generation stays registered for the filters that name it.
#include "PVNLibComponents/Patterns/PatternEngine.h"
#include "PVNLibComponents/Patterns/PatternKinds.h"

namespace PVNLib
{

template <int Kind, bool Current>
class PatternComponent final : public FrameRegistration<PatternComponent<Kind, Current>, PatternEngine>
{
    using Frame = FrameRegistration<PatternComponent<Kind, Current>, PatternEngine>;

public:
    PatternComponent(ComponentManager* manager, const ComponentCreateParams& params)
        : Frame(manager, params, get_class_interface_description(), Current)
    {
        this->construct([&] {
            apply_pattern_defaults(this->get_interface(), static_cast<PatternKind>(Kind), params.get_defaults());
        });
    }
    ~PatternComponent() override { this->prepare_destruction(); }

    static const ClassInfo& get_class_info_static()
    {
        static const wchar_t* const names[3][2] = {
            {L"Bricks", L"Bricks 6.003"}, {L"Pavements", L"Pavements 6.003"}, {L"Tiles", L"Tiles 6.003"}};
        static const wchar_t* const current_names[3] = {L"Bricks2", L"Pavements2", L"Tiles2"};
        static const ClassInfo info =
            Current ? ClassInfo(current_names[Kind], names[Kind][0], L"Patterns", PLACEMENT_MAPS, true, CLASS_TYPE_MAP)
                    : ClassInfo(names[Kind][0], names[Kind][1], L"Obsolete", PLACEMENT_OTHERS, true, CLASS_TYPE_MAP);
        return info;
    }

    static ComponentInterfaceDescription get_class_interface_description()
    {
        static const wchar_t* const captions[3] = {L"Bricks", L"Pavement", L"Tiles"};
        const InputDeclaration fill_mode{L"FillMode", L"Fill Mode", CONNECTION_POINT_LIST,
                                         Current ? CONNECTION_POINT_SAMPLABLE : 0u};
        return describe_pattern(static_cast<PatternKind>(Kind),
                                {{L"Color", captions[Kind], CONNECTION_POINT_COLOR, 0},
                                 {L"Mortar", L"Mortar", CONNECTION_POINT_COLOR, 0},
                                 width_input(L"HRange", L"H Range"),
                                 width_input(L"LRange", L"L Range"),
                                 width_input(L"SRange", L"S Range"),
                                 width_input(L"MortarWidth", L"Mortar Width"),
                                 width_input(L"BevelWidth", L"Bevel Width"),
                                 width_input(L"Corners", L"Corners")},
                                &fill_mode);
    }

    void initialize(Renderer& renderer, const Map::SampleFlowValues& flow_values) override
    {
        PatternEngine::initialize(renderer, flow_values);
        if (!this->is_changed())
            return;
        apply_pattern_bond(this->get_interface(), static_cast<PatternKind>(Kind), this->m_layout);
        this->update_seamless_counts();
    }
};

using Bricks = PatternComponent<PATTERN_BRICKS, false>;
using Pavements = PatternComponent<PATTERN_PAVEMENTS, false>;
using Tiles = PatternComponent<PATTERN_TILES, false>;
using Bricks2 = PatternComponent<PATTERN_BRICKS, true>;
using Pavements2 = PatternComponent<PATTERN_PAVEMENTS, true>;
using Tiles2 = PatternComponent<PATTERN_TILES, true>;

} // namespace PVNLib

PVN_REGISTER_COMPONENT(Bricks2)
PVN_REGISTER_COMPONENT(Pavements2)
PVN_REGISTER_COMPONENT(Tiles2)
PVN_REGISTER_COMPONENT(Bricks)
PVN_REGISTER_COMPONENT(Pavements)
PVN_REGISTER_COMPONENT(Tiles)
