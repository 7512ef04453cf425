/*
 * Places unassigned entrants into chosen target classes. Classes read from XClassStru fill
 * SourceClassView, and the user copies them into ClassListView. There each target gets a quota by
 * editing its first column and can be reordered by dragging. Button1Click checks the quotas and
 * the classes' number rules, then runs assignByScore or assignBySex with a sink that logs, reports
 * progress and collects the placed IDs. Each list shows a placeholder with class ID 0 when it has
 * no classes, and the checks skip items whose ID is 0. settingQuota_ makes the itemChanged handler
 * ignore the code's own writes.
 */
#include "roll/LSetClass.h"

#include "common/core/CommandGuard.h"
#include "common/core/Hourglass.h"
#include "common/core/LDmlBase.h"
#include "common/core/SharedRoutines.h"
#include "platform/DataSet.h"
#include "platform/Database.h"
#include "platform/Dialogs.h"
#include "roll/Admission.h"
#include "roll/LInClass.h"
#include "ui_LSetClass.h"

#include <QKeyEvent>
#include <QMenu>
#include <QStyle>

TLSetClassF* LSetClassF = nullptr;

namespace {
// Items without this data, such as the placeholders, read as class ID 0.
constexpr int kIdRole = Qt::UserRole;
const QString kNoTarget = QStringLiteral("没有目标班级。");

int classIdOf(const QTreeWidgetItem* item) {
    // A null item also gives 0, so callers may pass topLevelItem(0) of an empty list.
    return item ? item->data(0, kIdRole).toInt() : 0;
}
} // namespace

const QString& TLSetClassF::Unset() {
    static const QString text = QStringLiteral("未设置");
    return text;
}

TLSetClassF::TLSetClassF(StudentList students, QWidget* owner)
    : FormBase(this, &LSetClassF, owner), students_(std::move(students)) {
    setObjectName("LSetClassF");
    ui->Label5->setText(QString::number(students_.unplaced));
    ui->PageControl1->setCurrentIndex(0);
    ui->ClassListView->setColumnWidth(0, 110);
    // The viewport receives drag and drop, while the tree itself receives the Enter key.
    ui->ClassListView->viewport()->installEventFilter(this);
    ui->ClassListView->installEventFilter(this);
    ui->InfoListView->setColumnWidth(0, 500);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName("PopupMenu1");
    N2 = PopupMenu1->addAction(QStringLiteral("分配人数设置(&S)"));
    D1 = PopupMenu1->addAction(QStringLiteral("删        除(&D)"));
    N1 = PopupMenu1->addAction(QStringLiteral("清        除(&C)"));
    connect(N2, &QAction::triggered, this, &TLSetClassF::N2Click);
    connect(D1, &QAction::triggered, this, &TLSetClassF::D1Click);
    connect(N1, &QAction::triggered, this, &TLSetClassF::N1Click);
    // The menu entries are re-enabled or disabled each time the menu opens.
    connect(PopupMenu1, &QMenu::aboutToShow, this, &TLSetClassF::ClassListViewChange);
    connect(ui->ClassListView, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { PopupMenu1->popup(ui->ClassListView->viewport()->mapToGlobal(at)); });
    connect(ui->ClassListView, &QTreeWidget::itemSelectionChanged, this, &TLSetClassF::ClassListViewChange);
    // Double-clicking a selected target opens its quota editor.
    connect(ui->ClassListView, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
        if (item && item->isSelected())
            N2Click();
    });
    connectGuarded(ui->ClassListView, &QTreeWidget::itemChanged, this, &TLSetClassF::ClassListViewEdited);
    connect(ui->SpeedButton1, &QPushButton::clicked, this, &TLSetClassF::SpeedButton1Click);
    connect(ui->SpeedButton2, &QPushButton::clicked, this, &TLSetClassF::SpeedButton2Click);
    connectGuarded(ui->Button1, &QPushButton::clicked, this, &TLSetClassF::Button1Click);
    connect(ui->Button2, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->Button3, &QPushButton::clicked, this, [this] { RunHelpCommand(this); });
    connect(ui->Button4, &QPushButton::clicked, this, &QDialog::accept);

    // The classes, after a placeholder that goes once one is listed.
    auto* placeholder = new QTreeWidgetItem(QStringList{kNoTarget});
    ui->SourceClassView->addTopLevelItem(placeholder);
    runGuarded(this, [this] {
        QSqlQuery q = db::run(data(), "Select ID, UnitCode_c From XClassStru where CodeKind=1 order by UnitCode_c");
        const QIcon icon = style()->standardIcon(QStyle::SP_DirIcon);
        while (q.next()) {
            auto* item = new QTreeWidgetItem(QStringList{q.value(1).toString()});
            item->setIcon(0, icon);
            item->setData(0, kIdRole, q.value(0).toInt());
            ui->SourceClassView->addTopLevelItem(item);
        }
    });
    // The source placeholder stays only when the query listed no class.
    if (ui->SourceClassView->topLevelItemCount() > 1)
        delete placeholder;
    // Makes the first item current, whether it is the placeholder or the first class.
    ui->SourceClassView->setCurrentItem(ui->SourceClassView->topLevelItem(0));
    targetsChanged(QStringLiteral("请选择要加入的目标班级。"));
}

