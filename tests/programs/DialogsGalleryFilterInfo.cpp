// The dialogs gallery's block of the filter information dialogs: the filter information on its General and
// Description pages, the preset notes and the edit request.
#include "DialogsGallery.h"

#include "Application/Panels/FilterEditRequestForm.h"
#include "Application/Panels/FilterInfoForm.h"
#include "Application/Panels/FilterPresetNotesForm.h"
#include "Application/Services/ServicesHost.h"
#include "Application/Startup/LocalApplication.h"

#include "Controls/Widgets/Edit.h"
#include "Controls/Widgets/LocalizedEdit.h"
#include "Controls/Widgets/TabHeader.h"
#include "PVNLib/Filters/FilterInfo.h"
#include "PVNLib/Filters/Preset.h"
#include "Zelk_Core/Object.h"

#include <cstdint>
#include <string>

namespace DialogsGallery
{

// The filter information dialog on its General and Description pages, the preset notes and the edit request.
void grab_filter_info_forms()
{
    PVNLib::FilterInfo filter;
    filter.set_localized_name(Zelk::LocalizedString(L"Weathered Copper"));
    filter.set_author(L"Ana Example");
    filter.set_url(L"https://www.example.org/ana");
    filter.set_description(Zelk::LocalizedString(L"Layers of verdigris over hammered metal.[br]Every variant grows "
                                                 L"its own stains.[br]Works best on large pictures."));
    filter.set_keywords(Zelk::LocalizedString(L"metal, copper, patina"));
    // Each page gets a fresh form, because a run ends with the dialog closed. The filter is shared
    // by both runs and by the preset notes below.
    for (int page = 0; page < 2; ++page)
    {
        PVN::FilterInfoForm form(nullptr, PVN::ServicesHost::get());
        Zelk::ReleaseGuard guard(form);
        // The tab is chosen before execute(), so the dialog already opens on the Description page;
        // page 0 is what it opens on by itself.
        if (page == 1)
            form.get_tabs().select_tab(&form.get_page(1));
        // The name lives inside the loop body and is captured by reference. That holds because
        // execute() returns within the same pass, after the probe has run.
        const std::string name = page == 0 ? "filter-info-general" : "filter-info-description";
        while_shown(form.get_form(), [&] {
            const QImage image = grab_window(form.get_form());
            save(image, name);
            expect(dark_pixels(image, QRect(0, 0, image.width(), image.height())) > 700, name + ": captions and texts");
            // The check looks at two edits of the General page and runs for both pages: bounds can
            // be read whether or not their page is in front.
            expect(form.get_name_edit().get_bounds().left == form.get_author_edit().get_bounds().left,
                   name + ": one column edge");
        });
        form.execute(filter, true);
        guard.release();
    }
    {
        PVNLib::Preset preset;
        // The notes hold two lines parted by "\r\n", so the picture shows whether the field breaks
        // them.
        preset.set_notes(L"Softer light,\r\nless contrast");
        PVN::FilterPresetNotesForm form(nullptr, PVN::LocalApplication::get_instance());
        // The guard sits in the same inner block as the form and the preset, so all three are gone
        // before the edit requests start.
        Zelk::ReleaseGuard guard(form);
        while_shown(form.get_form(), [&] {
            const QImage image = grab_window(form.get_form());
            save(image, "preset-notes");
            expect(dark_pixels(image, QRect(0, 0, image.width(), image.height())) > 200, "the notes and buttons");
        });
        form.execute(filter, preset);
        guard.release();
    }
    // One form per mode, named after it: the pictures are "filter-edit-request-2" and
    // "filter-edit-request-3". The same minimum of dark pixels applies to both, so it has to fit
    // the sparser one.
    for (std::int32_t mode : {2, 3})
    {
        PVN::FilterEditRequestForm form(nullptr);
        Zelk::ReleaseGuard guard(form);
        const std::string name = "filter-edit-request-" + std::to_string(mode);
        while_shown(form.get_form(), [&] {
            const QImage image = grab_window(form.get_form());
            save(image, name);
            expect(dark_pixels(image, QRect(0, 0, image.width(), image.height())) > 300,
                   name + ": options and buttons");
        });
        form.execute(mode);
        guard.release();
    }
}

} // namespace DialogsGallery
