// The application's component clipboard: one copied snapshots list, kept in memory for the life of
// the process.
#pragma once

#include "Application/Workspace/ComponentSnapshotsList.h"

#include <memory>

namespace PVN
{

class ComponentClipboard
{
public:
    bool is_empty() const { return !m_content; }
    const ComponentSnapshotsList& get_content() const;
    // Replaces the content with a copy of the list.
    void set_content(const ComponentSnapshotsList& list);

private:
    std::unique_ptr<ComponentSnapshotsList> m_content;
};

} // namespace PVN
