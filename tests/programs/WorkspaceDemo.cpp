// The filter editor's workspace on a plain form, on a real X server (run under xvfb-run or in a
// session): an example filter with its stored layout (or a layered placement when it keeps none), live
// thumbnails rendered by the rendering manager through the editor thumbnail storage, and an undo list for moves and resizes (Edit > Undo,
// Ctrl+Z; Edit > Redo, Ctrl+Shift+Z). Double-clicking a group opens it, Backspace goes back out.
//
//   parvane_workspace_demo <filter> [--shots <folder>] [--layout-file <path>] [--ltr 0|1]
//
// With --shots it saves "workspace_top.png" and, when the filter has a group, "workspace_group.png",
// probes pixels and exits (code 0 when the probes pass). Otherwise it runs until the window closes
// and, after every change, writes the layout (the filter file's "FilterEditor" item) to the layout
// file and prints "layout written" on its standard output.
#include "support/ControlEvents.h"
#include "support/LayeredPlacement.h"
#include "support/WorkspaceThumbnails.h"

#include "Application/Actions/UndoRedoList.h"
#include "Application/Actions/Workspace/FilterEditorComponentsResizeMoveAction.h"

#include "Controls/Form.h"
#include "Controls/Menu.h"
#include "Controls/Workspace/EditorMarks.h"
#include "Controls/Workspace/FilterEditor.h"
#include "Controls/Workspace/GeneralComponentInfo.h"

#include "PVNLib/Core/Serialization.h"
#include "PVNLib/Core/Version.h"
#include "PVNLib/DataExchange/DataExchange.h"
#include "PVNLib/Filters/FilterInfo.h"
#include "PVNLib/Filters/Preset.h"
#include "PVNLib/Graph/ComponentDefaults.h"
#include "PVNLib/Graph/ComponentManager.h"
#include "PVNLib/Graph/CurvePresets.h"
#include "PVNLib/Graph/FilterComponent.h"
#include "PVNLib/Imaging/CacheStorage.h"
#include "PVNLib/Rendering/RenderingManager.h"

#include "Zelk_Core/Environment.h"
#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Kernel.h"
#include "Zelk_UI_Qt/NSView_Wrapper.h"
#include "Zelk_UI_Qt/NSWindow_Wrapper.h"
#include "Zelk_UI_Qt/QtApplicationSetup.h"

#include <QApplication>
#include <QImage>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>

namespace
{

using Rect = Controls::FilterEditor::Rect;

std::string narrow(const std::wstring& text)
{
    std::string result;
    for (wchar_t c : text)
        result.push_back(c < 128 ? char(c) : '?');
    return result;
}

std::string escape(const std::wstring& text)
{
    std::string result;
    for (char c : narrow(text))
    {
        if (c == '"')
            result += "&quot;";
        else if (c == '&')
            result += "&amp;";
        else if (c == '<')
            result += "&lt;";
        else
            result.push_back(c);
    }
    return result;
}

std::wstring value_text(const PVNLib::Serialization::DataParameter& parameter)
{
    switch (parameter.get_type())
    {
    case PVNLib::Serialization::TYPE_INTEGER:
        return std::to_wstring(parameter.get_integer());
    case PVNLib::Serialization::TYPE_UNSIGNED:
        return std::to_wstring(parameter.get_unsigned());
    case PVNLib::Serialization::TYPE_ID:
        return parameter.get_id();
    default:
        return parameter.describe_value();
    }
}

// The item as XML text, parameters in name order, unique children before normal ones.
void write_item(std::ostream& out, const PVNLib::Serialization::DataItem& item, int depth)
{
    out << std::string(size_t(depth), '\t') << '<' << narrow(item.get_name());
    for (const auto& [name, parameter] : item.get_parameters())
        out << ' ' << narrow(name) << "=\"" << escape(value_text(parameter)) << '"';
    bool children = false;
    PVNLib::Serialization::for_each_child(item, [&](const PVNLib::Serialization::DataItem&) { children = true; });
    if (!children)
    {
        out << "/>\n";
        return;
    }
    out << ">\n";
    PVNLib::Serialization::for_each_child(
        item, [&](const PVNLib::Serialization::DataItem& child) { write_item(out, child, depth + 1); });
    out << std::string(size_t(depth), '\t') << "</" << narrow(item.get_name()) << ">\n";
}

class Demo
{
public:
    Demo(Controls::FilterEditor& editor, PVNLib::RenderingContext& context, const std::string& layout_file)
        : m_editor(editor), m_context(context), m_layout_file(layout_file)
    {
        m_list.on_change().set_handler(Zelk::Events::make_invoke_adapter(this, &Demo::on_list_change));
        editor.m_on_move_resize_begin.set_handler(Zelk::Events::make_invoke_adapter(this, &Demo::on_move_begin));
        editor.m_on_move_resize_end.set_handler(Zelk::Events::make_invoke_adapter(this, &Demo::on_move_end));
        editor.m_on_group_navigate.set_handler(Zelk::Events::make_invoke_adapter(this, &Demo::on_navigate));
    }
    ~Demo() { m_list.release(); }

