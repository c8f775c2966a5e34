// The main window the program installs: the browser window with the online library's windows it reaches, which
// outlive it.
#pragma once

#include "Application/OnlineLibrary/OnlineLibraryWindows.h"
#include "Application/Startup/MainWindow.h"

#include <memory>

namespace PVN
{

class FilterBrowserForm;

class ProgramMainWindow : public MainWindow
{
public:
    ProgramMainWindow();
    ~ProgramMainWindow() override;

    Controls::Form& get_form() override;
    void bring_to_front() override;
    std::int32_t run_modal() override;
    void release() override;
    void set_proxy_mode(bool proxy) override;
    void set_document_proxy_mode(Document& document, bool proxy) override;
    void set_preview_option(bool on) override;

    // Installs it as what makes the application object's main window.
    static void install();

private:
    OnlineLibraryWindows m_online_library;
    std::unique_ptr<FilterBrowserForm> m_window;
};

} // namespace PVN
