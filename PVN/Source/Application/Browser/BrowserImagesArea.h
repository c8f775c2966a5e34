// The main window's source images, clipboard and saving: the loader that reads the active document's image or
// selection, the load in progress, and the long operations of saving and copying.
#pragma once

#include "Application/Documents/Export/ExportManager.h"

#include "PVNLib/DataExchange/DataExchangeLoader.h"

#include <memory>
#include <optional>
#include <string>

namespace PVN
{

struct BrowserImagesArea
{
    // What a load reads into.
    enum Target
    {
        main_image = 0,
        selection = 1,
    };

    std::unique_ptr<PVNLib::DataExchangeLoader> loader;
    // The image or selection being loaded: its identifier, and where it goes.
    std::optional<std::wstring> pending_image_id;
    bool loading_selection = false;
    bool add_to_recent = false;
    // The path the loader reads, and the temporary file that holds a pasted image until its load ended.
    std::wstring loading_path;
    std::wstring pasted_file;
    // Set by the last save or copy: colour was written as linear HDR output.
    bool hdr_colour_output = false;
    // A save waits in the "Rendering..." window for the full-size render.
    bool waiting_for_render = false;
    // The items of File > Export..., kept between runs of its dialog.
    std::unique_ptr<ExportManager> export_manager;
};

} // namespace PVN
