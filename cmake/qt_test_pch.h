// The client's precompiled Qt headers plus GoogleTest, shared by the test suites
// that link the client libraries.
#pragma once
#include "qt_pch.h"
#include <gtest/gtest.h>
