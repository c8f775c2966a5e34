// The application's tests run their windows as the program does: every handler under the guard that tells its
// failure over the window (the program installs the same reporter when it starts), and the services' windows
// that the program installs (the web help's prompt, the filter updates' connection window, the filter editor, the file format options forms,
// the update installer's download window).
#include "Application/Browser/FilterEditorLauncher.h"
#include "Application/Dialogs/FormatOptionsRequest.h"
#include "Application/Dialogs/HelpForm.h"
#include "Application/Dialogs/LibraryUpdatesSource.h"
#include "Application/Editor/FilterEditorWindowLauncher.h"
#include "Application/OnlineLibrary/ConnectServerForm.h"
#include "Application/OnlineLibrary/InstallerDownloadWindow.h"
#include "Application/Services/HandlerFailureReport.h"
#include "Application/Services/HelpManager.h"
#include "Application/Startup/FormatOptionsForms.h"
#include "Application/Startup/InstallerDownload.h"
#include "Application/Startup/LocalApplication.h"

#include <gtest/gtest.h>

namespace
{

class ReporterEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        Zelk::OS::install_handler_reporter(&PVN::report_handler_failure);
        PVN::HelpManager::install_prompt(&PVN::show_help_prompt);
        PVN::ConnectServerForm::install_updates_connection_window(&PVN::LocalApplication::find_resources);
        PVN::install_filter_editor_window(&PVN::LocalApplication::find_resources);
        PVN::FormatOptionsForms::install(&PVN::bind_format_options_forms);
        PVN::install_installer_download_window();
    }
    void TearDown() override
    {
        PVN::InstallerDownload::install({});
        PVN::FormatOptionsForms::install({});
        PVN::FilterEditorLauncher::install({});
        PVN::LibraryUpdatesSource::install_connection_window({});
        PVN::HelpManager::install_prompt({});
        Zelk::OS::install_handler_reporter(nullptr);
    }
};

[[maybe_unused]] const ::testing::Environment* const installed =
    ::testing::AddGlobalTestEnvironment(new ReporterEnvironment);

} // namespace
