// What the segments of a tool selector show: each its picture and no label, as the program's own pictures
// (not letters) stand for the tools.
#pragma once

#include "Controls/Widgets/SegmentedControl.h"
#include "Controls/Widgets/SegmentedView.h"
#include "Zelk_UI_Qt/NSView_Wrapper.h"

#include <QToolButton>
#include <QWidget>

namespace ParvaneApplicationTest
{

// The first segmented control under the control, depth first.
inline Controls::SegmentedControl* find_segmented_control(Controls::Control& control)
{
    for (Controls::ChildControl* child : control.get_children())
    {
        if (auto* found = dynamic_cast<Controls::SegmentedControl*>(child))
            return found;
        if (Controls::SegmentedControl* found = find_segmented_control(*child))
            return found;
    }
    return nullptr;
}

// True when every segment shows a picture and no label.
inline bool segments_show_pictures(Controls::SegmentedControl& selector)
{
    auto* native = qobject_cast<QWidget*>(selector.get_view()->get_handle().get_view()->get_native_view());
    if (native == nullptr)
        return false;
    const QList<QToolButton*> buttons = native->findChildren<QToolButton*>();
    if (buttons.size() != static_cast<qsizetype>(selector.get_segment_count()))
        return false;
    for (const QToolButton* button : buttons)
        if (button->icon().isNull() || !button->text().isEmpty())
            return false;
    return true;
}

} // namespace ParvaneApplicationTest
