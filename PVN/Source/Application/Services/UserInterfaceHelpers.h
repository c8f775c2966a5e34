// Small helpers the application's windows share: the window of a control, opening a web address, cleaning a
// text for a file name, loading an interface picture of a fixed size and the lines told on standard output.
#pragma once

#include "Controls/NativeHandle.h"

#include <memory>
#include <string>

namespace Controls
{
class Control;
class MaskedBitmap;
} // namespace Controls

namespace PVN
{

// The window that holds the control (the control itself for a form); none without one.
Controls::NativeHandle get_window_handle(const Controls::Control* control);

// Opens the address with the desktop's handler; when none can be started, says "Could not open a web
// browser." over the parent and answers false.
bool open_url(const std::wstring& address, const Controls::NativeHandle& parent, bool escape);

// Removes every \ / : * ? " < > | from the text.
void remove_invalid_file_name_chars(std::wstring& text);

// Reads the picture for the scale (the "@2x" file at scale 2 when it exists) into the slot; RuntimeError with
// the message when its size in points is not the expected one. The slot keeps its bitmap on any failure.
void load_checked_image(std::unique_ptr<Controls::MaskedBitmap>& slot, const std::wstring& path, int width, int height,
                        int scale, const std::wstring& message);

// Writes the line (and a line feed) on standard output at once: what a window did, for a session (and a user
// starting the program from a terminal).
void say(const std::wstring& line);

} // namespace PVN
