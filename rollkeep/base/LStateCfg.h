// The student-state configuration "学生状态配置": the state each system action gives a student.
#pragma once

#include "common/core/FormBase.h"

#include <QDialog>

class QAction;
class QMenu;
class QTreeWidgetItem;

namespace Ui {
class TLStateCfgF;
}

// The student-state configuration "学生状态配置": every system action (XStateSet) with the state it gives a
// student; a popup menu of the states sets another. Each choice is written at once.
class TLStateCfgF : public FormBase<TLStateCfgF, QDialog, Ui::TLStateCfgF> {
    Q_OBJECT
public:
    explicit TLStateCfgF(QWidget* parent = nullptr);
    ~TLStateCfgF() override;

    QMenu* popupMenu() const { return PopupMenu1; }

public slots:
    void FormCreate();
    void PopupMenu1Popup();
    void SetActionState(QAction* item);
    void Button1Click();
    void Button3Click();

    void done(int result) override;

private:
    void FormClose();

    QMenu* PopupMenu1 = nullptr;
};

extern TLStateCfgF* LStateCfgF;
