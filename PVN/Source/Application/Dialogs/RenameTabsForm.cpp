/*
 * Lets the user edit the names of the open documents together and applies them only after the
 * whole set has passed the rules. The constructor builds the frame and buttons; run() then adds
 * one field per document, restores the stored window rectangle and shows the dialog. on_rename()
 * reads the fields back, has check_tab_names() judge them and closes with RESULT_OK once the names
 * are set. Fields and documents are paired by index alone, so the document list must keep its
 * order while the dialog is open. Size changes are noted in m_rectangle and reach the preferences
 * when the window is hidden.
 */
#include "Application/Dialogs/RenameTabsForm.h"

#include "Application/Documents/Model/Artboard.h"
#include "Application/Documents/Model/Document.h"
#include "Application/Documents/Model/DocumentServices.h"
#include "Application/Documents/Model/XProject.h"
#include "Application/Documents/Views/DocumentsViewControl.h"
#include "Application/Services/MessageBoxes.h"
#include "Application/Services/BuildInfo.h"
#include "Application/Services/ServicesHost.h"

#include "PVNCommon/Preferences/Preferences.h"

#include "Controls/Lists/ScrollBox.h"
#include "Controls/Widgets/Edit.h"
#include "Controls/Widgets/Panel.h"
#include "Controls/Widgets/PushButton.h"

#include "Zelk_Core/Exception.h"

#include <algorithm>

