// What the main window's area files share: the window's measures and keys, the makers of its child controls and
// the line it tells a session.
#pragma once

#include "Application/Browser/FilterBrowserForm.h"
#include "Application/Dialogs/ControlMakers.h"
#include "Application/Services/MessageBoxes.h"
#include "Application/Services/UserInterfaceHelpers.h"

#include "Controls/HandlerWindow.h"
#include "Controls/Widgets/Label.h"
#include "Controls/Widgets/PushButton.h"
#include "Controls/Widgets/Panel.h"

#include "PVNLib/Search/FilterSearch.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/HandlerGuard.h"
#include "Zelk_Core/Log.h"
#include "Zelk_Core/Strings.h"
#include "Zelk_IO/Utils.h"

#include <cstdio>
#include <string>
#include <utility>

namespace PVN::BrowserFormParts
{

using BrowserSearchComplete =
    PVNLib::FilterSearch::SearchCompleteEvent<PVNLib::FilterSearch::SearchTargetType::Browser>;
using BrowserSearchStart = PVNLib::FilterSearch::SearchingStartEvent<PVNLib::FilterSearch::SearchTargetType::Browser>;


template <class Event>
using Handler = Zelk::OS::MethodEventHandler<Event, FilterBrowserForm>;
// The handlers of the requests from outside, which the requests' area answers.
template <class Event>
using RequestHandler = Zelk::OS::MethodEventHandler<Event, BrowserExternalRequests>;

constexpr double CLIENT_WIDTH = 1199;
constexpr double CLIENT_HEIGHT = 734;
constexpr double ARTBOARDS_WIDTH = 250;
constexpr double SPACING = 9;
constexpr double COLUMN_WIDTH = 373;
constexpr double VIEW_WIDTH = 558;
constexpr double MIN_CLIENT_WIDTH = 1106;
constexpr double MIN_CLIENT_HEIGHT = 578;
// The artboards column's least width: the one column that gives way when the window narrows.
constexpr double ARTBOARDS_MIN_WIDTH = 141;
constexpr double PANEL_HEIGHT = 732;
constexpr double TREE_WIDTH = 150;
constexpr double SIDE_TABS_HEIGHT = 436;
constexpr double TAB_ROW_HEIGHT = 31;
constexpr double LIST_ROW_HEIGHT = 52;
constexpr double TREE_ROW_HEIGHT = 20;
// The line that stands in the library column while no tab is open.
constexpr double NO_DOCUMENT_LINK_TOP = 36;
constexpr double NO_DOCUMENT_LINK_BOTTOM = 50;
constexpr std::uint64_t SEARCH_TIMER_ID = 98;
constexpr std::uint64_t SEARCH_COMMIT_TIMER_ID = 198;
constexpr std::uint32_t SEARCH_PAUSE_MS = 400;
constexpr std::uint32_t SEARCH_COMMIT_MS = 10000;
constexpr std::int32_t RETURN_KEY = 13;
constexpr std::int32_t ESCAPE_KEY = 27;
constexpr std::int32_t KEY_UP = 0xF700;
constexpr std::int32_t KEY_DOWN = 0xF701;
constexpr std::int32_t KEY_FORWARD_DELETE = 0xF728;
constexpr std::uint32_t OPTION_BIT = 1;
constexpr std::uint32_t CONTROL_BIT = 2;
constexpr std::uint32_t SHIFT_BIT = 4;
// The in-place rename edits, and where the texts of tree entries and list rows start.
constexpr double RENAME_WIDTH = 140;
constexpr double RENAME_HEIGHT = 21;
constexpr double TREE_TEXT_INDENT = 18 + 21 - 3;
constexpr double LIST_TEXT_LEFT = 58;

using namespace ControlMakers;

using PVN::say;

// An image button with the picture of the name (".bmp") and its disabled form ("Disabled.png").
inline Controls::PushButton* make_image_button(Controls::Control* parent, const std::wstring& resources,
                                               const std::wstring& name, const std::wstring& tooltip,
                                               const Controls::ControlRect& bounds, std::uint32_t anchors,
                                               std::uint32_t focus_order)
{
    auto* button = new Controls::PushButton(parent, true);
    place(button, bounds, anchors);
    button->load_image(Zelk::IO::combine_path(resources, name + L".bmp"));
    button->load_disabled_image(Zelk::IO::combine_path(resources, name + L"Disabled.png"));
    button->set_tooltip_provider([tooltip](const Zelk::NativePoint&) { return tooltip; });
    button->set_focus_order(focus_order);
    return button;
}

inline Controls::Label* make_label(Controls::Control* parent, const std::wstring& text,
                                   const Controls::ControlRect& bounds, std::uint32_t anchors, bool wrap = false)
{
    auto* label = new Controls::Label(parent);
    label->set_word_wrap(wrap);
    label->set_text(text);
    return place(label, bounds, anchors);
}

// Runs a handler's work under the handlers' guard, over the form's window: a failure of any class is logged and
// told over the window and the handler ends; the window goes on. With a text of what failed, a system call's failure
// is told as that text and the system's reason.
template <class Work>
bool run_reporting_failure(Controls::Form& form, Work&& work, const std::wstring& what = std::wstring())
{
    return Zelk::OS::guard_handler(std::forward<Work>(work),
                                   Zelk::OS::HandlerContext{Controls::handler_window_of(form), &what});
}

// A render that a save or an export waited for failed: nothing is written.
inline void tell_render_failure(Controls::Form& form)
{
    show_message_box(form.get_handle(),
                     L"An error has occurred during the rendering process. The image could not be saved.",
                     MESSAGE_BUTTONS_OK, MESSAGE_ICON_FAILURE, MESSAGE_NO_FLAGS, MESSAGE_DEFAULT_FIRST);
}

// Removes the handler when the environment holds one equal to it.
inline void remove_if_registered(Zelk::OS::Environment& environment, const Zelk::OS::EventHandler& handler)
{
    if (environment.has_handler(handler))
        environment.remove_handler(handler);
}

} // namespace PVN::BrowserFormParts
