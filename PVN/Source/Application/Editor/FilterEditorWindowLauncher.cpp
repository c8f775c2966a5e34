#include "Application/Editor/FilterEditorWindowLauncher.h"

#include "Application/Browser/FilterEditorLauncher.h"
#include "Application/Editor/FilterEditorForm.h"

#include "Zelk_Core/Exception.h"

#include <utility>

namespace PVN
{

void install_filter_editor_window(std::function<ApplicationResources*()> resources)
{
    FilterEditorLauncher::install(
        [resources = std::move(resources)](Controls::Control* parent, ServicesHost& services,
                                           DocumentServices& documents, PVNLib::FilterInfo*& filter, std::int32_t mode,
                                           PVNLib::FilterCategory* category, bool& use_transparency) {
            ApplicationResources* found = resources ? resources() : nullptr;
            if (found == nullptr)
                throw Zelk::StateError(L"No LocalApplication instance is available.");
            FilterEditorForm editor(parent, services, documents, *found);
            editor.set_use_transparency(use_transparency);
            bool saved = false;
            try
            {
                saved = editor.edit_filter(filter, static_cast<FilterEditorForm::EditMode>(mode), category);
            }
            catch (...)
            {
                // The session's failure passes on; a failing release behind it is dropped.
                Zelk::DeferredException cleanup;
                use_transparency = editor.get_use_transparency();
                cleanup.run([&] { editor.release(); });
                throw;
            }
            use_transparency = editor.get_use_transparency();
            editor.release();
            return saved;
        });
}

} // namespace PVN
