#include "Application/Services/ComponentClipboard.h"

#include "Zelk_Core/Exception.h"

namespace PVN
{

const ComponentSnapshotsList& ComponentClipboard::get_content() const
{
    if (!m_content)
        throw Zelk::StateError(L"Cannot get clipboard content because of the clipboard is empty.");
    return *m_content;
}

} // namespace PVN
