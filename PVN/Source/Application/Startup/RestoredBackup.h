// The two ends of a restored backup on this user's data folder: the exchange at the end of the run that
// restored it, and the clean-up at the next start of what an interrupted exchange left.
#pragma once

#include <string>
#include <vector>

namespace PVN
{

// At the end of the run, after the application object is gone: exchanges a waiting restored folder with the
// data folder ("Failed to restore a backup." when that fails). False when no restored folder waits; otherwise
// true unless the program runs for the host editor's plug-in, whether or not the exchange succeeded. On true
// the caller starts the program again with "delay_start" and "/restore".
bool apply_restored_backup();
bool apply_restored_backup(const std::vector<std::wstring>& arguments);

// At start, before any start argument is looked at: removes what an interrupted exchange left behind.
void remove_restore_leftovers();

} // namespace PVN
