// The unit dialog "选择统计单位" of the statistics that need nothing but units.
#pragma once

#include "common/core/FormBase.h"

#include <QDialog>
#include <QStringList>

class UnitSelection;

namespace Ui {
class TLSeleTtlClassF;
}

// The unit dialog "选择统计单位" of the statistics that need nothing but units; the caller sets the statistic's name
// as caption and reads the chosen units after the dialog closed.
class TLSeleTtlClassF : public FormBase<TLSeleTtlClassF, QDialog, Ui::TLSeleTtlClassF> {
    Q_OBJECT
public:
    explicit TLSeleTtlClassF(QWidget* owner = nullptr);
    ~TLSeleTtlClassF() override;

    QStringList UnitCodes; // the listed units' codes, in list order
    QStringList UnitNames; // their captions, in the same order
    bool Executed = false; // true after "执行(&E)"

    UnitSelection* units() const;

public slots:
    void BitBtn1Click(); // "执行(&E)"
};
