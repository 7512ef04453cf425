/*
 * A dialog for picking students of a class and generating card workbooks for them. setUp must run
 * first: it takes the controls, wires the buttons, lists, drag and drop and context menus, then
 * loads the class tree and selects its first leaf. Selecting a class node fills the left list
 * through LoadClassStudents and FillStudentList, with a placeholder row when the class has no
 * students. Students move between the two lists by buttons, double-clicks or drag, and afterMove
 * keeps the generate buttons and the chosen-count label in step with the right list. Generation
 * asks for a target with chooseTarget, then runGeneration shows progress, reports the result and
 * closes the dialog.
 */
#include "cards/CardStudentsDialog.h"

#include "common/core/ClassTree.h"
#include "common/core/CommandGuard.h"
#include "common/core/FormImages.h"
#include "common/core/ListDrag.h"
#include "common/core/UnitCodeRange.h"
#include "common/report/DDataToExcel.h"
#include "platform/Database.h"
#include "platform/Dialogs.h"
#include "rollkeep/base/LDml.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QSqlQuery>
#include <QStyle>
#include <QToolButton>
#include <QTreeWidget>

namespace {

// Dereferences the shared LDmlF without a check; setUp loads no tree when it is null.
rollkeep::TLDmlF& dml() {
    return *rollkeep::LDmlF;
}

const QString kNoStudent = QStringLiteral("没有学生");

// Index 0 marks a student row and index 1 the placeholder row; hasPlaceholder relies on index 1.
QList<QIcon> studentImages(const QWidget* w) {
    return {w->style()->standardIcon(QStyle::SP_FileIcon), w->style()->standardIcon(QStyle::SP_MessageBoxWarning)};
}

} // namespace

CardStudentsDialog::CardStudentsDialog(QWidget* parent) : QDialog(parent) {}

// Releases the per-node data of the class tree, and only when setUp has been given a tree.
CardStudentsDialog::~CardStudentsDialog() {
    if (c_.tree)
        FreeTreeNodeData(c_.tree);
}

void CardStudentsDialog::setUp(const Controls& controls) {
    c_ = controls;
    // The generate buttons stay disabled until the right list holds a student; afterMove enables
    // them.
    c_.gauge->hide();
    for (QPushButton* button : std::as_const(c_.generate))
        button->setEnabled(false);
    c_.close->setAutoDefault(false);
    for (QTreeWidget* list : {c_.left, c_.right}) {
        list->setColumnWidth(0, 72);
        list->setColumnWidth(1, 72);
        list->setDragDropMode(QAbstractItemView::DragDrop);
        list->viewport()->installEventFilter(this);
        auto* menu = new QMenu(list);
        const QStringList captions{QStringLiteral("全    选"), QStringLiteral("全    清"), QStringLiteral("反向选择")};
        // The menu's action index is the tag passed to SetListSelection: 0 selects all, 1 clears,
        // 2 inverts.
        for (int tag = 0; tag < captions.size(); ++tag)
            connect(menu->addAction(captions[tag]), &QAction::triggered, this,
                    [this, list, tag] { SetListSelection(list, tag); });
        connect(list, &QWidget::customContextMenuRequested, this,
                [list, menu](const QPoint& at) { menu->popup(list->viewport()->mapToGlobal(at)); });
    }
    auto moveRight = [this](bool all) {
        // Refusing an empty or placeholder-only left list keeps the placeholder row from ever
        // reaching the right list.
        if (c_.left->topLevelItemCount() == 0 || hasPlaceholder())
            return;
        if (all)
            SetListSelection(c_.left, 0);
        MoveSelectedItems(c_.left, c_.right);
    };
    auto moveLeft = [this](bool all) {
        if (all)
            SetListSelection(c_.right, 0);
        MoveSelectedItems(c_.right, c_.left);
    };
    connectGuarded(c_.moveOne, &QToolButton::clicked, this, [moveRight] { moveRight(false); });
    connectGuarded(c_.moveAll, &QToolButton::clicked, this, [moveRight] { moveRight(true); });
    connectGuarded(c_.backOne, &QToolButton::clicked, this, [moveLeft] { moveLeft(false); });
    connectGuarded(c_.backAll, &QToolButton::clicked, this, [moveLeft] { moveLeft(true); });
    connectGuarded(c_.left, &QTreeWidget::itemDoubleClicked, this, [moveRight] { moveRight(false); });
    connectGuarded(c_.right, &QTreeWidget::itemDoubleClicked, this, [moveLeft] { moveLeft(false); });
    connectGuarded(c_.close, &QPushButton::clicked, this, [this] { close(); });
    connectGuarded(c_.tree, &QTreeWidget::currentItemChanged, this, &CardStudentsDialog::TreeView1Change);

    if (!rollkeep::LDmlF)
        return;
    runGuarded(this, [this] {
        LoadClassTree(dml().ADOConnTeacher(), c_.tree, 1);
        QTreeWidgetItem* node = c_.tree->topLevelItem(0);
        if (!node)
            return;
        // treeReady_ is set before setCurrentItem so that the currentItemChanged it fires reaches
        // TreeView1Change and loads the students of the first leaf, reached by following first
        // children down.
        TitleText = node->text(0);
        while (node->childCount() > 0)
            node = node->child(0);
        treeReady_ = true;
        c_.tree->setCurrentItem(node);
        c_.tree->expandAll();
    });
    // Set again so that later tree changes are handled even when the guarded load found no top
    // node.
    treeReady_ = true;
}