TLSetClassF::~TLSetClassF() = default;

QSqlDatabase TLSetClassF::data() const {
    TLDmlBase* dml = sharedDml();
    return dml ? dml->ADOConnTeacher() : QSqlDatabase();
}

// After every change of the targets: the placeholder when there are none, and the start button.
void TLSetClassF::targetsChanged(const QString& emptyHint) {
    QTreeWidget* list = ui->ClassListView;
    // The flag makes ClassListViewEdited ignore any itemChanged raised while the placeholder is
    // added.
    settingQuota_ = true;
    if (list->topLevelItemCount() == 0) {
        auto* placeholder = new QTreeWidgetItem(QStringList{kNoTarget, emptyHint});
        placeholder->setIcon(0, style()->standardIcon(QStyle::SP_MessageBoxWarning));
        // The placeholder is neither editable nor draggable.
        placeholder->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        list->addTopLevelItem(placeholder);
    }
    settingQuota_ = false;
    // A placeholder is only added to an empty list, so a real first row means there is at least
    // one target.
    ui->Button1->setEnabled(classIdOf(list->topLevelItem(0)) != 0);
    ClassListViewChange();
}

void TLSetClassF::removePlaceholder() {
    QTreeWidgetItem* first = ui->ClassListView->topLevelItem(0);
    // Only the first item needs checking, since the placeholder only ever goes into an empty list.
    if (first && classIdOf(first) == 0)
        delete first;
}

void TLSetClassF::addTarget(QTreeWidgetItem* classItem) {
    settingQuota_ = true;
    // Column 0 holds the quota, starting as the unset text; column 1 holds the class name.
    auto* target = new QTreeWidgetItem(QStringList{Unset(), classItem->text(0)});
    target->setData(0, kIdRole, classIdOf(classItem));
    // The last accepted quota text. setQuota puts it back when a typed value is refused.
    target->setData(0, Qt::UserRole + 1, Unset());
    target->setIcon(0, style()->standardIcon(QStyle::SP_FileIcon));
    target->setIcon(1, classItem->icon(0));
    target->setFlags(target->flags() | Qt::ItemIsEditable | Qt::ItemIsDragEnabled);
    ui->ClassListView->addTopLevelItem(target);
    settingQuota_ = false;
}

void TLSetClassF::AddTargetClasses(bool all) {
    QTreeWidget* targets = ui->ClassListView;
    QTreeWidgetItem* edit = nullptr;
    if (all) {
        // Drops the placeholder and every earlier target along with its quota.
        targets->clear();
        for (int i = 0; i < ui->SourceClassView->topLevelItemCount(); ++i)
            if (QTreeWidgetItem* c = ui->SourceClassView->topLevelItem(i); classIdOf(c) != 0)
                addTarget(c);
        edit = targets->topLevelItem(0);
    } else {
        QTreeWidgetItem* c = ui->SourceClassView->currentItem();
        // With the source placeholder current, nothing is added.
        if (classIdOf(c) == 0)
            return;
        // Duplicates are detected by class ID, not by name.
        for (int i = 0; i < targets->topLevelItemCount(); ++i)
            if (classIdOf(targets->topLevelItem(i)) == classIdOf(c)) {
                showInfo(this, QStringLiteral("此班级已在列表中！"));
                return;
            }
        addTarget(c);
        edit = targets->topLevelItem(targets->topLevelItemCount() - 1);
    }
    // addTarget appends, so a placeholder left from before is still first and is removed here.
    removePlaceholder();
    targetsChanged(QStringLiteral("请选择要加入的目标班级。"));
    // Opens the quota editor on the new target. If no class was added, the placeholder or null
    // fails this test and no editor opens.
    if (classIdOf(edit) != 0) {
        targets->setCurrentItem(edit);
        targets->editItem(edit, 0);
    }
}

