// The documents view control in a window, for the session that drives it as a user would: "+" adds a tab
// that renders an example filter through the engine, tabs are dragged and closed with the pointer. The program
// tells on standard output where its tab strip lies ("strip x y width height" in client coordinates) and the
// order of the tabs after every change ("tabs: name, name, ...").
#include "Application/Documents/Model/Document.h"
#include "Application/Documents/Rendering/PreviewRenderingStorage.h"
#include "Application/Documents/Views/DocumentView.h"
#include "Application/Documents/Views/DocumentsViewControl.h"

#include "../Application/Documents/DocumentRender.h"
#include "../Application/Documents/DocumentTestServices.h"

#include "Controls/Form.h"

#include "PVNLib/Core/Version.h"
#include "PVNLib/Filters/FilterInfo.h"

#include "Zelk_Core/Strings.h"
#include "Zelk_UI_Qt/NSView_Wrapper.h"
#include "Zelk_UI_Qt/QtApplicationSetup.h"

// Qt's headers come after the engine's, whose members Qt's keywords would rename.
#include "support/PreviewCursorImages.h"

#include <QApplication>
#include <QWidget>

#include <cstdio>
#include <filesystem>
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

class TabsWindow
{
public:
    TabsWindow(ParvaneTest::DocumentTestServices& services, Controls::Form& form) : m_services(services), m_form(form)
    {
        m_control = new PVN::DocumentsViewControl(&form, 31, nullptr);
        const Controls::ControlRect client = form.get_client_bounds();
        m_control->set_bounds({0, 0, client.width(), client.height()});
        m_control->set_anchors(15);
        m_control->on_new_tab_request.subscribe(Zelk::Events::make_invoke_adapter(this, &TabsWindow::on_new_tab));
        m_control->on_documents_changed.subscribe(
            Zelk::Events::make_invoke_adapter(this, &TabsWindow::on_documents_changed));
        form.m_after_show_event.set_handler(Zelk::Events::make_invoke_adapter(this, &TabsWindow::on_shown));
        for (const wchar_t* path : {L"gradients/FreeGradientLinear.pvxml", L"patterns/Bricks.pvxml",
                                    L"noises/Cells.pvxml", L"gradients/FreeGradientRadial.pvxml"})
        {
            m_filters.push_back(std::make_unique<PVNLib::FilterInfo>());
            PVNLib::Version version;
            m_filters.back()->load(ParvaneTest::example_filter(path), version);
            m_filters.back()->set_offline_id(std::wstring(L"example:") + path);
        }
    }

    void stop_renderings()
    {
        for (auto& document : m_documents)
            if (document->get_rendering_manager() != nullptr && document->get_rendering_manager()->has_rendering_storage())
                document->get_rendering_manager()->stop_rendering();
    }

    void release_documents()
    {
        for (auto& document : m_documents)
            document->release();
        m_documents.clear();
    }

private:
    void on_shown(Controls::ShowEventArgs&)
    {
        QWidget* strip = m_control->get_handle().get_view()->get_native_view();
        const QPoint at = strip->mapTo(strip->window(), QPoint(0, 0));
        say("strip " + std::to_string(at.x()) + " " + std::to_string(at.y()) + " " +
            std::to_string(strip->width()) + " " + std::to_string(static_cast<int>(m_control->get_header_height())));
    }

    void on_new_tab(PVN::DocumentViewEventArgs&)
    {
        auto document = std::make_unique<PVN::Document>(m_control->make_unique_name());
        document->set_data_exchange(ParvaneTest::make_white_exchange(m_services.get_cache_storage(), 480, 360));
        PVN::Document* added = document.get();
        m_documents.push_back(std::move(document));
        m_control->add_document(added, nullptr, false, true);
        // The tab renders a filter of its own through the engine.
        added->create_rendering_manager();
        PVNLib::RenderingManager& manager = *added->get_rendering_manager();
        PVNLib::RenderingSettings settings = manager.get_settings(false);
        settings.output_width = 480;
        settings.output_height = 360;
        settings.size = 480;
        manager.set_settings(settings);
        PVNLib::FilterInfo& filter = *m_filters[(m_documents.size() - 1) % m_filters.size()];
        added->set_filter(&filter);
        added->apply_preset(&filter.get_preset(0));
        PVN::DocumentView& view = *m_control->find_view(added);
        view.prepare_rendering(2);
        added->get_preview_storage()->set_export_channels(PVNLib::ExportRenderingInfo::ExportChannelInfo::get_channel_mask(
            static_cast<std::int32_t>(filter.get_preset(0).get_settings().m_map_type)));
        manager.start_rendering();
    }

    void on_documents_changed(Controls::ControlNotificationEventArgs&)
    {
        std::string line = "tabs:";
        bool first = true;
        for (const auto& item : m_control->get_items())
        {
            line += first ? " " : ", ";
            line += Zelk::Strings::to_utf8(m_control->get_display_name(*item));
            first = false;
        }
        say(line);
    }

    ParvaneTest::DocumentTestServices& m_services;
    Controls::Form& m_form;
    PVN::DocumentsViewControl* m_control = nullptr;
    std::vector<std::unique_ptr<PVNLib::FilterInfo>> m_filters;
    std::vector<std::unique_ptr<PVN::Document>> m_documents;
};

} // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Parvane"));
    Zelk::QtPlatform::apply_application_look(application);
    {
        ParvaneTest::DocumentTestServices services(4);
        services.resource_folder =
            ParvaneTest::write_preview_cursor_images(std::filesystem::path(services.temp_folder()) / "cursors");
        Controls::Form form(&services.get_environment(), Controls::FORM_RESIZABLE | Controls::FORM_CLOSABLE);
        form.set_text(L"Documents — Parvane");
        form.set_client_rect({60, 60, 860, 620});
        TabsWindow window(services, form);
        form.show_modal(Controls::SHOW_NORMAL);
        window.stop_renderings();
        form.release();
        window.release_documents();
    }
    return 0;
}
