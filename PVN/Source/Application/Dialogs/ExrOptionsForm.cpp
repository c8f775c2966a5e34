#include "Application/Dialogs/ExrOptionsForm.h"

#include "PVNCommon/FileFormatOptions.h"

namespace PVN
{

ExrOptionsForm::ExrOptionsForm(Controls::Control* parent, PVNCommon::EXROptionsType& options)
    : FormatOptionsForm(parent, 312, 171, L"OpenEXR Options",
                        {{{L"Image Compression", 9, 8, 116, 113, 0},
                          {{L"None", 8, 17, 88, 20, 3},
                           {L"RLE", 8, 34, 88, 20, 4},
                           {L"ZIP", 8, 51, 88, 20, 5},
                           {L"PIZ", 8, 68, 88, 20, 6},
                           {L"PXR24", 8, 85, 88, 20, 7}}},
                         {{L"Channel Format", 138, 8, 163, 65, 0},
                          {{L"16 bit (Half)", 8, 19, 144, 20, 8}, {L"32 bit (Float)", 8, 37, 144, 20, 9}}}},
                        {{L"Include Alpha Channel", 146, 82, 147, 17, 10}, {L"Flip Row Order", 146, 100, 147, 17, 11}}),
      m_options(options)
{
}

bool ExrOptionsForm::execute()
{
    return run_choice(load_exr_choice(m_options),
                      [this](const FormatOptionsChoice& choice) { store_exr_choice(choice, m_options); });
}

} // namespace PVN
