// A curve as the curve control holds it: the control library shows and copies curves without
// knowing the filter model's curve type, which the application wraps in this interface (its
// equality is the model's: the same control points, continuations and periodic flag).
#pragma once

#include <memory>

namespace Controls
{

class CurveValue
{
public:
    virtual ~CurveValue() = default;
    virtual std::unique_ptr<CurveValue> clone() const = 0;
    virtual bool equals(const CurveValue& other) const = 0;
};

} // namespace Controls
