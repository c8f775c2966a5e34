// The filter model's curve as the curve control of the control library holds it.
#pragma once

#include "Controls/Widgets/CurveControl.h"
#include "Controls/Widgets/CurveValue.h"
#include "PVNLib/Core/ControlValues.h"

#include <memory>

namespace PVN
{

class CurveDefinitionValue : public Controls::CurveValue
{
public:
    explicit CurveDefinitionValue(const PVNLib::CurveDefinition& definition) : m_definition(definition) {}
    std::unique_ptr<Controls::CurveValue> clone() const override
    {
        return std::make_unique<CurveDefinitionValue>(*this);
    }
    bool equals(const Controls::CurveValue& other) const override
    {
        const auto* curve = dynamic_cast<const CurveDefinitionValue*>(&other);
        return curve != nullptr && curve->m_definition == m_definition;
    }
    const PVNLib::CurveDefinition& get_definition() const { return m_definition; }

private:
    PVNLib::CurveDefinition m_definition;
};

// Every curve control made from now on starts with the model's default curve, (0, 0) to (1, 1).
inline void install_default_curve()
{
    Controls::CurveControl::set_default_curve(CurveDefinitionValue(PVNLib::CurveDefinition()));
}

} // namespace PVN
