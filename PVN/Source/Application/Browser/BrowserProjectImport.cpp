// The main window's import of filters into the open project: the project's copy of a library filter, the import
// of the pictures it uses (the window waits meanwhile), the pictures' new names in the copy and in the settings
// taken from the active document, and the filters that wait their turn.
#include "Application/Browser/FilterBrowserForm.h"
#include "Application/Browser/BrowserFormParts.h"
#include "Application/Browser/DocumentsArea.h"
#include "Application/Browser/FilterSessionStore.h"

#include "Application/Dialogs/FileProcessingForm.h"
#include "Application/Services/FilterStorageVisual.h"
#include "Application/Browser/Logic/ImportNotices.h"
#include "Application/Documents/Model/Document.h"
#include "Application/Documents/Model/ProjectImportManager.h"
#include "Application/Documents/Model/XProject.h"
#include "Application/Documents/Views/DocumentsViewControl.h"
#include "Application/Services/BrowserApplication.h"

#include "Controls/Form.h"

#include "PVNLib/DataExchange/MainEnvironmentStorage.h"
#include "PVNLib/Filters/FilterInfo.h"
#include "PVNLib/Library/FilterStorage.h"
#include "PVNLib/Library/ProjectRoot.h"
#include "PVNLib/Rendering/RenderingManager.h"

#include "Zelk_Core/Exception.h"

#include <algorithm>

