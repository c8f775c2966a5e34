// The particle value inputs: slaves of a Dovazu Rere that read one value of the particle being drawn from the
// metadata stack (its seed, layer, centre, rotation, size, squash or corners) and turn it into a colour. Where
// no value is published for them (outside the master's particle input, or without a master) they output their
// "Preview" value. One engine serves every class; each class is a row of its table.
#pragma once

#include "PVNLibComponents/ComponentFrame.h"

#include <cstdint>

namespace PVNLib
{

class ParticleValueInput : public MapEngine
{
public:
    // The classes, in the order of the engine's table.
    enum Kind : int
    {
        RANDOMIZER_2 = 0,
        NORMALIZED_LAYER,
        LAYER,
        CENTER_X,
        CENTER_Y,
        ROTATION_2,
        SIZE,
        SQUASH,
        CORNER_X_2,
        CORNER_Y_2,
        CORNER_X,
        CORNER_Y,
        RANDOMIZER,
        ROTATION,
    };

    static ClassInfo class_info(int kind);
    static ComponentInterfaceDescription describe(int kind);
    static void create_component_schema(Serialization::Schema& item, int kind);

    // The Randomizer's fraction of a published seed: (0, 1], a hash of the seed, the component's and the
    // render's variation in wrapping 32-bit arithmetic.
    static double random_fraction(uint32_t seed, uint32_t variation, uint32_t render_variation);
    // A rotation in turns brought into [0, 1] by whole turns (0 and 1 stay; values that are no numbers pass).
    static double fold_rotation(double turns);

    ~ParticleValueInput() override;

    void get_properties(PropertiesList& properties, uint32_t interface_mask) const override;
    Property get_property(const std::wstring& name, uint32_t interface_id) const override;
    void set_property(const Property& property) override;
    void fetch(FetchItemHolder& holder) override;
    void store(StoreItemHolder& holder) const override;
    uint32_t get_slavery_type() const override { return 1; }
    void collect_shared_values(MetadataDeclarationSet& provided, MetadataDeclarationSet& required) const override;
    Perks get_own_perks() const override;
    bool can_be_slave_for(const RenderableComponent* master) const override;
    bool clamps_output() const override;
    void initialize(Renderer& renderer, const SampleFlowValues& flow_values) override;
    void compute_sample(SampleRecord& record, SamplingContext& context, const MetadataStack* states,
                        uint64_t key) override;

    double get_preview() const { return m_preview; }

protected:
    ParticleValueInput(ComponentManager* manager, const ComponentCreateParams& params, int kind);

private:
    const void* find_value(const MetadataStack* states) const;
    double preview_value() const;

    const int m_kind;
    double m_preview;
    ColorInput m_minimum;
    ColorInput m_maximum;
    ValueInput m_multiplier;
    ValueInput m_offset;
    IntegerInput m_corner;
    uint32_t m_variation = 0;
};

} // namespace PVNLib
