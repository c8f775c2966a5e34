/*
 * Hands out the process's one control map, child store and modifier flags, each built on first
 * use.
 */
#include "Controls/ControlMap.h"

namespace Controls
{

ControlMap& ControlMap::instance()
{
    static ControlMap map;
    return map;
}

ChildStore& ChildStore::instance()
{
    static ChildStore store;
    return store;
}

LastModifierFlags& LastModifierFlags::instance()
{
    static LastModifierFlags flags;
    return flags;
}

} // namespace Controls
