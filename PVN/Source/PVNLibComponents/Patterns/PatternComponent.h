// The classes of a pattern engine generation: Bricks, Pavements and Tiles with the kind's inputs,
// which bind the chosen bond (and brick type or row shift) in a changed pass.
#pragma once

#include "PVNLibComponents/Patterns/PatternKinds.h"

#include <type_traits>

namespace PVNLib
{

class Patterns2;

template <int Kind, class Engine>
class PatternComponent : public FrameRegistration<PatternComponent<Kind, Engine>, Engine>
{
    using Frame = FrameRegistration<PatternComponent<Kind, Engine>, Engine>;
    static constexpr bool CURRENT = std::is_same_v<Engine, Patterns2>;

public:
    PatternComponent(ComponentManager* manager, const ComponentCreateParams& params)
        : Frame(manager, params, get_class_interface_description())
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
            CURRENT ? ClassInfo(current_names[Kind], names[Kind][0], L"Patterns", PLACEMENT_MAPS, true, CLASS_TYPE_MAP)
                    : ClassInfo(names[Kind][0], names[Kind][1], L"Obsolete", PLACEMENT_OTHERS, true, CLASS_TYPE_MAP);
        return info;
    }

    static ComponentInterfaceDescription get_class_interface_description()
    {
        static const wchar_t* const captions[3] = {L"Bricks", L"Pavement", L"Tiles"};
        const InputDeclaration fill_mode{L"FillMode", L"Fill Mode", CONNECTION_POINT_LIST,
                                         CURRENT ? CONNECTION_POINT_SAMPLABLE : 0u};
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

    void initialize(Renderer& renderer, const Map::SampleFlowValues& flow_values) final
    {
        Engine::initialize(renderer, flow_values);
        if (!this->is_changed())
            return;
        const PatternChoice choice = read_pattern_choice(this->get_interface(), static_cast<PatternKind>(Kind));
        if (choice.brick_type != 0)
            this->set_brick_type(choice.brick_type);
        if (choice.bond != 0)
            this->set_bond(choice.bond);
        if (Kind == PATTERN_TILES)
            this->set_row_shift(choice.row_shift);
        this->update_seamless_counts();
    }
};

} // namespace PVNLib
