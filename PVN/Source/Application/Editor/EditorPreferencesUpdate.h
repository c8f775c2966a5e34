// Changes of the preferences made as one write: the update bracket is opened before the work and closed after
// it, also when the work fails, so that the file is written once with every change made.
#pragma once

#include "PVNCommon/Preferences/Preferences.h"

namespace PVN
{

template <class Work>
void in_preferences_update(PVNCommon::Preferences& preferences, Work&& work)
{
    preferences.begin_update();
    try
    {
        work();
    }
    catch (...)
    {
        preferences.end_update();
        throw;
    }
    preferences.end_update();
}

} // namespace PVN