bool CardStudentsDialog::hasPlaceholder() const {
    const QTreeWidgetItem* first = c_.left->topLevelItem(0);
    // A real student named like the placeholder still has a number in column 1 and image 0, so it
    // is not mistaken for the placeholder.
    return first && first->text(0) == kNoStudent && first->text(1).isEmpty() && itemImageIndex(first) == 1;
}

void CardStudentsDialog::TreeView1Change(QTreeWidgetItem* node) {
    if (!treeReady_ || !node)
        return;
    const ClassNodeInfoPtr info = nodeInfo(node);
    if (!info)
        return;
    UnitCode = info->UnitCode;
    // Only class nodes (CodeKind 1) load students; other nodes just record their UnitCode.
    if (info->CodeKind == 1) {
        ClassID = QString::number(info->ID);
        ClassCaption = node->text(0);
        LoadClassStudents();
    }
}

void CardStudentsDialog::LoadClassStudents() {
    FillStudentList();
    // The placeholder is not counted: a class of 30 students shows "[30]", while an empty class
    // shows the caption alone.
    const int count = c_.left->topLevelItemCount() - (hasPlaceholder() ? 1 : 0);
    c_.studentsLabel->setText(count > 0 ? QStringLiteral("所选班级学生：[%1]").arg(count)
                                        : QStringLiteral("所选班级学生："));
}

void CardStudentsDialog::FillStudentList() {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const auto restore = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
    // Clearing both lists drops the previous class's choices; afterMove then disables generation.
    c_.left->clear();
    c_.right->clear();
    const QList<QIcon> images = studentImages(this);
    // The students come from every class that matches the range condition built from UnitCode,
    // ordered by student number.
    const UnitCodeRange range = unitCodeRange(UnitCode, QStringLiteral("code"));
    QSqlQuery q = db::run(dml().ADOConnTeacher(),
                          QStringLiteral("SELECT Name, StudentNo FROM XStudents WHERE ClassID IN (SELECT ID FROM "
                                         "XClassStru WHERE ") +
                              range.condition + QStringLiteral(") ORDER BY StudentNo ASC"),
                          range.values);
    QList<QTreeWidgetItem*> items;
    while (q.next()) {
        auto* item = new QTreeWidgetItem({q.value(0).toString(), q.value(1).toString()});
        setItemImage(item, images, 0);
        items << item;
    }
    c_.left->addTopLevelItems(items);
    if (items.isEmpty())
        AddNoStudentItem();
    afterMove();
}

void CardStudentsDialog::AddNoStudentItem() {
    auto* item = new QTreeWidgetItem(c_.left, {kNoStudent});
    setItemImage(item, studentImages(this), 1);
}

void CardStudentsDialog::MoveSelectedItems(QTreeWidget* source, QTreeWidget* target) {
    QList<QTreeWidgetItem*> moved;
    // Selected items are collected before any are taken out, because taking an item shifts the
    // indexes of those after it.
    int first = -1;
    for (int i = 0; i < source->topLevelItemCount(); ++i)
        if (source->topLevelItem(i)->isSelected()) {
            moved << source->topLevelItem(i);
            if (first < 0)
                first = i;
        }
    if (moved.isEmpty())
        return;
    for (QTreeWidgetItem* item : moved) {
        source->takeTopLevelItem(source->indexOfTopLevelItem(item));
        item->setSelected(false);
        target->addTopLevelItem(item);
    }
    source->clearSelection();
    if (source->topLevelItemCount() > 0) {
        // Selection moves to where the first moved item stood, clamped to the end: moving rows 2
        // and 3 out of 5 leaves 3 rows, and row 2 becomes current.
        QTreeWidgetItem* current = source->topLevelItem(qMin(first, source->topLevelItemCount() - 1));
        source->setCurrentItem(current);
        current->setSelected(true);
    }
    afterMove();
}

void CardStudentsDialog::afterMove() {
    const int count = c_.right->topLevelItemCount();
    for (QPushButton* button : std::as_const(c_.generate))
        button->setEnabled(count > 0);
    c_.chosenLabel->setText(count > 0 ? c_.chosenCaption + QStringLiteral("[%1]").arg(count) : c_.chosenCaption);
}

