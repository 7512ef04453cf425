#pragma once

#include "cards/TotalWizard.h"

#include <memory>

class QMenu;
class QTreeWidget;
struct StudBaseField;

namespace Ui {
class TLTStudBaseF;
}

// The basic-data statistic wizard "学生基本情况数据统计": units, then the columns of the student table to group
// the students by.
class TLTStudBaseF : public TotalWizard {
    Q_OBJECT
public:
    explicit TLTStudBaseF(QWidget* owner = nullptr);
    ~TLTStudBaseF() override;

    // The checked columns, in list order.
    QList<StudBaseField> checkedFields() const;

public slots:
    void ExecuteClick() override;
    void CheckAll();
    void InvertChecks();
    void UncheckAll();

private:
    void fillColumns();

    std::unique_ptr<Ui::TLTStudBaseF> ui;
    QMenu* PopupMenu2 = nullptr;
};
