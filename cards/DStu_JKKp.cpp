#include "cards/DStu_JKKp.h"

#include "cards/HealthCards.h"
#include "common/core/ClassTree.h"
#include "common/core/CommandGuard.h"
#include "common/core/FormImages.h"
#include "common/core/ListDrag.h"
#include "common/setup/CardTemplates.h"
#include "platform/Database.h"
#include "platform/Dialogs.h"
#include "platform/Spreadsheet.h"
#include "rollkeep/base/LDml.h"

#include "ui_DStu_JKKp.h"

#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QSqlQuery>

TDStu_JKKpF* DStu_JKKpF = nullptr;

namespace {

rollkeep::TLDmlF& dml() {
    return *rollkeep::LDmlF;
}

const QString kNoStudent = QStringLiteral("没有学生");

} // namespace

TDStu_JKKpF::TDStu_JKKpF(QWidget* parent) : FormBase(this, &DStu_JKKpF, parent) {
    ui->Gauge->hide();
    ui->Button1->setEnabled(false);
    ui->Button2->setAutoDefault(false);
    for (QTreeWidget* list : {ui->ListView1, ui->ListView2}) {
        list->setColumnWidth(0, 72);
        list->setColumnWidth(1, 72);
        list->setDragDropMode(QAbstractItemView::DragDrop);
        list->viewport()->installEventFilter(this);
        auto* menu = new QMenu(list);
        const QStringList captions{QStringLiteral("全    选"), QStringLiteral("全    清"), QStringLiteral("反向选择")};
        for (int tag = 0; tag < captions.size(); ++tag)
            connect(menu->addAction(captions[tag]), &QAction::triggered, this,
                    [this, list, tag] { SetListSelection(list, tag); });
        connect(list, &QWidget::customContextMenuRequested, this,
                [list, menu](const QPoint& at) { menu->popup(list->viewport()->mapToGlobal(at)); });
    }
    auto moveRight = [this](bool all) {
        if (ui->ListView1->topLevelItemCount() == 0 || hasPlaceholder())
            return;
        if (all)
            SetListSelection(ui->ListView1, 0);
        MoveSelectedItems(ui->ListView1, ui->ListView2);
    };
    auto moveLeft = [this](bool all) {
        if (all)
            SetListSelection(ui->ListView2, 0);
        MoveSelectedItems(ui->ListView2, ui->ListView1);
    };
    connectGuarded(ui->SpeedButton1, &QToolButton::clicked, this, [moveRight] { moveRight(false); });
    connectGuarded(ui->SpeedButton2, &QToolButton::clicked, this, [moveRight] { moveRight(true); });
    connectGuarded(ui->SpeedButton3, &QToolButton::clicked, this, [moveLeft] { moveLeft(false); });
    connectGuarded(ui->SpeedButton4, &QToolButton::clicked, this, [moveLeft] { moveLeft(true); });
    connectGuarded(ui->ListView1, &QTreeWidget::itemDoubleClicked, this, [moveRight] { moveRight(false); });
    connectGuarded(ui->ListView2, &QTreeWidget::itemDoubleClicked, this, [moveLeft] { moveLeft(false); });
    connectGuarded(ui->Button1, &QPushButton::clicked, this, &TDStu_JKKpF::Button1Click);
    connectGuarded(ui->Button2, &QPushButton::clicked, this, [this] { close(); });
    connectGuarded(ui->TreeView1, &QTreeWidget::currentItemChanged, this, &TDStu_JKKpF::TreeView1Change);

    if (!rollkeep::LDmlF)
        return;
    runGuarded(this, [this] {
        LoadClassTree(dml().ADOConnTeacher(), ui->TreeView1, 1);
        QTreeWidgetItem* node = ui->TreeView1->topLevelItem(0);
        if (!node)
            return;
        TitleText = node->text(0);
        while (node->childCount() > 0)
            node = node->child(0);
        treeReady_ = true;
        ui->TreeView1->setCurrentItem(node);
        ui->TreeView1->expandAll();
    });
    treeReady_ = true;
}

TDStu_JKKpF::~TDStu_JKKpF() {
    FreeTreeNodeData(ui->TreeView1);
}

bool TDStu_JKKpF::hasPlaceholder() const {
    const QTreeWidgetItem* first = ui->ListView1->topLevelItem(0);
    return first && first->text(0) == kNoStudent && first->text(1).isEmpty() && itemImageIndex(first) == 1;
}

void TDStu_JKKpF::TreeView1Change(QTreeWidgetItem* node) {
    if (!treeReady_ || !node)
        return;
    const ClassNodeInfoPtr info = nodeInfo(node);
    if (!info)
        return;
    UnitCode = info->UnitCode;
    if (info->CodeKind == 1) {
        ClassID = QString::number(info->ID);
        ClassCaption = node->text(0);
        LoadClassStudents();
    }
}

void TDStu_JKKpF::LoadClassStudents() {
    FillStudentList();
    const int count = ui->ListView1->topLevelItemCount() - (hasPlaceholder() ? 1 : 0);
    ui->Label2->setText(count > 0 ? QStringLiteral("所选班级学生：[%1]").arg(count) : QStringLiteral("所选班级学生："));
}