    void undo(const Controls::ControlNotificationEventArgs&)
    {
        if (m_list.can_undo())
            m_list.undo();
    }
    void redo(const Controls::ControlNotificationEventArgs&)
    {
        if (m_list.can_redo())
            m_list.redo();
    }
    void quit(const Controls::ControlNotificationEventArgs&) { quitting = true; }
    // The menu items' keys come to the window as its keys: Ctrl+Z undoes, Ctrl+Shift+Z redoes.
    void on_key_down(const Controls::KeyboardEventArgs& arguments)
    {
        Controls::KeyboardEvent& key = arguments.event;
        if (key.key != 'Z' || !(key.is_control_down() || key.is_command_down()))
            return;
        if (key.is_shift_down() && m_list.can_redo())
            m_list.redo();
        else if (!key.is_shift_down() && m_list.can_undo())
            m_list.undo();
        key.set_handled();
    }
    bool quitting = false;

    void write_layout()
    {
        if (m_layout_file.empty())
            return;
        PVNLib::Serialization::DataItem layout(L"FilterEditor");
        m_editor.save_viewport();
        m_editor.save_layout(layout);
        {
            std::ofstream out(m_layout_file + ".part");
            write_item(out, layout, 0);
        }
        std::filesystem::rename(m_layout_file + ".part", m_layout_file);
        std::printf("layout written\n");
        std::fflush(stdout);
    }

private:
    void on_list_change(const Zelk::Events::BaseEventArgs&) { write_layout(); }
    void on_move_begin(const Controls::ControlNotificationEventArgs&) { m_before = m_editor.get_item_rectangles(); }
    void on_move_end(const Controls::ControlNotificationEventArgs&)
    {
        PVN::FilterEditorComponentsResizeMoveAction action(&m_editor, {}, &m_context);
        for (const auto& [name, rect] : m_editor.get_item_rectangles())
        {
            auto before = m_before.find(name);
            if (before == m_before.end())
                continue;
            const Rect& old = before->second;
            action.add_change(name, {double(old.left), double(old.top), double(old.right), double(old.bottom)},
                              {double(rect.left), double(rect.top), double(rect.right), double(rect.bottom)});
        }
        action.redo();
        m_list.add(action);
    }
    void on_navigate(const Controls::FilterEditor::GroupNavigateEventArgs& arguments)
    {
        m_editor.set_current_group(arguments.target_group);
        m_editor.refresh();
    }

