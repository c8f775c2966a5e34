#include "Zelk_Core/EventDescriptions.h"

#include <cstring>

#include "Zelk_Core/Strings.h"
#include "Zelk_Core/CallErrors.h"

namespace Zelk
{

namespace
{

using Platform::fourcc;

struct ClassName
{
    std::uint32_t code;
    const wchar_t* name;
};

constexpr ClassName class_names[] = {
    {fourcc("appl"), L"kEventClassApplication"}, {fourcc("cntl"), L"kEventClassControl"},
    {fourcc("eppc"), L"kEventClassAppleEvent"},  {fourcc("hiob"), L"kEventClassHIObject"},
    {fourcc("keyb"), L"kEventClassKeyboard"},    {fourcc("mous"), L"kEventClassMouse"},
    {fourcc("wind"), L"kEventClassWindow"},
};

struct KindName
{
    std::uint32_t event_class;
    std::uint32_t kind;
    const wchar_t* name;
};

// The published constant names of the kinds of each known class.
constexpr KindName kind_names[] = {
    // kEventClassApplication
    {fourcc("appl"), 1, L"kEventAppActivated"},
    {fourcc("appl"), 2, L"kEventAppDeactivated"},
    {fourcc("appl"), 3, L"kEventAppQuit"},
    {fourcc("appl"), 4, L"kEventAppLaunchNotification"},
    {fourcc("appl"), 5, L"kEventAppLaunched"},
    {fourcc("appl"), 6, L"kEventAppTerminated"},
    {fourcc("appl"), 7, L"kEventAppFrontSwitched"},
    {fourcc("appl"), 8, L"kEventAppFocusMenuBar"},
    {fourcc("appl"), 9, L"kEventAppFocusNextDocumentWindow"},
    {fourcc("appl"), 10, L"kEventAppFocusNextFloatingWindow"},
    {fourcc("appl"), 11, L"kEventAppFocusToolbar"},
    {fourcc("appl"), 12, L"kEventAppFocusDrawer"},
    {fourcc("appl"), 20, L"kEventAppGetDockTileMenu"},
    {fourcc("appl"), 104, L"kEventAppIsEventInInstantMouser"},
    {fourcc("appl"), 107, L"kEventAppHidden"},
    {fourcc("appl"), 108, L"kEventAppShown"},
    {fourcc("appl"), 109, L"kEventAppSystemUIModeChanged"},
    {fourcc("appl"), 110, L"kEventAppAvailableWindowBoundsChanged"},
    {fourcc("appl"), 111, L"kEventAppActiveWindowChanged"},
    // kEventClassControl
    {fourcc("cntl"), 1, L"kEventControlHit"},
    {fourcc("cntl"), 2, L"kEventControlSimulateHit"},
    {fourcc("cntl"), 3, L"kEventControlHitTest"},
    {fourcc("cntl"), 4, L"kEventControlDraw"},
    {fourcc("cntl"), 6, L"kEventControlApplyTextColor"},
    {fourcc("cntl"), 7, L"kEventControlSetFocusPart"},
    {fourcc("cntl"), 8, L"kEventControlGetFocusPart"},
    {fourcc("cntl"), 9, L"kEventControlActivate"},
    {fourcc("cntl"), 10, L"kEventControlDeactivate"},
    {fourcc("cntl"), 11, L"kEventControlSetCursor"},
    {fourcc("cntl"), 12, L"kEventControlContextualMenuClick"},
    {fourcc("cntl"), 13, L"kEventControlClick"},
    {fourcc("cntl"), 14, L"kEventControlGetNextFocusCandidate"},
    {fourcc("cntl"), 15, L"kEventControlGetAutoToggleValue"},
    {fourcc("cntl"), 16, L"kEventControlInterceptSubviewClick"},
    {fourcc("cntl"), 17, L"kEventControlGetClickActivation"},
    {fourcc("cntl"), 18, L"kEventControlDragEnter"},
    {fourcc("cntl"), 19, L"kEventControlDragWithin"},
    {fourcc("cntl"), 20, L"kEventControlDragLeave"},
    {fourcc("cntl"), 21, L"kEventControlDragReceive"},
    {fourcc("cntl"), 22, L"kEventControlInvalidateForSizeChange"},
    {fourcc("cntl"), 23, L"kEventControlTrackingAreaEntered"},
    {fourcc("cntl"), 24, L"kEventControlTrackingAreaExited"},
    {fourcc("cntl"), 51, L"kEventControlTrack"},
    {fourcc("cntl"), 52, L"kEventControlGetScrollToHereStartPoint"},
    {fourcc("cntl"), 53, L"kEventControlGetIndicatorDragConstraint"},
    {fourcc("cntl"), 54, L"kEventControlIndicatorMoved"},
    {fourcc("cntl"), 55, L"kEventControlGhostingFinished"},
    {fourcc("cntl"), 56, L"kEventControlGetActionProcPart"},
    {fourcc("cntl"), 101, L"kEventControlGetPartRegion"},
    {fourcc("cntl"), 102, L"kEventControlGetPartBounds"},
    {fourcc("cntl"), 103, L"kEventControlSetData"},
    {fourcc("cntl"), 104, L"kEventControlGetData"},
    {fourcc("cntl"), 105, L"kEventControlGetSizeConstraints"},
    {fourcc("cntl"), 106, L"kEventControlGetFrameMetrics"},
    {fourcc("cntl"), 151, L"kEventControlValueFieldChanged"},
    {fourcc("cntl"), 152, L"kEventControlAddedSubControl"},
    {fourcc("cntl"), 153, L"kEventControlRemovingSubControl"},
    {fourcc("cntl"), 157, L"kEventControlVisibilityChanged"},
    {fourcc("cntl"), 159, L"kEventControlOwningWindowChanged"},
    {fourcc("cntl"), 160, L"kEventControlHiliteChanged"},
    {fourcc("cntl"), 161, L"kEventControlEnabledStateChanged"},
    {fourcc("cntl"), 162, L"kEventControlLayoutInfoChanged"},
    {fourcc("cntl"), 1000, L"kEventControlInitialize"},
    {fourcc("cntl"), 1001, L"kEventControlDispose"},
    {fourcc("cntl"), 1003, L"kEventControlGetOptimalBounds"},
    // kEventClassAppleEvent
    {fourcc("eppc"), 1, L"kEventAppleEvent"},
    // kEventClassHIObject
    {fourcc("hiob"), 1, L"kEventHIObjectConstruct"},
    {fourcc("hiob"), 2, L"kEventHIObjectInitialize"},
    {fourcc("hiob"), 3, L"kEventHIObjectDestruct"},
    {fourcc("hiob"), 4, L"kEventHIObjectIsEqual"},
    {fourcc("hiob"), 5, L"kEventHIObjectPrintDebugInfo"},
    {fourcc("hiob"), 6, L"kEventHIObjectEncode"},
    // kEventClassKeyboard
    {fourcc("keyb"), 1, L"kEventRawKeyDown"},
    {fourcc("keyb"), 2, L"kEventRawKeyRepeat"},
    {fourcc("keyb"), 3, L"kEventRawKeyUp"},
    {fourcc("keyb"), 5, L"kEventHotKeyPressed"},
    {fourcc("keyb"), 6, L"kEventHotKeyReleased"},
    // kEventClassMouse
    {fourcc("mous"), 1, L"kEventMouseDown"},
    {fourcc("mous"), 2, L"kEventMouseUp"},
    {fourcc("mous"), 5, L"kEventMouseMoved"},
    {fourcc("mous"), 6, L"kEventMouseDragged"},
    {fourcc("mous"), 8, L"kEventMouseEntered"},
    {fourcc("mous"), 9, L"kEventMouseExited"},
    {fourcc("mous"), 10, L"kEventMouseWheelMoved"},
    // kEventClassWindow
    {fourcc("wind"), 5, L"kEventWindowActivated"},
    {fourcc("wind"), 6, L"kEventWindowDeactivated"},
    {fourcc("wind"), 7, L"kEventWindowGetClickActivation"},
    {fourcc("wind"), 8, L"kEventWindowGetClickModality"},
    {fourcc("wind"), 22, L"kEventWindowShowing"},
    {fourcc("wind"), 23, L"kEventWindowHiding"},
    {fourcc("wind"), 24, L"kEventWindowShown"},
    {fourcc("wind"), 25, L"kEventWindowHidden"},
    {fourcc("wind"), 26, L"kEventWindowBoundsChanging"},
    {fourcc("wind"), 27, L"kEventWindowBoundsChanged"},
    {fourcc("wind"), 28, L"kEventWindowResizeStarted"},
    {fourcc("wind"), 29, L"kEventWindowResizeCompleted"},
    {fourcc("wind"), 30, L"kEventWindowDragStarted"},
    {fourcc("wind"), 31, L"kEventWindowDragCompleted"},
    {fourcc("wind"), 66, L"kEventWindowCollapse"},
    {fourcc("wind"), 67, L"kEventWindowCollapsed"},
    {fourcc("wind"), 68, L"kEventWindowCollapseAll"},
    {fourcc("wind"), 69, L"kEventWindowExpand"},
    {fourcc("wind"), 70, L"kEventWindowExpanded"},
    {fourcc("wind"), 71, L"kEventWindowExpandAll"},
    {fourcc("wind"), 72, L"kEventWindowClose"},
    {fourcc("wind"), 73, L"kEventWindowClosed"},
    {fourcc("wind"), 74, L"kEventWindowCloseAll"},
    {fourcc("wind"), 75, L"kEventWindowZoom"},
    {fourcc("wind"), 76, L"kEventWindowZoomed"},
    {fourcc("wind"), 77, L"kEventWindowZoomAll"},
    {fourcc("wind"), 78, L"kEventWindowContextualMenuSelect"},
    {fourcc("wind"), 79, L"kEventWindowPathSelect"},
    {fourcc("wind"), 80, L"kEventWindowGetIdealSize"},
    {fourcc("wind"), 81, L"kEventWindowGetMinimumSize"},
    {fourcc("wind"), 82, L"kEventWindowGetMaximumSize"},
    {fourcc("wind"), 83, L"kEventWindowConstrain"},
    {fourcc("wind"), 86, L"kEventWindowCollapsing"},
    {fourcc("wind"), 87, L"kEventWindowExpanding"},
    {fourcc("wind"), 88, L"kEventWindowTransitionStarted"},
    {fourcc("wind"), 89, L"kEventWindowTransitionCompleted"},
    {fourcc("wind"), 90, L"kEventWindowGetDockTileMenu"},
    {fourcc("wind"), 91, L"kEventWindowHandleActivate"},
    {fourcc("wind"), 92, L"kEventWindowHandleDeactivate"},
    {fourcc("wind"), 128, L"kEventWindowProxyBeginDrag"},
    {fourcc("wind"), 129, L"kEventWindowProxyEndDrag"},
    {fourcc("wind"), 150, L"kEventWindowToolbarSwitchMode"},
    {fourcc("wind"), 200, L"kEventWindowFocusAcquired"},
    {fourcc("wind"), 201, L"kEventWindowFocusRelinquish"},
    {fourcc("wind"), 202, L"kEventWindowFocusContent"},
    {fourcc("wind"), 203, L"kEventWindowFocusToolbar"},
    {fourcc("wind"), 204, L"kEventWindowFocusDrawer"},
    {fourcc("wind"), 210, L"kEventWindowSheetOpening,"},
    {fourcc("wind"), 211, L"kEventWindowSheetOpened"},
    {fourcc("wind"), 213, L"kEventWindowSheetClosed"},
    {fourcc("wind"), 220, L"kEventWindowDrawerOpening"},
    {fourcc("wind"), 221, L"kEventWindowDrawerOpened"},
    {fourcc("wind"), 223, L"kEventWindowDrawerClosed"},
    {fourcc("wind"), 1000, L"kEventWindowDrawFrame"},
    {fourcc("wind"), 1001, L"kEventWindowDrawPart"},
    {fourcc("wind"), 1002, L"kEventWindowGetRegion"},
    {fourcc("wind"), 1003, L"kEventWindowHitTest"},
    {fourcc("wind"), 1004, L"kEventWindowInit"},
    {fourcc("wind"), 1005, L"kEventWindowDispose"},
    {fourcc("wind"), 1006, L"kEventWindowDragHilite"},
    {fourcc("wind"), 1007, L"kEventWindowModified"},
    {fourcc("wind"), 1008, L"kEventWindowSetupProxyDragImage"},
    {fourcc("wind"), 1009, L"kEventWindowStateChanged"},
    {fourcc("wind"), 1011, L"kEventWindowDrawGrowBox"},
    {fourcc("wind"), 1012, L"kEventWindowGetGrowImageRegion"},
    {fourcc("wind"), 1013, L"kEventWindowPaint"},
};

struct EventIdName
{
    std::uint32_t id;
    const wchar_t* name;
};

constexpr EventIdName core_event_names[] = {
    {fourcc("ansr"), L"kAEAnswer"},
    {fourcc("oapp"), L"kAEOpenApplication"},
    {fourcc("obit"), L"kAEApplicationDied"},
    {fourcc("ocon"), L"kAEOpenContents"},
    {fourcc("odoc"), L"kAEOpenDocuments"},
    {fourcc("pdoc"), L"kAEPrintDocuments"},
    {fourcc("pref"), L"kAEShowPreferences"},
    {fourcc("quit"), L"kAEQuitApplication"},
    {0, L"<unknown>"},
};

constexpr std::int16_t desc_not_found = -1701;

} // namespace

std::uint32_t Platform::get_type_attribute(const AppleEvent& event, std::uint32_t keyword)
{
    auto found = event.attributes.find(keyword);
    if (found == event.attributes.end())
        throw AppleCallError(L"::AEGetAttributePtr", desc_not_found);
    if (found->second.size() != 4)
        return 0;
    std::uint32_t value = 0;
    std::memcpy(&value, found->second.data(), 4);
    return value;
}

std::wstring describe_carbon_event(const Platform::CarbonEvent& event)
{
    for (const ClassName& known : class_names)
    {
        if (known.code != event.event_class)
            continue;
        for (const KindName& kind : kind_names)
            if (kind.event_class == event.event_class && kind.kind == event.kind)
                return Strings::format(L"(%ls, %ls)", known.name, kind.name);
        return Strings::format(L"(%ls, %u)", known.name, event.kind);
    }
    const char code[5] = {static_cast<char>(event.event_class >> 24), static_cast<char>(event.event_class >> 16),
                          static_cast<char>(event.event_class >> 8), static_cast<char>(event.event_class), 0};
    return Strings::format(L"('%hs', %u)", code, event.kind);
}

std::wstring describe_apple_event(const Platform::AppleEvent& event)
{
    const std::uint32_t event_class = Platform::get_type_attribute(event, fourcc("evcl"));
    const std::uint32_t event_id = Platform::get_type_attribute(event, fourcc("evid"));
    if (event_class == 0)
        return std::wstring();
    if (event_class == fourcc("aevt"))
    {
        for (const EventIdName& known : core_event_names)
            if (known.id == event_id)
                return Strings::format(L"(%ls, %ls)", L"kCoreEventClass", known.name);
        return Strings::format(L"(%ls, %u)", L"kCoreEventClass", event_id);
    }
    return Strings::format(L"(%x, %u)", event_class, event_id);
}

} // namespace Zelk
