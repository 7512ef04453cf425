// The kind chooser "构建统计" of Rollkeep's statistics centre: the seven kinds of statistic.
#pragma once

#include "common/core/FormBase.h"

#include <QDialog>

namespace Ui {
class TLNewTolalF;
}

// The kind chooser "构建统计" of Rollkeep's statistics centre: the seven kinds of statistic in their order.
class TLNewTolalF : public FormBase<TLNewTolalF, QDialog, Ui::TLNewTolalF> {
    Q_OBJECT
public:
    explicit TLNewTolalF(QWidget* owner = nullptr);
    ~TLNewTolalF() override;

    int SelectedKind = -1; // the chosen kind after "确定(&O)", -1 otherwise

public slots:
    void BitBtn1Click(); // "确定(&O)"
    void BitBtn3Click(); // "帮助(&H)"
    void ListView1Click();
};
