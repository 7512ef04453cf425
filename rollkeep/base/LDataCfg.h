// The data-configuration window "数据属性配置": an empty list under a tool bar whose help and close act.
#pragma once

#include "common/core/FormBase.h"

#include <QDialog>

namespace Ui {
class TLDataCfgF;
}

// The data-configuration window "数据属性配置": a tool bar, an empty list and the status "准备。". Of its tool
// buttons only help and close act.
class TLDataCfgF : public FormBase<TLDataCfgF, QDialog, Ui::TLDataCfgF> {
    Q_OBJECT
public:
    explicit TLDataCfgF(QWidget* parent = nullptr);
    ~TLDataCfgF() override;

public slots:
    void ToolButton5Click(); // help
    void ToolButton7Click(); // close
};

extern TLDataCfgF* LDataCfgF;
