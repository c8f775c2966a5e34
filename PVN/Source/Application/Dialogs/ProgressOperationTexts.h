// The texts of the long operations, one row per kind: the name of the worker thread, the progress form's status
// line and the message of a run the user cancelled. The progress form's runs and the main window's operations take
// their texts from here.
#pragma once

#include <string>
#include <vector>

namespace PVN
{

enum class ProgressKind
{
    save_image,
    export_channels,
    import_images,
    copy_image,
    backup,
    restore,
    change_location,
    add_location,
    download_update,
    load_images,
    rendering,
    hdri_import,
    open_image,
    open_selection,
};

class ProgressOperationTexts
{
public:
    struct Row
    {
        ProgressKind kind;
        const char* thread_name;
        const wchar_t* status;
        const wchar_t* cancelled;
    };

    static const std::vector<Row>& rows();
    // The row of the kind; every kind has one.
    static const Row& of(ProgressKind kind);
};

} // namespace PVN
