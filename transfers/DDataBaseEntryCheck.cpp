/*
 * Shows a transfer file beside the local database so the user can pick what to merge. The file's
 * class tree gets a check box per unit, with units missing locally marked and checked in advance,
 * and picking a unit lists the student changes under it. Both databases stay open on the
 * file-level g_local and g_file connections until the dialog is destroyed, and one dialog is
 * reused across the files of an import. LoadDatabases must run before exec. On "确定",
 * CollectSelection turns the checks into SelectedUnits and SelectedStudents, and MergeSelected
 * applies them on connections of its own.
 */
#include "transfers/DDataBaseEntryCheck.h"

#include "common/core/ClassTree.h"
#include "common/core/CommandGuard.h"
#include "common/core/FormImages.h"
#include "common/core/LongWork.h"
#include "platform/Database.h"
#include "platform/DatabaseTools.h"
#include "platform/Dialogs.h"
#include "platform/ErrorLog.h"
#include "rollkeep/base/LDml.h"
#include "transfers/TransferFile.h"

#include "ui_DDataBaseEntryCheck.h"

#include <QApplication>
#include <QFileInfo>
#include <QMenu>
#include <QPainter>
#include <QSqlQuery>
#include <QTreeWidgetItemIterator>

// Holds the one dialog that ShowDataBaseEntryCheck reuses for every file; FreeDataBaseEntryCheck
// deletes it.
TDDataBaseEntryCheckF* DDataBaseEntryCheckF = nullptr;

namespace {

// The pictures of the change entries: 0 a boy, 1 unknown, 2 a girl.
QList<QIcon> studentImages() {
    QList<QIcon> images;
    // The order of the colours fixes the index that each change's image picks.
    for (const QColor color : {QColor(40, 90, 200), QColor(120, 120, 120), QColor(210, 60, 120)})
        images << DrawnIcon(16, [color](QPainter& p) {
            p.setPen(Qt::NoPen);
            p.setBrush(color);
            p.drawEllipse(QRectF(5, 1, 6, 6));
            p.drawRoundedRect(QRectF(3, 8, 10, 7), 3, 3);
        });
    return images;
}

// The image of a unit that is new to the local database: its class-tree image with a green mark.
QIcon newUnitImage(const QIcon& image) {
    // The green dot sits in the lower-right corner of the 16-pixel icon, drawn over the unit's own
    // image.
    return DrawnIcon(16, [image](QPainter& p) {
        p.drawPixmap(0, 0, image.pixmap(16, 16));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(30, 160, 60));
        p.drawEllipse(QRectF(9, 9, 7, 7));
    });
}

// Each side's connection lives as long as the dialog shows it.
struct Side {
    ProtectedDatabase database;
};

// Kept at file scope rather than in the dialog; the destructor closes both, and LoadDatabases
// reopens a side only when its path changes.
Side g_local, g_file;

// The unit code a tree node carries, or an empty string when the node has no node info.
QString nodeCode(const QTreeWidgetItem* node) {
    const ClassNodeInfoPtr info = nodeInfo(node);
    return info ? info->UnitCode : QString();
}

} // namespace

