// A built-in preview picture that does not have the size the window showing it needs: the window cannot be built.
#pragma once

#include "Zelk_Core/Exception.h"

namespace PVN
{

ZELK_DECLARE_EXCEPTION(InvalidPreviewException, Zelk::RuntimeError);

} // namespace PVN
