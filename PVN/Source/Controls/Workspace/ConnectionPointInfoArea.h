// A warning square beside a connection point row: 15 points wide, as tall as the row's remapper.
#pragma once

#include "Controls/Workspace/InfoArea.h"

namespace Controls
{

class ConnectionPointInfoArea : public InfoArea
{
public:
    ConnectionPointInfoArea(FilterItemInfo& owner, const InfoAreaDescriptor& descriptor);

    bool has_connector() const override;
    double get_shadow_extent() const override { return 2 + 12 + 3; }
    int32_t get_shadow_type() const override { return 1; }
    void render() override;
};

} // namespace Controls