TDDataBaseEntryCheckF::TDDataBaseEntryCheckF(QWidget* parent) : FormBase(this, &DDataBaseEntryCheckF, parent) {
    // Panel1 is shown only while MergeSelected works.
    ui->Panel1->hide();
    ui->lvStudentcv->setContextMenuPolicy(Qt::CustomContextMenu);
    connectGuarded(ui->Button1, &QPushButton::clicked, this, &TDDataBaseEntryCheckF::Button1Click);
    connectGuarded(ui->Button2, &QPushButton::clicked, this, &TDDataBaseEntryCheckF::Button2Click);
    connectGuarded(ui->ctvImportUnit, &QTreeWidget::currentItemChanged, this,
                   &TDDataBaseEntryCheckF::ctvImportUnitChange);
    // Only leaves toggle on double-click; inner nodes are auto-tristate and follow their children.
    connectGuarded(ui->ctvImportUnit, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
        if (item && item->childCount() == 0)
            item->setCheckState(0, item->checkState(0) == Qt::Checked ? Qt::Unchecked : Qt::Checked);
    });
    connectGuarded(ui->lvStudentcv, &QTreeWidget::itemDoubleClicked, this, &TDDataBaseEntryCheckF::lvStudentcvDblClick);
    // Every check change in the list is copied back into changes_, so the marks survive switching
    // units.
    connectGuarded(ui->lvStudentcv, &QTreeWidget::itemChanged, this, [this] { rememberMarks(); });
    connectGuarded(ui->lvStudentcv, &QTreeWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        QMenu menu(this);
        menu.setObjectName("lvPopupMenu");
        const std::pair<const char*, const char*> items[] = {
            {"N1", "全部选择"}, {"N3", "反向选择"}, {"N2", "全部取消"}};
        // Tags 0, 1 and 2 mean all, invert and none, in that order, and N1Click reads them.
        int tag = 0;
        for (const auto& [name, caption] : items) {
            QAction* action = menu.addAction(caption);
            action->setObjectName(name);
            action->setData(tag++);
        }
        if (QAction* chosen = menu.exec(ui->lvStudentcv->viewport()->mapToGlobal(at)))
            runGuarded(this, [&] { N1Click(chosen->data().toInt()); });
    });
}

TDDataBaseEntryCheckF::~TDDataBaseEntryCheckF() {
    FreeTreeNodeData(ui->tvTargetUnit);
    FreeTreeNodeData(ui->ctvImportUnit);
    // Closing here means a dialog made for a later import opens both files again.
    g_local.database.close();
    g_file.database.close();
}

void TDDataBaseEntryCheckF::LoadDatabases(const QString& localPath, const QString& filePath) {
    // Does nothing when either file is missing, and the dialog keeps showing what it had.
    if (!QFileInfo(localPath).isFile() || !QFileInfo(filePath).isFile())
        return;
    // The file's password is derived from the system folder; the local database opens with no
    // password.
    password_ = transfers::transferPassword(rollkeep::LDmlF ? rollkeep::LDmlF->SystemDir : QString());
    // While loading_ is false, ctvImportUnitChange ignores the trees being rebuilt; it turns true
    // only at the end.
    loading_ = false;
    auto load = [&](Side& side, QString& last, const QString& path, const QString& password, QTreeWidget* tree,
                    const char* connection) {
        // The same path as last time keeps that side's tree and connection; an open failure throws
        // DbError out of LoadDatabases to its caller.
        if (path == last)
            return;
        last = path;
        FreeTreeNodeData(tree);
        tree->clear();
        QString error;
        if (!side.database.open(connection, path, password, &error))
            throw DbError(error);
        LoadClassTree(side.database.database(), tree, 1);
        if (tree->topLevelItemCount() > 0)
            tree->topLevelItem(0)->setExpanded(true);
    };
    load(g_local, localPath_, localPath, QString(), ui->tvTargetUnit, "transfer-check-local");
    load(g_file, filePath_, filePath, password_, ui->ctvImportUnit, "transfer-check-file");
    // Runs even when the file side was kept, so MarkNewUnits resets its checks on every load.
    for (QTreeWidgetItemIterator it(ui->ctvImportUnit); *it; ++it)
        (*it)->setFlags((*it)->flags() | Qt::ItemIsUserCheckable |
                        ((*it)->childCount() > 0 ? Qt::ItemIsAutoTristate : Qt::NoItemFlags));
    MarkNewUnits();
    ui->ctvImportUnit->expandAll();
    BuildChangeList();
    loading_ = true;
}

void TDDataBaseEntryCheckF::MarkNewUnits() {
    QSet<QString> local;
    // CodeKind 2 rows are left out, so a file unit that matches only such a row counts as new.
    QSqlQuery q =
        db::run(g_local.database.database(), "Select UnitCode from XClassStru where CodeKind<>2 order by UnitCode");
    while (q.next())
        local.insert(q.value(0).toString().toLower());
    // Parents before children: each leaf keeps its own mark and every inner node ends up reflecting its children.
    for (QTreeWidgetItemIterator it(ui->ctvImportUnit); *it; ++it) {
        // Codes compare without case: file unit ABC and local unit abc are the same unit.
        const bool known = local.contains(nodeCode(*it).toLower());
        if (!known)
            (*it)->setIcon(0, newUnitImage((*it)->icon(0)));
        (*it)->setCheckState(0, known ? Qt::Unchecked : Qt::Checked);
    }
}

