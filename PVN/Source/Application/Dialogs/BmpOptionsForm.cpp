#include "Application/Dialogs/BmpOptionsForm.h"

#include "PVNCommon/FileFormatOptions.h"

namespace PVN
{

BmpOptionsForm::BmpOptionsForm(Controls::Control* parent, PVNCommon::BMPOptionsType& options)
    : FormatOptionsForm(
          parent, 240, 142, L"BMP Options",
          {{{L"Bit Depth", 12, 10, 217, 60, 0}, {{L"24 bit", 8, 17, 113, 20, 3}, {L"32 bit", 8, 35, 113, 20, 4}}}},
          {{L"Flip Row Order", 20, 79, 105, 25, 5}}),
      m_options(options)
{
}

bool BmpOptionsForm::execute()
{
    return run_choice(load_bmp_choice(m_options),
                      [this](const FormatOptionsChoice& choice) { store_bmp_choice(choice, m_options); });
}

} // namespace PVN
