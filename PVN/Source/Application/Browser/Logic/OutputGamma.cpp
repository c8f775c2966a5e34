/*
 * Reads the artboard's flag behind two null checks, so a missing document and one without an
 * artboard both give back the option.
 */
#include "Application/Browser/Logic/OutputGamma.h"

#include "Application/Documents/Model/Artboard.h"
#include "Application/Documents/Model/Document.h"

namespace PVN::OutputGamma
{

bool is_corrected(const Document* document, bool option)
{
    const Artboard* artboard = document != nullptr ? document->get_artboard() : nullptr;
    return artboard != nullptr ? artboard->get_settings().EnforceConsistentGamma : option;
}

} // namespace PVN::OutputGamma