void TDDataBaseEntryCheckF::BuildChangeList() {
    ui->lvStudentcv->clear();
    shown_.clear();
    changes_.clear();
    // With either side closed, no student changes are listed and none can be chosen.
    if (!g_local.database.isOpen() || !g_file.database.isOpen())
        return;
    try {
        // Built with default MergeOptions; the dialog's three flags matter only to the merge.
        transfers::TransferMerge engine(g_local.database.database(), g_file.database.database(), {});
        changes_ = engine.buildChangeList();
    } catch (const std::exception& e) {
        // On failure changes_ stays empty, because it is assigned only after buildChangeList
        // returns.
        showFailure(this, "测试并校验数据失败！请重试。", error_log::causeOf(e));
    }
}

void TDDataBaseEntryCheckF::SelectUnitInTree(const QString& code) {
    // The first node whose code matches, regardless of case, becomes current; with no match the
    // local tree is left as it was.
    for (QTreeWidgetItemIterator it(ui->tvTargetUnit); *it; ++it)
        if (nodeCode(*it).compare(code, Qt::CaseInsensitive) == 0) {
            ui->tvTargetUnit->setCurrentItem(*it);
            return;
        }
}

void TDDataBaseEntryCheckF::FillStudentChangeList(QTreeWidgetItem* node) {
    // Blocked because each new row's setCheckState emits itemChanged, which would run
    // rememberMarks against a half-built shown_.
    const QSignalBlocker block(ui->lvStudentcv);
    ui->lvStudentcv->clear();
    shown_.clear();
    if (!node)
        return;
    const QString code = nodeCode(node);
    // Built on the first call and kept from then on.
    static const QList<QIcon> images = studentImages();
    for (int i = 0; i < changes_.size(); ++i) {
        const transfers::StudentChange& change = changes_[i];
        // A prefix match: node code 01 lists the changes of unit 0102 and of every other unit
        // whose code begins with 01.
        if (!change.unitCode.startsWith(code, Qt::CaseInsensitive))
            continue;
        auto item = new QTreeWidgetItem(ui->lvStudentcv, {change.text});
        item->setIcon(0, imageAt(images, change.image));
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(0, change.checked ? Qt::Checked : Qt::Unchecked);
        // shown_[row] is that row's index in changes_, which rememberMarks relies on.
        shown_ << i;
    }
}

void TDDataBaseEntryCheckF::rememberMarks() {
    // Bounded by both counts, so a list and a shown_ of different lengths never index past either
    // one.
    for (int row = 0; row < ui->lvStudentcv->topLevelItemCount() && row < shown_.size(); ++row)
        changes_[shown_[row]].checked = ui->lvStudentcv->topLevelItem(row)->checkState(0) == Qt::Checked;
}

void TDDataBaseEntryCheckF::ctvImportUnitChange() {
    // Ignores tree changes until LoadDatabases has finished.
    if (!loading_)
        return;
    QTreeWidgetItem* node = ui->ctvImportUnit->currentItem();
    if (node)
        SelectUnitInTree(nodeCode(node));
    FillStudentChangeList(node);
}

void TDDataBaseEntryCheckF::lvStudentcvDblClick() {
    if (QTreeWidgetItem* item = ui->lvStudentcv->currentItem())
        item->setCheckState(0, item->checkState(0) == Qt::Checked ? Qt::Unchecked : Qt::Checked);
}

