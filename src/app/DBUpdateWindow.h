#pragma once

#include "storage/SchemaUpgrade.h"

#include <QDialog>

// "Please wait" window shown while the database file is upgraded to the current revision.
class TDBUpdate : public QDialog, public ISchemaUpgradeView {
    Q_OBJECT
public:
    explicit TDBUpdate(QWidget *owner = nullptr);
    void ShowUpgrading() override;
    void HideUpgrading() override;
};
