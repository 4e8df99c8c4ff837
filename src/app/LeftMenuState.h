#pragma once

#include <QObject>
#include <QString>

// The left menu's logic: open or closed, the entry list or the about panel, and what an entry does.
// Every entry first closes the menu, then asks for its action; "О программе" keeps the menu open and
// shows the about panel inside it instead. Closing, however it happens, brings the entry list back.
class TLeftMenuState : public QObject {
    Q_OBJECT
public:
    enum TEntry { meRemoteControl, meSources, meAbout, meUpdates, meSettings, meCount };
    static QString Caption(TEntry entry);

    using QObject::QObject;

    bool Open() const { return FOpen; }
    bool AboutShown() const { return FAboutShown; }

    // The menu button.
    void Show();
    // The close icon, a click on the dimmed window, Escape, a resize. False when it was closed already.
    bool Close();
    void Choose(TEntry entry);
    // The about panel's back icon: the entries again.
    void BackFromAbout();

signals:
    void OpenChanged(bool open);
    void AboutChanged(bool shown);
    // An entry's action, asked for once the menu closed.
    void Chosen(TLeftMenuState::TEntry entry);

private:
    void SetAbout(bool shown);

    bool FOpen = false;
    bool FAboutShown = false;
};
