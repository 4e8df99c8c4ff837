#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <memory>

class TAccountTokens;
class TBackgroundJob;

// The remote folder picker's logic: the current folder of a drive, its subfolders listed on a worker
// with the accounts' tokens, and the moves into a folder and back.
class TSourceSelectDir : public QObject {
    Q_OBJECT
public:
    enum TKind { sdOneDrive, sdGoogleDrive, sdDropBox };
    struct TEntry {
        QString Name;
        QString Id;   // Google: the file id
        QString Path; // DropBox: the entry's path
        qint64 ChildCount = -1;
    };

    TSourceSelectDir(TKind kind, TAccountTokens &tokens, QObject *parent = nullptr);
    ~TSourceSelectDir() override;

    // path: "/..." (OneDrive, DropBox) or the display path "Google Drive\..." with its identifier path
    // "root\...".
    void Open(const QString &path, const QString &idPath = QString());
    void OpenEntry(int index);
    void Back();
    void Stop();

    const QString &Path() const { return FPath; }
    const QString &IdPath() const { return FIdPath; }
    QString PathText() const;
    QString Title() const;
    bool BackVisible() const;
    bool BackEnabled() const { return FBackEnabled; }
    bool Loading() const { return FLoading; }
    // "Загрузка...", "Нет папок", "Папка пуста" or a failure.
    const QString &MessageText() const { return FMessage; }
    const QList<TEntry> &Entries() const { return FEntries; }

signals:
    void Changed();
    // The account lost its authorisation while listing: the picker closes.
    void CloseRequested();

private:
    void Listed(const QList<TEntry> &entries);
    void Failed(const QString &message, bool lost);
    void ResetToRoot();

    TKind FKind;
    TAccountTokens &FTokens;
    QString FPath;
    QString FIdPath;
    bool FBackEnabled = false;
    bool FLoading = false;
    QString FMessage;
    QList<TEntry> FEntries;
    std::unique_ptr<TBackgroundJob> FJob;
};
