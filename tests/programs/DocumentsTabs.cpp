// The documents view control in a window over the application object, for the sessions that drive it as a user
// would: "+" adds a tab that renders an example filter through the engine, tabs are dragged and closed with the
// pointer. The program tells on standard output where its tab strip lies ("strip x y width height" in client
// coordinates) and the order of the tabs after every change ("tabs: name, name, ...").
//
// Ctrl+E runs the export dialog over the tabs and writes what it accepted ("exported: path" per file, then
// "export done"); Ctrl+I opens the imported images window of the application's project; Ctrl+S saves the
// project as "$HOME/images.pvproj" ("saved: path"). With "--lit" every tab renders the lit surface example
// with two export channels ("channels: tab, map type suffix, map type suffix" once rendered, then "rendered: tab"),
// and with "--project PATH" the program opens the saved project, tells its images in order ("images: ...") and
// ends. While a dialog runs, its controls are told in its client coordinates ("control name x y width height").
#include "Application/Dialogs/DocumentsViewDialogFactory.h"
#include "Application/Dialogs/ExportForm.h"
#include "Application/Dialogs/ExportItemControl.h"
#include "Application/Dialogs/ImportedImagesForm.h"
#include "Application/Documents/Export/ExportManager.h"
#include "Application/Documents/Model/Document.h"
#include "Application/Documents/Model/ProjectImage.h"
#include "Application/Documents/Model/XProject.h"
#include "Application/Documents/Rendering/PreviewRenderingStorage.h"
#include "Application/Documents/Views/DocumentView.h"
#include "Application/Documents/Views/DocumentsViewControl.h"
#include "Application/Documents/Model/DocumentServices.h"
#include "Application/Services/ServicesHost.h"
#include "Application/Startup/LocalApplication.h"

#include "../Application/Documents/DocumentRender.h"

#include "Controls/Form.h"
#include "Controls/Lists/ListBox.h"
#include "Controls/Preview/FilterPreview.h"
#include "Controls/Widgets/ComboBox.h"
#include "Controls/Widgets/PushButton.h"

#include "PVNLib/Core/Version.h"
#include "PVNLib/Filters/FilterInfo.h"
#include "PVNLib/Graph/ExportChannels.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"
#include "Zelk_UI_Qt/NSView_Wrapper.h"
#include "Zelk_UI_Qt/NSWindow_Wrapper.h"
#include "Zelk_UI_Qt/QtApplicationSetup.h"

// Qt's headers come after the engine's, whose members Qt's keywords would rename.
#include <QApplication>
#include <QKeySequence>
#include <QShortcut>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{

