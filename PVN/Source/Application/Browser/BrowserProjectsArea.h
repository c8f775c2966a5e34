// The main window's projects: how the project file to open or save is chosen (the file dialogs, or a test's
// stand-in answering a path or nothing for a cancelled dialog).
#pragma once

#include <functional>
#include <string>

namespace PVN
{

struct BrowserProjectsArea
{
    // save: the save dialog preset with the path; else the open dialog. Empty: cancelled.
    std::function<std::wstring(bool save, const std::wstring& preset)> path_chooser;
    // The save-changes question: the code of the button chosen (MessageBoxKinds results).
    std::function<std::int32_t(const std::wstring& question)> save_question;
};

} // namespace PVN
