// The reward and punishment query "学生奖励处罚查询": browse, filter and print rewards or punishments.
#pragma once

#include "common/core/FormBase.h"

#include <QDialog>

class RecordQueryFrame;

namespace Ui {
class TDHortPunishF;
}

// The reward and punishment query "学生奖励处罚查询": the rewards (tab 0) or the punishments (tab 1) of the
// students of the unit selected in the class tree, read-only, sorted, filtered and printed.
class TDHortPunishF : public FormBase<TDHortPunishF, QDialog, Ui::TDHortPunishF> {
    Q_OBJECT
public:
    explicit TDHortPunishF(QWidget* parent = nullptr);
    ~TDHortPunishF() override;

    RecordQueryFrame* Frame = nullptr;

public slots:
    void PageChange(int index);
};

extern TDHortPunishF* DHortPunishF;