void TLSetClassF::SpeedButton1Click() {
    AddTargetClasses(false);
    QTreeWidget* classes = ui->SourceClassView;
    // Advances the source selection so repeated clicks add the classes in order. With no current
    // item the index is -1, so the next item is 0.
    const int next = classes->indexOfTopLevelItem(classes->currentItem()) + 1;
    if (next < classes->topLevelItemCount())
        classes->setCurrentItem(classes->topLevelItem(next));
}

void TLSetClassF::SpeedButton2Click() {
    AddTargetClasses(true);
}

void TLSetClassF::ClassListViewChange() {
    // Setting a quota and deleting need a selected real target; clearing only needs a real target
    // in the list.
    const bool firstHasData = classIdOf(ui->ClassListView->topLevelItem(0)) != 0;
    const bool selected = !ui->ClassListView->selectedItems().isEmpty();
    N2->setEnabled(selected && firstHasData);
    D1->setEnabled(selected && firstHasData);
    N1->setEnabled(firstHasData);
}

void TLSetClassF::N2Click() {
    QTreeWidgetItem* item = ui->ClassListView->currentItem();
    if (classIdOf(item) != 0)
        ui->ClassListView->editItem(item, 0);
}

void TLSetClassF::D1Click() {
    // Deleting a null current item does nothing. If the list empties, the placeholder comes back
    // with a hint about the context menu.
    delete ui->ClassListView->currentItem();
    targetsChanged(QStringLiteral("在列表中单击鼠标右键可加入目标班级。"));
}

void TLSetClassF::N1Click() {
    ui->ClassListView->clear();
    targetsChanged(QStringLiteral("请选择要加入的目标班级。"));
}

bool TLSetClassF::setQuota(QTreeWidgetItem* target, const QString& text) {
    const QString old = target->data(0, Qt::UserRole + 1).toString();
    // A quota typed in full-width digits (５０) is the number it stands for.
    const std::optional<int> quota = typedInt(text);
    QString refusal;
    // "abc" is refused as not a number; "0" is refused as less than 1.
    if (!quota)
        refusal = QStringLiteral("只能为数字！");
    else if (*quota < 1)
        refusal = QStringLiteral("不能小于1！");
    // Writing the item's text raises itemChanged; the flag keeps ClassListViewEdited from calling
    // setQuota again.
    settingQuota_ = true;
    if (refusal.isEmpty()) {
        target->setText(0, QString::number(*quota));
        target->setData(0, Qt::UserRole + 1, QString::number(*quota));
    } else {
        // Puts back the unset text or the previous number.
        target->setText(0, old);
    }
    settingQuota_ = false;
    // Kept so the next Enter reopens the editor on the same target.
    refused_ = !refusal.isEmpty();
    if (refused_)
        showInfo(this, refusal);
    return !refused_;
}

void TLSetClassF::ClassListViewEdited(QTreeWidgetItem* item, int column) {
    // Ignores the code's own writes, edits of column 1 and the placeholder.
    if (settingQuota_ || column != 0 || classIdOf(item) == 0)
        return;
    setQuota(item, item->text(0));
}

void TLSetClassF::moveTarget(QTreeWidgetItem* target, QTreeWidgetItem* before) {
    QTreeWidget* list = ui->ClassListView;
    if (!target || !before || target == before)
        return;
    // The target is taken out first, then the index of before is looked up again. Moving A before
    // C in A, B, C gives B, A, C.
    QTreeWidgetItem* taken = list->takeTopLevelItem(list->indexOfTopLevelItem(target));
    list->insertTopLevelItem(list->indexOfTopLevelItem(before), taken);
    list->setCurrentItem(taken);
}

// The first-column text of every log line, in order.
QStringList TLSetClassF::logLines() const {
    QStringList lines;
    for (int i = 0; i < ui->InfoListView->topLevelItemCount(); ++i)
        lines << ui->InfoListView->topLevelItem(i)->text(0);
    return lines;
}