void TDDataBaseEntryCheckF::N1Click(int tag) {
    for (int row = 0; row < ui->lvStudentcv->topLevelItemCount(); ++row) {
        QTreeWidgetItem* item = ui->lvStudentcv->topLevelItem(row);
        // Tag 0 checks all rows, tag 1 inverts each row, and any other tag clears all of them;
        // each setCheckState reaches rememberMarks through itemChanged.
        const bool on = tag == 0 || (tag == 1 && item->checkState(0) != Qt::Checked);
        item->setCheckState(0, on ? Qt::Checked : Qt::Unchecked);
    }
}

void TDDataBaseEntryCheckF::CollectSelection() {
    SelectedUnits.clear();
    SelectedStudents.clear();
    QSet<QString> lowered;
    // Partly checked inner nodes count too, so a school with some checked classes is selected
    // along with those classes.
    for (QTreeWidgetItemIterator it(ui->ctvImportUnit); *it; ++it)
        if ((*it)->checkState(0) != Qt::Unchecked) {
            SelectedUnits.insert(nodeCode(*it));
            lowered.insert(nodeCode(*it).toLower());
        }
    // A student is taken only when it is checked and its own unit's node is selected: a checked
    // change in unit 0102 is dropped when node 0102 is unchecked, even if its school is partly
    // checked.
    for (const transfers::StudentChange& change : changes_)
        if (change.checked && lowered.contains(change.unitCode.toLower()))
            SelectedStudents.insert(transfers::studentKey(change.unitCode, change.studentNo));
}

bool TDDataBaseEntryCheckF::MergeSelected() {
    if (!g_local.database.isOpen() || !g_file.database.isOpen())
        return false;
    // Built from the flags that ShowDataBaseEntryCheck set before loading.
    const transfers::MergeOptions options{KeepPhotos, CardData, HealthData};
    ui->Panel1->show();
    try {
        // The merge works on connections of its own, off the window's thread.
        runLongWork(this, "正在转入……", [&](Progress& progress) {
            // Opens a fresh connection on the local path, since the worker cannot use g_local's
            // connection.
            WorkerConnection local(localPath_);
            ProtectedDatabase file;
            QString error;
            if (!local.database().isOpen())
                throw DbError(local.error());
            // The name is derived from the worker connection's name, so it differs from
            // transfer-check-file, which g_file still holds.
            if (!file.open(local.name() + "-file", filePath_, password_, &error))
                throw DbError(error);
            {
                // Scoped so that the engine is destroyed before file.close().
                transfers::TransferMerge engine(local.database(), file.database(), options);
                transfers::MergeHooks hooks;
                // The step text is ignored; only position and count drive the bar.
                hooks.progress = [&](const QString&, int position, int count) {
                    progress.setMaximum(count);
                    progress.setValue(position);
                };
                engine.mergeSelected(SelectedUnits, SelectedStudents, hooks);
            }
            file.close();
        });
    } catch (const std::exception& e) {
        ui->Panel1->hide();
        showFailure(this, "数据转入失败！请重试。", error_log::causeOf(e));
        return false;
    }
    ui->Panel1->hide();
    showInfo(this, "已成功转入到用户数据库！");
    return true;
}

void TDDataBaseEntryCheckF::Button1Click() {
    CollectSelection();
    // accept() runs whether or not the merge succeeded; any failure has already been shown.
    MergeSelected();
    accept();
}

void TDDataBaseEntryCheckF::Button2Click() {
    reject();
}

void ShowDataBaseEntryCheck(const QString& localDB, const QString& file, bool keepPhotos, bool cardData,
                            bool healthData) {
    // Made on the first call and reused after that; the new object is reached through
    // DDataBaseEntryCheckF, whose address the constructor passes to FormBase.
    if (!DDataBaseEntryCheckF)
        new TDDataBaseEntryCheckF(QApplication::activeWindow());
    TDDataBaseEntryCheckF* dialog = DDataBaseEntryCheckF;
    // Set before LoadDatabases and exec, so MergeSelected sees this file's choices.
    dialog->KeepPhotos = keepPhotos;
    dialog->CardData = cardData;
    dialog->HealthData = healthData;
    dialog->LoadDatabases(localDB, file);
    dialog->exec();
}

void FreeDataBaseEntryCheck() {
    // The destructor also closes both shared connections.
    delete DDataBaseEntryCheckF;
}
