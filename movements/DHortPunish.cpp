/*
 * Builds the reward and punishment query window: one tab per query table, each table taken from
 * the first write of the reward or punishment movement record, with the same six sortable columns.
 * The constructor adds the tabs in table order, hands the widgets, tables and a grid setup to a
 * RecordQueryFrame, and links the two both ways. A tab change chooses the frame's table, and the
 * frame's own choice sets the tab with signals blocked, so neither change echoes back.
 */
#include "movements/DHortPunish.h"

#include "common/core/CommandGuard.h"
#include "movements/MovementRecords.h"
#include "movements/RecordQuery.h"
#include "ui_DHortPunish.h"

#include <QSignalBlocker>

// Starts null; its address goes to FormBase in the constructor.
TDHortPunishF* DHortPunishF = nullptr;

namespace {

// The grid of a tab: student number, name, kind, unit, date and note, every column a sort order.
QList<DictColumn> conductColumns(const QString& word, const QString& dateColumn) {
    // Every column is sortable and typed as text unless a type is passed; only the date column
    // passes one.
    auto column = [](const QString& field, const QString& caption, int width, const QString& type = "文本") {
        DictColumn c;
        c.fieldName = field;
        c.caption = caption;
        c.width = width;
        c.dataType = type;
        c.canIndex = true;
        return c;
    };
    return {column("StudentNo", "学号", 80),
            column("Name", "姓名", 96),
            column("Kind", word + "种类", 120),
            column("ByUnit", word + "单位", 120),
            column(dateColumn, word + "日期", 112, "日期"),
            column("Note", "备注", 180)};
}

// The order is the tab order: tab 0 is rewards, tab 1 punishments, and PageChange passes the tab
// index straight to chooseTable.
QList<RecordQueryTable> conductTables() {
    const movement::MovementRecord& hortation = movement::hortationRecord();
    const movement::MovementRecord& punish = movement::punishRecord();
    return {{"N1", "学生奖励情况", hortation.writes.first().table, conductColumns("奖励", hortation.dateColumn)},
            {"N2", "学生处罚情况", punish.writes.first().table, conductColumns("处罚", punish.dateColumn)}};
}

} // namespace

TDHortPunishF::TDHortPunishF(QWidget* parent) : FormBase(this, &DHortPunishF, parent) {
    setObjectName("DHortPunishF");
    const QList<RecordQueryTable> tables = conductTables();
    for (const RecordQueryTable& t : tables)
        ui->Page->addTab(t.caption);
    // The tabs come after the layout was made: the bar takes their height now.
    ui->Page->setExpanding(false);
    ui->Page->setMinimumHeight(ui->Page->sizeHint().height());

    StudentGridSetup setup;
    setup.titleFields = {QStringLiteral("StudentNo"), QStringLiteral("Name")};
    setup.titleColour = QColor(0xD1, 0xDE, 0xE0); // 14737361
    setup.titleFont = false;
    setup.filterFile = QStringLiteral("StudtnesJC.Flt");
    setup.reportFile = QStringLiteral("HortPunish.rep");
    setup.reportCaption = "报表管理器 -- " + tables.first().caption;
    Frame = new RecordQueryFrame({this, ui->TreeView1, ui->Splitter1, ui->DBGrid1, ui->StatusBar1, ui->ToolButton1,
                                  ui->ToolButton2, ui->ToolButton3, ui->ToolButton11, ui->ToolButton5, ui->ToolButton6,
                                  ui->ToolButton8, ui->ToolButton9, ui->ToolButton10},
                                 tables, setup);
    // The report caption follows the tab of the chosen table; setup.reportCaption only names the
    // first.
    Frame->reportCaption = [this](int tag) { return "报表管理器 -- " + ui->Page->tabText(tag); };
    Frame->onTableChosen = [this](int tag) {
        // Blocking the bar's signals keeps setCurrentIndex from firing PageChange, which would
        // call chooseTable again.
        const QSignalBlocker blocker(ui->Page);
        ui->Page->setCurrentIndex(tag);
    };
    connectGuarded(Frame->L1, &QAction::triggered, this, [this] { Frame->runFilter(); });
    connectGuarded(ui->Page, &QTabBar::currentChanged, this, &TDHortPunishF::PageChange);
    runGuarded(this, [this] { Frame->open(); });
}

TDHortPunishF::~TDHortPunishF() = default;

void TDHortPunishF::PageChange(int index) {
    Frame->chooseTable(index);
}
