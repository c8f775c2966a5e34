// Releasing one part of a composite control ahead of the composite's own release: the part is
// released, taken from its parent's children and deleted; a failure of its release is kept for the
// caller to tell after its own release has run.
#pragma once

#include "Controls/ChildControl.h"
#include "Zelk_Core/Exception.h"

namespace Controls
{

inline void release_part(Control& parent, ChildControl* part, Zelk::DeferredException& deferred)
{
    if (part == nullptr)
        return;
    deferred.run([&] {
        try
        {
            part->release();
        }
        catch (...)
        {
            // Marked released so that its destruction does not report it a second time.
            try
            {
                part->Zelk::Object::release();
            }
            catch (...)
            {
            }
            throw;
        }
    });
    parent.remove_child(part);
    delete part;
}

} // namespace Controls
