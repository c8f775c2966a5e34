// A filter's About text as rich text: its name and author, for filters of the online library their rewards,
// downloads, usage rank and page address, the description and keywords; or the notes of a filter update; or
// that an update needs a newer program. Links open in the web browser, web addresses only. UI thread only.
#pragma once

#include "Controls/Widgets/Panel.h"
#include "Zelk_Graphics/UserInt.h"

#include <string>

namespace Controls
{
class MessageEventArgs;
class ScriptBasedControl;
} // namespace Controls

namespace PVNLib
{
class FilterInfo;
}

namespace PVN
{

class AboutPanel : public Controls::Panel, public virtual Zelk::Features::NonCopyable
{
public:
    // An update of the online library that is shown without its filter information.
    struct UpdateEntry
    {
        std::wstring name;
        std::wstring author;
    };

    explicit AboutPanel(Controls::Control* parent);

    // With fill the frame takes the whole panel; else it is inset 10 points at the sides and 3 at the top and
    // ends `bottom_offset` points above the panel's bottom.
    void set_bounds(const Controls::ControlRect& rectangle, bool fill, Zelk::Graphics::UserInt bottom_offset);
    using Controls::Panel::set_bounds;

    // Replaces the text: the filter's, else the update's that needs a newer program, else none. Library
    // filters whose information or family record is missing fail, and the text stays.
    void set_filter_info(const PVNLib::FilterInfo* info, bool update_mode = false, bool warn_about_presets = false,
                         bool prompts = false, const UpdateEntry* update = nullptr);

    Controls::ScriptBasedControl& get_text_control() { return *m_text; }
    // The mark-up last set.
    const std::wstring& get_script() const { return m_script; }

    // Opens the clicked link when it is a web address.
    void on_link_click(const Controls::MessageEventArgs& args);

private:
    void set_script(const std::wstring& script);

    Controls::Panel* m_frame = nullptr;
    Controls::ScriptBasedControl* m_text = nullptr;
    std::wstring m_script;
};

} // namespace PVN
