// The main window's file dialogs, made once with the window and kept between runs: the source image to open, the
// project to open, the image to save and the project to save. Each use sets what that use needs (a file name, a
// type); the types and titles are set when they are made. UI thread only.
#pragma once

#include "Controls/FileDialogs.h"

#include <memory>

namespace PVN
{

struct BrowserFileDialogs
{
    std::unique_ptr<Controls::OpenDialog> open_image;
    std::unique_ptr<Controls::OpenDialog> open_project_dialog;
    std::unique_ptr<Controls::SaveDialog> save_image_dialog;
    std::unique_ptr<Controls::SaveDialog> save_project_dialog;
};

} // namespace PVN
