#pragma once

class QString;
class QWidget;

// Scripted runs and tests set TUNELARK_NONINTERACTIVE=1: no dialog may wait for an answer then.
bool ViewsNonInteractive();

// A plain message that does not hold anything up: logged, and shown in a non-modal box unless the run
// is non-interactive.
void ShowViewMessage(QWidget *parent, const QString &text);