void say(const std::string& line)
{
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

std::string utf8(const std::wstring& text)
{
    return Zelk::Strings::to_utf8(text);
}

// "control NAME x y width height" in the client coordinates of the control's window.
void tell_control(const char* name, const Controls::Control& control)
{
    const QWidget* widget = control.get_handle().get_view()->get_native_view();
    const QPoint at = widget->mapTo(widget->window(), QPoint(0, 0));
    say(std::string("control ") + name + " " + std::to_string(at.x()) + " " + std::to_string(at.y()) + " " +
        std::to_string(widget->width()) + " " + std::to_string(widget->height()));
}

std::string image_order(const PVN::XProject& project)
{
    std::string line = "images:";
    for (std::size_t index = 0; index < project.get_image_count(); ++index)
        line += (index == 0 ? " " : ", ") + utf8(project.get_image_at(index).get_display_name());
    return line;
}

// The application's dialogs of the documents view; the export dialog it makes tells the session where its tab
// choice, its rows' format choices and options buttons and its Export button are once it shows.
class SessionDialogs : public PVN::DocumentsViewDialogFactory
{
public:
    explicit SessionDialogs(PVN::LocalApplication& application)
        : PVN::DocumentsViewDialogFactory(PVN::ServicesHost::get(),
                                          [&application] { return application.get_active_document(); }),
          m_application(application)
    {
    }

    std::unique_ptr<PVN::IExportForm> create_export_form(Controls::Control& owner, PVN::ExportManager& manager,
                                                         PVN::DocumentsViewControl& documents_view) override
    {
        auto form = std::make_unique<PVN::ExportForm>(&owner_window(owner), manager, documents_view,
                                                      PVN::ServicesHost::get(), m_application.get_active_document());
        PVN::ExportForm* shown = form.get();
        QTimer::singleShot(600, [shown] {
            tell_control("export-tabs", shown->get_tab_combo());
            for (std::size_t row = 0; row < shown->get_rows().size(); ++row)
            {
                const std::string prefix = "row" + std::to_string(row) + "-";
                tell_control((prefix + "format").c_str(), shown->get_rows()[row]->get_format_combo());
                tell_control((prefix + "options").c_str(), shown->get_rows()[row]->get_options_button());
            }
            tell_control("export", shown->get_export_button());
        });
        return form;
    }

private:
    PVN::LocalApplication& m_application;
};

class TabsWindow
{
public:
    TabsWindow(PVN::LocalApplication& application, Controls::Form& form, bool lit)
        : m_application(application), m_form(form), m_lit(lit), m_dialogs(application)
    {
        m_control = new PVN::DocumentsViewControl(&form, PVN::DocumentServices::get(), 31, m_dialogs);
        const Controls::ControlRect client = form.get_client_bounds();
        m_control->set_bounds({0, 0, client.width(), client.height()});
        m_control->set_anchors(15);
        m_control->on_new_tab_request.subscribe(Zelk::Events::make_invoke_adapter(this, &TabsWindow::on_new_tab));
        m_control->on_documents_changed.subscribe(
            Zelk::Events::make_invoke_adapter(this, &TabsWindow::on_documents_changed));
        form.m_after_show_event.set_handler(Zelk::Events::make_invoke_adapter(this, &TabsWindow::on_shown));
        const std::vector<const wchar_t*> paths =
            lit ? std::vector<const wchar_t*>{L"LitSurface.pvxml"}
                : std::vector<const wchar_t*>{L"gradients/FreeGradientLinear.pvxml", L"patterns/Bricks.pvxml",
                                              L"noises/Cells.pvxml", L"gradients/FreeGradientRadial.pvxml"};
        for (const wchar_t* path : paths)
        {
            m_filters.push_back(std::make_unique<PVNLib::FilterInfo>());
            PVNLib::Version version;
            m_filters.back()->load(ParvaneTest::example_filter(path), version);
            m_filters.back()->set_offline_id(std::wstring(L"example:") + path);
        }
        m_rendered_timer.setInterval(100);
        QObject::connect(&m_rendered_timer, &QTimer::timeout, [this] { tell_rendered(); });
        m_rendered_timer.start();
    }

    void stop_renderings()
    {
        m_rendered_timer.stop();
        for (PVN::Document* document : m_documents)
            if (document->get_rendering_manager() != nullptr &&
                document->get_rendering_manager()->has_rendering_storage())
                document->get_rendering_manager()->stop_rendering();
    }

    // The export dialog over the tabs; what it accepted is written file by file, as the browser writes it.
    void run_export()
    {
        PVN::ExportManager manager(PVN::DocumentServices::get());
        try
        {
            const std::int32_t result = m_control->run_export(manager);
            if (result == 1)
            {
                const bool gamma_correction = m_application.get_options().get_gamma_correction();
                for (std::size_t position = 0; position < manager.get_queue().size(); ++position)
                {
                    manager.set_current(position);
                    manager.write_current({}, gamma_correction);
                    const PVN::ExportItem& item = *manager.get_queue()[position];
                    say("exported: " + utf8(manager.get_file_path(item)) + " channel " +
                        std::to_string(
                            PVNLib::ExportRenderingInfo::ExportChannelInfo::get_map_type(item.get_channel())) +
                        " tab " + utf8(item.get_document()->get_display_name()));
                }
                manager.end_run();
            }
            say(result == 1 ? "export done" : "export cancelled");
        }
        catch (const Zelk::Exception& error)
        {
            say("export failed: " + utf8(error.get_message()));
        }
        manager.release();
    }

    // The imported images window of the application's project (a new project when none is open).
    void run_imported_images()
    {
        PVN::XProject* project = m_application.get_project();
        if (project == nullptr)
            project = &m_application.create_project();
        PVN::ImportedImagesForm form(&m_form, PVN::ServicesHost::get(), project);
        Zelk::ReleaseGuard guard(form);
        QTimer::singleShot(600, [&form] {
            tell_control("import", form.get_import_button());
            tell_control("images-list", form.get_list_box());
            say("line-height " + std::to_string(static_cast<int>(form.get_list_box().model().get_line_height())));
        });
        form.execute();
        guard.release();
        say(image_order(*project));
    }

    void save_project()
    {
        PVN::XProject* project = m_application.get_project();
        if (project == nullptr)
            return;
        const std::wstring path = Zelk::Strings::widen(std::getenv("HOME")) + L"/images.pvproj";
        try
        {
            project->save_as(path);
            say("saved: " + utf8(path));
        }
        catch (const Zelk::Exception& error)
        {
            say("save failed: " + utf8(error.get_message()));
        }
    }

private:
    void on_shown(const Controls::ShowEventArgs&)
    {
        QWidget* strip = m_control->get_handle().get_view()->get_native_view();
        const QPoint at = strip->mapTo(strip->window(), QPoint(0, 0));
        say("strip " + std::to_string(at.x()) + " " + std::to_string(at.y()) + " " + std::to_string(strip->width()) +
            " " + std::to_string(static_cast<int>(m_control->get_header_height())));
    }

    void on_new_tab(const PVN::DocumentViewEventArgs&)
    {
        auto document = std::make_unique<PVN::Document>(m_control->services(), m_control->make_unique_name());
        document->set_data_exchange(ParvaneTest::make_white_exchange(&m_application.get_cache_storage(), 480, 360));
        PVN::Document* added = m_application.add_document(std::move(document));
        m_documents.push_back(added);
        m_control->add_document(added, nullptr, false, true);
        m_application.set_active_document(added);
        // The tab renders a filter of its own through the engine.
        added->create_rendering_manager(m_control->services());
        PVNLib::RenderingManager& manager = *added->get_rendering_manager();
        PVNLib::RenderingSettings settings = manager.get_settings(false);
        settings.output_width = 480;
        settings.output_height = 360;
        settings.size = 480;
        manager.set_settings(settings);
        PVNLib::FilterInfo& filter = *m_filters[(m_documents.size() - 1) % m_filters.size()];
        added->set_filter(&filter);
        added->apply_preset(&filter.get_preset(0));
        // The channel set is chosen before the view prepares its render of the set's current channel.
        const std::uint64_t channels =
            m_lit ? offer_two_channels(*added)
                  : PVNLib::ExportRenderingInfo::ExportChannelInfo::get_channel_mask(
                        static_cast<std::int32_t>(filter.get_preset(0).get_settings().m_map_type));
        PVN::DocumentView& view = *m_control->find_view(added);
        view.prepare_rendering(2);
        added->get_preview_storage()->set_export_channels(channels);
        if (m_lit)
            view.get_preview()->set_channels(channels, added->get_current_channel(), L"");
        manager.start_rendering();
    }

    // The tab's channel set offers the first two channels the filter exports, and both render.
    std::uint64_t offer_two_channels(PVN::Document& document)
    {
        PVNLib::ExportRenderingInfo::ChannelList list;
        document.get_rendering_manager()->get_export_channels(list);
        std::uint64_t mask = 0;
        std::string line = "channels: " + utf8(document.get_display_name());
        for (std::size_t index = 0; index < list.size() && index < 2; ++index)
        {
            mask |= list[index].first;
            line += ", " +
                    std::to_string(PVNLib::ExportRenderingInfo::ExportChannelInfo::get_map_type(list[index].first)) +
                    " " + (list[index].second.Suffix.empty() ? std::string("-") : utf8(list[index].second.Suffix));
        }
        PVN::Document::ChannelSet& set =
            document.get_channel_sets().at(static_cast<std::size_t>(document.get_channels_settings().set));
        set.mask = mask;
        set.current = list.empty() ? 1 : list.front().first;
        set.initialised = true;
        say(line);
        return mask;
    }

    void tell_rendered()
    {
        for (PVN::Document* document : m_documents)
        {
            if (std::find(m_told.begin(), m_told.end(), document) != m_told.end())
                continue;
            PVNLib::RenderingManager* manager = document->get_rendering_manager();
            if (manager == nullptr || document->get_preview_storage() == nullptr || !manager->is_rendering_complete() ||
                document->get_preview_storage()->get_progress().first < 1.0)
                continue;
            m_told.push_back(document);
            say("rendered: " + utf8(document->get_display_name()));
        }
    }

    void on_documents_changed(const Controls::ControlNotificationEventArgs&)
    {
        std::string line = "tabs:";
        bool first = true;
        for (const auto& item : m_control->get_items())
        {
            line += first ? " " : ", ";
            line += utf8(m_control->get_display_name(*item));
            first = false;
        }
        say(line);
    }

    PVN::LocalApplication& m_application;
    Controls::Form& m_form;
    bool m_lit;
    SessionDialogs m_dialogs;
    PVN::DocumentsViewControl* m_control = nullptr;
    std::vector<std::unique_ptr<PVNLib::FilterInfo>> m_filters;
    std::vector<PVN::Document*> m_documents;
    std::vector<PVN::Document*> m_told;
    QTimer m_rendered_timer;
};

// Ctrl+<key> anywhere in the window runs the command after the key's own event has ended.
void add_command(QWidget* window, const char* keys, std::function<void()> command)
{
    auto* shortcut = new QShortcut(QKeySequence(QString::fromLatin1(keys)), window);
    shortcut->setContext(Qt::WindowShortcut);
    QObject::connect(shortcut, &QShortcut::activated, [command] { QTimer::singleShot(0, command); });
}

} // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    setenv("PARVANE_PREFIX", PARVANE_PROGRAM_DIR, 0);
    bool lit = false;
    std::string project_path;
    for (int index = 1; index < argc; ++index)
    {
        const std::string argument = argv[index];
        if (argument == "--lit")
            lit = true;
        else if (argument == "--project" && index + 1 < argc)
            project_path = argv[++index];
    }
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Parvane"));
    Zelk::QtPlatform::apply_application_look(application);
    int status = 0;
    try
    {
        PVN::LocalApplication local(PVN::LocalApplication::Interface::none);
        if (!project_path.empty())
        {
            const PVN::XProject* project = local.open_project(Zelk::Strings::widen(project_path));
            say(project != nullptr ? image_order(*project) : std::string("images: not opened"));
            status = project != nullptr ? 0 : 1;
        }
        else
        {
            Controls::Form form(&local.get_environment(), Controls::FORM_RESIZABLE | Controls::FORM_CLOSABLE);
            form.set_text(L"Documents — Parvane");
            form.set_client_rect({60, 60, 860, 620});
            TabsWindow window(local, form, lit);
            QWidget* native = form.get_handle().get_window()->get_native_window();
            add_command(native, "Ctrl+E", [&window] { window.run_export(); });
            add_command(native, "Ctrl+I", [&window] { window.run_imported_images(); });
            add_command(native, "Ctrl+S", [&window] { window.save_project(); });
            form.show_modal(Controls::SHOW_NORMAL);
            window.stop_renderings();
            form.release();
        }
        local.release();
    }
    catch (const Zelk::Exception& error)
    {
        std::fprintf(stderr, "%s\n", utf8(error.get_message()).c_str());
        return 1;
    }
    return status;
}
