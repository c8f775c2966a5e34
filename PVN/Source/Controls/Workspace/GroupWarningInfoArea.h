// The narrow info area under a group's box ("Warnings Inside!", "Instance"): as wide as the box and
// 19 points tall.
#pragma once

#include "Controls/Workspace/InfoArea.h"

namespace Controls
{

class GroupWarningInfoArea : public InfoArea
{
public:
    GroupWarningInfoArea(FilterItemInfo& owner, const InfoAreaDescriptor& descriptor);

    bool has_connector() const override { return false; }
    double get_shadow_extent() const override { return 2 + 0 + 3; }
    int32_t get_shadow_type() const override { return 2; }
    void render() override;
};

} // namespace Controls
