// The main window as the application object holds it: the program installs what makes it (the browser window with
// the online library's windows it reaches), so that the application object names no window.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

namespace Controls
{
class Form;
}

namespace PVN
{

class Document;

class MainWindow
{
public:
    using Create = std::function<std::unique_ptr<MainWindow>()>;

    virtual ~MainWindow() = default;

    virtual Controls::Form& get_form() = 0;
    virtual void bring_to_front() = 0;
    // Runs the window modally until it closes; in plug-in mode it ends with Apply (1) or Cancel (2).
    virtual std::int32_t run_modal() = 0;
    // Released before it is destroyed.
    virtual void release() = 0;
    // The switches of a batch run: the proxy mode of the active document or of another document, with their
    // previews following, and the preview option (draft mode) of the active document.
    virtual void set_proxy_mode(bool proxy) = 0;
    virtual void set_document_proxy_mode(Document& document, bool proxy) = 0;
    virtual void set_preview_option(bool on) = 0;

    // Installs what makes the main window (empty removes it).
    static void install(Create create);
    // A new main window; StateError "No main window is installed." without one.
    static std::unique_ptr<MainWindow> create();
};

} // namespace PVN
