#pragma once
#include "Lower/Below.h"
#include <vector>
