// Keeps a control alive while one of its own native events is being dispatched. A handler of the event may ask
// for the control's deletion (a press whose handler rebuilds the panel that holds the pressed control), and the
// dispatch still touches the control once the handler has returned. Such a control is hidden at once and released
// and deleted when the outermost running dispatch has returned.
#pragma once

namespace Controls
{

class Control;
class ChildControl;

class DispatchHold
{
public:
    // Holds the control until the scope ends; the end of the outermost hold deletes the controls whose deletion
    // waited.
    explicit DispatchHold(Control& control);
    ~DispatchHold();
    DispatchHold(const DispatchHold&) = delete;
    DispatchHold& operator=(const DispatchHold&) = delete;

    // Whether a running dispatch holds the control or one of its descendants.
    static bool holds(const Control& control);
    // Releases and deletes the control now or, while a dispatch holds it, hides it and leaves both to the end of
    // that dispatch. A failure of the release is not passed on: the control is deleted in any case.
    static void release_and_delete(ChildControl* control);
    // The control is being destroyed (by its owner or its parent's release): no hold or waiting deletion names it
    // any more.
    static void forget(const Control& control);
};

} // namespace Controls
