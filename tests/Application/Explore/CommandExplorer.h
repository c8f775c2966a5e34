// Random sequences of what a user can do in a window, from a fixed seed: the enabled entries of its menu bar,
// keys, clicks, double clicks, drags, wheel turns and context menus at random points of its controls. Modal
// windows a step opens are driven the same way for a few steps and then cancelled (Escape, the close box, at
// last the Cancel result); context menus get a random entry or none; file panels get paths typed into their name
// box (ExplorerInputs.h) and are then cancelled. Between steps every shown window is squeezed to 1 × 1 and 50 × 30, stretched
// and given its size back, now and then a kind of clipboard content is pasted into a text field of the window, and
// now and then one of the window's own actions runs (the editor's change of the filter's type). Every
// step is written down so that a person can replay a failing seed. A window's handler that fails with a fault of
// the program (the guard's report of anything but a refusal from outside) is a finding, as is anything that
// leaves a step.
#pragma once

#include "ExplorerInputs.h"

#include "Application/DialogTestSupport.h"
#include "Application/Services/HandlerFailureReport.h"

#include "Controls/ChildControl.h"
#include "Controls/Form.h"
#include "Controls/Menu.h"

#include "Zelk_Core/Environment.h"
#include "Zelk_Core/HandlerGuard.h"
#include "Zelk_Core/Strings.h"
#include "Zelk_UI/PlatformEvent.h"
#include "Zelk_UI_Qt/NSMenu_Wrapper.h"

