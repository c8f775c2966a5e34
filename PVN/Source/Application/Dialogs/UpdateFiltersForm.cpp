/*
 * Runs a modal window in which the user picks filter updates and queues them for download. The
 * window opens empty; its after-show event connects to the source, fetches the updates and fills
 * the list, whose rows refer by index to m_updates. Selecting rows marks them seen and rebuilds
 * the details side, while drawing and details request missing data that arrives later through the
 * source's handler. That handler captures the form, so it is bound just before the modal loop and
 * unbound after it. The modal result ends the loop, and the number of queued updates goes back to
 * the caller for its notification.
 */
#include "Application/Dialogs/UpdateFiltersForm.h"

#include "Application/Dialogs/DialogLayout.h"
#include "Application/Dialogs/ModalForm.h"
#include "Application/Notify/NotifyManager.h"
#include "Application/Dialogs/AboutPanel.h"
#include "Application/Dialogs/ThumbnailBitmaps.h"
#include "Application/Services/HelpManager.h"
#include "Application/Services/MessageBoxes.h"
#include "Application/Services/ServicesHost.h"

#include "Controls/BitmapWrapper.h"
#include "Controls/DrawingOperations.h"
#include "Controls/Lists/ListEventArgs.h"
#include "Controls/Lists/ListView.h"
#include "Controls/SystemColors.h"
#include "Controls/TextDrawing.h"
#include "Controls/Widgets/Label.h"
#include "Controls/Widgets/Panel.h"
#include "Controls/Widgets/PushButton.h"
#include "Controls/Widgets/ScriptBasedControl.h"

#include "PVNCommon/Preferences/Preferences.h"

#include "PVNLib/Filters/FilterInfo.h"

#include "Zelk_Core/Strings.h"

#include <algorithm>
#include <cmath>

