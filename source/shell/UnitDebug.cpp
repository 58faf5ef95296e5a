// The debug log object: created with no writer, so its file is never opened.
#include "UnitDebug.h"

#include <fstream>

TDebug::TDebug() = default;

TDebug::~TDebug() = default;