    Controls::FilterEditor& m_editor;
    PVNLib::RenderingContext& m_context;
    std::string m_layout_file;
    PVN::UndoRedoList m_list;
    std::map<std::wstring, Rect> m_before;
};

QImage grab(Controls::Form& form)
{
    QWidget* window = form.get_handle().get_window()->get_native_window();
    return window->grab().toImage();
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
    {
        std::fprintf(stderr, "usage: %s <filter> [--shots <folder>] [--layout-file <path>] [--ltr 0|1]\n", argv[0]);
        return 2;
    }
    std::string filter_path = argv[1];
    std::string shots;
    std::string layout_file;
    bool ltr = true;
    for (int i = 2; i + 1 < argc; i += 2)
    {
        const std::string option = argv[i];
        if (option == "--shots")
            shots = argv[i + 1];
        else if (option == "--layout-file")
            layout_file = argv[i + 1];
        else if (option == "--ltr")
            ltr = std::string(argv[i + 1]) != "0";
    }
    setenv("QT_QPA_PLATFORM", "xcb", 0);
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Parvane"));
    Zelk::QtPlatform::apply_application_look(application);
    int failures = 0;
    try
    {
        Zelk::OS::Environment environment;
        PVNLib::CacheStorage storage{256 << 20, std::filesystem::temp_directory_path().wstring()};
        PVNLib::ComponentDefaults::install_instance(std::make_unique<PVNLib::ComponentDefaults>(
            (std::filesystem::temp_directory_path() / "parvane-demo-defaults.xml").wstring()));
        PVNLib::CurvePresetsCache curve_presets(PARVANE_RESOURCES_DIR);
        const int side = 64;
        Zelk::SharedObjectRef<PVNLib::DataExchange> exchange(new PVNLib::DataExchange(&storage, true, 2.2));
        const double white[4] = {1.0, 1.0, 1.0, 1.0};
        exchange->create_image(side, side, white);
        PVNLib::FilterInfo filter;
        PVNLib::Version version;
        const std::wstring wide_path(filter_path.begin(), filter_path.end());
        if (filter.load(wide_path, version) != PVNLib::FILTER_READ_OK)
            throw Zelk::StateError(L"The filter " + wide_path + L" did not load.");
        PVNLib::RenderingManager manager(&environment, &storage, nullptr, exchange.get(), nullptr,
                                         &curve_presets.get_presets(), 4, false, true);
        PVNLib::RenderingSettings settings = manager.get_settings(false);
        settings.output_width = side;
        settings.output_height = side;
        settings.size = side;
        manager.set_settings(settings);
        manager.reload_filter(&filter);
        manager.apply_preset(&filter.get_preset(0));

        Controls::Form form(&environment, Controls::FORM_RESIZABLE | Controls::FORM_CLOSABLE);
        Zelk::ReleaseGuard form_guard(form);
        form.set_text(L"Workspace — Parvane");
        form.set_client_rect({60, 60, 60 + 1000, 60 + 620});
        auto* editor = new Controls::FilterEditor(&form, ltr, PARVANE_WORKSPACE_MARKS_DIR);
        try
        {
            const Controls::ControlRect client = form.get_client_rect();
            editor->set_bounds({0, 0, client.width(), client.height()});
            editor->set_client_size(client.width(), client.height());
            editor->set_component_manager(&manager.get_component_manager());
            const PVNLib::Serialization::DataItem& root = filter.get_data_item();
            if (root.has_item(L"FilterEditor"))
                editor->load_layout(root.get_item(L"FilterEditor"));
            else
                ParvaneTest::place_layered(*editor);
            editor->restore_top_level_view(false);
            Demo demo(*editor, manager, layout_file);
            Controls::MenuItem* file = form.get_main_menu().add_item(L"File", 2);
            Controls::MenuItem* quit = file->add_item(L"Quit", L"Ctrl+Q", 101);
            quit->click_event.set_handler(Zelk::Events::make_invoke_adapter(&demo, &Demo::quit));
            // In place of the application menu's Quit: its key chooses it.
            quit->set_key_chooses_item();
            form.m_key_down_event.set_handler(Zelk::Events::make_invoke_adapter(&demo, &Demo::on_key_down));
            Controls::MenuItem* edit = form.get_main_menu().add_item(L"Edit", 1);
            edit->add_item(L"Undo", L"Ctrl+Z", 201)
                ->click_event.set_handler(Zelk::Events::make_invoke_adapter(&demo, &Demo::undo));
            edit->add_item(L"Redo", L"Ctrl+Shift+Z", 202)
                ->click_event.set_handler(Zelk::Events::make_invoke_adapter(&demo, &Demo::redo));
            form.show(Controls::SHOW_NORMAL);
            editor->set_focus();
            {
                ParvaneTest::WorkspaceThumbnails thumbnails(environment, manager, *editor);
                if (!thumbnails.run())
                {
                    std::fprintf(stderr, "the thumbnails did not render\n");
                    ++failures;
                }
                for (const std::wstring& message : thumbnails.failures)
                    std::fprintf(stderr, "thumbnail failed: %s\n", narrow(message).c_str());
            }
            editor->refresh();
            demo.write_layout();
            if (!shots.empty())
            {
                std::filesystem::create_directories(shots);
                ParvaneTest::run_environment(environment, 0.3, true);
                QImage top = grab(form);
                top.save(QString::fromStdString(shots + "/workspace_top.png"));
                // Probes: the workspace grey below the boxes, and a rendered thumbnail in the root's box.
                const double s = double(top.width()) / 1000.0;
                const QRgb grey = top.pixel(int(500 * s), int(600 * s));
                if (qRed(grey) < 100 || qRed(grey) > 150 || qRed(grey) != qBlue(grey))
                {
                    std::fprintf(stderr, "no workspace grey at the bottom\n");
                    ++failures;
                }
                if (editor->has_item_info(L"result"))
                {
                    auto& root_info = editor->find_item_info(L"result");
                    const Rect box = root_info.get_view_rect(editor->make_view_transform());
                    const Rect inner =
                        editor->get_marks().get_thumbnail_rect(ltr, root_info.get_width(), root_info.get_height());
                    const double menu = double(top.height()) / s - 620;
                    const QRgb thumb = top.pixel(int((double(box.left) + double(inner.left) + 20) * s),
                                                 int((double(box.top) + menu + double(inner.top) + 20) * s));
                    if (qRed(thumb) == qGreen(thumb) && qGreen(thumb) == qBlue(thumb))
                    {
                        std::fprintf(stderr, "the root's thumbnail is not rendered\n");
                        ++failures;
                    }
                }
                std::wstring group;
                for (const auto& [name, info] : editor->get_item_infos())
                    if (info->get_component().is_a_group() && info->get_component().get_group_name().empty())
                        group = name;
                if (!group.empty())
                {
                    // The boxes inside keep the thumbnails rendered with the others.
                    editor->set_current_group(group);
                    editor->refresh();
                    ParvaneTest::run_environment(environment, 0.3, true);
                    grab(form).save(QString::fromStdString(shots + "/workspace_group.png"));
                }
            }
            else
            {
                // Where a user would take hold of each box of the top level: its header, in points of the
                // window (the editor lies under the menu bar).
                ParvaneTest::run_environment(environment, 0.2, true);
                QWidget* window = form.get_handle().get_window()->get_native_window();
                const QPoint origin = editor->get_handle().get_view()->get_native_view()->mapTo(window, QPoint(0, 0));
                const auto view = editor->make_view_transform();
                for (const auto& [name, info] : editor->get_item_infos())
                    if (info->get_component().get_group_name().empty())
                    {
                        const Rect box = info->get_view_rect(view);
                        std::printf("item %s %d %d\n", narrow(name).c_str(), origin.x() + int(double(box.left) + 40),
                                    origin.y() + int(double(box.top) + 9));
                    }
                std::fflush(stdout);
                form.m_close_query_event.set_handler(nullptr);
                while (form.is_visible() && !demo.quitting)
                    ParvaneTest::run_environment(environment, 0.05, true);
            }
        }
        catch (const Zelk::Exception& error)
        {
            std::fprintf(stderr, "%s\n", narrow(error.get_message()).c_str());
            ++failures;
        }
        try
        {
            editor->set_component_manager(nullptr);
        }
        catch (const Zelk::Exception& error)
        {
            std::fprintf(stderr, "%s\n", narrow(error.get_message()).c_str());
            ++failures;
        }
        if (form.is_visible())
            form.show(Controls::SHOW_HIDE);
        form_guard.release();
        manager.release();
        storage.release();
        PVNLib::ComponentDefaults::remove_instance();
    }
    catch (const Zelk::Exception& error)
    {
        std::fprintf(stderr, "%s\n", narrow(error.get_message()).c_str());
        return 1;
    }
    return failures == 0 ? 0 : 1;
}
