// What a constructor of an application object does when one of its steps fails: the half-built object gives
// back what it holds (a failure of that is dropped for the first one) and frees the rest, then the first
// failure travels on.
#pragma once

#include "Zelk_Core/Object.h"

namespace PVN
{

template <class Object, class Construction>
void construct_or_give_back(Object& object, Construction&& construction)
{
    try
    {
        construction();
    }
    catch (...)
    {
        try
        {
            object.release();
        }
        catch (...)
        {
        }
        object.dispose();
        throw;
    }
}

} // namespace PVN