void TDStu_JKKpF::FillStudentList() {
    ui->ListView1->clear();
    ui->ListView2->clear();
    const QList<QIcon> images{style()->standardIcon(QStyle::SP_FileIcon),
                              style()->standardIcon(QStyle::SP_MessageBoxWarning)};
    QSqlQuery q = db::run(dml().ADOConnTeacher(),
                          QStringLiteral("SELECT Name, StudentNo FROM XStudents WHERE ClassID IN (SELECT ID FROM "
                                         "XClassStru WHERE UnitCode LIKE :code") +
                              db::kLikeEscape + QStringLiteral(") ORDER BY StudentNo ASC"),
                          {{QStringLiteral("code"), db::likeEscaped(UnitCode) + '%'}});
    QList<QTreeWidgetItem*> items;
    while (q.next()) {
        auto* item = new QTreeWidgetItem({q.value(0).toString(), q.value(1).toString()});
        setItemImage(item, images, 0);
        items << item;
    }
    ui->ListView1->addTopLevelItems(items);
    if (items.isEmpty())
        AddNoStudentItem();
    afterMove();
}

void TDStu_JKKpF::AddNoStudentItem() {
    auto* item = new QTreeWidgetItem(ui->ListView1, {kNoStudent});
    setItemImage(item,
                 {style()->standardIcon(QStyle::SP_FileIcon), style()->standardIcon(QStyle::SP_MessageBoxWarning)}, 1);
}

void TDStu_JKKpF::MoveSelectedItems(QTreeWidget* source, QTreeWidget* target) {
    QList<QTreeWidgetItem*> moved;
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
        QTreeWidgetItem* current = source->topLevelItem(qMin(first, source->topLevelItemCount() - 1));
        source->setCurrentItem(current);
        current->setSelected(true);
    }
    afterMove();
}

void TDStu_JKKpF::afterMove() {
    const int count = ui->ListView2->topLevelItemCount();
    ui->Button1->setEnabled(count > 0);
    ui->Label3->setText(count > 0 ? QStringLiteral("要生成健康卡的学生：[%1]").arg(count)
                                  : QStringLiteral("要生成健康卡的学生："));
}

void TDStu_JKKpF::SetListSelection(QTreeWidget* list, int tag) {
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = list->topLevelItem(i);
        item->setSelected(tag == 0 ? true : tag == 1 ? false : !item->isSelected());
    }
}

bool TDStu_JKKpF::eventFilter(QObject* watched, QEvent* event) {
    // A drop on the right list does nothing while the left one holds only the placeholder.
    return filterListDrag(watched, event, ui->ListView1, ui->ListView2,
                          [this](QTreeWidget* from, QTreeWidget* to) {
                              if (!(to == ui->ListView2 && hasPlaceholder()))
                                  runGuarded(this, [&] { MoveSelectedItems(from, to); });
                          }) ||
           FormBase::eventFilter(watched, event);
}

void TDStu_JKKpF::Button1Click() {
    const QString chosen = chooseSaveFile(this, QStringLiteral("保存学籍卡片..."),
                                          QDir(dml().AppDir).filePath(QStringLiteral("UserExcel/健康卡")),
                                          QStringLiteral("Excel文档文件(*.xlsx)"));
    if (chosen.isEmpty())
        return;
    // The chosen name with its extension replaced; a dot in a folder name is no extension.
    const QFileInfo info(chosen);
    const QString name = info.fileName();
    const qsizetype dot = name.lastIndexOf('.');
    const QString target = QDir(info.path()).filePath((dot > 0 ? name.left(dot) : name) + QStringLiteral(".xlsx"));
    if (QFileInfo::exists(target) &&
        showMessageBox(this, QStringLiteral("提示"), QStringLiteral("已经存在你要保存的Excel文件，是否覆盖？"),
                       MsgIcon::Information, QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool done = GenerateHealthCards(target);
    QApplication::restoreOverrideCursor();
    if (done)
        close();
}

bool TDStu_JKKpF::GenerateHealthCards(const QString& target) {
    health_cards::Job job;
    job.templatePath = QDir(dml().AppDir).filePath(QStringLiteral("SysExcel/") + card_templates::healthCardFileName());
    job.target = target;
    job.titleText = TitleText;
    job.classCaption = ClassCaption;
    job.classId = ClassID.toLongLong();
    for (int i = 0; i < ui->ListView2->topLevelItemCount(); ++i)
        job.students.push_back({ui->ListView2->topLevelItem(i)->text(0), ui->ListView2->topLevelItem(i)->text(1)});

    if (QFileInfo::exists(job.templatePath)) {
        ui->Gauge->show();
        ui->Label4->setText(QStringLiteral("正在关闭当前打开的Excel文档……"));
    }
    const health_cards::Result result =
        health_cards::generate(dml().ADOConnTeacher(), job, [this](const QString& label, int position, int maximum) {
            ui->Label4->setText(label);
            ui->Gauge1->setMaximum(maximum);
            ui->Gauge1->setValue(position);
            ui->Gauge->repaint();
        });
    ui->Gauge->hide();
    showMessageBox(this, QStringLiteral("提示"), result.message, MsgIcon::Information);
    if (!result.ok)
        return false;
    spreadsheet_program::open(target);
    return true;
}
