// The backup window "数据备份": writes a copy of the data database to a file the user names.
#pragma once

#include "common/core/FormBase.h"

#include <QDialog>

namespace Ui {
class TLBakDBF;
}

// The backup window: writes a copy of the data database to a file the user names.
class TLBakDBF : public FormBase<TLBakDBF, QDialog, Ui::TLBakDBF> {
    Q_OBJECT
public:
    explicit TLBakDBF(QWidget* parent = nullptr);
    ~TLBakDBF() override;

public slots:
    void SpeedButton1Click(); // choose the target file
    void Button1Click();      // back up
    void Button3Click();      // help
};

extern TLBakDBF* LBakDBF;
