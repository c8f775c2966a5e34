/*
 * Ties the swap of the user's data folder to the program's start, which clears leftovers, and to
 * its end, which completes a waiting restore.
 */
#include "Application/Startup/RestoredBackup.h"

#include "Application/Services/MessageBoxes.h"
#include "Application/Startup/ProductFolders.h"
#include "Application/Startup/RestoreFolders.h"
#include "Application/Startup/StartArguments.h"

#include "Zelk_Core/Kernel.h"

namespace PVN
{

namespace
{

RestoreFolders user_folders()
{
    return RestoreFolders(ProductFolders::from_environment().get_user_data_folder());
}

} // namespace

bool apply_restored_backup()
{
    return apply_restored_backup(Zelk::Kernel::get_arguments());
}

bool apply_restored_backup(const std::vector<std::wstring>& arguments)
{
    const RestoreFolders folders = user_folders();
    if (!folders.is_waiting())
        return false;
    // The result says whether to start the program again, not whether the swap succeeded: a failed
    // swap also gives true, and a start from a host gives false either way.
    const bool result = !is_started_from_host(arguments);
    if (folders.complete() == RestoreFolders::Outcome::failed)
        show_message_box(Controls::NativeHandle(), L"Failed to restore a backup.", MESSAGE_BUTTONS_OK,
                         MESSAGE_ICON_FAILURE, MESSAGE_NO_FLAGS, MESSAGE_DEFAULT_FIRST);
    return result;
}

void remove_restore_leftovers()
{
    user_folders().clean_up();
}

} // namespace PVN