void TLSetClassF::Button1Click() {
    QList<admission::Target> targets;
    int total = 0;
    for (int i = 0; i < ui->ClassListView->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = ui->ClassListView->topLevelItem(i);
        // The placeholder is skipped. A target whose quota is still unset stops the run before
        // anything starts.
        if (classIdOf(item) == 0)
            continue;
        if (item->text(0) == Unset()) {
            showInfo(this, QStringLiteral("请先给所有班级分配学生名额！"));
            return;
        }
        // The quota is parsed the same way setQuota parsed it.
        targets.append({classIdOf(item), item->text(1), typedInt(item->text(0)).value_or(0)});
        total += targets.last().quota;
    }
    const int unplaced = students_.unplaced;
    // With 100 unplaced entrants and quotas of 40 and 70, the total of 110 is refused.
    if (unplaced < total) {
        showInfo(this, QStringLiteral("各个班级分配的学生名额总数不能大于未分班学生总数！"));
        return;
    }
    // Every target must be able to number its entrants before anybody is placed.
    for (const admission::Target& t : targets)
        if (!admission::classHasNumberRules(data(), t.classId)) {
            showInfo(this, QStringLiteral("班级[") + t.name +
                               QStringLiteral("]没有设置学号规则，不能给学生分配学号！请先设置班级的学号规则。"));
            return;
        }
    if (!askYesNo(this, QStringLiteral("真的要按照您的设置分班吗？")))
        return;
    ui->PageControl1->setCurrentIndex(1);
    ui->Label3->setText(QStringLiteral("正在进行分班处理……"));
    // qMax keeps the maximum at least 1. A range of 0 to 0 would turn the bar into a busy
    // indicator.
    ui->ProgressBar1->setMaximum(qMax(total, 1));
    ui->ProgressBar1->setValue(0);

    // The entrants placed leave the enrolment list when the assignment ends, also when it fails half-way.
    QList<qlonglong> placedIds;
    // The list may leave the removal callback unset, in which case nothing is removed.
    auto removePlaced = [&] {
        if (students_.removePlaced)
            students_.removePlaced(placedIds);
    };
    admission::AssignmentSink sink;
    sink.log = [this](const QString& line, int image) { AddLogLine(ui->InfoListView, line, image); };
    sink.placed = [&](qlonglong id) { placedIds << id; };
    sink.progress = [this](int done) { ui->ProgressBar1->setValue(done); };
    int placed = 0;
    {
        HourglassCursor hourglass;
        try {
            if (ui->RadioButton1->isChecked()) {
                placed = admission::assignByScore(data(), targets, unplaced, sink);
            } else {
                placed = admission::assignBySex(data(), targets, unplaced, sink);
            }
        } catch (...) {
            removePlaced();
            ui->Button4->setEnabled(true);
            throw;
        }
        removePlaced();
    }
    ui->Label3->setText(QStringLiteral("分班工作已完成！"));
    // Close (accept) becomes available only once a run has ended.
    ui->Button4->setEnabled(true);
    showInfo(this, QString::number(placed) + QStringLiteral("当前未分班学生的分班工作完成！"));
}

bool TLSetClassF::eventFilter(QObject* watched, QEvent* event) {
    QTreeWidget* list = ui->ClassListView;
    if (watched == list && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if ((key == Qt::Key_Return || key == Qt::Key_Enter)) {
            // Enter alternates between moving to the next target and editing its quota.
            if (refused_ || selectionMoved_) {
                refused_ = false;
                selectionMoved_ = false;
                N2Click();
            } else {
                const int n = list->topLevelItemCount();
                // Wraps around: with 3 targets and index 2 current, the next is (2 + 1) % 3 = 0. A
                // null current item gives index -1, so the next is 0.
                const int next = n ? (list->indexOfTopLevelItem(list->currentItem()) + 1) % n : 0;
                if (n)
                    list->setCurrentItem(list->topLevelItem(next));
                selectionMoved_ = true;
            }
            return true;
        }
    }
    if (watched == list->viewport()) {
        // A drop is accepted only when it comes from this list and lands on a real target.
        auto accepts = [list](QObject* source, const QPoint& at) {
            return source == list && classIdOf(list->itemAt(at)) != 0;
        };
        // The current item is moved to just above the item under the drop point.
        auto drop = [this, list](QObject*, const QPoint& at) { moveTarget(list->currentItem(), list->itemAt(at)); };
        if (handleItemDrop(event, accepts, drop))
            return true;
    }
    return QDialog::eventFilter(watched, event);
}
