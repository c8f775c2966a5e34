// What the program needs from the desktop: opening web and mail addresses and files with the
// user's default application, showing a file in the file manager, the user's login name, the
// display a control is on, the mouse pointer and the state of the modifier keys.
#pragma once

#include "Controls/Control.h"
#include "Controls/NativeHandle.h"

#include <string>

namespace Controls::Utils
{

// Opens a URL, a mail address ("mailto:" is put in front of a text with '@') or a bare host name
// ("http://" in front) with the desktop's handler; the owner is not used. With reencode, escapes
// already in the address are decoded before escaping, so nothing is escaped twice. False when no
// handler could be started; callers report that themselves.
bool open_url(const std::wstring& text, const NativeHandle& owner, bool reencode);
// The address open_url hands to the desktop for the text; empty when the text cannot be one. Without reencode an
// address holding what may not stand in a URL (a space, a character beyond ASCII) raises CarbonCallError.
std::string make_url_to_open(const std::wstring& text, bool reencode);
// The text as UTF-8 with its escapes decoded and then what may not stand in a URL escaped again, as
// open_url does with reencode (a text escaped before is not escaped twice).
std::string escape_url_text(const std::wstring& text);

// Shows the file or folder in the file manager: selected in its folder through the desktop's
// org.freedesktop.FileManager1.ShowItems, else its folder opened with xdg-open (each started
// directly, without a shell); false when the path names nothing or no file manager could be started.
bool reveal_in_finder(const std::wstring& path);
// The file URI ShowItems gets for an absolute path: escaped as open_url escapes, commas too.
std::string make_file_uri(const std::wstring& path);

// The login name from "USER", or "Unknown".
std::wstring get_user_name();

// The bounds of the display holding the largest part of the control, else the main display's.
ControlRect get_display_bounds(const Control& control);
ControlRect get_display_bounds(const ControlRect& rect);

// The pointer position in screen coordinates; true.
bool get_cursor_position(Zelk::NativePoint& point);
bool set_cursor_position(const Zelk::NativePoint& point);

// The modifier keys held now (Command is the Ctrl key, Option the Alt key, Control the Super key).
bool is_command_key_down();
bool is_shift_key_down();
bool is_alt_key_down();
bool is_control_key_down();
// Whether an ordinary key is held: always false (the platform is not asked for ordinary keys).
bool is_key_down(int key_code);

} // namespace Controls::Utils
