/*
 * Checks that after InstallQtTranslations the standard Yes, No and Cancel buttons of a QMessageBox
 * read in Russian, comparing the texts with the mnemonic ampersand removed.
 */
#include "desktop/QtTranslations.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

TEST(QtTranslations, DialogButtonsSpeakRussian)
{
    ASSERT_TRUE(InstallQtTranslations(*qApp));
    QMessageBox box(QMessageBox::Question, "Отписка", "Отписаться?", QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    const auto text = [&](QMessageBox::StandardButton which) { return box.button(which)->text().remove('&'); };
    EXPECT_EQ(text(QMessageBox::Yes), "Да");
    EXPECT_EQ(text(QMessageBox::No), "Нет");
    EXPECT_EQ(text(QMessageBox::Cancel), "Отмена");
}

} // namespace
