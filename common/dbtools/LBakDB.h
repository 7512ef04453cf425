#pragma once

#include <QDialog>

namespace Ui {
class TLBakDBF;
}

// The backup window: writes a copy of the data database to a file the user names.
class TLBakDBF : public QDialog {
    Q_OBJECT
public:
    explicit TLBakDBF(QWidget* parent = nullptr);
    ~TLBakDBF() override;

public slots:
    void SpeedButton1Click(); // choose the target file
    void Button1Click();      // back up
    void Button3Click();      // help

private:
    Ui::TLBakDBF* ui;
};

extern TLBakDBF* LBakDBF;
