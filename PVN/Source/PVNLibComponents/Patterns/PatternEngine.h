// The pattern engine of Bricks, Pavements and Tiles: lays elements out in a bond, separates them by mortar,
// gives each a bevelled edge and rounded corners and its own shift of hue, lightness and saturation, and
// composites it over the mortar colour. The current generation may read its fill mode from a map per point;
// the first one reads it once per pass.
#pragma once

#include "PVNLibComponents/ComponentFrame.h"
#include "PVNLibComponents/Patterns/BondLayout.h"
#include "PVNLibComponents/Patterns/PatternKinds.h"

namespace PVNLib
{

class PatternEngine : public MapEngine
{
public:
    ~PatternEngine() override;

    Perks get_own_perks() const override;
    void prepare(Renderer& renderer) override;
    void initialize(Renderer& renderer, const SampleFlowValues& flow_values) override;
    void compute_sample(SampleRecord& record, SamplingContext& context, const MetadataStack* states,
                        uint64_t key) override;

    const BondLayout& get_layout() const { return m_layout; }

protected:
    // current: the generation whose fill mode a map may drive per point.
    PatternEngine(ComponentManager* manager, const ComponentCreateParams& params,
                  const ComponentInterfaceDescription& description, bool current);

    // The subclass's work after the engine's initialisation of a changed pass: bond, brick type or row shift.
    BondLayout m_layout{BondLayout::RowGroups::SIGNED};

    // The seamless periods of the bond just set (in seamless renders only).
    void update_seamless_counts();

private:
    // The fill mode of a first-generation component: StateError when it is above 2.
    uint32_t read_fill_mode() const;
    [[noreturn]] void raise_fill_mode(uint32_t mode) const;
    void sample_mortar(SampleRecord& record, SamplingContext& context, const MetadataStack* states, uint64_t key) const
    {
        m_inputs.mortar.sample(record, context, states, key, false);
    }
    // The pattern at the record's point. read_element(record, mode, cell, lightness noise, saturation noise,
    // colour) reads the element's colour; read_mortar(record) leaves the mortar colour in the record.
    template <class ReadElement, class ReadMortar>
    void pattern_at(SampleRecord& record, SamplingContext& context, const MetadataStack* states, uint64_t key,
                    const ReadElement& read_element, const ReadMortar& read_mortar);

    bool m_current;
    PatternInputs m_inputs;
    ValueInput m_hue_range;
    ValueInput m_lightness_range;
    ValueInput m_saturation_range;
    IntegerInput m_fill_mode;
    uint32_t m_fixed_fill_mode = 0;
};

} // namespace PVNLib
