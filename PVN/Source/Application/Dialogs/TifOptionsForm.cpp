/*
 * Describes the TIFF choices as two groups plus one separate option for the base form to lay out.
 * Running it turns the caller's options into a choice first, and a callback turns the choice back
 * into options.
 */
#include "Application/Dialogs/TifOptionsForm.h"

#include "PVNCommon/FileFormatOptions.h"

namespace PVN
{

TifOptionsForm::TifOptionsForm(Controls::Control* parent, PVNCommon::TIFFOptionsType& options)
    : FormatOptionsForm(parent, 306, 149, L"TIFF Options",
                        {{{L"Channel Format", 9, 8, 112, 97, 0},
                          {{L"8 bit", 10, 19, 88, 20, 3},
                           {L"16 bit", 10, 36, 88, 20, 4},
                           {L"16 bit (Half)", 10, 53, 88, 20, 5},
                           {L"32 bit (Float)", 10, 71, 88, 20, 6}}},
                         {{L"Image Compression", 132, 8, 162, 74, 0},
                          {{L"None", 8, 16, 88, 20, 7}, {L"LZW", 8, 33, 88, 20, 8}, {L"Deflate", 8, 50, 88, 20, 9}}}},
                        {{L"Include Transparency", 140, 88, 135, 17, 10}}),
      m_options(options)
{
}

bool TifOptionsForm::run()
{
    // The write is handed over as a callback, so m_options keeps its old values until run_choice
    // calls it.
    return run_choice(load_tif_choice(m_options),
                      [this](const FormatOptionsChoice& choice) { store_tif_choice(choice, m_options); });
}

} // namespace PVN
