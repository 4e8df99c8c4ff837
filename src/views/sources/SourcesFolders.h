#pragma once

#include <QPointer>
#include <QWidget>

class QVBoxLayout;
class TLocalFilesFolders;

// The folder list of the local-files source: one row per folder (a click edits it, the cross deletes
// it) and a button that adds one through the folder chooser. Changes are refused while the source runs.
class TSourcesFolders : public QWidget {
    Q_OBJECT
public:
    explicit TSourcesFolders(TLocalFilesFolders &folders, QWidget *parent = nullptr);

    void AddClick();
    void EditClick(int index);
    void DeleteClick(int index);

private:
    bool CheckCanChange();
    void Rebuild();

    QPointer<TLocalFilesFolders> FFolders;
    QVBoxLayout *FRows;
};
