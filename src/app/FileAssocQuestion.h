#pragma once

#include <functional>

class QWidget;
class TDB;

// The default-program question of the main window's first activation: asked unless "FileAssocCheck"
// is off or the program is registered and the default for the nine audio types. "Да" registers and
// makes it the default; the check box turns the question off for good.
void AskDefaultProgram(QWidget *owner, TDB &db);

// What "Да" and the settings button "Сопоставить файлы" do: registers the desktop entry and makes the
// program the default player, on a worker; a failure shows "Error: " and the message. done, when given,
// runs on this thread once the work ended (after the message, if any).
void RegisterAndMakeDefault(QWidget *owner, std::function<void()> done = {});

// The program is registered and the default player for the nine audio types.
bool ProgramIsDefault();

// The "FileAssocReg" run: registers and returns; a failure is printed, nothing is logged.
void RegisterFileAssociations();
