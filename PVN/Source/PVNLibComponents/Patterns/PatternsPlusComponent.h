// The classes of a pattern master generation: Bricks Plus, Pavements Plus and Tiles Plus with the
// kind's inputs, which bind the chosen bond (and brick type or row shift) in a changed pass.
#pragma once

#include "PVNLibComponents/Patterns/PatternKinds.h"

#include <string>
#include <type_traits>

namespace PVNLib
{

class PatternsPlus2;

template <int Kind, class Master>
class PatternsPlusComponent : public FrameRegistration<PatternsPlusComponent<Kind, Master>, Master>
{
    using Frame = FrameRegistration<PatternsPlusComponent<Kind, Master>, Master>;
    static constexpr bool CURRENT = std::is_same_v<Master, PatternsPlus2>;

public:
    PatternsPlusComponent(ComponentManager* manager, const ComponentCreateParams& params)
        : Frame(manager, params, get_class_interface_description())
    {
        this->construct([&] {
            apply_pattern_defaults(this->get_interface(), static_cast<PatternKind>(Kind), params.get_defaults());
        });
    }
    ~PatternsPlusComponent() override { this->prepare_destruction(); }

    static const ClassInfo& get_class_info_static()
    {
        static const wchar_t* const names[3][3] = {{L"BricksPlus", L"Bricks Plus", L"Bricks Plus 5.006"},
                                                   {L"PavementsPlus", L"Pavements Plus", L"Pavements Plus 5.006"},
                                                   {L"TilesPlus", L"Tiles Plus", L"Tiles Plus 5.006"}};
        static const ClassInfo info =
            CURRENT ? ClassInfo(std::wstring(names[Kind][0]) + L"2", names[Kind][1], L"Patterns", PLACEMENT_MAPS, true,
                                CLASS_TYPE_MAP)
                    : ClassInfo(names[Kind][0], names[Kind][2], L"Obsolete", PLACEMENT_OTHERS, true, CLASS_TYPE_MAP);
        return info;
    }

    static ComponentInterfaceDescription get_class_interface_description()
    {
        static const wchar_t* const captions[3] = {L"Bricks", L"Pavements", L"Tiles"};
        return describe_pattern(static_cast<PatternKind>(Kind),
                                {{L"Color", captions[Kind], CONNECTION_POINT_COLOR, CONNECTION_POINT_HDR},
                                 {L"Mortar", L"Mortar", CONNECTION_POINT_COLOR, CONNECTION_POINT_HDR},
                                 width_input(L"MortarWidth", L"Mortar Width"),
                                 width_input(L"BevelWidth", L"Bevel Width"),
                                 width_input(L"Corners", L"Corners")},
                                nullptr);
    }

    void initialize(Renderer& renderer, const Map::SampleFlowValues& flow_values) final
    {
        Master::initialize(renderer, flow_values);
        if (!this->is_changed())
            return;
        const PatternChoice choice = read_pattern_choice(this->get_interface(), static_cast<PatternKind>(Kind));
        BondLayout& layout = this->m_core.layout;
        if (choice.brick_type != 0)
            layout.set_brick_type(choice.brick_type);
        if (choice.bond != 0)
            this->set_pattern_bond(choice.bond);
        if (Kind == PATTERN_TILES)
            layout.row_shift = choice.row_shift;
        this->update_seamless_periods();
    }
};

} // namespace PVNLib
