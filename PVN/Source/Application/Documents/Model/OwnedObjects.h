// Release-then-delete of the framework objects that projects and documents own.
#pragma once

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Object.h"

#include <memory>
#include <vector>

namespace PVN
{

// Releases and frees the object (when there is one); the pointer is empty afterwards, also when the release
// throws (the object is then freed as it stands).
template <class T>
void release_object(std::unique_ptr<T>& object)
{
    if (!object)
        return;
    std::unique_ptr<T> taken = std::move(object);
    taken->release();
}

// Releases and frees every object of the list in order; every release runs, the first failure is raised at
// the end.
template <class T>
void release_objects(std::vector<std::unique_ptr<T>>& objects)
{
    std::vector<std::unique_ptr<T>> taken = std::move(objects);
    objects.clear();
    Zelk::DeferredException deferred;
    for (std::unique_ptr<T>& object : taken)
        deferred.run([&] { release_object(object); });
    deferred.raise_if_any();
}

} // namespace PVN
