/*
 * Registers the program for audio files, checks whether it is the default player, and asks the
 * user to make it the default. Each step goes through a fresh TFileAssociations built for the
 * running executable. AskDefaultProgram reads the check setting and returns early when headless or
 * already the default. Otherwise it asks in a message box, unless the run is non-interactive. A
 * yes leads to RegisterAndMakeDefault, which runs the work on a TBackgroundJob and hands any error
 * and the done callback back through the job's token. RegisterFileAssociations does the
 * registration in place and prints any failure.
 */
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
#include <vector>

namespace {

// Builds a new object on each call from the per-user desktop paths of the running executable, so
// no state carries over between calls.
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

bool ProgramIsDefault()
{
    const TFileAssociations associations = Associations();
    // Registered is checked first, so IsDefault is only asked of a registered program.
    return associations.Registered() && associations.IsDefault();
}

void RegisterAndMakeDefault(QWidget *owner, std::function<void()> done)
{
    // A guarded pointer: if the owner is destroyed before the job delivers, window becomes null
    // rather than dangling.
    QPointer<QWidget> window(owner);
    // Kept while they run: a second run does not cut the first one's answer off.
    static std::vector<std::unique_ptr<TBackgroundJob>> jobs;
    // Finished jobs are removed only here, just before a new one is added, so the list holds at
    // most the jobs started since the last cleanup.
    std::erase_if(jobs, [](const auto &job) { return job->Finished(); });
    jobs.push_back(std::make_unique<TBackgroundJob>([window, done = std::move(done)](TJobToken &token) {
        // The worker only records the error text and logs it; the message box and done run inside
        // Deliver.
        QString error;
        try {
            TFileAssociations associations = Associations();
            associations.Register();
            associations.MakeDefault();
        } catch (const std::exception &e) {
            error = QString::fromUtf8(e.what());
        }
        if (!error.isEmpty())
            WriteLog(QStringLiteral("FileAssoc error: ") + error);
        // The error box is shown before done is called, so done runs after the user has seen any
        // failure.
        token.Deliver([&] {
            if (!error.isEmpty())
                ShowMessageBox(window, QMessageBox::Critical, QStringLiteral("Tunelark"), QStringLiteral("Error: ") + error);
            if (done)
                done();
        });
    }));
}

void AskDefaultProgram(QWidget *owner, TDB &db)
{
    // Defaults to asking when the setting cannot be read.
    bool check = true;
    try {
        check = db.GetSetting(SettingsKeys::FileAssocCheck);
    } catch (const std::exception &e) {
        WriteLog(QStringLiteral("FileAssocCheck error: ") + QString::fromUtf8(e.what()));
    }
    // Without a screen nobody could answer.
    if (!check || qEnvironmentVariableIsSet("TUNELARK_HEADLESS"))
        return;
    if (ProgramIsDefault())
        return;

    // In a non-interactive run no box is shown: yes stays true, so the program registers and makes
    // itself default without asking, and dontAsk stays false.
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
        // Any outcome other than a click on the yes button, such as closing the box, counts as no.
        yes = box.clickedButton() == yesButton;
        // The check box is read whatever the answer, so a no with it checked also stops future
        // questions.
        dontAsk = never->isChecked();
    }
    if (yes)
        RegisterAndMakeDefault(owner);
    if (dontAsk) {
        try {
            // The same key that GetSetting reads is written as false. If the write fails, the
            // failure is only logged and the question returns on the next run.
            db.SetSetting(QString::fromLatin1(SettingsKeys::FileAssocCheck.Key), false);
        } catch (const std::exception &e) {
            WriteLog(QStringLiteral("FileAssocCheck error: ") + QString::fromUtf8(e.what()));
        }
    }
}
