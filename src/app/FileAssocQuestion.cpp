#include "app/FileAssocQuestion.h"

#include "app/MessageBox.h"
#include "storage/DB.h"
#include "support/BackgroundJob.h"
#include "support/Log.h"
#include "system/FileAssociations.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <iostream>
#include <memory>

namespace {

TFileAssociations Associations()
{
    return TFileAssociations(TDesktopPaths::ForUser(QCoreApplication::applicationFilePath()));
}

const QString QuestionText = QStringLiteral("Программа Tunelark обнаружила, что не является плеером по умолчанию для "
                                            "аудиофайлов. Хотите перейти в панель управления \"Сопоставление программ\", "
                                            "чтобы исправить это?");

} // namespace

void RegisterFileAssociations()
{
    try {
        Associations().Register();
    } catch (const std::exception &e) {
        std::cerr << "FileAssocReg: " << e.what() << std::endl;
    }
}

void RegisterAndMakeDefault(QWidget *owner)
{
    QPointer<QWidget> window(owner);
    // Kept until the next run: the job finishes on its own.
    static std::unique_ptr<TBackgroundJob> job;
    job = std::make_unique<TBackgroundJob>([window](TJobToken &token) {
        QString error;
        try {
            TFileAssociations associations = Associations();
            associations.Register();
            associations.MakeDefault();
        } catch (const std::exception &e) {
            error = QString::fromUtf8(e.what());
        }
        if (error.isEmpty())
            return;
        WriteLog(QStringLiteral("FileAssoc error: ") + error);
        token.Deliver([&] { ShowMessageBox(window, QMessageBox::Critical, QStringLiteral("Tunelark"), QStringLiteral("Error: ") + error); });
    });
}

void AskDefaultProgram(QWidget *owner, TDB &db)
{
    bool check = true;
    try {
        check = db.GetSetting(SettingsKeys::FileAssocCheck);
    } catch (const std::exception &e) {
        WriteLog(QStringLiteral("FileAssocCheck error: ") + QString::fromUtf8(e.what()));
    }
    // Without a screen nobody could answer.
    if (!check || qEnvironmentVariableIsSet("TUNELARK_HEADLESS"))
        return;
    const TFileAssociations associations = Associations();
    if (associations.Registered() && associations.IsDefault())
        return;

    bool yes = true;
    bool dontAsk = false;
    if (!IsNonInteractive()) {
        QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Tunelark"), QuestionText, QMessageBox::NoButton, owner);
        QPushButton *yesButton = box.addButton(QStringLiteral("Да"), QMessageBox::YesRole);
        box.addButton(QStringLiteral("No"), QMessageBox::NoRole);
        box.setDefaultButton(yesButton);
        auto *never = new QCheckBox(QStringLiteral("Больше не показывать это сообщение"), &box);
        box.setCheckBox(never);
        box.exec();
        yes = box.clickedButton() == yesButton;
        dontAsk = never->isChecked();
    }
    if (yes)
        RegisterAndMakeDefault(owner);
    if (dontAsk) {
        try {
            db.SetSetting(QString::fromLatin1(SettingsKeys::FileAssocCheck.Key), false);
        } catch (const std::exception &e) {
            WriteLog(QStringLiteral("FileAssocCheck error: ") + QString::fromUtf8(e.what()));
        }
    }
}
