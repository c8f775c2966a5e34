#pragma once
#include "Upper/Above.h"