#include "support/ControlEvents.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QMenu>
#include <QTimer>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace ParvaneApplicationTest
{

// The seeds of the runs: PARVANE_EXPLORE_SEEDS is a count, or "first:count" (1 and 2 without it).
inline std::vector<std::uint64_t> explore_seeds()
{
    std::vector<std::uint64_t> list;
    const char* text = std::getenv("PARVANE_EXPLORE_SEEDS");
    std::uint64_t first = 1;
    std::uint64_t count = 2;
    if (text != nullptr && *text != '\0')
    {
        const std::string value(text);
        const std::size_t colon = value.find(':');
        if (colon == std::string::npos)
            count = std::strtoull(value.c_str(), nullptr, 10);
        else
        {
            first = std::strtoull(value.substr(0, colon).c_str(), nullptr, 10);
            count = std::strtoull(value.substr(colon + 1).c_str(), nullptr, 10);
        }
    }
    for (std::uint64_t seed = first; seed < first + count; ++seed)
        list.push_back(seed);
    return list;
}

// The steps of a run: PARVANE_EXPLORE_STEPS, 40 without it.
inline std::uint64_t explore_step_count()
{
    const char* text = std::getenv("PARVANE_EXPLORE_STEPS");
    return text != nullptr && *text != '\0' ? std::strtoull(text, nullptr, 10) : 40;
}

// Lets every file panel of the process show, so that the explorer drives it (the session responder's script of
// "show" answers, in the temporary folder); call before the first panel.
inline void show_every_file_panel()
{
    const std::filesystem::path script = std::filesystem::temp_directory_path() / "explorer-shows-every-panel";
    std::ofstream out(script);
    for (int line = 0; line < 100000; ++line)
        out << "show\n";
    out.close();
    ::setenv("PARVANE_SESSION_RESPONSES", script.c_str(), 1);
}

// Answers "No" where a question offers it (the close question's "don't save"), the default button otherwise:
// what the explorer cancels at last then closes without keeping its changes.
class DiscardingPresenter : public PVNCommon::HeadlessMessageBoxPresenter
{
public:
    std::size_t present(const PVNCommon::MessageBoxRequest& request) override
    {
        for (std::size_t index = 0; index < request.buttons.size(); ++index)
            if (request.buttons[index].title == L"No")
                return index;
        return HeadlessMessageBoxPresenter::present(request);
    }
};

class CommandExplorer
{
public:
    // Steps a modal window gets before it is cancelled, at most.
    static constexpr int MODAL_STEPS = 6;

    // One file panel's run: paths typed, at most, before it is cancelled.
    static constexpr int PANEL_STEPS = 4;
    // One step in this many pastes a kind of clipboard content into a text field first.
    static constexpr int PASTE_ONE_IN = 6;
    // One step of the explored window in this many runs one of its own actions first (add_window_action).
    static constexpr int WINDOW_ACTION_ONE_IN = 5;
    // An action of the explored window that its generic input does not reach as a user does (the editor's Filter
    // Type list); it writes its step with log_action.
    using WindowAction = std::function<void(CommandExplorer&)>;

    CommandExplorer(std::uint64_t seed, Zelk::OS::Environment& environment)
        : m_random(seed), m_inputs(seed ^ INPUTS_SEED), m_actions(seed ^ ACTIONS_SEED), m_environment(environment)
    {
        s_current = this;
        m_previous_reporter = Zelk::OS::install_handler_reporter(&CommandExplorer::record_failure);
        m_answerer = std::make_unique<QTimer>();
        m_answerer->setInterval(2);
        QObject::connect(m_answerer.get(), &QTimer::timeout, [this] { answer(); });
        m_answerer->start();
    }
    ~CommandExplorer()
    {
        if (m_kept_presenter)
            PVNCommon::set_message_box_presenter(std::move(m_kept_presenter));
        m_answerer->stop();
        Zelk::OS::install_handler_reporter(m_previous_reporter);
        s_current = nullptr;
    }
    CommandExplorer(const CommandExplorer&) = delete;
    CommandExplorer& operator=(const CommandExplorer&) = delete;

    // The window the test itself drives from its next run on (the curve and input editors, opened again and
    // again): the answers leave it to the test, also when their timer fires before the test's first step.
    void drive_next(Controls::Form& form)
    {
        m_base = &form;
        m_modal_steps.clear();
        m_budget.clear();
    }

    // One random action in the form (the window the explorer drives; modal ones it opens are answered).
    void step(Controls::Form& form)
    {
        m_base = &form;
        m_started = true;
        if (m_driving == 0)
        {
            m_modal_steps.clear();
            m_budget.clear();
            if (m_kept_presenter)
                PVNCommon::set_message_box_presenter(std::move(m_kept_presenter));
        }
        // A disabled window takes no input while what it started (an image's load, a render) goes on.
        if (!form.is_enabled())
        {
            record("  " + form_name(form) + " waits: disabled");
            return;
        }
        std::string what;
        try
        {
            if (pick_input(PASTE_ONE_IN) == 0)
                paste(form);
            if (m_driving == 0 && !m_window_actions.empty() &&
                std::uniform_int_distribution<int>(0, WINDOW_ACTION_ONE_IN - 1)(m_actions) == 0)
                m_window_actions[std::uniform_int_distribution<std::size_t>(0, m_window_actions.size() - 1)(m_actions)](
                    *this);
            act(form, what);
            squeeze();
        }
        catch (const Zelk::Exception& error)
        {
            finding("left the step: " + Zelk::Strings::to_utf8(Zelk::describe_exception(error)));
        }
        catch (const std::exception& error)
        {
            finding(std::string("left the step: ") + error.what());
        }
        catch (...)
        {
            finding("left the step: a non-standard exception");
        }
        if (!form.is_enabled() && Controls::Form::get_running_form(m_environment) == &form)
            record("  the window is disabled now");
    }

    const std::vector<std::string>& steps() const { return m_steps; }
    const std::vector<std::string>& findings() const { return m_findings; }
    // The steps as a person replays them, one a line, the findings marked where they came.
    std::string transcript() const
    {
        std::string text;
        for (const std::string& line : m_transcript)
            text += line + "\n";
        return text;
    }
    std::mt19937_64& random() { return m_random; }
    void note(const std::string& line) { record(line); }
    void add_window_action(WindowAction action) { m_window_actions.push_back(std::move(action)); }
    // A window action's step, numbered and written down as every step is.
    void log_action(const std::string& line) { log_step(line); }
    void finding(const std::string& text)
    {
        m_findings.push_back("step " + std::to_string(m_steps.size()) + ": " + text);
        record("  FINDING: " + text);
    }

    // Words to leave out of the menu commands: the program's end, the window's end and what leaves the machine
    // (a browser, a file manager, the library server).
    static bool is_left_out(const std::wstring& caption)
    {
        static const wchar_t* const words[] = {
            L"Quit",       L"Exit Filter Editor", L"Parvane Help", L"Website",         L"Forums",        L"Contact Us",
            L"Updates...", L"Submit To Library",  L"Locate File",  L"Restore Filters", L"Backup Filters"};
        for (const wchar_t* word : words)
            if (caption.find(word) != std::wstring::npos)
                return true;
        return false;
    }

private:
    static void record_failure(const Zelk::OS::HandlerFailure& failure)
    {
        // The tests' application has no interface and makes no drag cursors; the program makes them at start.
        const bool no_drag_cursor = failure.message.rfind(L"Missing declined cursor", 0) == 0;
        // Filter > Edit with a filter chosen while the tab cannot render it (an artboard without its filter, a
        // picture still loading) is refused with this state error by design, told over the window.
        // The editor's Lock Preview is refused the same way while several items, or one that cannot be sampled,
        // are selected.
        const bool refused_edit = failure.message == L"No filter was selected to be edited." ||
                                  failure.message.rfind(L"Could not lock the preview because ", 0) == 0;
        if (s_current != nullptr && failure.program_fault && !no_drag_cursor && !refused_edit)
            s_current->finding("the guard reported " + Zelk::Strings::to_utf8(failure.class_name) + " " +
                               Zelk::Strings::to_utf8(failure.message));
        else if (s_current != nullptr)
            s_current->record("  told: " + Zelk::Strings::to_utf8(failure.message));
        // Told over the window as the program tells it; the scripted alerts answer.
        PVN::report_handler_failure(failure);
    }

    // Each line goes out at once too, so that a run that hangs shows where.
    void record(const std::string& line)
    {
        m_transcript.push_back(line);
        std::printf("explore: %s\n", line.c_str());
        std::fflush(stdout);
    }

    int pick(int count) { return count <= 1 ? 0 : std::uniform_int_distribution<int>(0, count - 1)(m_random); }
    // The inputs besides a user's clicks and keys draw from a generator of their own, so that the steps a seed
    // takes stay those it took before they came.
    int pick_input(int count) { return count <= 1 ? 0 : std::uniform_int_distribution<int>(0, count - 1)(m_inputs); }

    // The enabled entries of the menu that run a command, its submenus' ones included, in the menu's order.
    static void menu_entries(QMenu& menu, std::vector<QAction*>& entries)
    {
        for (QAction* action : menu.actions())
        {
            if (!action->isEnabled() || action->isSeparator() || is_left_out(action->text().toStdWString()))
                continue;
            if (action->menu() != nullptr)
                menu_entries(*action->menu(), entries);
            else
                entries.push_back(action);
        }
    }

    // The entry of the chosen number in the menu that opened, or none when the number is out of range.
    void choose_menu_entry(QMenu& menu)
    {
        std::vector<QAction*> entries;
        menu_entries(menu, entries);
        m_menu_entries = static_cast<int>(entries.size());
        if (m_menu_choice < 0 || m_menu_choice >= m_menu_entries)
        {
            record("  context menu of " + std::to_string(m_menu_entries) + " entries closed");
            menu.hide();
        }
        else
        {
            QAction* chosen = entries[static_cast<std::size_t>(m_menu_choice)];
            record("  context menu entry " + std::to_string(m_menu_choice + 1) + ": " + chosen->text().toStdString());
            // A submenu's entry tells the menu that opened it which entry the user chose.
            QTimer::singleShot(0, &menu, [chosen] { chosen->trigger(); });
            QTimer::singleShot(0, &menu, [&menu] { menu.hide(); });
        }
        m_menu_choice = NO_CHOICE;
    }

public:
    // A right click at the point of the control, and the entry of that number (0 the first, in the menu's order
    // with its submenus' entries) chosen in the context menu that opens; a number out of range closes it. The
    // number of entries the menu offered, -1 when none opened.
    int context_menu_entry(Controls::Form& form, Controls::ChildControl& control, double x, double y, int entry)
    {
        m_base = &form;
        m_started = true;
        log_step(form_name(form) + " right-click " + Zelk::Strings::to_utf8(control.get_type_name()) + " at " +
                 std::to_string(int(x)) + "," + std::to_string(int(y)) + " for entry " + std::to_string(entry + 1));
        m_menu_choice = entry;
        m_menu_entries = -1;
        try
        {
            ParvaneTest::send_mouse(control, Zelk::EC_EVENT_MOUSE_DOWN, x, y, ParvaneTest::RIGHT);
            if (alive(form, &control))
                ParvaneTest::send_mouse(control, Zelk::EC_EVENT_MOUSE_UP, x, y, ParvaneTest::RIGHT);
            // A control whose right click opens nothing may still have a menu: asked for as the keyboard asks.
            if (m_menu_entries < 0 && m_menu_choice != NO_CHOICE && alive(form, &control))
                Zelk::OS::guard_handler([&] { control.on_context_menu(control.client_to_screen({x, y})); });
        }
        catch (const Zelk::Exception& error)
        {
            finding("left the step: " + Zelk::Strings::to_utf8(Zelk::describe_exception(error)));
        }
        m_menu_choice = NO_CHOICE;
        return m_menu_entries;
    }
    static std::vector<Controls::ChildControl*> shown_views(Controls::Form& form)
    {
        std::vector<Controls::ChildControl*> found;
        views(form, found);
        return found;
    }
    static bool is_shown_view(Controls::Form& form, Controls::ChildControl* control) { return alive(form, control); }
    void squeeze_now() { squeeze(); }

private:
    // Every shown window to 1 × 1, 50 × 30, 1600 × 1000 and back; what its handlers meet is reported by the guard.
    void squeeze()
    {
        squeeze_windows();
        record("  windows squeezed to 1 x 1 and 50 x 30, stretched and given their sizes back");
    }

    // A kind of clipboard content pasted with Ctrl+V into one of the window's text fields.
    void paste(Controls::Form& form)
    {
        QWidget* window = window_of(form).get_native_window();
        if (window == nullptr)
            return;
        const std::vector<QWidget*> fields = text_fields(*window);
        if (fields.empty())
            return;
        const int index = pick_input(static_cast<int>(fields.size()));
        const auto kind = static_cast<ClipboardKind>(pick_input(static_cast<int>(ClipboardKind::count)));
        QWidget& field = *fields[static_cast<std::size_t>(index)];
        log_step(form_name(form) + " paste " + clipboard_kind_name(kind) + " into " + field.metaObject()->className() +
                 " #" + std::to_string(index));
        fill_clipboard(kind);
        key_into(field, Qt::Key_V, Qt::ControlModifier);
    }

    // A file panel: paths typed into its name box (Return after a folder, a FIFO or a device, which the panel
    // must not take as a file to open), then Escape's result.
    void drive_panel(QFileDialog& panel)
    {
        int& done = m_panel_steps[&panel];
        if (done == 0)
            m_panel_budget[&panel] = pick_input(PANEL_STEPS + 1);
        if (done++ < m_panel_budget[&panel])
        {
            if (auto* name = panel.findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
            {
                const std::vector<std::string> paths = m_files.paths();
                const std::string& path = paths[static_cast<std::size_t>(pick_input(static_cast<int>(paths.size())))];
                const bool enter =
                    path.back() == '/' || path.rfind("/dev/", 0) == 0 || path.find("pipe") != std::string::npos;
                record("  file panel '" + panel.windowTitle().toStdString() + "': typed " + path +
                       (enter ? " and Return" : ""));
                name->setFocus(Qt::OtherFocusReason);
                name->clear();
                name->insert(QString::fromStdString(path));
                if (enter)
                    key_into(*name, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
                return;
            }
        }
        m_panel_steps.erase(&panel);
        m_panel_budget.erase(&panel);
        record("  file panel '" + panel.windowTitle().toStdString() + "' cancelled");
        panel.reject();
    }
    double pick_real(double limit)
    {
        return std::uniform_real_distribution<double>(0, limit > 1 ? limit : 1)(m_random);
    }

    void act(Controls::Form& form, std::string& what)
    {
        const int kind = pick(12);
        if (kind < 4)
            command(form);
        else if (kind < 6)
            key(form);
        else if (kind < 9)
            click(form, kind == 8);
        else if (kind < 11)
            drag(form);
        else
            wheel(form);
        (void)what;
    }

    void log_step(const std::string& line)
    {
        m_steps.push_back(line);
        record(std::to_string(m_steps.size()) + ". " + line);
    }

    static void enabled_items(Controls::CommonMenu& root, Controls::Menu& menu, std::vector<Controls::MenuItem*>& items)
    {
        if (menu.get_handle() != nullptr)
            root.on_menu_needs_update(menu.get_handle());
        for (std::int32_t index = 0; index < menu.get_item_count(); ++index)
        {
            Controls::MenuItem* item = menu.get_item_at(index);
            if (item == nullptr || item->get_identifier() == 0 || !item->is_enabled())
                continue;
            if (item->get_item_count() > 0)
                enabled_items(root, *item, items);
            else if (!item->get_caption().empty() && !is_left_out(item->get_caption()))
                items.push_back(item);
        }
    }

    void command(Controls::Form& form)
    {
        Controls::MainMenu& root = form.get_main_menu();
        std::vector<Controls::MenuItem*> items;
        for (std::int32_t index = 0; index < root.get_item_count(); ++index)
            if (Controls::MenuItem* top = root.get_item_at(index); top != nullptr && top->is_enabled())
                enabled_items(root, *top, items);
        if (items.empty())
        {
            key(form);
            return;
        }
        Controls::MenuItem* item = items[static_cast<std::size_t>(pick(static_cast<int>(items.size())))];
        std::wstring path = item->get_caption();
        for (Controls::Menu* parent = item->get_parent(); parent != nullptr && parent->get_parent() != nullptr;
             parent = parent->get_parent())
            path = parent->get_caption() + L" > " + path;
        log_step(form_name(form) + " menu " + Zelk::Strings::to_utf8(path));
        Controls::Menu* parent = item->get_parent();
        QAction* action = parent != nullptr && parent->get_handle() != nullptr
                              ? parent->get_handle()->find_item(item->get_identifier()).get_native_item()
                              : nullptr;
        if (action != nullptr)
            action->trigger();
        else
            item->click();
    }

    struct KeyChoice
    {
        int key;
        Qt::KeyboardModifiers modifiers;
        const char* text;
        const char* name;
    };

    void key(Controls::Form& form)
    {
        static const KeyChoice keys[] = {
            {Qt::Key_Left, Qt::NoModifier, "", "Left"},
            {Qt::Key_Right, Qt::NoModifier, "", "Right"},
            {Qt::Key_Up, Qt::NoModifier, "", "Up"},
            {Qt::Key_Down, Qt::NoModifier, "", "Down"},
            {Qt::Key_Return, Qt::NoModifier, "\r", "Return"},
            {Qt::Key_Escape, Qt::NoModifier, "", "Escape"},
            {Qt::Key_Delete, Qt::NoModifier, "", "Delete"},
            {Qt::Key_Backspace, Qt::NoModifier, "", "Backspace"},
            {Qt::Key_Tab, Qt::NoModifier, "\t", "Tab"},
            {Qt::Key_Space, Qt::NoModifier, " ", "Space"},
            {Qt::Key_F2, Qt::NoModifier, "", "F2"},
            {Qt::Key_5, Qt::NoModifier, "5", "5"},
            {Qt::Key_0, Qt::NoModifier, "0", "0"},
            {Qt::Key_Minus, Qt::NoModifier, "-", "-"},
            {Qt::Key_A, Qt::NoModifier, "a", "a"},
            {Qt::Key_C, Qt::NoModifier, "c", "c"},
            {Qt::Key_F, Qt::NoModifier, "f", "f"},
            {Qt::Key_M, Qt::NoModifier, "m", "m"},
            {Qt::Key_Z, Qt::ControlModifier, "", "Ctrl+Z"},
            {Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier, "", "Shift+Ctrl+Z"},
            {Qt::Key_A, Qt::ControlModifier, "", "Ctrl+A"},
            {Qt::Key_C, Qt::ControlModifier, "", "Ctrl+C"},
            {Qt::Key_V, Qt::ControlModifier, "", "Ctrl+V"},
            {Qt::Key_X, Qt::ControlModifier, "", "Ctrl+X"},
            {Qt::Key_G, Qt::ControlModifier, "", "Ctrl+G"},
            {Qt::Key_G, Qt::ControlModifier | Qt::ShiftModifier, "", "Shift+Ctrl+G"},
            {Qt::Key_D, Qt::ControlModifier, "", "Ctrl+D"},
            {Qt::Key_E, Qt::ControlModifier, "", "Ctrl+E"},
            {Qt::Key_T, Qt::ControlModifier, "", "Ctrl+T"},
            {Qt::Key_0, Qt::ControlModifier, "", "Ctrl+0"},
            {Qt::Key_Plus, Qt::ControlModifier, "", "Ctrl+Plus"},
        };
        const KeyChoice& choice = keys[pick(static_cast<int>(std::size(keys)))];
        log_step(form_name(form) + " key " + choice.name);
        press_key(form, choice.key, choice.modifiers, QString::fromLatin1(choice.text));
    }

    // The shown controls of the form that have a view of their own, depth first.
    static void views(Controls::Control& control, std::vector<Controls::ChildControl*>& found)
    {
        for (Controls::ChildControl* child : control.get_children())
        {
            if (child == nullptr || !child->is_visible())
                continue;
            if (child->get_raw_handle().kind == Controls::HANDLE_VIEW && child->has_valid_handle())
                found.push_back(child);
            views(*child, found);
        }
    }

    Controls::ChildControl* some_view(Controls::Form& form, double& x, double& y, std::string& where)
    {
        std::vector<Controls::ChildControl*> found;
        views(form, found);
        if (found.empty())
            return nullptr;
        Controls::ChildControl* control = found[static_cast<std::size_t>(pick(static_cast<int>(found.size())))];
        const Controls::ControlRect bounds = control->get_bounds();
        x = pick_real(bounds.right - bounds.left);
        y = pick_real(bounds.bottom - bounds.top);
        where = Zelk::Strings::to_utf8(control->get_type_name()) + " '" + text_of(*control) + "' #" +
                std::to_string(index_of(found, control)) + " at " + std::to_string(int(x)) + "," +
                std::to_string(int(y));
        return control;
    }

    // The control's text for the step list; some controls have none to give (a localized edit refuses).
    static std::string text_of(const Controls::Control& control)
    {
        try
        {
            return Zelk::Strings::to_utf8(control.get_text());
        }
        catch (const Zelk::Exception&)
        {
            return std::string();
        }
    }

    static int index_of(const std::vector<Controls::ChildControl*>& found, const Controls::ChildControl* control)
    {
        for (std::size_t index = 0; index < found.size(); ++index)
            if (found[index] == control)
                return static_cast<int>(index);
        return -1;
    }

    static std::string form_name(Controls::Form& form) { return "[" + Zelk::Strings::to_utf8(form.get_text()) + "]"; }

    void click(Controls::Form& form, bool context)
    {
        double x = 0;
        double y = 0;
        std::string where;
        Controls::ChildControl* control = some_view(form, x, y, where);
        if (control == nullptr)
            return key(form);
        const bool twice = !context && pick(4) == 0;
        const std::uint64_t modifiers = pick(6) == 0 ? std::uint64_t(Zelk::PMF_SHIFT) : 0;
        log_step(form_name(form) +
                 (context ? " right-click "
                  : twice ? " double-click "
                          : " click ") +
                 where + (modifiers != 0 ? " with Shift" : ""));
        auto* native = qobject_cast<QAbstractButton*>(control->get_handle().get_view()->get_native_view());
        if (native != nullptr && !context)
        {
            native->click();
            return;
        }
        const std::uint32_t button = context ? ParvaneTest::RIGHT : ParvaneTest::LEFT;
        ParvaneTest::send_mouse(*control, Zelk::EC_EVENT_MOUSE_DOWN, x, y, button, modifiers, 1);
        if (!alive(form, control))
            return;
        ParvaneTest::send_mouse(*control, Zelk::EC_EVENT_MOUSE_UP, x, y, button, modifiers, 1);
        if (twice && alive(form, control))
        {
            ParvaneTest::send_mouse(*control, Zelk::EC_EVENT_MOUSE_DOWN, x, y, button, modifiers, 2);
            if (alive(form, control))
                ParvaneTest::send_mouse(*control, Zelk::EC_EVENT_MOUSE_UP, x, y, button, modifiers, 2);
        }
    }

    void drag(Controls::Form& form)
    {
        double x = 0;
        double y = 0;
        std::string where;
        Controls::ChildControl* control = some_view(form, x, y, where);
        if (control == nullptr)
            return key(form);
        const Controls::ControlRect bounds = control->get_bounds();
        const double to_x = pick_real(bounds.right - bounds.left);
        const double to_y = pick_real(bounds.bottom - bounds.top);
        log_step(form_name(form) + " drag " + where + " to " + std::to_string(int(to_x)) + "," +
                 std::to_string(int(to_y)));
        ParvaneTest::send_mouse(*control, Zelk::EC_EVENT_MOUSE_DOWN, x, y, ParvaneTest::LEFT);
        for (int part = 1; part <= 4 && alive(form, control); ++part)
            ParvaneTest::send_mouse(*control, Zelk::EC_EVENT_MOUSE_DRAGGED, x + (to_x - x) * part / 4,
                                    y + (to_y - y) * part / 4, ParvaneTest::LEFT);
        if (alive(form, control))
            ParvaneTest::send_mouse(*control, Zelk::EC_EVENT_MOUSE_UP, to_x, to_y, ParvaneTest::LEFT);
    }

    void wheel(Controls::Form& form)
    {
        double x = 0;
        double y = 0;
        std::string where;
        Controls::ChildControl* control = some_view(form, x, y, where);
        if (control == nullptr)
            return key(form);
        const double delta = pick(2) == 0 ? 3 : -3;
        log_step(form_name(form) + " wheel " + std::to_string(int(delta)) + " over " + where);
        ParvaneTest::send_wheel(*control, delta, x, y);
    }

    // Whether the control is still one of the form's shown views (a step may have closed or rebuilt it).
    static bool alive(Controls::Form& form, Controls::ChildControl* control)
    {
        std::vector<Controls::ChildControl*> found;
        views(form, found);
        return index_of(found, control) >= 0;
    }

    // Runs on every turn of the event loop, inside modal runs too: drives and cancels what a step opened. What the
    // cancelling itself meets (a window that refuses a result while it is disabled) is noted, not a finding.
    // The work goes out as a queued call: a timer's slot is not entered again while it runs, so a menu or a modal
    // window that a step opens from inside it would never be answered.
    void answer()
    {
        if (m_posted)
            return;
        m_posted = true;
        QMetaObject::invokeMethod(
            m_answerer.get(),
            [this] {
                m_posted = false;
                try
                {
                    drive_modal();
                }
                catch (const Zelk::Exception& error)
                {
                    record("  cancelling met: " + Zelk::Strings::to_utf8(Zelk::describe_exception(error)));
                }
            },
            Qt::QueuedConnection);
    }

    void drive_modal()
    {
        if (QWidget* popup = QApplication::activePopupWidget())
        {
            if (auto* menu = qobject_cast<QMenu*>(popup); menu != nullptr && m_menu_choice != NO_CHOICE)
            {
                choose_menu_entry(*menu);
                return;
            }
            if (auto* menu = qobject_cast<QMenu*>(popup))
            {
                std::vector<QAction*> actions;
                for (QAction* action : menu->actions())
                    if (action->isEnabled() && !action->isSeparator() && action->menu() == nullptr &&
                        !is_left_out(action->text().toStdWString()))
                        actions.push_back(action);
                if (!actions.empty() && pick(3) != 0)
                {
                    QAction* chosen = actions[static_cast<std::size_t>(pick(static_cast<int>(actions.size())))];
                    record("  context menu: " + chosen->text().toStdString());
                    menu->setActiveAction(chosen);
                    QTimer::singleShot(0, menu, [chosen] { chosen->trigger(); });
                    QTimer::singleShot(0, menu, [menu] { menu->hide(); });
                    return;
                }
            }
            record("  context menu closed");
            popup->hide();
            return;
        }
        if (QWidget* modal = QApplication::activeModalWidget())
        {
            if (auto* panel = qobject_cast<QFileDialog*>(modal))
            {
                drive_panel(*panel);
                return;
            }
            if (auto* dialog = qobject_cast<QDialog*>(modal))
            {
                record("  system dialog cancelled");
                dialog->reject();
                return;
            }
        }
        // What runs before the first step (the connection window of the download window) is the window's own.
        if (!m_started)
            return;
        Controls::Form* running = Controls::Form::get_running_form(m_environment);
        // A disabled window waits for what it started (a progress form, a render) before it takes input.
        if (running == nullptr || running == m_base || !running->is_enabled())
            return;
        // Every action below may open a modal window of its own (the close question's Save opens the save
        // dialog): the answers go on inside it.
        int& done = m_modal_steps[running];
        ++done;
        if (done == 1)
            m_budget[running] = pick(MODAL_STEPS + 1);
        if (done <= m_budget[running])
        {
            Controls::Form* base = m_base;
            m_base = running;
            ++m_driving;
            step(*running);
            --m_driving;
            m_base = base;
            return;
        }
        const int attempt = done - m_budget[running];
        if (attempt == 1)
        {
            record("  " + form_name(*running) + " Escape");
            press_key(*running, Qt::Key_Escape);
        }
        else if (attempt == 2)
        {
            record("  " + form_name(*running) + " close box");
            close_box(*running);
        }
        else if (attempt < 20)
        {
            // From here on the close question's "No" lets the window go without its changes.
            if (!m_kept_presenter)
                m_kept_presenter = PVNCommon::set_message_box_presenter(std::make_unique<DiscardingPresenter>());
            record("  " + form_name(*running) + " Cancel");
            running->set_modal_result(2);
        }
        else if (attempt == 20)
        {
            finding("the modal window " + form_name(*running) + " refuses to close");
            running->end_modal();
            m_environment.stop();
        }
    }

    // No context menu entry is asked for: a menu that opens gets a random one.
    static constexpr int NO_CHOICE = -2;
    int m_menu_choice = NO_CHOICE;
    int m_menu_entries = -1;
    // Mixed into the seed for the generators of the other inputs and of the window's own actions.
    static constexpr std::uint64_t INPUTS_SEED = 0x9e3779b97f4a7c15ull;
    static constexpr std::uint64_t ACTIONS_SEED = 0xc2b2ae3d27d4eb4full;

    std::mt19937_64 m_random;
    std::mt19937_64 m_inputs;
    // The window's own actions draw from a generator of their own too: the other steps of a seed stay the same.
    std::mt19937_64 m_actions;
    std::vector<WindowAction> m_window_actions;
    Zelk::OS::Environment& m_environment;
    BlockingFiles m_files;
    std::map<const QFileDialog*, int> m_panel_steps;
    std::map<const QFileDialog*, int> m_panel_budget;
    Controls::Form* m_base = nullptr;
    // Steps of modal windows under way: their counts hold until the window's step that opened them ends, so
    // that two windows that open each other (the close question over the editor) are cancelled in the end.
    int m_driving = 0;
    // The questions' presenter while the discarding one answers, put back at the next step of the explored window.
    std::unique_ptr<PVNCommon::MessageBoxPresenter> m_kept_presenter;
    std::vector<std::string> m_steps;
    std::vector<std::string> m_findings;
    std::vector<std::string> m_transcript;
    std::map<const Controls::Form*, int> m_modal_steps;
    std::map<const Controls::Form*, int> m_budget;
    std::unique_ptr<QTimer> m_answerer;
    Zelk::OS::HandlerReporter m_previous_reporter = nullptr;
    bool m_posted = false;
    bool m_started = false;

    static inline CommandExplorer* s_current = nullptr;
};

} // namespace ParvaneApplicationTest
