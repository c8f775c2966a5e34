// An info area under a component box (such as "Filter Controls" or "Instance"): as wide as the box,
// 37 points tall, its name centred in bold.
#pragma once

#include "Controls/Workspace/InfoArea.h"

namespace Controls
{

class ComponentInfoArea : public InfoArea
{
public:
    ComponentInfoArea(FilterItemInfo& owner, const InfoAreaDescriptor& descriptor);

    bool has_connector() const override { return false; }
    double get_shadow_extent() const override { return 2 + 27 + 3; }
    int32_t get_shadow_type() const override { return 0; }
    void render() override;
};

} // namespace Controls
