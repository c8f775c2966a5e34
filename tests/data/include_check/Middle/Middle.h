#pragma once
#include "Lower/Below.h"
