// The class-structure window "班级机构设置": the tree of units; rename, delete and set their dates and rules.
#pragma once

#include "common/core/FormBase.h"
#include "common/core/StatusHints.h"
#include "rollkeep/base/UnitStructure.h"

#include <QDialog>
#include <QHash>
#include <QIcon>
#include <QList>
#include <QSqlDatabase>
#include <QString>

class QAction;
class QLabel;
class QListWidgetItem;
class QMenu;
class QTreeWidgetItem;

namespace Ui {
class TLUnitSetF;
}

// The class-structure window "班级机构设置": the tree of units on the left (every unit but graduated classes), the
// shown children of the selected node as large icons on the right. Units are renamed in place, deleted with
// everything that hangs on them and given their dates and number rules through the property dialogs. The commands
// that create categories, classes and a category with its classes are complete but stay disabled in the window.
class TLUnitSetF : public FormBase<TLUnitSetF, QDialog, Ui::TLUnitSetF> {
    Q_OBJECT
public:
    explicit TLUnitSetF(QWidget* parent = nullptr);
    ~TLUnitSetF() override;

    // The proposed name of a new unit: for a class (classStyle) base + n + "班", for a category "新班级分类" + n,
    // with the smallest n from 1 that no item of the content list carries.
    QString MakeNewUnitName(const QString& base, bool classStyle) const;
    // Widens the codes below parentCode by one digit, in the database and in the records of the tree and the list.
    void WidenUnitCodes(const QString& parentCode);

    // The content list's item that is selected, or null.
    QListWidgetItem* selectedItem() const;
    QString statusText() const;

public slots:
    void TreeView1Change(QTreeWidgetItem* node);
    void ListView1DblClick(); // opens a school or category, or a class's properties; throws DbError as they do
    // Whether the item may be edited in place; clears the delete shortcut while its editor is open.
    bool ListView1Editing(QListWidgetItem* item);
    // The end of an in-place edit with the typed text: the rename rules. It runs inside the editor's commit, so its
    // messages come once the commit is over.
    void ListView1Edited(QListWidgetItem* item, const QString& text);
    void ListView1Change();
    void FormKeyUp(); // F2
    void PopupMenu1Popup() {}

    // The commands that work on the database throw DbError; the controls and menu items reach them through guarded
    // connections.
    void ToolButton1Click();         // top-unit properties
    void ToolButton3Click(int kind); // new category (0) or class (1)
    void ToolButton5Click();         // delete
    void ToolButton13Click();        // grade properties
    void ToolButton9Click();         // class properties
    void ToolButton11Click();        // up one level
    void ToolButton7Click();         // help
    void ToolButton8Click();         // close

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormCreate();
    void FillContentList();
    void ShowAppHint(const QString& hint);
    // One unit of the kind below the selected node, without starting its in-place edit. Null when a check refused
    // it or the category dialog was cancelled.
    QListWidgetItem* createUnit(int kind);
    QListWidgetItem* addContentItem(const UnitRow& row);
    void addPlaceholder();
    QTreeWidgetItem* treeChildById(QTreeWidgetItem* node, int id) const;
    QTreeWidgetItem* treeNodeById(int id) const;
    // Gives the tree nodes and list items whose units have new codes those codes.
    void applyNewCodes(const QHash<int, QString>& codes);
    void startEditing(QListWidgetItem* item);
    QSqlDatabase data() const;

    QMenu* PopupMenu1 = nullptr;
    QAction* N5 = nullptr; // 上一级
    QAction* K1 = nullptr; // 新建分类
    QAction* C1 = nullptr; // 新建班级
    QAction* D1 = nullptr; // 删除
    QAction* N1 = nullptr; // 教委属性
    QAction* I1 = nullptr; // 年级属性
    QAction* N6 = nullptr; // 班级属性
    QLabel* statusPanel0_ = nullptr;
    QList<QIcon> listImages_; // 32 x 32, by UnitListImageIndex
    QList<QIcon> treeImages_;

    QList<UnitRow> rows_;    // the shown children of the selected node
    QString nodeCaption_;    // caption of the selected tree node, the base of new class names
    bool treeReady_ = false; // off while the tree loads
    StatusTipForwarder statusTips_{this, [this](const QString& hint) { ShowAppHint(hint); }};
};

extern TLUnitSetF* LUnitSetF;
