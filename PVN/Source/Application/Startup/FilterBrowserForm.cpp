/*
 * Runs the main window, from its construction through a modal loop to its release. The constructor
 * builds menu, place, picture view and status line in that order and registers for external
 * requests last. Menu clicks arrive in one handler that branches on the item's identifier, and
 * requests from outside end in add_request, which rewrites the status line. Backup and restore
 * pick a file, then share run_settings_operation, which reports through its result and
 * m_operation_failed. Modal result 2 ends the run after both Quit and a finished restore.
 */
#include "Application/Startup/FilterBrowserForm.h"

#include "Application/Dialogs/ProgressOperation.h"
#include "Application/Options/OptionsForm.h"
#include "Application/Services/HelpManager.h"
#include "Application/Services/MessageBoxes.h"
#include "Application/Services/SettingsBackupManager.h"
#include "Application/Startup/BuildInfo.h"
#include "Application/Startup/FolderTree.h"
#include "Application/Startup/LocalApplication.h"

#include "Controls/FileDialogs.h"
#include "Controls/Label.h"
#include "Controls/Menu.h"
#include "Controls/OwnerDrawControl.h"

#include "PVNCommon/ExternalRequests.h"
#include "PVNCommon/MessageBox.h"
#include "PVNCommon/StandardImages.h"

#include "PVNLib/DataExchange/DataExchange.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Log.h"
#include "Zelk_Core/Strings.h"
#include "Zelk_Core/Threading.h"
#include "Zelk_Graphics/ImageFile.h"
#include "Zelk_IO/Utils.h"
#include "Zelk_UI/GraphicsContext.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

