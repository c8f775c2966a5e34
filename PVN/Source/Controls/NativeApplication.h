// The toolkit's application object of a desktop program: made once, before the first window, with the
// program's name and the library's fixed look. The program's own start arguments are not handed to the
// toolkit, so that no file name or link given to the program is read as a toolkit option. It holds the
// application delegate, through which activation, the change of the active window, the request to
// terminate and the documents and URLs that the system asks the program to open reach the application
// handler.
#pragma once

#include <memory>
#include <string>

namespace Controls
{

class NativeApplication
{
public:
    // The desktop file name ties the windows to the program's desktop entry ("parvane" for
    // "parvane.desktop").
    NativeApplication(const std::string& program_name, const std::wstring& display_name,
                      const std::string& desktop_file_name);
    ~NativeApplication();
    NativeApplication(const NativeApplication&) = delete;
    NativeApplication& operator=(const NativeApplication&) = delete;

    // The program's application object exists: documents and URLs that the system asked to open
    // before are delivered now (as application events), later ones at once. Once only.
    void finish_launching();

    // Asks the program to terminate, as the application menu's Quit does: the terminate query reaches the
    // application handler, which asks every running form to quit.
    static void terminate();

    // Whether the process has the toolkit's application object (made here or by a test program).
    static bool exists();

private:
    struct Data;
    std::unique_ptr<Data> m_data;
};

} // namespace Controls
