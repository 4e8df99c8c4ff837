#pragma once

#include <QDBusAbstractAdaptor>
#include <QStringList>

class TMprisService;

// The org.mpris.MediaPlayer2 interface: who the player is, raising and quitting.
class TMprisRootAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2")
    Q_PROPERTY(bool CanQuit READ CanQuit)
    Q_PROPERTY(bool CanRaise READ CanRaise)
    Q_PROPERTY(bool HasTrackList READ HasTrackList)
    Q_PROPERTY(QString Identity READ Identity)
    Q_PROPERTY(QString DesktopEntry READ DesktopEntry)
    Q_PROPERTY(QStringList SupportedUriSchemes READ SupportedUriSchemes)
    Q_PROPERTY(QStringList SupportedMimeTypes READ SupportedMimeTypes)
public:
    explicit TMprisRootAdaptor(TMprisService *service);

    bool CanQuit() const;
    bool CanRaise() const;
    bool HasTrackList() const { return false; }
    QString Identity() const { return QStringLiteral("Tunelark"); }
    // The desktop entry the file associations install: desktop widgets take the icon from it.
    QString DesktopEntry() const { return QStringLiteral("tunelark"); }
    QStringList SupportedUriSchemes() const { return {QStringLiteral("file")}; }
    QStringList SupportedMimeTypes() const;

public slots:
    void Raise();
    void Quit();

private:
    TMprisService *FService;
};
