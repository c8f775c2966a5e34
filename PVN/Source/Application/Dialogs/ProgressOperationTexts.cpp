/*
 * Keeps one fixed table of texts per operation kind and looks rows up in it. Callers pass a kind
 * to of(), which scans the table from rows() and returns a reference into it, so no text is
 * copied. The table is the only shared state and is constant once built.
 */
#include "Application/Dialogs/ProgressOperationTexts.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"

namespace PVN
{

// The table is a function-local static: it is built on the first call and lives until the program
// ends, so references to its rows can be kept.
const std::vector<ProgressOperationTexts::Row>& ProgressOperationTexts::rows()
{
    using K = ProgressKind;
    static const std::vector<Row> table = {
        {K::save_image, "Save image", L"Saving...", L"Loading has been cancelled"},
        {K::export_channels, "Export channels", L"Saving...", L"Loading has been cancelled"},
        {K::import_images, "Import images", L"Importing...", L"Importing has been cancelled"},
        {K::copy_image, "Copy image", L"Copying...", L"Copying has been cancelled"},
        {K::backup, "Backup filters and settings", L"Backup in progress...", L"Backup has been cancelled"},
        {K::restore, "Restore filters and settings", L"Unpacking your filters and settings...",
         L"Restore has been cancelled"},
        {K::change_location, "MigrateProcess", L"Changing Custom Location...", L"Migrate has been cancelled"},
        {K::add_location, "AddNewStorageProcess", L"Add New Custom Location", L"AddStorage has been cancelled"},
        {K::download_update, "Update download", L"Downloading update...", L"The download has been cancelled"},
        {K::load_images, "Load images", L"Loading...", L"Loading has been cancelled"},
        {K::rendering, "Rendering", L"Rendering...", L"Rendering has been cancelled"},
        {K::hdri_import, "HDRI import", L"Importing...", L"Importing has been cancelled"},
        {K::open_image, "Open image", L"Loading...", L"Loading has been cancelled"},
        {K::open_selection, "Open selection", L"Loading...", L"Loading has been cancelled"},
    };
    return table;
}

// Matches on the kind field, not on the position, so the order of the rows is free. A kind added
// to the enum without a row still compiles and ends in the throw.
const ProgressOperationTexts::Row& ProgressOperationTexts::of(ProgressKind kind)
{
    for (const Row& row : rows())
        if (row.kind == kind)
            return row;
    throw Zelk::ArgumentError(Zelk::Strings::format(L"Unexpected progress operation kind %i.", static_cast<int>(kind)));
}

} // namespace PVN
