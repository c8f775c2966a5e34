// A small program started through the framework's main; the first argument picks what its
// program object does, so that tests can watch start-up, finish and failures from outside.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <locale>
#include <sstream>
#include <stdexcept>
#include <string>

#include "Zelk_Core/Application.h"
#include "Zelk_Core/Kernel.h"
#include "Zelk_Core/Log.h"
#include "Zelk_Core/Strings.h"
#include "Zelk_Core/Threading.h"

namespace
{

// The log goes to the folder named by the environment, so that tests do not share "/tmp".
const int s_log_folder_set = [] {
    // Runs during static initialisation, before main is entered. With the variable unset the call
    // is skipped and the log folder stays as it was.
    if (const char* folder = std::getenv("PARVANE_TEST_LOG_FOLDER"))
        Zelk::Kernel::set_log_folder(Zelk::Strings::widen(folder));
    return 0;
}();

std::string get_mode()
{
    const auto& arguments = Zelk::Kernel::get_arguments();
    // Without arguments the mode is empty, which matches no branch in process(), so that run
    // prints just the plain progress lines.
    return arguments.empty() ? std::string() : Zelk::Strings::narrow(arguments[0]);
}

void late_thread(void*)
{
    ::usleep(200 * 1000);
    // The 200 ms sleep lets process() normally print "processed" first, so this line shows whether
    // the thread got to finish.
    std::printf("late thread done\n");
    std::fflush(stdout);
}

} // namespace

namespace Zelk::Core
{

struct Application::Data
{
    std::string mode;
};

// The mode is read once, here, so the kernel must already hold the arguments when this object is
// built.
Application::Application() : m_data(new Data{get_mode()})
{
    if (m_data->mode == "throw_in_constructor")
    {
        // A constructor that throws never gets its destructor run, so the data has to be freed by
        // hand before the throw.
        delete m_data;
        throw RuntimeError(L"Program object could not be built.");
    }
    std::printf("constructed\n");
}

Application::~Application()
{
    prepare_destruction();
}

void Application::release()
{
    std::printf("released\n");
    Object::release();
}

void Application::dispose()
{
    delete m_data;
    // Deleting null does nothing, so a repeated call is harmless, but process() reads m_data and
    // must not run after this.
    m_data = nullptr;
}

void Application::process()
{
    const std::string& mode = m_data->mode;
    if (mode == "log")
    {
        Kernel::log_message(L"Program text\n");
    }
    else if (mode == "arguments")
    {
        // The list includes the mode itself: started with "arguments a b", it prints <arguments>,
        // <a> and <b>.
        for (const std::wstring& argument : Kernel::get_arguments())
            std::printf("argument <%ls>\n", argument.c_str());
    }
    else if (mode == "paths")
    {
        std::printf("path <%ls>\nname <%ls>\nfolder <%ls>\n", OS::get_process_path(true).c_str(),
                    OS::get_process_path(false).c_str(), OS::get_process_folder().c_str());
    }
    else if (mode == "throw_int")
    {
        // An int is not a std::exception, so handlers for that type do not catch it; "processed"
        // is never printed in this mode.
        throw 5;
    }
    else if (mode == "throw_std")
    {
        throw std::runtime_error("standard failure");
    }
    else if (mode == "second_start")
    {
        Kernel::StartParameters parameters;
        Kernel::initialize(parameters);
    }
    else if (mode == "quiet_second_start")
    {
        Kernel::StartParameters parameters;
        parameters.quiet = true;
        std::printf("quiet start %d\n", Kernel::initialize(parameters) ? 1 : 0);
    }
    else if (mode == "numbers")
    {
        // The user's own decimal point, and how the program writes a number in its texts and streams.
        const char user_point = std::use_facet<std::numpunct<char>>(std::locale("")).decimal_point();
        // A new stream copies the global C++ locale, so the output shows that locale's decimal
        // point, which may differ from the user's.
        std::ostringstream stream;
        stream << 1.5;
        std::printf("user point <%c>\nformatted <%ls>\nstreamed <%s>\n", user_point,
                    Zelk::Strings::format(L"%g", 1.5).c_str(), stream.str().c_str());
    }
    else if (mode == "late_thread")
    {
        // Nothing here waits for the thread; process() goes straight on to its last lines.
        Threading::create_thread(&late_thread, nullptr, 2, "Late");
    }
    std::printf("processed\n");
    // Output to a pipe is normally buffered, so flushing makes the text visible even if the
    // process later ends abruptly.
    std::fflush(stdout);
}

const char* get_application_name()
{
    return "ParvaneKernelProgram";
}

const wchar_t* get_application_version_text()
{
    return L"ParvaneKernelProgram 1.000";
}

bool show_critical_message(const std::wstring&)
{
    return false;
}

bool is_console_output_suppressed()
{
    return false;
}

const char* get_default_language()
{
    return "en";
}

} // namespace Zelk::Core