namespace PVN
{

using Zelk::Strings::format;

namespace
{

// Binds an event type to a method of this class. remove_handlers must build its handlers from the
// same methods and object as the constructor, or the environment would not find them.
template <class Event>
using Handler = Zelk::OS::MethodEventHandler<Event, FilterBrowserForm>;

constexpr double DEFAULT_WIDTH = 900;
constexpr double DEFAULT_HEIGHT = 640;
constexpr double STATUS_HEIGHT = 24;
// Limits only what the status line shows; m_requests keeps every request.
constexpr std::size_t SHOWN_REQUESTS = 6;

// The program tells a session (and a user starting it from a terminal) what it received.
void say(const std::wstring& line)
{
    // Flushed after each line because output to a pipe or file is buffered in blocks, and a reader
    // would otherwise see the lines late.
    std::printf("%s\n", Zelk::Strings::to_utf8(line).c_str());
    std::fflush(stdout);
}

} // namespace

FilterBrowserForm::FilterBrowserForm(Controls::Control* parent)
{
    LocalApplication& application = LocalApplication::get_instance();
    m_form = std::make_unique<Controls::Form>(&application.get_environment(),
                                              Controls::FORM_RESIZABLE | Controls::FORM_MINIATURIZABLE |
                                                  Controls::FORM_CLOSABLE,
                                              parent);
    // When a constructor throws, the object's own destructor does not run, so the catch block has
    // to release the form itself.
    try
    {
        m_form->set_text(get_product_name());
        m_form->set_font(Controls::FontInfo());
        build_menu();
        // Has to come before the client rectangle is read, since both controls take their bounds
        // from the window's size.
        place_window();

        m_picture_view = new Controls::OwnerDrawControl(m_form.get());
        const Controls::ControlRect client = m_form->get_client_rect();
        // With a client height of 640 the view covers 0 to 616 and the label 621 to 635, so the
        // two never overlap at the start. Both controls are created with the form as parent; this
        // class keeps plain pointers and does not delete them.
        m_picture_view->set_bounds({0, 0, client.width(), client.height() - STATUS_HEIGHT});
        m_picture_view->set_anchors(15);
        m_picture_view->paint_event.set_handler(Zelk::Events::make_invoke_adapter(this, &FilterBrowserForm::on_paint));
        m_picture_view->set_visible(true);

        m_status = new Controls::Label(m_form.get());
        m_status->set_bounds({8, client.height() - STATUS_HEIGHT + 5, client.width() - 8, client.height() - 5});
        m_status->set_anchors(1 | 4 | 8);
        m_status->set_text(L"No requests received.");
        m_status->set_visible(true);

        m_form->set_move_cursor(application.get_drag_cursor());
        m_form->set_copy_cursor(application.get_drag_copy_cursor());
        m_form->set_declined_cursor(application.get_declined_drag_cursor());
        m_form->m_close_query_event.set_handler(
            Zelk::Events::make_invoke_adapter(this, &FilterBrowserForm::on_close_query));
        // A picture that cannot be loaded does not stop the window: load_picture logs a Zelk
        // exception and returns.
        load_picture();

        // Registered after the controls exist because each request writes to m_status.
        Zelk::OS::Environment& environment = application.get_environment();
        environment.add_handler(
            Handler<PVNCommon::ExternalCommandEvent>(&FilterBrowserForm::on_external_command, this));
        environment.add_handler(
            Handler<PVNCommon::ExternalFilterLoadEvent>(&FilterBrowserForm::on_external_filter_load, this));
        environment.add_handler(
            Handler<PVNCommon::ExternalProjectLoadEvent>(&FilterBrowserForm::on_external_project_load, this));
        m_handlers_registered = true;
    }
    catch (...)
    {
        m_form->release();
        throw;
    }
}

FilterBrowserForm::~FilterBrowserForm()
{
    prepare_destruction();
}

void FilterBrowserForm::remove_handlers()
{
    // Makes a second call harmless: the flag is cleared before the work, so the handlers are taken
    // out at most once.
    if (!m_handlers_registered)
        return;
    m_handlers_registered = false;
    Zelk::OS::Environment& environment = LocalApplication::get_instance().get_environment();
    const auto remove = [&](const Zelk::OS::EventHandler& handler) {
        if (environment.has_handler(handler))
            environment.remove_handler(handler);
    };
    remove(Handler<PVNCommon::ExternalCommandEvent>(&FilterBrowserForm::on_external_command, this));
    remove(Handler<PVNCommon::ExternalFilterLoadEvent>(&FilterBrowserForm::on_external_filter_load, this));
    remove(Handler<PVNCommon::ExternalProjectLoadEvent>(&FilterBrowserForm::on_external_project_load, this));
}

void FilterBrowserForm::release()
{
    // Each step runs through deferred and errors are raised at the end, so a failure in one step
    // does not keep the later ones or the base class from releasing. The handlers go first, so
    // that no request reaches a form that is already released.
    Zelk::DeferredException deferred;
    deferred.run([&] { remove_handlers(); });
    deferred.run([&] { m_picture.release(); });
    deferred.run([&] {
        if (m_form)
            m_form->release();
    });
    Zelk::Object::release();
    deferred.raise_if_any();
}

void FilterBrowserForm::dispose()
{
}

void FilterBrowserForm::build_menu()
{
    Controls::MainMenu& menu = m_form->get_main_menu();
    Controls::MenuItem* file = menu.add_item(L"File", MENU_FILE);
    Controls::MenuItem* help = menu.add_item(L"Help", MENU_HELP);
    // Collects the items that can be clicked, as they all share on_menu. A new item has to be
    // added to this list and given a case there; the File and Help entries only hold the others.
    std::vector<Controls::MenuItem*> items;
    items.push_back(file->add_item(L"Options\u2026", MENU_OPTIONS));
    file->add_separator();
    items.push_back(file->add_item(L"Back Up\u2026", MENU_BACKUP));
    items.push_back(file->add_item(L"Restore\u2026", MENU_RESTORE));
    file->add_separator();
    items.push_back(file->add_item(L"Quit", L"Ctrl+Q", MENU_QUIT));
    items.push_back(help->add_item(L"Parvane Help", L"F1", MENU_HELP_CONTENTS));
    for (Controls::MenuItem* item : items)
        item->click_event.set_handler(Zelk::Events::make_invoke_adapter(this, &FilterBrowserForm::on_menu));
}

void FilterBrowserForm::place_window()
{
    const PVNCommon::Preferences& preferences = LocalApplication::get_instance().get_preferences();
    // The stored rectangle is that of the whole window, as remember_place reads it with
    // get_bounds. The default size below is that of the client area, so the frame is added to it.
    if (preferences.has_browser_window_rectangle())
    {
        const auto& rectangle = preferences.get_browser_window_rectangle();
        m_form->set_bounds({rectangle.left, rectangle.top, rectangle.right, rectangle.bottom});
        return;
    }
    m_form->set_client_rect({0, 0, DEFAULT_WIDTH, DEFAULT_HEIGHT});
    m_form->center(false);
}

void FilterBrowserForm::remember_place()
{
    // Without a native window there are no bounds worth keeping, so the stored rectangle stays as
    // it was.
    if (!m_form || !m_form->has_valid_handle())
        return;
    PVNCommon::Preferences& preferences = LocalApplication::get_instance().get_preferences();
    const Controls::ControlRect frame = m_form->get_bounds();
    // Every begin_update needs its end_update, also when the setter throws; hence the catch block
    // that ends the update and passes the error on.
    preferences.begin_update();
    try
    {
        preferences.set_browser_window_rectangle({frame.left, frame.top, frame.right, frame.bottom});
    }
    catch (...)
    {
        preferences.end_update();
        throw;
    }
    preferences.end_update();
}

void FilterBrowserForm::load_picture()
{
    LocalApplication& application = LocalApplication::get_instance();
    // With a data exchange that is not local no picture is loaded, and on_paint shows only the
    // background.
    if (!application.get_data_exchange().is_local())
        return;
    try
    {
        m_picture.load(application.image_id_to_path(get_default_standard_image_id()), 1);
    }
    catch (const Zelk::Exception& error)
    {
        Zelk::Kernel::log_message(format(L"The preview picture is not shown: %ls\n", error.get_message().c_str()));
    }
}

std::int32_t FilterBrowserForm::run()
{
    // Read separately from the rectangle: place_window has already set the normal bounds, and this
    // only chooses how the window is first shown.
    const bool maximized = LocalApplication::get_instance().get_preferences().get_browser_window_maximized();
    return m_form->show_modal(maximized ? Controls::SHOW_MAXIMIZED : Controls::SHOW_NORMAL);
}

void FilterBrowserForm::bring_to_front()
{
    m_form->activate_form();
}

void FilterBrowserForm::on_close_query(Controls::CloseQueryEventArgs&)
{
    // The place is taken here, while the window still exists and has bounds to read. The query's
    // arguments are not touched, so closing is not refused.
    remember_place();
}

void FilterBrowserForm::on_menu(Controls::MenuClickEventArgs& arguments)
{
    switch (arguments.item->get_identifier())
    {
    case MENU_QUIT:
        // Ends show_modal, so run returns this value to its caller.
        m_form->set_modal_result(2);
        break;
    case MENU_OPTIONS:
        show_options(OptionsForm::PAGE_INTERFACE);
        break;
    case MENU_BACKUP:
        backup_filters_and_settings();
        break;
    case MENU_RESTORE:
        restore_filters_and_settings();
        break;
    case MENU_HELP_CONTENTS:
        LocalApplication::get_instance().get_help_manager().show_help(m_form.get(), 6, L"", L"");
        break;
    default:
        break;
    }
}

void FilterBrowserForm::on_paint(Controls::PaintEventArgs& arguments)
{
    const Controls::ControlRect client = arguments.sender->get_client_rect();
    arguments.context->set_fill_color(0.28, 0.28, 0.30, 1.0);
    // The background is painted before any of the early returns below, so the view is filled even
    // when there is no picture to draw.
    arguments.context->fill_rects({{0, 0, client.width(), client.height()}});
    if (!m_picture.is_initialized())
        return;
    const auto& bitmap = m_picture.get_bitmap();
    const double width = bitmap.get_width();
    const double height = bitmap.get_height();
    // Also guards the divisions below against a zero size.
    if (width <= 0 || height <= 0)
        return;
    // The whole picture, as large as the view allows without enlarging it, in the middle.
    const double margin = 24;
    // In a view of 900 by 616 a picture of 1704 by 1136 gives (900 - 48) / 1704 = 0.5 and (616 -
    // 48) / 1136 = 0.5, so it is drawn at 852 by 568 from (24, 24). One of 400 by 300 keeps factor
    // 1 and starts at (250, 158).
    const double factor =
        std::min({1.0, (client.width() - 2 * margin) / width, (client.height() - 2 * margin) / height});
    // Happens when the view is 48 or less in width or height: the margins then leave no room, and
    // a negative factor would give a reversed rectangle.
    if (factor <= 0)
        return;
    const double shown_width = width * factor;
    const double shown_height = height * factor;
    const double left = (client.width() - shown_width) / 2;
    const double top = (client.height() - shown_height) / 2;
    m_picture.stretch_draw(*arguments.context, {left, top, left + shown_width, top + shown_height},
                           {0, 0, width, height});
}

void FilterBrowserForm::show_options(std::uint32_t page)
{
    // Only Zelk exceptions are reported here; others go on to the caller.
    try
    {
        OptionsForm options(m_form.get());
        Zelk::ReleaseGuard guard(options);
        options.execute(page);
        guard.release();
    }
    catch (const Zelk::Exception& error)
    {
        Zelk::Kernel::handle_caught_exception(error);
    }
}

void FilterBrowserForm::backup_filters_and_settings()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    Controls::SaveDialog dialog(m_form.get());
    Zelk::ReleaseGuard guard(dialog);
    dialog.set_filter(L"PVBAK|.pvbak");
    dialog.set_default_extension(L"pvbak");
    dialog.set_type_names({L"PVBAK"});
    dialog.set_filter_index(1);
    // tm_mon counts from 0 and tm_year from 1900, so month 0 is written as 1 and year 100 as 2000.
    // Day and month get no leading zero.
    dialog.set_file_name(format(L"%i.%i.%i.pvbak", local.tm_mday, local.tm_mon + 1, local.tm_year + 1900));
    // A cancelled dialog leaves the path empty, which is the sign to stop below.
    m_backup_path = dialog.run() ? dialog.get_file_name() : std::wstring();
    guard.release();
    if (m_backup_path.empty())
        return;
    if (!run_settings_operation(false) && m_operation_failed)
        show_message_box(m_form->get_handle(), L"Unable to save the backup file into this location.", 0, 1, 0, 1);
    else if (!m_operation_failed)
        say(L"backup written: " + m_backup_path);
}

