// The order in which a filter lists its controls, as the component manager reads it: the stored control names
// and whether the order is automatic. Filter information implements it.
#pragma once

#include <string>
#include <vector>

namespace PVNLib
{

class ControlsOrder
{
public:
    virtual const std::vector<std::wstring>& get_controls_order() const = 0;
    virtual bool is_controls_order_automatic() const = 0;

protected:
    ControlsOrder() = default;
    ControlsOrder(const ControlsOrder&) = default;
    ControlsOrder& operator=(const ControlsOrder&) = default;
    ~ControlsOrder() = default;
};

} // namespace PVNLib
