// What the blocks of the dialogs gallery share: the output folder, the probe count, grabbing a window from the
// screen, the probes, and each block's entry point.
#pragma once

#include "Controls/Form.h"

#include <QImage>
#include <QRect>

#include <functional>
#include <string>

namespace DialogsGallery
{

extern std::string output_folder;
extern int failures;

// The window as the screen shows it, with its frame.
QImage grab_window(Controls::Form& form);
int dark_pixels(const QImage& image, const QRect& area);
void save(const QImage& image, const std::string& name);
void expect(bool condition, const std::string& what);
// Runs the form modally, calls the look once it is on screen, then ends the run.
void while_shown(Controls::Form& form, const std::function<void()>& look);

// The lowest row of dark pixels in the area given in the form's client coordinates, in those coordinates;
// -1 without one.
int lowest_dark_row(const QImage& image, Controls::Form& form, const Controls::ControlRect& area);

// The settings dialogs of the editor and the lighting panel, with "@2x" at scale 2.
void grab_settings_dialogs(const std::string& suffix);
// The artboard properties, both pages.
void grab_artboard_properties(const std::string& suffix);
// The input editor for a session; the program's exit code.
int run_input_editor_session();
void grab_image_placement();
// About, update check question, blank image, controls order, occlusion adjustments, colour inspector, HDRI
// import, tab renaming and the artboard properties.
void grab_small_dialogs();
void run_small_dialogs_session();
// The filter information dialog, the preset notes and the edit request.
void grab_filter_info_forms();

} // namespace DialogsGallery
