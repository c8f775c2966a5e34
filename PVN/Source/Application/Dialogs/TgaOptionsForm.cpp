/*
 * Describes the TGA dialog as data for the shared options form, with three bit depths as one
 * choice and the row order as a check box. The constructor only keeps the reference; run() loads
 * the choice from the options and hands over the function that stores it back.
 */
#include "Application/Dialogs/TgaOptionsForm.h"

#include "PVNCommon/FileFormatOptions.h"

namespace PVN
{

TgaOptionsForm::TgaOptionsForm(Controls::Control* parent, PVNCommon::TGAOptionsType& options)
    : FormatOptionsForm(parent, 252, 147, L"TGA Options",
                        {{{L"Bit Depth", 9, 8, 232, 73, 0},
                          {{L"24 bit", 8, 16, 88, 20, 3},
                           {L"32 bit", 8, 33, 88, 20, 4},
                           {L"32 bit with alpha channel", 8, 50, 146, 20, 5}}}},
                        {{L"Flip Row Order", 17, 88, 200, 17, 6}}),
      m_options(options)
{
}

bool TgaOptionsForm::run()
{
    return run_choice(load_tga_choice(m_options),
                      [this](const FormatOptionsChoice& choice) { store_tga_choice(choice, m_options); });
}

} // namespace PVN
