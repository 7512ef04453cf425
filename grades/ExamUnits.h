// The lists that choose who takes part in an examination or register: units and student states.
#pragma once

#include <QList>
#include <QListWidget>
#include <QPointer>
#include <QSqlDatabase>
#include <QStringList>

class QTreeWidget;
class QTreeWidgetItem;

// The lists of the windows that choose who takes part in an examination or a register: the units (from a class
// tree, by button or by dragging a node) and the student states (ticked).
namespace grades {

// The units taking part. Each item shows a tree node's text and image and carries its record; a unit stands for
// every class whose UnitCode starts with its code. The context menu removes the selected units or all of them.
class UnitListWidget : public QListWidget {
    Q_OBJECT
public:
    explicit UnitListWidget(QWidget* parent = nullptr);

    // The tree whose nodes may be dragged here; drags from anywhere else are refused.
    void setSourceTree(QTreeWidget* tree);
    // Adds the node's unit; a unit already listed gives "不能加入已在列表中的班级单位！" and is not added twice.
    // False when nothing was added.
    bool AddUnitNode(const QTreeWidgetItem* node);
    // The selected node of the source tree, as the add button does.
    bool AddSelectedUnit();
    QStringList unitCodes() const;
    void DeleteSelected();
    void DeleteAll();

signals:
    void unitsChanged();

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    QPointer<QTreeWidget> tree_;
};

// The student states: one unticked item per code value of "学生状态" with the code's ID as data. The context menu
// ticks all, unticks all or turns the ticks round.
class StateCheckList : public QListWidget {
    Q_OBJECT
public:
    explicit StateCheckList(QWidget* parent = nullptr);

    // Fills the list from the code table. Throws DbError.
    void Load(const QSqlDatabase& data);
    QList<int> checkedIds() const;
    // 0 ticks every item, 1 unticks every item, 2 turns every tick round.
    void SetChecks(int mode);

signals:
    void checksChanged();
};

} // namespace grades
