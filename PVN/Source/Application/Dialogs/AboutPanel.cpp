#include "Application/Dialogs/AboutPanel.h"

#include "Application/Dialogs/AboutText.h"
#include "Application/Services/ServicesHost.h"
#include "Application/Services/UrlManager.h"
#include "Application/Services/UserInterfaceHelpers.h"

#include "Controls/Widgets/ScriptBasedControl.h"

#include "PVNLib/Filters/FilterInfo.h"
#include "PVNLib/Filters/LibraryFilterInfo.h"
#include "PVNLib/Library/FilterStorage.h"
#include "PVNLib/Library/LibraryStructure.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"

namespace PVN
{

namespace
{

constexpr std::uint32_t ALL_SIDES = 15;
constexpr std::int32_t FRAME_BACKGROUND = 4;
constexpr std::int32_t REWARDS_PAGE = 9;

// The library's figures of a filter of the online library.
AboutLibraryRecord library_record(const PVNLib::FilterInfo& info)
{
    const auto* library_info = Zelk::checked_cast<PVNLib::LibraryFilterInfo>(&info);
    PVNLib::FilterStorage* storage = ServicesHost::get().get_filter_storage();
    const std::int32_t id = library_info->get_library_id();
    if (storage == nullptr || !storage->get_library_structure().has_family(id))
        throw Zelk::RuntimeError(Zelk::Strings::format(L"Filter family (%i) could not be found.", id));
    const PVNLib::LibraryStructure::Family& family = storage->get_library_structure().get_family(id);
    AboutLibraryRecord record;
    record.library_id = static_cast<std::uint32_t>(id);
    record.rank = family.m_rank;
    record.downloads = family.m_download_count;
    record.rewarded = family.m_award_status;
    record.editors_pick = family.m_editor_pick;
    record.author_filters = family.m_author_filters_count;
    record.prizewinner = family.m_author_prizewinner_status;
    return record;
}

} // namespace

AboutPanel::AboutPanel(Controls::Control* parent) : Controls::Panel(parent, Controls::PANEL_PLAIN)
{
    try
    {
        m_frame = new Controls::Panel(this, Controls::PANEL_PLAIN);
        m_frame->set_background_color(FRAME_BACKGROUND);
        m_frame->set_bounds(get_client_rect());
        m_frame->set_anchors(ALL_SIDES);
        m_frame->set_visible(true);
        m_text = new Controls::ScriptBasedControl(m_frame);
        m_text->set_bounds(m_frame->get_client_rect());
        m_text->set_anchors(ALL_SIDES);
        m_text->set_margins(10, 6, 8, 10);
        m_text->set_scroll_step({0, 30});
        m_text->message_event.set_handler(Zelk::Events::make_invoke_adapter(this, &AboutPanel::on_link_click));
        m_text->set_visible(true);
    }
    catch (...)
    {
        release();
        throw;
    }
}

void AboutPanel::set_bounds(const Controls::ControlRect& rectangle, bool fill, Zelk::Graphics::UserInt bottom_offset)
{
    Controls::Panel::set_bounds(rectangle);
    if (fill)
        m_frame->set_bounds(get_client_rect());
    else
        m_frame->set_bounds({10, 3, rectangle.width() - 10, rectangle.height() - double(bottom_offset)});
    m_text->set_bounds(m_frame->get_client_rect());
}

void AboutPanel::set_filter_info(const PVNLib::FilterInfo* info, bool update_mode, bool warn_about_presets,
                                 bool prompts, const UpdateEntry* update)
{
    if (info == nullptr)
    {
        if (update == nullptr)
        {
            set_script(std::wstring());
            return;
        }
        const UrlManager& urls = ServicesHost::get().get_url_manager();
        set_script(
            make_newer_program_text(update->name, update->author, urls.get_tracked_url(UrlManager::PROGRAM_DOWNLOAD)));
        return;
    }
    AboutTextInput input;
    input.title = info->get_localized_name().get_value();
    input.author = info->get_author();
    input.author_link = info->get_url();
    input.description = info->get_description().get_value();
    input.keywords = info->get_keywords().get_value();
    input.update_notes = info->get_update_notes().get_value();
    input.update_mode = update_mode;
    input.warn_about_presets = warn_about_presets;
    input.prompts = prompts;
    if (!info->is_user_filter())
    {
        input.library = library_record(*info);
        const UrlManager& urls = ServicesHost::get().get_url_manager();
        input.rewards_link = urls.get_tracked_url(REWARDS_PAGE);
        input.permalink_address =
            urls.get_url(UrlManager::LIBRARY_FILTER, true, std::to_wstring(input.library->library_id));
        input.permalink_link = urls.get_redirect_url(input.permalink_address);
    }
    set_script(make_about_text(input));
}

void AboutPanel::set_script(const std::wstring& script)
{
    m_text->set_script(script);
    m_script = script;
    m_text->invalidate();
}

void AboutPanel::on_link_click(const Controls::MessageEventArgs& args)
{
    if (!is_web_link(args.message))
        return;
    Controls::Control* parent = get_parent();
    open_url(args.message, parent != nullptr ? parent->get_handle() : get_handle(), false);
}

} // namespace PVN
