// The filter model's curve as the curve control of the control library holds it.
#pragma once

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
        // Copies the whole object, so the clone holds its own m_definition.
        return std::make_unique<CurveDefinitionValue>(*this);
    }
    bool equals(const Controls::CurveValue& other) const override
    {
        // The pointer form of dynamic_cast yields null for a value of another class, so such a
        // value counts as unequal instead of raising an error; within the same class the
        // definitions decide.
        const auto* curve = dynamic_cast<const CurveDefinitionValue*>(&other);
        return curve != nullptr && curve->m_definition == m_definition;
    }
    const PVNLib::CurveDefinition& get_definition() const { return m_definition; }

private:
    PVNLib::CurveDefinition m_definition;
};

} // namespace PVN
