// The components to bring into view after undo and after redo; chained to its neighbours. Built with
// the skip flag, its first redo leaves the view where the user left it, later ones scroll.
#pragma once

#include "Application/Actions/BaseAction.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Controls
{
class FilterEditor;
}

namespace PVN
{

struct ViewportItem
{
    std::wstring name;
    int32_t tag = 1;
};

class FilterEditorViewportUpdateAction : public BaseAction, public Zelk::Features::NonAssignable
{
public:
    using Items = std::vector<ViewportItem>;

    FilterEditorViewportUpdateAction(Controls::FilterEditor* workspace, const Items& old_items, const Items& new_items,
                                     bool skip_first_redo);
    FilterEditorViewportUpdateAction(Controls::FilterEditor* workspace, const Items& new_items, bool skip_first_redo);
    FilterEditorViewportUpdateAction(Controls::FilterEditor* workspace, const Items& old_items);

    bool redo() override;
    bool undo() override;
    FilterEditorViewportUpdateAction* clone() const override { return new FilterEditorViewportUpdateAction(*this); }

private:
    void show(const Items& items);

    Controls::FilterEditor* m_workspace;
    Items m_old_items;
    Items m_new_items;
    bool m_skip_first_redo;
    bool m_first_redo_pending = true;
};

} // namespace PVN
