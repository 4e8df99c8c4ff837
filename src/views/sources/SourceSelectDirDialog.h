#pragma once

#include "views/sources/SourceSelectDir.h"

#include <QDialog>

class QLabel;
class QListWidget;
class QPushButton;

// "Выбор папки" of a drive: the path, the folder's name, "Назад", the subfolders and "Готово".
class TfSourceSelectDir : public QDialog {
    Q_OBJECT
public:
    TfSourceSelectDir(TSourceSelectDir::TKind kind, TAccountTokens &tokens, const QString &path, const QString &idPath,
                      QWidget *parent = nullptr);
    TSourceSelectDir &Logic() { return FLogic; }

private:
    void Refresh();

    TSourceSelectDir FLogic;
    QLabel *FPathLine;
    QLabel *FTitle;
    QPushButton *FBack;
    QListWidget *FList;
    QLabel *FMessage;
};