namespace PVN
{

using namespace BrowserFormParts;

namespace
{

bool is_project_folder(const PVNLib::FilterCategory* category)
{
    return category != nullptr && category->get_type() == PVNLib::CATEGORY_PROJECT;
}

} // namespace

std::optional<std::wstring> BrowserImportArea::take_queued_import()
{
    if (queue.empty())
        return std::nullopt;
    std::wstring id = queue.front();
    queue.erase(queue.begin());
    return id;
}

PVNLib::FilterCategoryProject* BrowserImportArea::default_project_folder() const
{
    auto* root =
        dynamic_cast<PVNLib::FilterCategoryProjectRoot*>(m_window.get_visual().get_filter_storage().get_project_root());
    return root != nullptr && m_projects.has_project() ? root->get_default_category() : nullptr;
}

void BrowserImportArea::create_import_manager()
{
    drop_import_manager();
    if (XProject* project = m_window.application().get_project())
    {
        manager = std::make_unique<ProjectImportManager>(project, &FileProcessingForm::make_window);
        manager->set_subscriber(Zelk::Events::make_invoke_adapter(this, &BrowserImportArea::on_import_images_complete));
    }
}

void BrowserImportArea::drop_import_manager()
{
    // A running import is undone before the project it writes to goes.
    if (std::unique_ptr<ProjectImportManager> manager = std::move(this->manager))
        manager->release();
    queue.clear();
    settings.reset();
    last_imported.clear();
    apply_to_artboard = false;
    close_choice = false;
}

void FilterBrowserForm::on_import_into_project()
{
    Document* document = m_documents.active;
    PVNLib::FilterCategory* category = get_current_category();
    if (!has_project() || find_current_item() == nullptr || document == nullptr || document->get_filter() == nullptr ||
        is_project_folder(category))
        return;
    m_import.apply_to_artboard = true;
    import_filter_into_project(m_import.default_project_folder(), document->get_filter(), false);
}

void FilterBrowserForm::import_filter_into_project(PVNLib::FilterCategory* category, PVNLib::FilterInfo* filter,
                                                   bool select_link)
{
    XProject* project = m_application.get_project();
    auto* folder = dynamic_cast<PVNLib::FilterCategoryProject*>(category);
    if (project == nullptr || folder == nullptr || filter == nullptr || !m_import.manager)
        return;
    PVNLib::FilterStorage& storage = m_visual->get_filter_storage();
    // The settings the user left the filter with go with the copy.
    m_import.settings.reset();
    Document* document = m_documents.active;
    if (document != nullptr && document->get_filter() == filter && document->is_render_ready())
    {
        m_import.settings = std::make_unique<ArtboardFilterState>(current_filter_state(*document));
    }
    std::vector<std::wstring> images;
    PVNLib::FilterInfo* copy = folder->import_filter(*filter, m_import.settings.get(), storage, images);
    if (copy == nullptr)
    {
        m_import.last_imported.clear();
        m_import.settings.reset();
        return;
    }
    // A control without a picture names none.
    images.erase(std::remove(images.begin(), images.end(), std::wstring()), images.end());
    m_import.last_imported = copy->get_offline_id();
    m_notices.add_notice(ImportNotices::filter_imported(copy->get_name(), copy->get_offline_id(), select_link));
    project->mark_modified();
    update_caption();
    // The window waits for the pictures; the end of their import gives it back.
    m_form->set_enabled(false);
    try
    {
        m_import.manager->import_images(images, m_form.get());
    }
    catch (...)
    {
        m_form->set_enabled(true);
        throw;
    }
}

void BrowserImportArea::on_import_images_complete(const Zelk::Events::BaseEventArgs& arguments)
{
    m_window.count_handled_event();
    if (m_window.is_released())
        return;
    const auto& results = dynamic_cast<const ProjectImportManager::ImportImagesCompleteEventArgs&>(arguments).results;
    bool next_started = false;
    try
    {
        run_reporting_failure(m_window.get_form(), [&] { next_started = finish_project_import(results); });
    }
    catch (...)
    {
        // The window never stays disabled behind a failure.
        m_window.get_form().set_enabled(true);
        throw;
    }
    if (next_started)
        return;
    m_window.get_form().set_enabled(true);
    m_documents.get_view()->restart_background_rendering();
    m_commands.process_pending_requests();
}

bool BrowserImportArea::finish_project_import(const std::vector<ProjectImportManager::ImportRecord>& results)
{
    XProject* project = m_window.application().get_project();
    PVNLib::FilterStorage& storage = m_window.get_visual().get_filter_storage();
    if (project == nullptr)
        return false;
    const ImportNotices::Summary summary = ImportNotices::summarize(results);
    for (const NoticeTexts::Notice& notice : summary.notices)
        m_notices.add_notice(notice);
    PVNLib::FilterInfo* copy = storage.find_filter(last_imported);
    if (copy != nullptr)
    {
        say(L"imported into the project: " + copy->get_name());
        // The copy reads the pictures from the project now.
        if (!summary.renames.empty())
        {
            copy->rename_input_images(summary.renames);
            if (settings)
                settings->rename_input_images(summary.renames);
        }
        if (auto* folder = dynamic_cast<PVNLib::FilterCategoryProject*>(storage.find_filter_category(copy));
            folder != nullptr && folder->replace_user_environments(*copy, settings.get(), storage,
                                                                   m_window.application().get_environment_storage()))
            m_notices.add_notice(ImportNotices::custom_environment_replaced());
        if (settings)
            project->add_filter_session(*copy, *settings);
        // The artboard takes the copy it was imported for, before any waiting filter is imported.
        if (apply_to_artboard)
        {
            m_projects.select_filter_into_artboard(copy);
            close_choice = true;
        }
    }
    apply_to_artboard = false;
    // The next filter that waits; one that has gone meanwhile is passed over.
    while (!queue.empty())
    {
        PVNLib::FilterInfo* next = storage.find_filter(queue.front());
        queue.erase(queue.begin());
        if (next == nullptr)
            continue;
        m_projects.import_filter_into_project(default_project_folder(), next, !m_documents.has_no_documents());
        if (manager && manager->is_running())
            return true;
    }
    m_documents.get_view()->refresh_filters(&storage);
    PVNLib::FilterCategory* category = copy != nullptr ? storage.find_filter_category(copy) : nullptr;
    if (close_choice)
    {
        // The artboard's filter box shows its new filter.
        close_choice = false;
        m_projects.close_filter_choice();
    }
    else if (category != nullptr)
    {
        // The list shows nothing chosen while no tab is open, else the current artboard's filter.
        const Document* active = m_documents.get_active_document();
        Artboard* artboard = active != nullptr ? active->get_artboard() : nullptr;
        m_navigation.select_category_showing(
            category, m_documents.has_no_documents() || artboard == nullptr ? nullptr : artboard->get_filter());
    }
    project->mark_modified();
    m_commands.update_caption();
    return false;
}

} // namespace PVN
