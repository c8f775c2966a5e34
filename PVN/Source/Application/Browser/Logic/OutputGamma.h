// Whether a saved or exported picture is gamma corrected: the option for a plain tab, the artboard's own flag
// for a tab that shows an artboard.
#pragma once

namespace PVN
{

class Document;

namespace OutputGamma
{

bool is_corrected(const Document* document, bool option);

} // namespace OutputGamma
} // namespace PVN
