// The main window's own keyboard: the shortcuts it handles on the form's key events rather than through menu
// items, and the preview's temporary tools that follow Space and the modifier keys while they are held. The key
// codes are those the window layer reports (Command 0xFFFF0003, Option 0xF735, letters in upper case).
#pragma once

#include <cstdint>

namespace PVN::BrowserShortcuts
{

constexpr std::int32_t KEY_SHIFT = static_cast<std::int32_t>(0xFFFF0002u);
constexpr std::int32_t KEY_COMMAND = static_cast<std::int32_t>(0xFFFF0003u);
constexpr std::int32_t KEY_OPTION = 0xF735;
constexpr std::int32_t KEY_SPACE = 0x20;
constexpr std::int32_t KEY_ESCAPE = 0x1B;
constexpr std::int32_t KEY_UP = 0xF700;
constexpr std::int32_t KEY_DOWN = 0xF701;

enum class Action
{
    None,
    ActualPixels,
    ZoomIn,
    ZoomOut,
    ZoomToFit,
    // The anti-aliasing item of the argument (0 "Off" to 7 "65 Samples").
    AntiAliasing,
    ToggleBorder,
    CopyImage,
    DuplicateTab,
    EditFilter,
    FocusSearch,
    LocateFile,
    NewFilter,
    OpenProject,
    ToggleOriginal,
    SaveProject,
    SaveProjectAs,
    NewTab,
    PasteImage,
    CloseTab,
    Back,
    Forward,
    SelectParentCategory,
    OpenCurrentItem,
    SaveImage,
    CloseNotice,
    SelectZoomTool,
    SelectHandTool,
};

struct Key
{
    std::int32_t code = 0;
    bool command = false;
    bool option = false;
    bool shift = false;
};

// The preview's temporary tools: they override the chosen tool while set.
struct TemporaryTools
{
    bool hand = false;
    bool zoom = false;
    bool zoom_out = false;
    bool inspect = false;
    bool operator==(const TemporaryTools&) const = default;
};

struct Route
{
    Action action = Action::None;
    std::int32_t argument = 0;
    // The temporary tools after the key; the window sets them on the preview when they changed.
    TemporaryTools tools;
    // The Command key's mark on the locked control under the pointer: 1 set, -1 removed, 0 unchanged.
    std::int32_t command_mark = 0;
};

// A key goes down (also when it repeats). Without documents only Ctrl+O, Ctrl+S, Ctrl+T, Option+S and the
// Command key's mark act; Ctrl with Shift is left to the menus. option_now is the Option key's state at this
// moment (not the event's).
Route key_pressed(const Key& key, bool with_documents, bool option_now, const TemporaryTools& tools);
// A key goes up: Command, Shift and Space.
Route key_up(const Key& key, bool with_documents, const TemporaryTools& tools);
// The Option key goes down (code KEY_OPTION): with documents the temporary zoom tool zooms out. The same event
// carries KEY_COMMAND when Command changed together with Option: with documents the locked control under the
// pointer is marked. Any other code changes nothing.
Route option_pressed(std::int32_t code, bool with_documents, const TemporaryTools& tools);
// The Option key goes up (the record also carries Command when both changed at once).
Route option_released(const Key& key, bool with_documents, const TemporaryTools& tools);
// Shortly after the window comes to the front: the tools follow the keys held now. Space and Shift cannot be
// queried on this platform and count as up.
TemporaryTools after_activation(bool option_now, bool command_now);

} // namespace PVN::BrowserShortcuts