void FilterBrowserForm::restore_filters_and_settings()
{
    Controls::OpenDialog dialog(m_form.get());
    Zelk::ReleaseGuard guard(dialog);
    dialog.set_filter(L"PVBAK|.pvbak");
    dialog.set_default_extension(L"pvbak");
    // The list is tested before front() is called, as that is undefined on an empty vector. Only
    // the first chosen file is used.
    m_backup_path = dialog.run() && !dialog.get_paths().empty() ? dialog.get_paths().front() : std::wstring();
    guard.release();
    if (m_backup_path.empty())
        return;
    const Controls::NativeHandle window = m_form->get_handle();
    // Checked before the question, so the user is not asked to confirm a restore from a file that
    // cannot be used. Lack of space is the exception: it is reported only after the user has
    // agreed.
    const std::int32_t check = SettingsBackupManager().check_backup(m_backup_path);
    if (check == SettingsBackupManager::BACKUP_NEWER_VERSION)
    {
        show_message_box(window,
                         L"Cannot open the backup file: it was created in a later Parvane version. Please update your "
                         L"Parvane and try again.",
                         0, 0, 0, 1);
        return;
    }
    if (check == SettingsBackupManager::BACKUP_UNREADABLE)
    {
        show_message_box(window, format(L"Unable to open file: %ls", Zelk::IO::get_file_name(m_backup_path).c_str()),
                         0, 0, 0, 1);
        return;
    }
    // The two texts differ only in what follows the restore: an automatic restart with a local
    // data exchange, else use from the next start.
    const std::wstring question =
        LocalApplication::get_instance().get_data_exchange().is_local()
            ? L"Warning: all your current filters and settings will be replaced with those from the backup file. This "
              L"action cannot be undone. After restoration is complete, Parvane will restart automatically.\nAre you "
              L"sure you want to continue?"
            : L"Warning: all your current filters and settings will be replaced with those from the backup file. This "
              L"action cannot be undone. The restored filters and settings are used from the next start of "
              L"Parvane.\nAre you sure you want to continue?";
    // Any answer but OK ends the command before anything is unpacked.
    if (show_message_box(window, question, 1, 1, 0, 1) != PVNCommon::MESSAGE_RESULT_OK)
        return;
    if (check == SettingsBackupManager::BACKUP_NO_SPACE)
    {
        show_message_box(window,
                         L"Insufficient disk space to restore a backup file. Please free up your system disk and try "
                         L"again.",
                         0, 0, 0, 1);
        return;
    }
    if (run_settings_operation(true))
    {
        say(L"restore unpacked: " + m_backup_path);
        // Ends the window's run with the same result as Quit. A failed or cancelled restore leaves
        // the window open.
        m_form->set_modal_result(2);
    }
    else if (m_operation_failed)
        show_message_box(window, L"Failed to restore a backup.", 0, 1, 0, 1);
}

