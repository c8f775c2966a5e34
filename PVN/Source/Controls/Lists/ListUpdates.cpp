#include "Controls/Lists/ListUpdates.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"

namespace Controls
{

void ListUpdates::begin_update()
{
    m_relayout_pending = true;
    ++m_count;
}

void ListUpdates::end_update()
{
    if (m_count <= 0)
        throw Zelk::StateError(Zelk::Strings::format(L"Update count underflow in list box control %ls.",
                                                     m_updates_host.describe().c_str()));
    --m_count;
    apply_update();
}

void ListUpdates::apply_update()
{
    if (m_count > 0)
        return;
    if (m_relayout_pending)
    {
        m_relayout_pending = false;
        update_scroll_bars();
    }
    else
    {
        m_updates_host.repaint();
    }
}

void ListUpdates::update_scroll_bars()
{
    if (m_relayout_pending)
        return;
    m_updates_host.relayout();
    m_updates_host.repaint();
}

} // namespace Controls