namespace PVN
{

namespace
{

constexpr double WIDTH = 405;
constexpr double HEIGHT = 277;
// Distance between the tops of two fields; a field is 20 high, which leaves a gap of 5.
constexpr double ROW_STEP = 25;
constexpr std::uint32_t ANCHOR_LEFT_TOP_RIGHT = 7;
constexpr std::uint32_t ANCHOR_RIGHT_BOTTOM = 12;

bool contains(const std::vector<std::wstring>& names, const std::wstring& name)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

} // namespace

// Collects all four findings in one pass and ranks them afterwards, so the result depends on
// severity and not on which tab comes first. For example, an ordinary empty tab followed by an
// empty artboard tab gives ArtboardEmpty, not Empty.
TabNamesCheck check_tab_names(const std::vector<TabName>& names, const std::vector<std::wstring>& reserved)
{
    bool artboard_empty = false, artboard_duplicate = false, empty = false, duplicate = false;
    // Artboard names compete with the reserved ones and with earlier artboard tabs. The list of
    // all tabs starts empty, so an ordinary tab may repeat a reserved name without a finding.
    std::vector<std::wstring> artboards = reserved;
    std::vector<std::wstring> all;
    for (const TabName& name : names)
    {
        // An artboard tab that repeats an ordinary tab's name is no artboard duplicate: with
        // ordinary "B" and artboard "B" only the general duplicate is set, which the user may
        // accept.
        if (name.artboard)
        {
            artboard_duplicate = artboard_duplicate || contains(artboards, name.text);
            artboard_empty = artboard_empty || name.text.empty();
        }
        duplicate = duplicate || contains(all, name.text);
        empty = empty || name.text.empty();
        // The name joins the lists only after its own tests; added earlier, it would match itself
        // and every tab would count as a duplicate.
        if (name.artboard)
            artboards.push_back(name.text);
        all.push_back(name.text);
    }
    if (artboard_empty)
        return TabNamesCheck::ArtboardEmpty;
    if (artboard_duplicate)
        return TabNamesCheck::ArtboardDuplicate;
    if (empty)
        return TabNamesCheck::Empty;
    return duplicate ? TabNamesCheck::Duplicate : TabNamesCheck::Accepted;
}

std::wstring tab_names_message(TabNamesCheck check)
{
    switch (check)
    {
    case TabNamesCheck::ArtboardEmpty:
        return L"All artboard tabs must have non-empty names.";
    case TabNamesCheck::ArtboardDuplicate:
        return L"All artboard tabs must have unique names.";
    case TabNamesCheck::Empty:
        return L"Empty tab names found.";
    case TabNamesCheck::Duplicate:
        return L"Duplicate tab names found. This may create filename conflicts during export. Continue?";
    case TabNamesCheck::Accepted:
        break;
    }
    return {};
}

RenameTabsForm::RenameTabsForm(Controls::Control* parent, ServicesHost& services, DocumentServices& document_services)
    : ModalForm(parent, WIDTH, HEIGHT, L"Rename Tabs", Controls::FORM_RESIZABLE | Controls::FORM_CLOSABLE),
      m_services(services), m_document_services(document_services)
{
    bind_key(this, &RenameTabsForm::on_key);
    build([this](Controls::Panel& panel) {
        // Before the controls: setting the limits puts the frame again.
        get_form().set_size_limits(220, HEIGHT, 500, 0);
        get_form().set_client_rect({0, 0, WIDTH, HEIGHT});
        m_outer = new Controls::Panel(&panel, Controls::PANEL_DARK_FRAME);
        m_outer->set_bounds({10, 10, 10 + 385, 10 + 225});
        // 15 combines the bits of the two anchor constants (7 | 12), so the frame follows all four
        // edges of the form.
        m_outer->set_anchors(15);
        m_outer->set_visible(true);
        m_scroll_box = new Controls::ScrollBox(m_outer, true, false);
        // Inside the frame's lines.
        m_scroll_box->set_bounds(m_outer->get_client_rect());
        m_scroll_box->set_anchors(15);
        m_scroll_box->set_scroll_step({1, 27});
        m_scroll_box->set_visible(true);
        m_inner = new Controls::Panel(m_scroll_box, Controls::PANEL_PLAIN);
        m_inner->set_bounds(m_scroll_box->get_client_rect());
        m_inner->set_anchors(ANCHOR_LEFT_TOP_RIGHT);
        m_scroll_box->set_panel(m_inner);
        m_inner->set_visible(true);
        // The spacer is moved below the last field in run(), where it keeps a strip of 5 free at
        // the end of the list.
        m_spacer = new Controls::Panel(m_inner, Controls::PANEL_PLAIN);
        m_spacer->set_bounds({5, 5, 5 + 137, 5 + 5});
        m_spacer->set_visible(true);
        // on_rename() closes the dialog itself, and returns without closing when the names are
        // refused, so the user can correct them.
        m_rename = add_button(L"Rename Tabs", {213, 244, 213 + 100, 244 + 24}, 1, 0, [this] { on_rename(); });
        m_rename->set_anchors(ANCHOR_RIGHT_BOTTOM);
        get_form().set_default_button(m_rename);
        m_cancel = add_button(L"Cancel", {320, 244, 320 + 75, 244 + 24}, 2, RESULT_CANCEL);
        m_cancel->set_anchors(ANCHOR_RIGHT_BOTTOM);
        get_form().m_bounds_changed_event.set_handler(
            Zelk::Events::make_invoke_adapter(this, &RenameTabsForm::on_bounds_changed));
        get_form().m_show_event.set_handler(Zelk::Events::make_invoke_adapter(this, &RenameTabsForm::on_show));
    });
}

void RenameTabsForm::on_key(const Controls::KeyboardEventArgs& arguments)
{
    // Escape closes only while Cancel may.
    if (DialogLayout::is_plain_escape(arguments) && m_cancel->is_enabled())
        close(RESULT_CANCEL);
}

// Empties the list of field pointers before the base class releases the form, so that get_fields()
// offers none of them afterwards.
void RenameTabsForm::release()
{
    m_fields.clear();
    ModalForm::release();
}

// Adds rows to m_fields without clearing it first, so a form object is meant for a single run.
bool RenameTabsForm::run(DocumentsViewControl& documents_view)
{
    // Opened before the try block, whose handler catches everything, so that every path after it
    // reaches end_update() below.
    documents_view.begin_update();
    bool renamed = false;
    try
    {
        m_scroll_box->begin_update();
        // The scroll box's own width: its client rectangle is the scrolled content's.
        const double inner_width = m_scroll_box->get_bounds().width();
        // The inner panel gets its final width before the fields are made, because they are placed
        // from that width and anchored to its right edge.
        m_inner->set_bounds({0, 0, inner_width, m_scroll_box->get_bounds().height()});
        std::size_t row = 0;
        for (const std::unique_ptr<Document>& document : m_services.get_documents())
        {
            const double top = 5 + ROW_STEP * static_cast<double>(row);
            Controls::EditOptions options;
            options.single_line = true;
            auto* field = new Controls::Edit(m_inner, options);
            field->set_max_length(200);
            field->set_bounds({5, top, inner_width - 5, top + 20});
            field->set_anchors(ANCHOR_LEFT_TOP_RIGHT);
            // Rename and Cancel were added with 1 and 2, so the fields continue from 3 in tab
            // order.
            field->set_focus_order(3 + static_cast<std::uint32_t>(row));
            field->set_text(document->get_display_name());
            // A font of its own marks the artboard tabs, to which the stricter name rules apply.
            if (document->get_artboard() != nullptr)
            {
                Controls::FontInfo italic;
                italic.size = 14;
                italic.style = 2;
                field->set_font(italic);
            }
            field->set_visible(true);
            m_fields.push_back(field);
            ++row;
        }
        // With three documents the fields start at 5, 30 and 55, so bottom is 80 and the content
        // is 85 high. The panel never gets lower than the scroll box, so a short list still fills
        // it. Without documents bottom is 5.
        const double bottom = 5 + ROW_STEP * static_cast<double>(row);
        m_spacer->set_bounds({5, bottom, 5 + 137, bottom + 5});
        m_inner->set_bounds({0, 0, inner_width, std::max(bottom + 5, m_scroll_box->get_bounds().height())});
        m_scroll_box->end_update();

        PVNCommon::Preferences& preferences = m_services.get_preferences();
        if (preferences.has_rename_tabs_window_rectangle())
        {
            const PVNCommon::Preferences::Rectangle stored = preferences.get_rename_tabs_window_rectangle();
            const Controls::ControlRect frame = get_form().get_bounds();
            // The stored rectangle holds the window's position but the size of its client area.
            // The client size is therefore set first, the resulting outer size is read back, and
            // only then is the window moved to the stored corner with that outer size. Using the
            // stored size as outer bounds would shrink the window by its frame at each opening.
            get_form().set_client_rect({frame.left, frame.top, frame.left + stored.right - stored.left,
                                        frame.top + stored.bottom - stored.top});
            const Controls::ControlRect sized = get_form().get_bounds();
            get_form().set_bounds({stored.left, stored.top, stored.left + sized.width(), stored.top + sized.height()});
        }
        else
            get_form().center(false);
        renamed = show_modal() == RESULT_OK;
    }
    catch (...)
    {
        renamed = false;
    }
    documents_view.end_update();
    return renamed;
}

// Works in two stages: all names are gathered and checked first, and documents are touched only
// after that, so a refused or declined set changes nothing.
void RenameTabsForm::on_rename()
{
    const std::vector<std::unique_ptr<Document>>& documents = m_services.get_documents();
    std::vector<std::wstring> reserved;
    if (XProject* project = m_document_services.get_project())
        for (const std::unique_ptr<Artboard>& artboard : project->get_artboards())
        {
            // Only artboards without a tab are reserved. The current name of a shown artboard must
            // not count, since its field replaces it: two artboard tabs "A" and "B" can swap names
            // this way. Without a project the list stays empty.
            const bool shown = std::any_of(documents.begin(), documents.end(), [&](const std::unique_ptr<Document>& d) {
                return d->get_artboard() == artboard.get();
            });
            if (!shown)
                reserved.push_back(artboard->get_name());
        }
    std::vector<TabName> names;
    // Stops at the shorter of the two lists, so each index in names is also valid for documents in
    // the loop that sets the names.
    for (std::size_t index = 0; index < m_fields.size() && index < documents.size(); ++index)
        names.push_back({m_fields[index]->get_text(), documents[index]->get_artboard() != nullptr});
    const TabNamesCheck check = check_tab_names(names, reserved);
    // The only finding the user may override; any answer but OK returns to the open dialog with
    // the fields as typed.
    if (check == TabNamesCheck::Duplicate)
    {
        if (show_message_box(get_form().get_handle(), tab_names_message(check), MESSAGE_BUTTONS_OK_CANCEL,
                             MESSAGE_ICON_CAUTION, MESSAGE_NO_FLAGS, MESSAGE_DEFAULT_FIRST) != MESSAGE_RESULT_OK)
            return;
    }
    else if (check != TabNamesCheck::Accepted)
    {
        show_message_box(get_form().get_handle(), tab_names_message(check), MESSAGE_BUTTONS_OK, MESSAGE_ICON_CAUTION,
                         MESSAGE_NO_FLAGS, MESSAGE_DEFAULT_FIRST);
        return;
    }
    for (std::size_t index = 0; index < names.size(); ++index)
        documents[index]->set_name(names[index].text);
    close(RESULT_OK);
}

void RenameTabsForm::on_bounds_changed(const Controls::ControlNotificationEventArgs&)
{
    // The bounds of a minimized window are skipped, so that m_rectangle keeps the last usable
    // place and size.
    if (get_form().is_minimized())
        return;
    const Controls::ControlRect frame = get_form().get_bounds();
    const Controls::ControlRect client = get_form().get_client_rect();
    m_rectangle[0] = frame.left;
    m_rectangle[1] = frame.top;
    // Right and bottom are the frame's corner plus the client size, not the frame's own edges. A
    // frame at (100, 50) with a client area of 405 × 277 is kept as 100, 50, 505, 327, and run()
    // takes 405 × 277 out of it again.
    m_rectangle[2] = frame.left + client.width();
    m_rectangle[3] = frame.top + client.height();
}

// Does its work when the window is hidden, whatever the result was, so a cancelled dialog also
// stores its place.
void RenameTabsForm::on_show(const Controls::ShowEventArgs& arguments)
{
    if (arguments.shown)
        return;
    PVNCommon::Preferences& preferences = m_services.get_preferences();
    preferences.begin_update();
    // The update bracket is closed on failure too, before the exception goes on to the caller.
    try
    {
        preferences.set_rename_tabs_window_rectangle({m_rectangle[0], m_rectangle[1], m_rectangle[2], m_rectangle[3]});
    }
    catch (...)
    {
        preferences.end_update();
        throw;
    }
    preferences.end_update();
}

} // namespace PVN
