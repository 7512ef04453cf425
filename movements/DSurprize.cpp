/*
 * Lists the tables the movement query can browse and builds the query window around a
 * RecordQueryFrame that drives the form's tree, grid, splitter, status bar and tool buttons. The
 * frame reports the chosen table by its tag. The window shows that table's caption in its panel
 * and builds the report manager's caption from the panel text.
 */
#include "movements/DSurprize.h"

#include "common/core/CommandGuard.h"
#include "movements/MovementRecords.h"
#include "movements/RecordQuery.h"
#include "ui_DSurprize.h"

// Starts empty; its address goes to FormBase in the constructor.
TDSurprizeF* DSurprizeF = nullptr;

QList<RecordQueryTable> movementQueryTables() {
    // The table a movement writes its records into.
    auto tableOf = [](const movement::MovementRecord& record) { return record.writes.first().table; };
    // Tables that a movement record writes are taken from that record, so the query reads what the
    // movement stores; the others are named directly. A table's position in this list is the tag
    // the frame reports, so reordering changes which entry each menu choice maps to.
    QList<RecordQueryTable> tables = {
        {"N1", "学生异动明细查询", movement::kJournalTable},
        {"N2", "学生降级情况查询", "XDegrade"},
        {"N3", "学生跳级情况查询", "XSkipGrade"},
        {"N18", "学生转班情况查询", "XChgClass"},
        {"N4", "学生借入情况查询", "XInClassJ"},
        {"N8", "学生借出情况查询", tableOf(movement::lendOutRecord())},
        {"N9", "学生转入情况查询", "XInClassZ"},
        {"N10", "学生转出情况查询", tableOf(movement::transferOutRecord())},
        {"N12", "学生休学情况查询", tableOf(movement::suspensionRecord())},
        {"N13", "学生复学情况查询", "XResumeClass"},
        {"N14", "学生流失情况查询", tableOf(movement::lossRecord())},
        {"N15", "流失回收情况查询", "XUnLost"},
        {"N16", "学生死亡情况查询", tableOf(movement::deathRecord())},
        {"N17", "学生退学情况查询", tableOf(movement::leavingRecord())},
    };
    // Sets the journal entry N1 apart from the thirteen per-movement tables that follow it.
    tables.first().separatorAfter = true;
    return tables;
}

TDSurprizeF::TDSurprizeF(QWidget* parent) : FormBase(this, &DSurprizeF, parent) {
    setObjectName("DSurprizeF");
    StudentGridSetup setup;
    setup.titleFields = {QStringLiteral("StudentNo"), QStringLiteral("Name")};
    setup.filterFile = QStringLiteral("StudtnesYD.Flt");
    setup.reportFile = QStringLiteral("Surprize.rep");
    // Caption for a report made before any table is chosen, taken from the panel's starting text.
    setup.reportCaption = "报表管理器 -- " + ui->Panel2->text();
    Frame = new RecordQueryFrame({this, ui->TreeView1, ui->Splitter1, ui->DBGrid1, ui->StatusBar1, ui->ToolButton1,
                                  ui->ToolButton2, ui->ToolButton3, ui->ToolButton17, ui->ToolButton5, ui->ToolButton6,
                                  ui->ToolButton8, ui->ToolButton9, ui->ToolButton10},
                                 movementQueryTables(), setup);
    // The tag indexes the list from movementQueryTables; value() yields an empty caption for a tag
    // outside it, so nothing fails.
    Frame->onTableChosen = [this](int tag) { ui->Panel2->setText("〖" + Frame->tables().value(tag).caption + "〗"); };
    Frame->reportCaption = [this](int) { return "报表管理器 -- " + ui->Panel2->text(); };
    // Opened only after both callbacks are set, so any table choice reported while opening reaches
    // them.
    runGuarded(this, [this] { Frame->open(); });
}

TDSurprizeF::~TDSurprizeF() = default;