// False stands for two outcomes: with m_operation_failed set the work ended in an error, with it
// clear it did not finish for another reason, such as a cancel. Callers need both values to choose
// their message.
bool FilterBrowserForm::run_settings_operation(bool restore)
{
    // A copy for the lambda, which captures it by value, so the work on the other thread does not
    // read the form's member.
    const std::wstring path = m_backup_path;
    m_operation_failed = false;
    // Keeps the user from starting a second operation from the menu while this one runs. Both ways
    // out of the call below enable the form again, as it would otherwise stay dead to input.
    m_form->set_enabled(false);
    ProgressOperation::Outcome outcome;
    try
    {
        outcome = ProgressOperation::run(
            m_form.get(), restore ? L"Unpacking your filters and settings..." : L"Backup in progress...",
            restore ? "Restore filters and settings" : "Backup filters and settings",
            [path, restore](const ProgressOperation::Report& report) {
                SettingsBackupManager().perform_operation(
                    path,
                    restore ? SettingsBackupManager::OperationType::Restore : SettingsBackupManager::OperationType::Backup,
                    report);
            },
            restore ? L"Restore has been cancelled" : L"Backup has been cancelled");
    }
    catch (...)
    {
        m_form->set_enabled(true);
        throw;
    }
    m_form->set_enabled(true);
    if (outcome.error)
    {
        // Set before the error is reported and kept until the next operation clears it, so the
        // caller can still read it after the return.
        m_operation_failed = true;
        Zelk::Kernel::report_exception(*outcome.error);
    }
    // An unpacked folder that the user did not see finished never reaches the end of the run.
    if (restore && !outcome.finished)
        FolderTree::remove(SettingsBackupManager().get_restore_folder());
    return outcome.finished;
}

