// The order in which a custom component class lists its inputs: the inputs kept in their three groups, in the
// automatic order (by type, greyscale maps before sliders, then by caption; a stable sort) or arranged by hand
// inside each group; and the class definition that results.
#pragma once

#include "Application/Editors/InputGroups.h"

#include "PVNLib/Graph/ComponentInterfaceDescription.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace PVNLib
{
class CustomClassDefinition;
}

namespace PVN
{

class InputsOrderModel
{
public:
    using Inputs = std::vector<PVNLib::ConnectionPointDescriptor>;

    // Grouped insertion keeping the arrival order in each group. LogicError
    // "Connection point type '%d' is not supported by the input editor." for a list input.
    static void insert_input(Inputs& inputs, const PVNLib::ConnectionPointDescriptor& input);
    static bool compare_automatic_order(const PVNLib::ConnectionPointDescriptor& a,
                                        const PVNLib::ConnectionPointDescriptor& b);

    // Takes the inputs of the definition, grouped; automatic when that order is the automatic one.
    void load(const PVNLib::CustomClassDefinition& definition);

    const Inputs& get_inputs() const { return m_inputs; }
    bool is_automatic() const { return m_automatic; }
    std::vector<InputGroups::Category> get_categories() const;

    // Switches the mode; switching to automatic sorts the inputs. Returns the new position of the input at
    // selected (the first one when selected is -1), or selected itself when nothing was sorted.
    std::int32_t set_automatic(bool automatic, std::int32_t selected);
    // A move inside the group of the input at position: its new position, or -1 when it cannot move. A move
    // switches the mode to custom.
    std::int32_t move(std::int32_t position, InputGroups::Move move);
    // Exchange two inputs, or take one out and put it at the target; ArgumentError "Invalid target index %i in
    // inputs ordering" for a target outside the list, the same with a full stop for the index.
    void swap_inputs(std::int32_t index, std::int32_t target) { InputGroups::swap_elements(m_inputs, index, target); }
    void move_input(std::int32_t index, std::int32_t target) { InputGroups::move_element(m_inputs, index, target); }

    // A new definition of the class with the inputs in this order, each a copy of the definition's input of
    // that name (ArgumentError when one is missing); the group content is kept.
    std::unique_ptr<PVNLib::CustomClassDefinition> make_definition(
        const PVNLib::CustomClassDefinition& definition) const;

private:
    Inputs m_inputs;
    bool m_automatic = true;
};

} // namespace PVN
