// Start-up of the desktop program.
#pragma once

class QTranslator;

namespace daon {

// Qt's own Korean texts for the standard dialogs and buttons (file dialogs, Yes/No), from
// Debian's qt6-translations-l10n; false when they are not installed (the English ones stay).
bool loadQtKorean(QTranslator &translator);

// Runs the windows until the main window closes; returns the exit code.
int runGui(int argc, char **argv, const char *dataDirArg);

} // namespace daon
