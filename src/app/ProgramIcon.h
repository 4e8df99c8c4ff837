#pragma once

#include <QIcon>

// The program's picture (the one the desktop entry installs): the window, the tray and the about panel.
QIcon ProgramIcon();