void FilterBrowserForm::add_request(const std::wstring& text)
{
    say(L"request: " + text);
    m_requests.push_back(text);
    std::wstring line = L"Requests received: ";
    // With 8 requests first is 2 and entries 2 to 7 are shown, oldest first. The comparison also
    // avoids subtracting 6 from a smaller unsigned size, which would wrap round to a huge index.
    const std::size_t first = m_requests.size() > SHOWN_REQUESTS ? m_requests.size() - SHOWN_REQUESTS : 0;
    for (std::size_t index = first; index < m_requests.size(); ++index)
        line += (index == first ? L"" : L" \u00b7 ") + m_requests[index];
    m_status->set_text(line);
}

bool FilterBrowserForm::on_external_command(Zelk::OS::Environment&, PVNCommon::ExternalCommandEvent& event)
{
    // One event can carry several identifiers, and each becomes a request of its own. An empty
    // list adds nothing, yet the result is still true.
    for (const std::int32_t id : event.family_ids)
        add_request(format(L"library filter %d", static_cast<int>(id)));
    return true;
}

bool FilterBrowserForm::on_external_filter_load(Zelk::OS::Environment&, PVNCommon::ExternalFilterLoadEvent& event)
{
    // Only the name without its folder is recorded; the file itself is not opened here.
    add_request(L"filter " + Zelk::IO::get_file_name(event.path));
    return true;
}

bool FilterBrowserForm::on_external_project_load(Zelk::OS::Environment&, PVNCommon::ExternalProjectLoadEvent& event)
{
    // Handled as a filter file is, with another word in front to tell the two apart in the status
    // line.
    add_request(L"project " + Zelk::IO::get_file_name(event.path));
    return true;
}

} // namespace PVN
