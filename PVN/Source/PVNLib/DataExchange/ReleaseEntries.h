// Releasing the objects that a map owns, one entry after the other.
#pragma once

#include "Zelk_Core/Exception.h"

#include <memory>

namespace PVNLib
{

// Releases and deletes every object the map holds, in key order, and empties its entries. An object whose release
// fails is deleted all the same (an object's release passes its failure on only after its own steps) and the visit
// goes on: stopping there would leave the later objects unreleased, and the owner's destruction, which deletes what
// the map still holds, would then end the program with "Object ... was not released before destruction.". The
// first failure is kept in the deferred exception for the caller to raise.
template <class Entries>
void release_entries(Entries& entries, Zelk::DeferredException& failures)
{
    for (auto& entry : entries)
    {
        auto object = std::move(entry.second);
        if (!object)
            continue;
        failures.run([&] { object->release(); });
    }
}

} // namespace PVNLib
