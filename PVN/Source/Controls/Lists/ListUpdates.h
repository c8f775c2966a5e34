// The update counter of the list models, their common base: updates nest, and the end of the
// outermost one lays the list out again once, or repaints it when nothing asked for a new layout.
#pragma once

#include "Controls/Lists/ListHost.h"

namespace Controls
{

class ListUpdates
{
public:
    explicit ListUpdates(ListHost& host) : m_updates_host(host) {}

    void begin_update();
    // Zelk::StateError "Update count underflow in list box control %ls." without an update to end.
    void end_update();
    // Outside any update: the pending layout, else a repaint.
    void apply_update();
    // Lays the list out and repaints it, unless an update holds the layout back.
    void update_scroll_bars();
    bool is_updating() const { return m_count > 0; }

private:
    ListHost& m_updates_host;
    int m_count = 0;
    bool m_relayout_pending = false;
};

} // namespace Controls
