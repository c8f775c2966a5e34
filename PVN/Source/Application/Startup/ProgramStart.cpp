/*
 * Brings the program up in a fixed order and takes it down in the reverse one. The constructor
 * runs start(), which may end early and then leaves m_application null; process() and finish()
 * test for that and do nothing. The destructor leads into release() and dispose(), where finish()
 * destroys the application object before the services, handler reporter, message boxes and native
 * application it runs on are taken away.
 */
#include "Application/Startup/ProgramStart.h"

#include "Application/Services/ApplicationServicesAdapter.h"
#include "Application/Services/HandlerFailureReport.h"
#include "Application/Services/MessageBoxes.h"
#include "Application/Services/BuildInfo.h"
#include "Application/Startup/DesktopIntegration.h"
#include "Application/Startup/ExternalTool.h"
#include "Application/Services/FailedConstruction.h"
#include "Application/Startup/InstallerReveal.h"
#include "Application/Startup/LocalApplication.h"
#include "Application/Startup/OpenFilesLimit.h"
#include "Application/Startup/ProductFolders.h"
#include "Application/Startup/RestoredBackup.h"
#include "Application/Startup/RunningInstanceHandover.h"
#include "Application/Startup/StartArguments.h"

#include "Controls/ApplicationServices.h"
#include "Controls/NativeApplication.h"

#include "PVNCommon/ExternalRequests.h"
#include "PVNCommon/MessageBox.h"
#include "PVNCommon/Instance/RunningInstance.h"
#include "PVNCommon/RequestChannel.h"

#include "PVNLib/DataExchange/DataExchange.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Kernel.h"
#include "Zelk_Core/Languages.h"
#include "Zelk_Core/Log.h"
#include "Zelk_Core/Strings.h"
#include "Zelk_IO/Utils.h"

#include <cerrno>
#include <chrono>
#include <sys/stat.h>
#include <thread>
#include <utility>

namespace PVN
{

namespace
{

const char* const LANGUAGES[] = {"de", "fr", "it", "sp"};

// The log of this user's runs, in the cache folder: a folder of the user alone. When that folder cannot be
// made the log names it and goes to standard error; it never falls back to a shared folder.
void move_log_to_cache_folder(const std::wstring& folder)
{
    try
    {
        // The mode is set after creation, so a folder kept from an earlier run is narrowed to its
        // owner too.
        Zelk::IO::create_directories(folder);
        ::chmod(Zelk::IO::to_native_path(folder).c_str(), 0700);
    }
    catch (const Zelk::Exception&)
    {
    }
    Zelk::Kernel::set_log_folder(folder);
}

} // namespace

ProgramStart::ProgramStart(std::function<void()> install_message_boxes)
    : m_install_message_boxes(std::move(install_message_boxes))
{
    // An object whose constructor throws gets no destructor call, so start() runs under a wrapper
    // that gives back what was already built.
    construct_or_give_back(*this, [&] { start(); });
}

ProgramStart::~ProgramStart()
{
    // Called from this destructor because virtual calls made from the base class's destructor
    // would no longer reach this class's overrides.
    prepare_destruction();
}

void ProgramStart::start_native_application()
{
    // The hand-over to a running instance may call this through its callback, so a repeated call
    // must neither build a second native application nor install the message boxes again.
    if (m_native_application)
        return;
    m_native_application = std::make_unique<Controls::NativeApplication>("parvane", get_product_name(), "parvane");
    if (m_install_message_boxes)
        m_install_message_boxes();
}

void ProgramStart::start()
{
    OpenFilesLimit::raise();
    remove_restore_leftovers();
    move_log_to_cache_folder(ProductFolders::from_environment().get_log_folder());

    // Registration needs no window and ends the start here, before the running-instance check, so
    // it also works while another instance is open.
    if (has_start_word(L".SFR"))
    {
        DesktopIntegration::register_handlers();
        return;
    }
    // The pause has to come before the running-instance check: finish() restarts the program with
    // this word while the old process may still be ending.
    if (has_start_word(L"delay_start"))
        std::this_thread::sleep_for(std::chrono::seconds(2));

    std::wstring message;
    if (PVNCommon::check_already_running(message))
    {
        // The native application is passed as a callback, so it is built only if the hand-over
        // calls for it.
        handle_running_instance(message, [this] { start_native_application(); });
        return;
    }

    for (const char* language : LANGUAGES)
        if (!Zelk::Languages::is_language_supported(language))
            Zelk::Languages::add_language(language);
    start_native_application();
    // From here every handler of a window runs under the guard that tells its failure over the window.
    Zelk::OS::install_handler_reporter(&report_handler_failure);
    // Only a raw pointer is installed; m_services keeps ownership, so dispose() must withdraw the
    // pointer before it destroys the object.
    m_services = std::make_unique<ApplicationServicesAdapter>();
    Controls::install_application_services(m_services.get());
    m_application = std::make_unique<LocalApplication>(LocalApplication::Interface::shown);
    m_native_application->finish_launching();
}

void ProgramStart::process()
{
    if (m_application)
        m_application->process();
}

void ProgramStart::release()
{
    // The application object is released but stays in m_application, because finish() still reads
    // the update installer from it.
    Zelk::DeferredException deferred;
    deferred.run([&] {
        if (m_application)
            m_application->release();
    });
    Zelk::Object::release();
    deferred.raise_if_any();
}

void ProgramStart::dispose()
{
    // Failures stop here so that the teardown below runs in any case and nothing leaves the
    // destructor.
    try
    {
        finish();
    }
    catch (const Zelk::Exception& error)
    {
        Zelk::Kernel::report_exception(error);
    }
    catch (...)
    {
        Zelk::Kernel::log_message(L"The program's end failed.\n");
    }
    // The pointer and the reporter are withdrawn only if they are still this object's own; ones
    // installed by others stay.
    if (Controls::get_application_services() == m_services.get())
        Controls::install_application_services(nullptr);
    m_services.reset();
    if (Zelk::OS::get_handler_reporter() == &report_handler_failure)
        Zelk::OS::install_handler_reporter(nullptr);
    PVNCommon::set_message_box_presenter(nullptr);
    // Last, since it was built first and the objects above were made while it existed.
    m_native_application.reset();
}

void ProgramStart::finish()
{
    if (!m_application)
        return;
    PVNLib::Version version;
    // Read before the reset, as the path comes from the application object.
    const std::wstring installer = m_application->get_update_installer(version);
    m_application.reset();

    // The data folder is swapped only after the application object is gone. A restore that asks
    // for a new start takes precedence: the installer is then not shown in this run.
    if (apply_restored_backup())
    {
        // The new process waits until this one has ended, then passes the running-instance check.
        const std::string executable = ProductFolders::get_executable_path();
        if (executable.empty() || ExternalTool::start_detached(executable, {"delay_start", "/restore"}) < 0)
            Zelk::Kernel::log_message(L"The program could not be started again after the restore.\n");
        return;
    }
    if (!installer.empty())
        InstallerReveal::reveal(installer);
}

} // namespace PVN
