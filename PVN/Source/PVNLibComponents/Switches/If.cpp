// The If components: per colour channel, Then or Else by comparing that channel of Source A and Source B.
// The current generation may take its operation from a map per point; the older one fixes it per pass.
// Both give the same colour and path for the same operation.
#include "PVNLibComponents/ComponentFrame.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"

namespace PVNLib
{

// Shared body of both If generations. compute_sample reads all four colours at the point and picks
// each channel on its own, so one result can mix Then and Else. mapped_operation settles at
// compile time whether the operation is sampled per point or read once in initialize; T is only
// handed on to MapFrame.
template <class T, bool mapped_operation>
class ChannelIfComponent : public MapFrame<T>
{
public:
    // One above the highest operation number, 5. It has to match the captions added in the
    // constructor and the cases told apart in compute_sample.
    static constexpr uint32_t OPERATION_COUNT = 6;

    ChannelIfComponent(ComponentManager* manager, const ComponentCreateParams& params) : MapFrame<T>(manager, params)
    {
        this->construct([&] {
            const Serialization::DataItem* defaults = params.get_defaults();
            m_source_a = ColorInput(this->input(L"SourceA"));
            m_source_b = ColorInput(this->input(L"SourceB"));
            m_then = ColorInput(this->input(L"Then"));
            m_else = ColorInput(this->input(L"Else"));
            // With these colours and operation 0 the result is (1, 0, 0, 1): red 0.1 < 0.9 takes
            // Then, green 0.5 < 0.5 and blue 0.9 < 0.1 take Else, and alpha takes Else's 1.0
            // because 1.0 < 1.0 fails.
            const std::pair<ColorInput*, RGBAColor> built_in[] = {{&m_then, {1.0, 1.0, 1.0, 1.0}},
                                                                  {&m_else, {0.0, 0.0, 0.0, 1.0}},
                                                                  {&m_source_b, {0.9, 0.5, 0.1, 1.0}},
                                                                  {&m_source_a, {0.1, 0.5, 0.9, 1.0}}};
            for (const auto& [record, colour] : built_in)
            {
                record->apply_default(defaults, colour);
                record->point->set_perks(POINT_PERK_FORWARDS_KEYS);
            }
            ConnectionPoint& operation = this->input(L"Operation");
            // A caption's position is the operation number that compute_sample tests: 0 is A < B,
            // 3 is A >= B, 5 is A != B. A caption put in between would shift the meaning of the
            // numbers after it.
            for (const wchar_t* caption : {L"A < B", L"A > B", L"A <= B", L"A >= B", L"A = B", L"A != B"})
                operation.add_string(caption);
            m_operation = IntegerInput(operation);
            m_operation.apply_default(defaults, 0);
        });
    }

    static ComponentInterfaceDescription get_class_interface_description()
    {
        return describe_inputs(
            {
                {L"SourceA", L"Source A", CONNECTION_POINT_COLOR, CONNECTION_POINT_HDR},
                {L"SourceB", L"Source B", CONNECTION_POINT_COLOR, CONNECTION_POINT_HDR},
                {L"Then", L"Then", CONNECTION_POINT_COLOR, CONNECTION_POINT_HDR},
                {L"Else", L"Else", CONNECTION_POINT_COLOR, CONNECTION_POINT_HDR},
                {L"Operation", L"Operation", CONNECTION_POINT_LIST, mapped_operation ? CONNECTION_POINT_SAMPLABLE : 0u},
            },
            L"SourceA");
    }

    bool clamps_output() const override { return true; }

    void initialize(Renderer& renderer, const typename MapFrame<T>::SampleFlowValues& flow_values) override
    {
        MapFrame<T>::initialize(renderer, flow_values);
        if (!this->is_changed())
            return;
        m_source_a.update();
        m_source_b.update();
        m_else.update();
        m_then.update();
        if constexpr (mapped_operation)
            m_operation.update();
        else
        {
            const uint32_t operation = m_operation.point->get_unsigned_value();
            // Checked before it is stored, so a number of 6 or more throws ahead of sampling and
            // leaves the previous value in place. A mapped operation is checked in compute_sample,
            // at each point.
            if (operation >= OPERATION_COUNT)
                throw_operation_error(operation);
            m_operation.value = operation;
        }
    }

