#include "Controls/Lists/ListUpdates.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"

namespace Controls {

void ListUpdates::begin()
{
    m_relayout_pending = true;
    ++m_count;
}

void ListUpdates::end()
{
    if (m_count <= 0)
        throw Zelk::StateError(
            Zelk::Strings::format(L"Update count underflow in list box control %ls.", m_host.describe().c_str()));
    --m_count;
    apply();
}

void ListUpdates::apply()
{
    if (m_count > 0)
        return;
    if (m_relayout_pending) {
        m_relayout_pending = false;
        update_scroll_bars();
    } else {
        m_host.repaint();
    }
}

void ListUpdates::update_scroll_bars()
{
    if (m_relayout_pending)
        return;
    m_host.relayout();
    m_host.repaint();
}

}  // namespace Controls
