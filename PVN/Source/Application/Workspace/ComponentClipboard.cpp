#include "Application/Workspace/ComponentClipboard.h"

#include "Zelk_Core/Exception.h"

namespace PVN
{

const ComponentSnapshotsList& ComponentClipboard::get_content() const
{
    if (!m_content)
        throw Zelk::StateError(L"Cannot get clipboard content because of the clipboard is empty.");
    return *m_content;
}

void ComponentClipboard::set_content(const ComponentSnapshotsList& list)
{
    m_content = std::make_unique<ComponentSnapshotsList>(list);
}

} // namespace PVN