    void compute_sample(SampleRecord& record, SamplingContext& context, const MetadataStack* states,
                        uint64_t key) override
    {
        // The reads share one record and each replaces its colour, so all four are copied out
        // before a channel is written. Then and Else are both read whichever wins, because the
        // channels may need different ones.
        double a[4], b[4], otherwise[4], then[4];
        read(m_source_a, a, record, context, states, key);
        read(m_source_b, b, record, context, states, key);
        read(m_else, otherwise, record, context, states, key);
        read(m_then, then, record, context, states, key);
        const uint32_t operation =
            mapped_operation ? m_operation.sample(record, context, states, key) : m_operation.value;
        if (operation >= OPERATION_COUNT)
            throw_operation_error(operation);
        // Operations 2, 3 and 5 are the negations of 1, 0 and 4: the same test, Else when it holds.
        const bool then_when_holds = operation == 0 || operation == 1 || operation == 4;
        double* const channels[4] = {&record.red, &record.green, &record.blue, &record.alpha};
        for (uint32_t k = 0; k < 4; ++k)
        {
            bool holds;
            // Testing the negation also decides NaN: A < B and A >= B both test a < b, which is
            // false for NaN, so the first gives Else and the second Then.
            if (operation == 0 || operation == 3)
                holds = a[k] < b[k];
            else if (operation == 1 || operation == 2)
                holds = a[k] > b[k];
            else
                holds = a[k] == b[k];
            *channels[k] = holds == then_when_holds ? then[k] : otherwise[k];
            // The code follows the test, not the colour taken. Channel k merges 2k + 1 or 2k + 2,
            // so the four channels share out 1 to 8 without overlap: blue, k = 2, merges 5 when
            // the test holds and 6 when it does not.
            this->merge_choice(record, holds ? 2 * k + 1 : 2 * k + 2);
        }
    }

protected:
    ~ChannelIfComponent() override = default;

private:
    static void read(const ColorInput& input, double (&colour)[4], SampleRecord& record, SamplingContext& context,
                     const MetadataStack* states, uint64_t key)
    {
        input.sample(record, context, states, key, true);
        colour[0] = record.red;
        colour[1] = record.green;
        colour[2] = record.blue;
        colour[3] = record.alpha;
    }

    [[noreturn]] void throw_operation_error(uint32_t operation) const
    {
        throw Zelk::StateError(Zelk::Strings::format(L"Unexpected operation %u in If Component '%ls'.", operation,
                                                     this->get_name().c_str()));
    }

    ColorInput m_source_a;
    ColorInput m_source_b;
    ColorInput m_then;
    ColorInput m_else;
    // The operation: fed per point or constant in the current generation, fixed per pass in the older one.
    IntegerInput m_operation;
};

class ChannelIf2 final : public ChannelIfComponent<ChannelIf2, true>
{
public:
    using ChannelIfComponent::ChannelIfComponent;
    // Called here, while the members and base classes are still whole; once the base destructor
    // runs, the final class is already gone.
    ~ChannelIf2() override { prepare_destruction(); }
    static const ClassInfo& get_class_info_static()
    {
        static const ClassInfo info(L"If2", L"If", L"RGB Math", PLACEMENT_MAPS, true, CLASS_TYPE_MAP);
        return info;
    }
};

class ChannelIf final : public ChannelIfComponent<ChannelIf, false>
{
public:
    using ChannelIfComponent::ChannelIfComponent;
    ~ChannelIf() override { prepare_destruction(); }
    static const ClassInfo& get_class_info_static()
    {
        static const ClassInfo info(L"If", L"If 6.003", L"Obsolete", PLACEMENT_OTHERS, true, CLASS_TYPE_MAP);
        return info;
    }
};

} // namespace PVNLib

PVN_REGISTER_COMPONENT(ChannelIf2)
PVN_REGISTER_COMPONENT(ChannelIf)
