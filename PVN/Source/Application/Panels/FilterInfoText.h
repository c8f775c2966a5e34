// How the filter information form turns stored texts into what its fields show and back: "[br]" is a line
// break in storage and carriage return plus line feed in a field; and which author's address its Test button
// may open.
#pragma once

#include "Controls/Control.h"

#include "Zelk_Core/Languages.h"

#include <string>

namespace PVN
{

// Each "[br]", left to right, becomes carriage return + line feed, in every language.
Zelk::LocalizedString breaks_to_edit_text(const Zelk::LocalizedString& stored);
// Carriage returns removed, then each line feed replaced by the given text, in every language.
Zelk::LocalizedString edit_text_to_stored(const Zelk::LocalizedString& shown, const std::wstring& line_feed);
std::wstring edit_text_to_stored(const std::wstring& shown, const std::wstring& line_feed);

// The address the Test button opens: an http, https or mailto address as typed, a text with "@" as
// "mailto:<text>", any other text without a scheme as "http://<text>". Empty (refused) for an empty text, another
// scheme (file, javascript, ...), or a text with blanks or control characters.
std::wstring make_author_link(const std::wstring& typed);

// The left and top at which a frame of that width and height lies on the display (its right and bottom edges
// first, then its left and top, so that a frame larger than the display keeps its title bar in view).
Controls::ControlRect place_frame_on_display(double left, double top, double width, double height,
                                             const Controls::ControlRect& display);

} // namespace PVN
