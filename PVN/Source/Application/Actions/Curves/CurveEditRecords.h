// The curve editor control's change records, under the names the curve actions use.
#pragma once

#include "Controls/CurveEditor/CurveEditRecords.h"

namespace PVN
{

using CurvePointEntry = Controls::CurvePointEntry;
using CurveOffset = Controls::CurveOffset;
using ModifyPointInfo = Controls::ModifyPointInfo;
using AddPointInfo = Controls::AddPointInfo;
using DeletePointInfo = Controls::DeletePointInfo;
using CurveSelectionChangeInfo = Controls::CurveSelectionChangeInfo;
using SeamlessState = Controls::SeamlessState;

} // namespace PVN
