// The application's component clipboard: the components Cut or Copy took in the filter editor, one snapshots
// list kept in memory by the application object for the life of the process and handed to every opening of the
// editor. The list is held shared and read only: the editor makes the copy it stores, where the list's type is
// known, and the copy is freed by what made it.
#pragma once

#include <memory>
#include <utility>

namespace PVN
{

class ComponentSnapshotsList;

class ComponentClipboard
{
public:
    bool is_empty() const { return !m_content; }
    // StateError "Cannot get clipboard content because of the clipboard is empty." while empty.
    const ComponentSnapshotsList& get_content() const;
    // Replaces the content; none empties the clipboard.
    void set_content(std::shared_ptr<const ComponentSnapshotsList> list) { m_content = std::move(list); }

private:
    std::shared_ptr<const ComponentSnapshotsList> m_content;
};

} // namespace PVN
