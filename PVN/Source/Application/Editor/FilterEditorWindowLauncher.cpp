#include "Application/Editor/FilterEditorWindowLauncher.h"

#include "Application/Browser/FilterEditorLauncher.h"
#include "Application/Editor/FilterEditorForm.h"

#include "Zelk_Core/Exception.h"

namespace PVN
{

void install_filter_editor_window()
{
    FilterEditorLauncher::install(
        [](Controls::Control* parent, PVNLib::FilterInfo*& filter, std::int32_t mode, PVNLib::FilterCategory* category,
           bool& use_transparency)
        {
            FilterEditorForm editor(parent);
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
