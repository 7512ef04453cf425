#pragma once

#include "common/core/FormBase.h"

#include <QDialog>

class QMenu;
class QTreeWidget;
class QTreeWidgetItem;

namespace Ui {
class TDStu_JKKpF;
}

// "生成学生健康卡": the health cards of chosen students of one class, filled into a copy of the health-card
// template.
class TDStu_JKKpF : public FormBase<TDStu_JKKpF, QDialog, Ui::TDStu_JKKpF> {
    Q_OBJECT
public:
    explicit TDStu_JKKpF(QWidget* parent = nullptr);
    ~TDStu_JKKpF() override;

    using FormBase::ui;

    QString TitleText;    // the top unit of the class tree
    QString UnitCode;     // of the last selected node
    QString ClassID;      // of the last selected class node
    QString ClassCaption; // of the last selected class node

    void LoadClassStudents();
    void FillStudentList();
    void AddNoStudentItem();
    void MoveSelectedItems(QTreeWidget* source, QTreeWidget* target);
    void SetListSelection(QTreeWidget* list, int tag);
    // Fills the cards into target; true once the workbook is saved.
    bool GenerateHealthCards(const QString& target);

public slots:
    void TreeView1Change(QTreeWidgetItem* node);
    void Button1Click();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void afterMove();
    bool hasPlaceholder() const;
    bool treeReady_ = false;
};

extern TDStu_JKKpF* DStu_JKKpF;
