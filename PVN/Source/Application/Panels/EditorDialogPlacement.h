// Where the editor's modal value dialogs open: the first time a kind opens while the editor exists it opens
// beside the control that was clicked; later it reopens at the place it was closed, relative to the editor
// window, held on the display that holds most of it. Screen rectangles, top-down.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace PVN
{

struct DialogRect
{
    double left = 0;
    double top = 0;
    double right = 0;
    double bottom = 0;
    double width() const { return right - left; }
    double height() const { return bottom - top; }
    friend bool operator==(const DialogRect&, const DialogRect&) = default;
};

class EditorDialogPlacement
{
public:
    enum Kind : std::int32_t
    {
        COLOR_PICKER = 0,
        CURVE_EDITOR = 1,
        IMAGE_PLACEMENT = 2,
    };

    // The dialog's rectangle for this run (its size kept). anchor: the clicked control, workspace: the graph
    // workspace, form: the editor window; displays: the first is the main one.
    DialogRect place(Kind kind, const DialogRect& dialog, const DialogRect& form, const DialogRect& anchor,
                     const DialogRect& workspace, const std::vector<DialogRect>& displays);
    // The dialog's offsets to the form when it closed.
    void remember(Kind kind, const DialogRect& dialog, const DialogRect& form);
    bool is_first_show(Kind kind) const { return m_kinds.at(kind).first_show; }

private:
    struct Memory
    {
        bool first_show = true;
        double offset_x = 0;
        double offset_y = 0;
    };
    std::array<Memory, 3> m_kinds;
};

} // namespace PVN
