#include "Application/Dialogs/PngOptionsForm.h"

#include "PVNCommon/FileFormatOptions.h"

namespace PVN
{

PngOptionsForm::PngOptionsForm(Controls::Control* parent, PVNCommon::PNGOptionsType& options)
    : FormatOptionsForm(
          parent, 306, 136, L"PNG Options",
          {{{L"Channel Format", 9, 8, 133, 60, 0}, {{L"8 bit", 10, 18, 88, 20, 3}, {L"16 bit", 10, 35, 88, 20, 4}}},
           {{L"Image Compression", 152, 8, 143, 74, 0},
            {{L"None", 8, 16, 88, 20, 7},
             {L"Fast Compression", 8, 33, 118, 20, 8},
             {L"Best Compression", 8, 50, 118, 20, 9}}}},
          {{L"Include Transparency", 9, 77, 135, 17, 10}}),
      m_options(options)
{
}

bool PngOptionsForm::run()
{
    return run_choice(load_png_choice(m_options),
                      [this](const FormatOptionsChoice& choice) { store_png_choice(choice, m_options); });
}

} // namespace PVN
