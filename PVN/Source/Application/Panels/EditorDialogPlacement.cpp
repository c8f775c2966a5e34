#include "Application/Panels/EditorDialogPlacement.h"

#include "Application/Panels/EditorLayout.h"

#include <algorithm>

namespace PVN
{

namespace
{

DialogRect moved_to(const DialogRect& rect, double left, double bottom)
{
    return {left, bottom - rect.height(), left + rect.width(), bottom};
}

double overlap(const DialogRect& a, const DialogRect& b)
{
    const double width = std::min(a.right, b.right) - std::max(a.left, b.left);
    const double height = std::min(a.bottom, b.bottom) - std::max(a.top, b.top);
    return width > 0 && height > 0 ? width * height : 0;
}

} // namespace

DialogRect EditorDialogPlacement::place(Kind kind, const DialogRect& dialog, const DialogRect& form,
                                        const DialogRect& anchor, const DialogRect& workspace,
                                        const std::vector<DialogRect>& displays)
{
    Memory& memory = m_kinds.at(kind);
    if (memory.first_show)
    {
        memory.first_show = false;
        return moved_to(dialog, anchor.right + EditorLayout::DIALOG_GAP,
                        workspace.bottom - EditorLayout::DIALOG_BOTTOM_GAP);
    }
    if (dialog.left - form.left == memory.offset_x && dialog.bottom - form.bottom == memory.offset_y)
        return dialog;
    DialogRect rect = moved_to(dialog, form.left + memory.offset_x, form.bottom + memory.offset_y);
    if (displays.empty())
        return rect;
    const DialogRect* screen = &displays.front();
    double best = 0;
    for (const DialogRect& display : displays)
        if (const double shared = overlap(rect, display); shared > best)
        {
            best = shared;
            screen = &display;
        }
    const auto shift = [&rect](double dx, double dy) {
        rect = {rect.left + dx, rect.top + dy, rect.right + dx, rect.bottom + dy};
    };
    if (rect.right > screen->right)
        shift(screen->right - rect.right, 0);
    if (rect.bottom > screen->bottom)
        shift(0, screen->bottom - rect.bottom);
    if (rect.left < screen->left)
        shift(screen->left - rect.left, 0);
    if (rect.top < screen->top)
        shift(0, screen->top - rect.top);
    return rect;
}

void EditorDialogPlacement::remember(Kind kind, const DialogRect& dialog, const DialogRect& form)
{
    Memory& memory = m_kinds.at(kind);
    memory.offset_x = dialog.left - form.left;
    memory.offset_y = dialog.bottom - form.bottom;
}

} // namespace PVN