namespace PVN
{

namespace
{

constexpr double WIDTH = 502;
constexpr double HEIGHT = 526;
constexpr double ROW_HEIGHT = 52;
// One and a half rows, 1.5 * 52 = 78.
constexpr double SCROLL_STEP = 78;
// In a 52-high row this leaves a margin of 2 above and below.
constexpr double THUMBNAIL = 48;
constexpr std::uint32_t LEFT_TOP_RIGHT = 7;
constexpr std::uint32_t ALL_SIDES = 15;

const wchar_t* const NO_UPDATES = L"There are currently no updates for the filters you downloaded.";
const wchar_t* const NEWER_PROGRAM_WARNING =
    L"Some of the selected updates cannot be\ndownloaded because they require a newer\nversion of Parvane.";

using Controls::Utils::blend_colors;
using Controls::Utils::get_system_color;

// The list row's data: the index of the update in the form's list of updates.
void* item_data(std::size_t index)
{
    // Adding 1 keeps the first row's data from being a null pointer: index 0 is stored as 1, index
    // 4 as 5. item_index must take the same 1 off again.
    return reinterpret_cast<void*>(index + 1);
}

std::size_t item_index(void* data)
{
    return reinterpret_cast<std::size_t>(data) - 1;
}

// Builds a hidden, word-wrapped label on top of the details text. It works on its own copy of the
// text control's font, so making the label bold leaves the text itself unchanged.
Controls::Label* make_details_label(Controls::Control& text_control, double top, bool bold)
{
    auto* label = new Controls::Label(&text_control);
    Controls::FontInfo font = Controls::FontInfo::from_font(text_control.get_effective_font());
    if (bold)
        font.style = 1;
    label->set_font(font);
    label->set_word_wrap(true);
    label->set_alignment(1);
    const double width = text_control.get_client_rect().width();
    // The height follows the font so that about three lines fit: for a size of 12, 3.3 * 12 =
    // 39.6, rounded to 40. A hint at 29 then ends at 69, above the warning at 83.
    label->set_bounds({4, top, width - 4, top + std::round(3.3 * font.size)});
    label->set_anchors(LEFT_TOP_RIGHT);
    label->set_visible(false);
    return label;
}

// A 48 by 48 small preview at the point, its outermost pixels faded 30 % towards the text colour.
void draw_small_preview(Zelk::GraphicsContext& context, const Zelk::Graphics::BitmapBGR_U8& source, double left,
                        double top)
{
    // The source size is read from the bitmap because previews come in different scales. The whole
    // bitmap is stretched into the 48-unit square, so a 96-pixel one is drawn at half size and its
    // border of 2 pixels looks as thin as 1.
    const int width = source.get_width();
    const int height = source.get_height();
    // The border is as wide as the bitmap's scale: 1 for a 48-pixel preview, 2 for a 96-pixel one.
    const int border = std::max(1, width / static_cast<int>(THUMBNAIL));
    const ByteBitmap pixels = faded_border_pixels(source, border);
    Controls::BitmapWrapper wrapper(pixels);
    Zelk::ReleaseGuard guard(wrapper);
    wrapper.stretch_draw(context, {left, top, left + THUMBNAIL, top + THUMBNAIL},
                         {0, 0, static_cast<double>(width), static_cast<double>(height)});
    guard.release();
}

} // namespace

// Builds the whole window but loads nothing: connecting and filling the list wait until the form
// is on screen. Event handlers are bound to this object, so the form must not outlive it.
UpdateFiltersForm::UpdateFiltersForm(Controls::Control* parent, ServicesHost& services, UpdatesSource& source)
    : m_services(services), m_source(source), m_parent(parent)
{
    m_form = DialogLayout::create_form(parent, WIDTH, HEIGHT);
    try
    {
        m_form->set_text(L"Filter Updates");
        m_form->m_after_show_event.set_handler(
            Zelk::Events::make_invoke_adapter(this, &UpdateFiltersForm::on_after_show));
        m_form->m_show_event.set_handler(Zelk::Events::make_invoke_adapter(this, &UpdateFiltersForm::on_show));
        m_form->m_key_down_event.set_handler(Zelk::Events::make_invoke_adapter(this, &UpdateFiltersForm::on_key));
        m_client = DialogLayout::create_client_panel(*m_form, WIDTH, HEIGHT);

        m_list_frame = new Controls::Panel(m_client, Controls::PANEL_SOFT_FRAME);
        m_list_frame->set_bounds({10, 10, 194, 481});
        m_list_frame->set_anchors(ALL_SIDES);
        m_list_frame->set_visible(true);
        const Controls::ControlRect list_client = m_list_frame->get_client_rect();
        m_list = new Controls::ListView(m_list_frame);
        m_list->set_bounds({0, 0, list_client.width(), list_client.height()});
        m_list->set_anchors(ALL_SIDES);
        m_list->set_scroll_step({SCROLL_STEP, SCROLL_STEP});
        m_list->model().set_multiple_selection(true);
        m_list->model().set_item_height(ROW_HEIGHT);
        // The row width is taken from the list's client area, so this has to come after the list
        // has its bounds.
        m_list->model().set_item_width(m_list->get_client_rect().width());
        m_list->set_focus_order(1);
        m_list->m_draw_item_event.set_handler(
            Zelk::Events::make_invoke_adapter(this, &UpdateFiltersForm::draw_update_item));
        m_list->m_selection_changed_event.set_handler(
            Zelk::Events::make_invoke_adapter(this, &UpdateFiltersForm::on_selection_changed));
        // Return in the list downloads the selected updates, as "Download Selected" does.
        m_list->m_key_press_event.set_handler(Zelk::Events::make_invoke_adapter(this, &UpdateFiltersForm::on_list_key));
        m_list->set_visible(true);

        m_details = new AboutPanel(m_client);
        m_details->set_bounds({206, 10, 496, 481}, true, 0);
        m_details->set_anchors(ALL_SIDES);
        m_details->set_visible(true);

        m_cancel = DialogLayout::create_button(m_client, L"Cancel", {421, 490, 421 + 74, 490 + 25}, 6);
        m_cancel->click_event.set_handler(Zelk::Events::make_invoke_adapter(this, &UpdateFiltersForm::on_cancel));
        m_download = DialogLayout::create_button(m_client, L"Download Selected", {280, 490, 280 + 135, 490 + 25}, 5);
        m_download->click_event.set_handler(Zelk::Events::make_invoke_adapter(this, &UpdateFiltersForm::on_download));
        // Nothing is selected yet; update_details enables the button once the selection can be
        // downloaded.
        m_download->set_enabled(false);
        m_form->set_default_button(m_download);

        m_help = new Controls::LinkLabel(m_client, 0);
        m_help->set_text(L"Help: Filter Updates");
        m_help->set_bounds({10, 497, 10 + 114, 497 + 14});
        m_help->set_anchors(9);
        m_help->set_auto_size(true);
        m_help->click_event.set_handler(Zelk::Events::make_invoke_adapter(this, &UpdateFiltersForm::on_help));
        m_help->set_visible(true);

        // The labels are children of the panel's text control, so the details panel must exist
        // before them. They lie over its text and are shown when there is no single update to
        // describe.
        Controls::Control& text_control = m_details->get_text_control();
        m_hint = make_details_label(text_control, 29, false);
        m_warning = make_details_label(text_control, 83, true);
        m_warning->set_text(NEWER_PROGRAM_WARNING);
        apply_label_colors();
        // A new look of the window (its palette or style) brings the labels' colours with it.
        for (Controls::Label* label : {m_hint, m_warning})
            label->refresh_event.set_handler(
                Zelk::Events::make_invoke_adapter(this, &UpdateFiltersForm::on_label_refresh));

        // The client size is set first, because the frame read below must already have its final
        // width and height. Preferences hold just the top left corner: with an origin of (100, 80)
        // and a frame of 510 by 550, the bounds become 100, 80, 610, 630.
        m_form->set_client_rect({0, 0, WIDTH, HEIGHT});
        const PVNCommon::Preferences::Point origin = m_services.get_preferences().get_updates_window_origin();
        if (origin.is_set())
        {
            const Controls::ControlRect frame = m_form->get_bounds();
            m_form->set_bounds({origin.x, origin.y, origin.x + frame.width(), origin.y + frame.height()});
        }
        else
            m_form->center(false);
    }
    catch (...)
    {
        // A constructor that throws does not get its destructor run, so the form is released here
        // before the exception goes on.
        m_form->release();
        throw;
    }
}

UpdateFiltersForm::~UpdateFiltersForm()
{
    prepare_destruction();
}

// Unbinds the source first, since its handler captures this and could otherwise call into a window
// being taken down. The base class release is passed to release_form as a callback instead of
// being called directly.
void UpdateFiltersForm::release()
{
    m_source.set_handler({});
    DialogLayout::release_form(m_form.get(), [this] { Zelk::Object::release(); });
}

std::wstring UpdateFiltersForm::make_notification(std::uint32_t count)
{
    // An empty string stands for no notification. One update has its own singular sentence; from 2
    // up the number is formatted into the plural one.
    if (count == 0)
        return std::wstring();
    const std::wstring first = count == 1 ? std::wstring(L"1 filter update has been downloaded.")
                                          : Zelk::Strings::format(L"%u filter updates have been downloaded.", count);
    return first + L" (shown in bold in the filter list).";
}

void UpdateFiltersForm::apply_label_colors()
{
    // The text colour is blended with the label background, so the background has to be worked out
    // first. Both labels get the same pair of colours.
    const Controls::RGBColor background = blend_colors(get_system_color(0), get_system_color(1), 50);
    const Controls::RGBColor text = blend_colors(get_system_color(1000), background, 40);
    for (Controls::Label* label : {m_hint, m_warning})
    {
        label->set_background_color(background);
        label->set_text_color(text);
    }
    m_hint->invalidate();
}

void UpdateFiltersForm::on_label_refresh(const Controls::ControlNotificationEventArgs&)
{
    apply_label_colors();
}

// Goes from the row to its stored data and from there to m_updates, so the row number itself is
// not used as the index. The row must exist, and the reference is good while the source keeps its
// list loaded.
const UpdatesSource::Update& UpdateFiltersForm::update_at(int index) const
{
    return *m_updates[item_index(m_list->model().get_item_data(index))];
}

// Starts from a clean state so that the same form can be run again: old requests are stopped, rows
// and details emptied, and the load flag and count reset. count is written for a cancelled window
// too, but stays untouched when an exception leaves this method.
bool UpdateFiltersForm::run(std::uint32_t& count)
{
    m_source.abort();
    clear_list();
    m_details->set_filter_info(nullptr);
    m_source.reset_update_queue();
    m_source.count_library_window();
    // Bound before the window is shown, because the list is loaded inside show_modal and requests
    // start from there.
    m_source.set_handler([this](const UpdatesSource::Event& event) { on_download_event(event); });
    m_list_loaded = false;
    m_queued_count = 0;
    std::int32_t result = 0;
    try
    {
        result = m_form->show_modal(Controls::SHOW_NORMAL);
    }
    catch (...)
    {
        // An exception can leave the source in the middle of a request, so this path also aborts
        // it before dropping the waiting ones and unbinding the handler.
        m_source.abort();
        m_source.drop_requests();
        m_source.set_handler({});
        throw;
    }
    m_source.drop_requests();
    m_source.set_handler({});
    count = m_queued_count;
    return result == ModalForm::RESULT_OK;
}

void UpdateFiltersForm::on_show(const Controls::ShowEventArgs& arguments)
{
    if (!arguments.shown)
    {
        // Hidden: remember where, for the next opening.
        PVNCommon::Preferences& preferences = m_services.get_preferences();
        const Controls::ControlRect frame = m_form->get_bounds();
        // The update bracket must be closed on both paths, so the catch block ends it before
        // rethrowing.
        preferences.begin_update();
        try
        {
            preferences.set_updates_window_origin({frame.left, frame.top});
        }
        catch (...)
        {
            preferences.end_update();
            throw;
        }
        preferences.end_update();
    }
}

void UpdateFiltersForm::on_list_key(const Controls::KeyboardEventArgs& arguments)
{
    DialogLayout::press_default_on_return(*m_form, arguments);
}

// Loading waits for this event so that the connection window has a visible form to run over. The
// flag keeps a later show event in the same run from connecting again.
void UpdateFiltersForm::on_after_show(const Controls::ShowEventArgs& arguments)
{
    if (arguments.shown && !m_list_loaded)
        load_list();
}

// Connects, then fetches, then fills the list. Where the connection or the fetch does not succeed,
// the modal result is set to cancel, which closes the window instead of leaving an empty list that
// looks like "no updates".
void UpdateFiltersForm::load_list()
{
    const std::int32_t connection = m_source.connect(m_form.get());
    if (connection == UpdatesSource::CONNECTED)
    {
        const bool fetched = m_source.fetch_updates(m_form.get());
        m_list->set_focus();
        if (!fetched)
        {
            m_form->set_modal_result(ModalForm::RESULT_CANCEL);
            m_list_loaded = true;
            return;
        }
        fill_list();
    }
    else if (connection == UpdatesSource::NEEDS_NEWER_PROGRAM)
    {
        m_form->set_modal_result(ModalForm::RESULT_CANCEL);
        // The question is asked over m_parent, not over this form, whose cancel result is already
        // set. Without a parent an empty handle is passed.
        const Controls::NativeHandle parent = m_parent != nullptr ? m_parent->get_handle() : Controls::NativeHandle();
        if (show_message_box_titled(
                parent, L"To download filter updates, you must have a newer version\nof Parvane. Update now?",
                L"Filter Library", MESSAGE_BUTTONS_YES_NO, MESSAGE_ICON_INFORMATION, MESSAGE_NO_FLAGS,
                MESSAGE_DEFAULT_FIRST) == MESSAGE_RESULT_YES)
            m_source.start_program_update();
        return;
    }
    else
    {
        m_list->set_focus();
        m_form->set_modal_result(ModalForm::RESULT_CANCEL);
    }
    m_list_loaded = true;
}

void UpdateFiltersForm::clear_list()
{
    // Rows go before the updates, because their data are indexes into m_updates and would point
    // past its end if it were emptied first.
    m_list->model().clear();
    m_updates.clear();
}

void UpdateFiltersForm::fill_list()
{
    clear_list();
    m_source.drop_requests();
    m_updates = m_source.get_updates();
    // The rows are added inside one update bracket, so the model can treat them as a single
    // change.
    m_list->model().begin_update();
    for (std::size_t index = 0; index < m_updates.size(); ++index)
        m_list->model().add_item(item_data(index), m_updates[index]->name);
    m_list->model().end_update();
    update_details();
    if (m_updates.empty())
    {
        // update_details has just written its general selection hint, so this text must be set
        // after it to replace it.
        m_hint->set_text(NO_UPDATES);
        m_hint->set_visible(true);
    }
    mark_selected_seen();
}

void UpdateFiltersForm::select_all()
{
    m_list->model().select_all();
    // Ctrl+A is handled by the form and may be pressed while a button has the focus. Moving the
    // focus gives the selected rows their full selection colour and sends further keys to the
    // list.
    if (!m_list->is_focused())
        m_list->set_focus();
}

// Being selected is what counts as seen: from then on draw_update_item uses the plain font for the
// name instead of the bold one.
void UpdateFiltersForm::mark_selected_seen()
{
    for (const int index : m_list->model().get_selected_indices())
        m_source.set_viewed(update_at(index));
}

// Brings the details panel, both labels and the download button in line with the selection. One
// selected update fills the panel; none or several show the hint instead, with the warning if a
// selected update needs a newer program.
void UpdateFiltersForm::update_details()
{
    const std::vector<int> selected = m_list->model().get_selected_indices();
    if (selected.size() == 1)
    {
        const UpdatesSource::Update& update = update_at(selected.front());
        m_hint->set_visible(false);
        m_warning->set_visible(false);
        const bool too_new = update.state == UpdatesSource::STATE_NEEDS_NEWER_PROGRAM;
        m_download->set_enabled(!too_new);
        if (update.has_info)
        {
            PVNLib::FilterInfo info;
            info.set_localized_name(Zelk::LocalizedString(update.name));
            info.set_author(update.author);
            info.set_description(Zelk::LocalizedString(update.description));
            info.set_update_notes(Zelk::LocalizedString(update.update_notes));
            m_details->set_filter_info(&info, true, m_source.local_family_has_presets(update.family_id));
        }
        else if (too_new)
        {
            // Without library information an update that is too new still shows its name and
            // author, and nothing is requested for it.
            const AboutPanel::UpdateEntry entry{update.name, update.author};
            m_details->set_filter_info(nullptr, false, false, false, &entry);
        }
        else
        {
            // The panel stays empty for now. When the information arrives, on_download_event calls
            // this method again and has_info leads to the filled panel.
            m_source.request_info(update, 1);
            m_source.request_small_preview(update, 1);
            m_details->set_filter_info(nullptr);
        }
        return;
    }
    // This system's key names stand for the Shift and Command symbols of other systems, and a "+" joins the
    // Command key to its letter, as its keyboard shortcuts are written.
    const wchar_t* shift = L"Shift";
    const wchar_t* command = L"Ctrl";
    const wchar_t* separator = L"+";
    const std::wstring hint = Zelk::Strings::format(
        L"\nUse %ls- or %ls-click to select multiple updates.\nPress %ls%lsA to select all updates.", shift, command,
        command, separator);
    if (selected.empty())
        m_hint->set_text(L"Select an update to view its details." + hint);
    else
        m_hint->set_text(Zelk::Strings::format(L"%u updates selected.", static_cast<unsigned>(selected.size())) + hint);
    m_hint->set_visible(true);
    m_details->set_filter_info(nullptr);
    // With nothing selected this is false, so the warning stays hidden. One update that is too new
    // is enough to block the rest: three selected with one of them in that state shows the warning
    // and disables the button.
    const bool any_too_new = std::any_of(selected.begin(), selected.end(), [this](int index) {
        return update_at(index).state == UpdatesSource::STATE_NEEDS_NEWER_PROGRAM;
    });
    m_warning->set_visible(any_too_new);
    m_download->set_enabled(!selected.empty() && !any_too_new);
}

void UpdateFiltersForm::draw_update_item(const Controls::DrawItemEventArgs& arguments)
{
    Zelk::GraphicsContext& context = *arguments.context;
    // Index -1 asks for the background outside the rows, so there is no update to look up and the
    // region is just filled.
    if (arguments.index == -1)
    {
        Controls::Utils::fill_region_syscolor(context, arguments.region, 0);
        return;
    }
    if (arguments.index < 0 || arguments.index >= m_list->model().get_item_count())
        return;
    const UpdatesSource::Update& update = update_at(arguments.index);
    // The record's own state and the source's answer are both asked, as set_viewed goes to the
    // source and the record here is read-only.
    const bool viewed = update.state == UpdatesSource::STATE_VIEWED || m_source.is_viewed(update);
    const Controls::RGBColor control = get_system_color(0);
    const Controls::RGBColor selection = get_system_color(4);
    Controls::RGBColor background = control;
    Controls::RGBColor name_color = get_system_color(1000);
    Controls::RGBColor author_color = blend_colors(control, name_color, 30);
    // Three looks: full selection colours when the list has the focus, a blended background when
    // it has not, and the plain background for unselected rows. The author colour is mixed anew
    // for each background so that it stays fainter than the name.
    if (arguments.selected && m_list->is_focused())
    {
        background = selection;
        name_color = get_system_color(1001);
        author_color = blend_colors(selection, name_color, 50);
    }
    else if (arguments.selected)
    {
        background = blend_colors(control, selection, 20);
        author_color = blend_colors(background, name_color, 50);
    }
    const Controls::ControlRect& row = arguments.item_rect;
    Controls::Utils::fill_rect(context, {row.left, row.top, row.right, row.bottom}, background);

    const double font_size = m_list->get_font_info().size;
    // Centres two lines of text in the row: at height 52 and font size 12 this is floor((52 - 24)
    // / 2) = 14 below the row's top.
    const double top = row.top + std::floor((row.height() - 2 * font_size) / 2);
    const double scale = m_form->get_scale_factor();
    // The plain font is needed for both lines: it draws the author, sets the indent below and also
    // draws the name of a viewed update. At size 12 the indent is floor(12 / 4) = 3, so the name
    // starts at 55 and its leading space brings it to about 58, where the author starts.
    Zelk::NativeFont& plain_font = m_source.get_list_font(false, scale);
    // The leading space keeps the bold and plain names apart from the thumbnail; the shift takes its indent back.
    const double left = row.left + 58 - std::floor(Controls::FontInfo::from_font(&plain_font).size / 4);
    Zelk::NativeFont& name_font = viewed ? plain_font : m_source.get_list_font(true, scale);
    // The height returned for the name places the author line, which therefore follows whichever
    // font the name was drawn in.
    const double name_height = Controls::Utils::draw_text(
        context, L" " + update.name, {left, top, row.right, top + font_size + 4}, name_font, name_color, 0x140);
    Controls::Utils::draw_text(context, L"by " + update.author,
                               {row.left + 58, top + name_height, row.right, row.bottom}, plain_font, author_color,
                               0x140);

    if (update.small_preview != nullptr)
        draw_small_preview(context, *update.small_preview, row.left + 2, row.top + 2);
    else
    {
        Controls::Utils::fill_rect(context,
                                   {row.left + 2, row.top + 2, row.left + 2 + THUMBNAIL, row.top + 2 + THUMBNAIL},
                                   blend_colors(control, m_source.get_placeholder_color(), 30));
        // Previews are requested by the rows that get drawn, not for the whole list up front. The
        // placeholder stays until the arrival event invalidates the list and this row is drawn
        // again.
        m_source.request_small_preview(update, 2);
    }
}

void UpdateFiltersForm::on_selection_changed(const Controls::ControlNotificationEventArgs&)
{
    mark_selected_seen();
    update_details();
}

void UpdateFiltersForm::on_key(const Controls::KeyboardEventArgs& arguments)
{
    const Controls::KeyboardEvent& key = arguments.event;
    // The form handles these keys whichever control has the focus. Ctrl+A or Command+A selects the
    // whole list, while adding Shift or Alt leaves the key alone.
    if (DialogLayout::is_plain_escape(arguments))
        m_form->set_modal_result(ModalForm::RESULT_CANCEL);
    else if (key.key == 'A' && (key.is_command_down() || key.is_control_down()) && !key.is_shift_down() &&
             !key.is_alt_down())
        select_all();
}

// Queues the selected updates first and then runs the download window once for the lot. The count
// starts again from 0 here, so it covers this press alone, and the OK result is set after the
// download window has returned.
void UpdateFiltersForm::on_download(const Controls::ControlNotificationEventArgs&)
{
    m_queued_count = 0;
    for (const int index : m_list->model().get_selected_indices())
    {
        m_source.queue_download(update_at(index));
        ++m_queued_count;
    }
    m_source.download_queued(m_form.get());
    m_form->set_modal_result(ModalForm::RESULT_OK);
}

void UpdateFiltersForm::on_cancel(const Controls::ControlNotificationEventArgs&)
{
    m_form->set_modal_result(ModalForm::RESULT_CANCEL);
}

void UpdateFiltersForm::on_help(const Controls::ControlNotificationEventArgs&)
{
    m_services.get_help_manager().show_help(m_form.get(), HELP_TOPIC, L"", L"");
}

// Receives what the source reports while the window runs. Failures are shown to the user and then
// close the window; arrived data just triggers a redraw or a rebuild of the details.
void UpdateFiltersForm::on_download_event(const UpdatesSource::Event& event)
{
    switch (event.kind)
    {
    case UpdatesSource::EVENT_CONNECTION_FAILURE:
    case UpdatesSource::EVENT_SERVICE_ERROR:
        show_message_box(m_form->get_handle(), event.text, MESSAGE_BUTTONS_OK, MESSAGE_ICON_CAUTION, MESSAGE_NO_FLAGS,
                         MESSAGE_DEFAULT_FIRST);
        m_form->set_modal_result(ModalForm::RESULT_CANCEL);
        break;
    case UpdatesSource::EVENT_DATA_READY:
        if (event.data_kind == UpdatesSource::DATA_SMALL_PREVIEW)
            m_list->invalidate();
        else if (event.data_kind == UpdatesSource::DATA_INFO)
        {
            // The user may have moved on since the request, so the details are rebuilt only if the
            // information belongs to the one update now selected. Comparing addresses works
            // because m_updates holds the source's own pointers.
            const std::vector<int> selected = m_list->model().get_selected_indices();
            if (selected.size() == 1 && &update_at(selected.front()) == event.update)
                update_details();
        }
        break;
    default:
        break;
    }
}

// Decides by the count, not by run's result: a cancelled window leaves it at 0 and posts nothing.
// The guard covers an exception from run, and on the normal path the form is released before the
// message is added.
std::uint32_t run_filter_updates(Controls::Control* parent, ServicesHost& services, UpdatesSource& source,
                                 NotifyManager* notify)
{
    UpdateFiltersForm form(parent, services, source);
    Zelk::ReleaseGuard guard(form);
    std::uint32_t count = 0;
    form.run(count);
    guard.release();
    if (count > 0 && notify != nullptr)
        notify->add_message(UpdateFiltersForm::make_notification(count), L"FilterUpdates",
                            UpdateFiltersForm::NOTIFICATION_TIMEOUT);
    return count;
}

} // namespace PVN
