// Precompiled into every test executable (see cmake/build_speed.cmake).
#pragma once

#include <gtest/gtest.h>

#include "build_speed.h"
