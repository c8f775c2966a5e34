// Stand-in for the filter browser window, which replaces this class: the main window with its menu bar (File:
// Options..., Back Up..., Restore..., Quit; Help), titled "Parvane", showing the first document's picture and a
// status line of the requests other starts and the desktop handed over. It remembers its size and place.
#pragma once

#include "Controls/BitmapWrapper.h"
#include "Controls/Form.h"

#include "Zelk_Core/Object.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Controls
{
class Label;
class MenuClickEventArgs;
class OwnerDrawControl;
class PaintEventArgs;
class CloseQueryEventArgs;
} // namespace Controls

namespace PVNCommon
{
class ExternalCommandEvent;
class ExternalFilterLoadEvent;
class ExternalProjectLoadEvent;
} // namespace PVNCommon

namespace PVN
{

class FilterBrowserForm : public Zelk::Object, public Zelk::Features::NonCopyable
{
public:
    // Menu identifiers.
    enum : std::uint32_t
    {
        MENU_FILE = 1,
        MENU_OPTIONS = 101,
        MENU_BACKUP = 102,
        MENU_RESTORE = 103,
        MENU_QUIT = 104,
        MENU_HELP = 2,
        MENU_HELP_CONTENTS = 201,
    };

    explicit FilterBrowserForm(Controls::Control* parent);
    ~FilterBrowserForm() override;
    void release() override;
    void dispose() override;

    // Runs the window modally (maximised when it was left so); the modal result.
    std::int32_t run();
    Controls::Form& get_form() { return *m_form; }
    // Raises the window over the others and activates it.
    void bring_to_front();
    // The requests shown in the status line, oldest first.
    const std::vector<std::wstring>& get_requests() const { return m_requests; }

    // The backup and restore commands: a file dialog, the checks and questions, then the work on a worker
    // thread behind a progress window; a finished restore ends the window's run.
    void backup_filters_and_settings();
    // The options dialog on the page; a failure is reported to the user.
    void show_options(std::uint32_t page);
    void restore_filters_and_settings();

private:
    void build_menu();
    void load_picture();
    void place_window();
    void remember_place();
    void add_request(const std::wstring& text);

    void on_menu(Controls::MenuClickEventArgs& arguments);
    void on_paint(Controls::PaintEventArgs& arguments);
    void on_close_query(Controls::CloseQueryEventArgs& arguments);
    bool on_external_command(Zelk::OS::Environment& environment, PVNCommon::ExternalCommandEvent& event);
    bool on_external_filter_load(Zelk::OS::Environment& environment, PVNCommon::ExternalFilterLoadEvent& event);
    bool on_external_project_load(Zelk::OS::Environment& environment, PVNCommon::ExternalProjectLoadEvent& event);
    void remove_handlers();
    // Runs the backup manager's operation on a worker thread behind the progress window; true when it finished.
    bool run_settings_operation(bool restore);

    std::unique_ptr<Controls::Form> m_form;
    Controls::OwnerDrawControl* m_picture_view = nullptr;
    Controls::Label* m_status = nullptr;
    Controls::BitmapWrapper m_picture;
    std::vector<std::wstring> m_requests;
    bool m_handlers_registered = false;
    // The file of the last backup or restore; whether its work failed.
    std::wstring m_backup_path;
    bool m_operation_failed = false;
};

} // namespace PVN
