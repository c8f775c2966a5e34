#pragma once
#include "Application/Lower/Below.h"
