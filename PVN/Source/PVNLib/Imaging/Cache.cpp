/*
 * Unlocks the calling thread's current item before releasing the object.
 */
#include "PVNLib/Imaging/Cache.h"

namespace PVNLib
{

void Cache::release()
{
    release_current_item();
    Zelk::Object::release();
}

} // namespace PVNLib
