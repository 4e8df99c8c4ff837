#pragma once

#include "player/Sources.h"

#include <QDialog>
#include <QList>

class QButtonGroup;
class QFileSystemModel;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QStackedWidget;
class QTreeView;
class TDB;

// "Добавить источник для трека": a file, a typed address, or a source of the artist's other tracks.
// The action shows only while the chosen mode has a valid choice.
class TfAddSource : public QDialog {
    Q_OBJECT
public:
    enum TMode { amFile = 0, amUrl = 1, amSuitable = 2 };

    TfAddSource(TDB &db, int artistID, QWidget *parent = nullptr);

    void SetMode(int mode);
    int Mode() const;
    bool ActionVisible() const;
    // Confirms the current choice; false (with the failure shown) when it does not give a source.
    bool Confirm();
    TSourceItem Source() const { return FSource; }

    // For tests and the file mode.
    QLineEdit *UrlEdit() const { return FUrl; }
    QListWidget *SuitableList() const { return FSuitable; }
    void SelectFile(const QString &path);
    QString ErrorText() const;

private:
    void UpdateAction();
    QString SelectedFile() const;

    QButtonGroup *FModes = nullptr;
    QStackedWidget *FPages = nullptr;
    QFileSystemModel *FFiles = nullptr;
    QTreeView *FFileView = nullptr;
    QLineEdit *FUrl = nullptr;
    QListWidget *FSuitable = nullptr;
    QPushButton *FAction = nullptr;
    QLabel *FError = nullptr;
    QList<TSourceItem> FSuitableSources;
    TSourceItem FSource;
};
