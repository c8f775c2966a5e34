/*
 * Builds a panel's lock control by gathering eight picture pointers and passing them to the
 * constructor in one call. The pointers start as null and stay so when the resources have no
 * filter storage visual.
 */
#include "Application/Panels/PanelLock.h"

#include "Application/Services/FilterStorageVisual.h"
#include "Application/Services/ApplicationResources.h"

#include "Controls/Widgets/LockedControl.h"

#include <algorithm>
#include <iterator>

namespace PVN
{

Controls::LockedControl* make_panel_lock(Controls::Control* parent, ApplicationResources& resources)
{
    using Picture = Controls::LockedControl::Picture;
    const Picture* pictures[8] = {};
    if (resources.has_filter_storage_visual())
    {
        const FilterStorageVisual& visual = resources.get_filter_storage_visual();
        // The order has to match the constructor's arguments: lock, lock hover, unlock hover and
        // dice hover, each as a pair of scale 1 and then scale 2.
        const Picture* icons[8] = {&visual.get_lock_icon(1),        &visual.get_lock_icon(2),
                                   &visual.get_lock_over_icon(1),   &visual.get_lock_over_icon(2),
                                   &visual.get_unlock_over_icon(1), &visual.get_unlock_over_icon(2),
                                   &visual.get_dice_over_icon(1),   &visual.get_dice_over_icon(2)};
        std::copy(std::begin(icons), std::end(icons), pictures);
    }
    auto* lock = new Controls::LockedControl(parent, pictures[0], pictures[1], pictures[2], pictures[3], pictures[4],
                                             pictures[5], pictures[6], pictures[7]);
    lock->set_text_offset({6, 6});
    lock->set_visible(true);
    return lock;
}

} // namespace PVN
