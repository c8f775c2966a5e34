// The order of the filter's presets before and after the user reordered them.
#pragma once

#include "Application/Actions/BaseAction.h"
#include "Application/Actions/Presets/PresetsPanelOperations.h"

#include <cstdint>
#include <vector>

namespace PVN
{

class ChangePresetsOrderAction : public BaseAction, public Zelk::Features::NonAssignable
{
public:
    using Order = std::vector<uint32_t>;

    ChangePresetsOrderAction(PresetsPanelOperations* panel, const Order& old_order, const Order& new_order)
        : m_panel(panel), m_old_order(old_order), m_new_order(new_order)
    {
    }

    bool redo() override
    {
        return run_step(true, [&] {
            m_panel->change_presets_order(m_new_order);
            return true;
        });
    }
    bool undo() override
    {
        return run_step(false, [&] {
            m_panel->change_presets_order(m_old_order);
            return true;
        });
    }
    ChangePresetsOrderAction* clone() const override { return new ChangePresetsOrderAction(*this); }

private:
    PresetsPanelOperations* m_panel;
    Order m_old_order;
    Order m_new_order;
};

} // namespace PVN
