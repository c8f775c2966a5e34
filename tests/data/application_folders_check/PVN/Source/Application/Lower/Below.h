#pragma once
#include "Application/Upper/Above.h"
#include "Application/Upper/Listed.h"
#include "Application/Lower/Other.h"
#include "Zelk_Core/NotHere.h"
