#pragma once
// In-memory dataset over a columnar table (filled in by the grid work).
#include "wire/table.h"
