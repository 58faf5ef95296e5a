// The program's icon, drawn at start-up so that no image file has to travel with the executable.
#pragma once

#include <QIcon>

QIcon MakeProgramIcon();
