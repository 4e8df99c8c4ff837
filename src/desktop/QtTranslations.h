#pragma once

class QCoreApplication;

// Qt's own texts (dialog buttons, file dialogs, context menus) in Russian like the rest of the program,
// whatever the system's language. False when the translations are not installed.
bool InstallQtTranslations(QCoreApplication &app);