void CardStudentsDialog::SetListSelection(QTreeWidget* list, int tag) {
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = list->topLevelItem(i);
        // Tag 2 inverts each row's own selection state.
        item->setSelected(tag == 0 ? true : tag == 1 ? false : !item->isSelected());
    }
}

bool CardStudentsDialog::eventFilter(QObject* watched, QEvent* event) {
    // A drop on the right list does nothing while the left one holds only the placeholder.
    if (c_.left && filterListDrag(watched, event, c_.left, c_.right, [this](QTreeWidget* from, QTreeWidget* to) {
            if (!(to == c_.right && hasPlaceholder()))
                runGuarded(this, [&] { MoveSelectedItems(from, to); });
        }))
        return true;
    return QDialog::eventFilter(watched, event);
}

card_workbook::Job CardStudentsDialog::jobFor(const QString& templateFile, const QString& target) const {
    card_workbook::Job job;
    // Templates are read from the SysExcel folder under the application folder.
    job.templatePath = QDir(dml().AppDir).filePath(QStringLiteral("SysExcel/") + templateFile);
    job.target = target;
    job.titleText = TitleText;
    // toLongLong gives 0 when no class has been selected yet.
    job.classId = ClassID.toLongLong();
    // Students are listed in the right list's order as name and number pairs.
    for (int i = 0; i < c_.right->topLevelItemCount(); ++i)
        job.students.push_back({c_.right->topLevelItem(i)->text(0), c_.right->topLevelItem(i)->text(1)});
    return job;
}

void CardStudentsDialog::generateInto(const QString& defaultName,
                                      const std::function<bool(const QString& target)>& generate) {
    const QString target = chooseTarget(defaultName);
    // The generator's result is ignored here; it runs only when a target was chosen.
    if (!target.isEmpty())
        generate(target);
}

QString CardStudentsDialog::chooseTarget(const QString& defaultName) {
    // A name typed without a suffix gets the workbook's before the choice checks it and asks whether it replaces a
    // file: the name checked and asked about is the one written.
    const QString chosen = chooseSaveFileIn(this, QStringLiteral("保存学籍卡片..."),
                                            QDir(dml().AppDir).filePath(QStringLiteral("UserExcel")), defaultName,
                                            QStringLiteral("Excel文档文件(*.xlsx)"), QStringLiteral("xlsx"));
    if (chosen.isEmpty())
        return {};
    // The chosen name with its extension replaced; a dot in a folder name is no extension. A name that had another
    // suffix is checked again as it is written.
    const QFileInfo info(chosen);
    const QString name = info.fileName();
    const qsizetype dot = name.lastIndexOf('.');
    // For example, "卡片.xls" becomes "卡片.xlsx" and "卡片" becomes "卡片.xlsx"; dot > 0 keeps a name
    // that only starts with a dot whole, so ".x" becomes ".x.xlsx".
    const QString target = QDir(info.path()).filePath((dot > 0 ? name.left(dot) : name) + QStringLiteral(".xlsx"));
    if (target != chosen && refuseWriteTarget(this, target))
        return {};
    // The save choice itself asks whether a file it was given replaces one that is there; only a workbook of another
    // name than the one chosen is asked about here.
    if (target != chosen && QFileInfo::exists(target) &&
        showMessageBox(this, QStringLiteral("提示"), QStringLiteral("已经存在你要保存的Excel文件，是否覆盖？"),
                       MsgIcon::Information, QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return {};
    return target;
}

bool CardStudentsDialog::runGeneration(
    const std::function<card_workbook::Result(const card_workbook::Progress&)>& generate, const QString& target) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    card_workbook::Result result;
    {
        // The guard restores the cursor when the generation ends, before any message box appears,
        // so no box is shown under the wait cursor.
        const auto restore = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
        result = generate([this](const QString& label, int position, int maximum) {
            c_.gauge->show();
            c_.gaugeLabel->setText(label);
            c_.gaugeBar->setMaximum(maximum);
            c_.gaugeBar->setValue(position);
            // repaint draws the gauge at once, because the generation runs on this thread and the
            // event loop does not run until it ends.
            c_.gauge->repaint();
        });
        c_.gauge->hide();
    }
    // On failure the dialog stays open with its choices, so the user can try again.
    if (!result.ok) {
        showFailure(this, result.message, result.cause);
        return false;
    }
    showMessageBox(this, QStringLiteral("提示"), result.message, MsgIcon::Information);
    // The box telling that the desktop did not open it comes once the window has gone: over the window it was opened
    // from.
    openExportedWorkbook(parentWidget() ? parentWidget() : this, target);
    close();
    return true;
}
