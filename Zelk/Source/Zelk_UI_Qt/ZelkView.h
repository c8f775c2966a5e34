// The framework's own view: a custom-drawn widget that raises draw, wheel, magnify and file-drop
// events for its wrapper and leaves mouse presses, moves and releases to its window (Qt passes
// the ignored events up to the parents).
#pragma once

#include "Zelk_UI_Qt/NSView_Wrapper.h"

#include <QWidget>

namespace Zelk
{

class ZelkView : public QWidget, public ZelkViewLink
{
public:
    explicit ZelkView(const NativeRect& frame, QWidget* parent = nullptr);

    bool custom_draw = false;
    bool scrollable = false;
    bool focus_ring_drawable = false;
    bool first_gesture = false;

    void set_accepts_first_responder(bool flag);

protected:
    void paintEvent(QPaintEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    bool event(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // The focus ring of a view that draws one, while it has the keyboard focus.
    void draw_focus_ring();
};

} // namespace Zelk
