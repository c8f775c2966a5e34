// The program object and the hooks that every program supplies to the framework.
#pragma once

#include "Zelk_Core/Object.h"

namespace Zelk::Core
{

// Declared by the framework, defined by each program: the kernel creates exactly one,
// runs it with process, and at finish calls release and deletes it.
class Application : public Object, public Features::NonCopyable
{
public:
    Application();
    ~Application() override;

    void release() override;

    // Runs the program until it ends.
    void process();

    void dispose() override;

private:
    // The program's own state, defined by each program.
    struct Data;
    Data* m_data = nullptr;
};

// Narrow program name; also the base name of the log file.
const char* get_application_name();
// One-line version text; the first word of the log file's header.
const wchar_t* get_application_version_text();
// Shows a critical message to the user; false lets the kernel print it on standard error.
bool show_critical_message(const std::wstring& text);
bool is_console_output_suppressed();
// Narrow language code of the default language.
const char* get_default_language();
// True in a library that another program loads (the host plug-in): the framework then leaves what belongs to
// the host alone, from the moment the library is loaded: the locale, the terminate handler, and the name and
// floating-point mode of the thread that starts the kernel. Programs answer false unless they define it.
bool is_loaded_into_host();

} // namespace Zelk::Core
