// Paints the rows of the project column's artboards list: the artboard's thumbnail scaled into a 64 x 64 square
// (the longer side fits), its name and, below it, its size; the selected rows in the selection colour, a stronger
// one while the list has the keys, the row under the pointer lightly tinted.
#pragma once

#include "Zelk_Graphics/UserInt.h"

namespace Controls
{
class DrawItemEventArgs;
class Form;
class ListBox;
} // namespace Controls

namespace PVN
{

class FilterStorageVisual;

class ArtboardRowPainter
{
public:
    // The side of the square a row's thumbnail fits in, and the height of a row around it.
    static constexpr double THUMBNAIL_SIDE = 64;
    static constexpr double ROW_HEIGHT = THUMBNAIL_SIDE + 4;

    // Paints the list's rows from now on (the rows' data are the artboards); the form gives the screen's scale.
    ArtboardRowPainter(Controls::ListBox& list, Controls::Form& form, FilterStorageVisual& visual);

    // Where a picture of the size goes in the square at (left, top): scaled so that its longer side fills the
    // side, centred on the other axis, at least a point wide and high. An empty picture gets an empty place.
    static Zelk::Graphics::Rect fit_thumbnail(double left, double top, double width, double height);

private:
    void on_draw_item(const Controls::DrawItemEventArgs& arguments);

    Controls::ListBox& m_list;
    Controls::Form& m_form;
    FilterStorageVisual& m_visual;
};

} // namespace PVN
