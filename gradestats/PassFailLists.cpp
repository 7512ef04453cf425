/*
 * Reads an examination's tested subjects and pass lines, then decides for each score row whether
 * it passes every tested subject or which subjects it failed. It fills the pass or fail list
 * DataSet from a score DataSet. A caller first defines the list's table with DefinePassTable or
 * DefineFailTable, then fills it with FillPassList or FillFailList. The fill empties only the
 * rows, so the table must already be defined. TPassFailListF shows such a list through ListModel
 * in a read-only grid, with print and Excel export over the grid's shown columns and two status
 * panels for the count texts.
 */
#include "gradestats/PassFailLists.h"

#include "common/core/CommandGuard.h"
#include "common/core/GridColumns.h"
#include "common/core/LDmlBase.h"
#include "common/core/SharedRoutines.h"
#include "common/report/DDataToExcel.h"
#include "common/report/LRepGrid.h"
#include "common/report/RepInfo.h"
#include "platform/DataSetModel.h"
#include "platform/Database.h"
#include "platform/Dialogs.h"

#include "ui_PassFailLists.h"

#include <QHeaderView>
#include <QLabel>
#include <QSqlQuery>
#include <QStyle>
#include <QToolBar>
#include <cmath>
#include <functional>
#include <optional>

namespace gradestats {

namespace {

// Fail-list column names shared by DefineFailTable and FillFailList, so both name the same fields.
const QString kFailCount = QStringLiteral("未及格科目数");
const QString kFailDetail = QStringLiteral("未及格科目明细");

// The subjects of the examination under a condition, in their order, with their pass lines' texts.
QSqlQuery scoredSubjects(const QSqlDatabase& data, int examId, const QString& condition) {
    // condition is appended inside the Where clause after a closing parenthesis, so a non-empty
    // condition must begin with ' and'. Only subjects with SubjectKind 0 are read, ordered by ID.
    return db::run(data,
                   "Select SubjectName_c, PassPoint From CSubjects Where (ExamID=:ExamID) and (SubjectKind = 0)" +
                       condition + " Order By ID",
                   {{"ExamID", examId}});
}

// The score of a tested subject in a row, and whether it is empty.
struct Score {
    // text is the cell's displayed text and whole is WholeScore of its value; an empty text marks
    // a missing score.
    QString text;
    int whole = 0;
};
Score scoreOf(const DataSet& scores, int row, int column) {
    const QVariant value = scores.value(row, column);
    // WholeScore throws ConversionError when the cell is not a number.
    return {scores.text(row, column), WholeScore(value)};
}

QList<int> testedColumns(const DataSet& scores, const QList<TestedSubject>& tested) {
    QList<int> columns;
    for (const TestedSubject& t : tested) {
        // Each tested subject must be a column of the score rows; a missing one throws
        // DataSetError before the row is judged.
        const int column = scores.columnIndex(t.name);
        if (column < 0)
            throw DataSetError(QStringLiteral("没有找到字段 '%1'。").arg(t.name));
        columns << column;
    }
    return columns;
}

// The list's fields in the score rows, by name.
QList<int> sourceColumns(const DataSet& scores, const QStringList& fields) {
    QList<int> columns;
    for (const QString& field : fields) {
        // Resolving every column here, before fillList runs, means a missing field throws while
        // the list still holds its old rows.
        const int column = scores.columnIndex(field);
        if (column < 0)
            throw DataSetError(QStringLiteral("没有找到字段 '%1'。").arg(field));
        columns << column;
    }
    return columns;
}

} // namespace

QList<TestedSubject> TestedSubjects(const QSqlDatabase& data, int examId) {
    // Subjects with InputKind 1 are left out. The pass-line text is trimmed and must parse as a
    // whole number, so '60' gives 60, while '59.5' or an empty text throws ConversionError.
    QSqlQuery q = scoredSubjects(data, examId, QStringLiteral(" and (InputKind <> 1)"));
    QList<TestedSubject> tested;
    while (q.next()) {
        const QString line = q.value(1).toString();
        bool ok = false;
        const int passLine = line.trimmed().toInt(&ok);
        if (!ok)
            throw ConversionError(line);
        tested.append({q.value(0).toString(), passLine});
    }
    return tested;
}

QStringList ScoredSubjects(const QSqlDatabase& data, int examId) {
    // Uses no extra condition, so every scored subject becomes a pass-list column, including those
    // TestedSubjects leaves out.
    QSqlQuery q = scoredSubjects(data, examId, QString());
    QStringList names;
    while (q.next())
        names << q.value(0).toString();
    return names;
}

int WholeScore(const QVariant& score) {
    if (score.isNull())
        return 0;
    const QString text = score.toString().trimmed();
    if (text.isEmpty())
        return 0;
    bool ok = false;
    const double value = text.toDouble(&ok);
    // Limiting the magnitude to 2e9 keeps the rounded value inside int's range; NaN, infinities
    // and larger values throw ConversionError instead.
    if (!ok || !std::isfinite(value) || std::fabs(value) > 2e9)
        throw ConversionError(text);
    return int(std::nearbyint(value)); // the default rounding: halves to the even neighbour
}

FailedSubjects FailedSubjectsOf(const DataSet& scores, int row, const QList<TestedSubject>& tested) {
    const QList<int> columns = testedColumns(scores, tested);
    FailedSubjects failed;
    for (qsizetype i = 0; i < tested.size(); ++i) {
        const Score s = scoreOf(scores, row, columns[i]);
        // A subject passes only with a non-empty score that reaches its line. For example, lines
        // of 60 for 语文 and 数学 with scores '45' and empty give count 2 and detail '语文:45;数学: 0'. A
        // score of '59.5' rounds to 60 and passes.
        if (!s.text.isEmpty() && s.whole >= tested[i].passLine)
            continue;
        ++failed.count;
        failed.detail += tested[i].name + (s.text.isEmpty() ? QStringLiteral(": 0") : ':' + s.text) + ';';
    }
    // chop removes the trailing ';'; with no failure the detail is empty and nothing is chopped.
    failed.detail.chop(failed.count > 0 ? 1 : 0);
    return failed;
}

bool PassesAll(const DataSet& scores, int row, const QList<TestedSubject>& tested) {
    const QList<int> columns = testedColumns(scores, tested);
    for (qsizetype i = 0; i < tested.size(); ++i)
        if (WholeScore(scores.value(row, columns[i])) < tested[i].passLine)
            return false;
    return true;
}

void DefinePassTable(DataSet* list, const QStringList& scoredSubjects) {
    // The table is rebuilt from nothing. A subject whose name is already a column, such as a
    // repeated subject, adds no second column.
    list->clear();
    list->setLogChanges(false);
    list->addColumn("Name", DataSet::Type::Text, 12);
    list->addColumn("StudentNo", DataSet::Type::Text, 15);
    list->addColumn("ExamNumber", DataSet::Type::Text, 15);
    for (const QString& subject : scoredSubjects)
        if (list->columnIndex(subject) < 0)
            list->addColumn(subject, DataSet::Type::Float);
}

void DefineFailTable(DataSet* list) {
    list->clear();
    list->setLogChanges(false);
    list->addColumn("Name", DataSet::Type::Text, 12);
    list->addColumn("StudentNo", DataSet::Type::Text, 15);
    list->addColumn("ExamNumber", DataSet::Type::Text, 15);
    list->addColumn(kFailCount, DataSet::Type::Integer);
    // The detail is kept whole, however many subjects failed; the width is what the column shows.
    list->addColumn(kFailDetail, DataSet::Type::Text, 256);
}

namespace {

// Fills a list with the values rowValues gives for each score row (none: the row is left out), its views told once
// at the end whatever happens.
void fillList(const DataSet& scores, DataSet* list,
              const std::function<std::optional<QVariantMap>(int row)>& rowValues) {
    // emptyRows keeps the columns set by DefinePassTable or DefineFailTable. Controls are
    // re-enabled on the normal path, and also before rethrowing when rowValues or appendRow
    // throws, so a failed fill never leaves the views disabled.
    list->emptyRows();
    list->disableControls();
    try {
        for (int row = 0; row < scores.rowCount(); ++row)
            if (const std::optional<QVariantMap> values = rowValues(row))
                list->appendRow(*values);
    } catch (...) {
        list->enableControls();
        throw;
    }
    list->enableControls();
}

} // namespace

void FillPassList(const DataSet& scores, const QList<TestedSubject>& tested, DataSet* list) {
    // Every column of the pass list, the key fields and each subject column, is copied from the
    // same-named score column, so all of them must exist in the score rows.
    const QStringList fields = list->columnNames();
    const QList<int> from = sourceColumns(scores, fields);
    fillList(scores, list, [&](int row) -> std::optional<QVariantMap> {
        if (!PassesAll(scores, row, tested))
            return std::nullopt;
        QVariantMap values;
        for (qsizetype i = 0; i < fields.size(); ++i)
            values.insert(fields[i], scores.value(row, from[i]));
        return values;
    });
}

void FillFailList(const DataSet& scores, const QList<TestedSubject>& tested, DataSet* list) {
    // Only the key fields are copied from the score row. The count and detail come from
    // FailedSubjectsOf, and a row with no failed subject is skipped.
    const QStringList copied{"Name", "StudentNo", "ExamNumber"};
    const QList<int> from = sourceColumns(scores, copied);
    fillList(scores, list, [&](int row) -> std::optional<QVariantMap> {
        const FailedSubjects failed = FailedSubjectsOf(scores, row, tested);
        if (failed.count == 0)
            return std::nullopt;
        QVariantMap values{{kFailCount, failed.count}, {kFailDetail, failed.detail}};
        for (qsizetype i = 0; i < copied.size(); ++i)
            values.insert(copied[i], scores.value(row, from[i]));
        return values;
    });
}

QString TakersText(int rows) {
    // Status-panel texts, each filled with a row count.
    return QStringLiteral("[当前单位] 有 [%1] 个学生参加考试。").arg(rows);
}

QString PassedText(int rows) {
    return QStringLiteral("[%1] 个学生所有科目均及格。").arg(rows);
}

QString FailedText(int rows) {
    return QStringLiteral("[%1] 个学生有未及格科目。").arg(rows);
}

} // namespace gradestats

// ---- The window

namespace {

const QColor kKeyColumnColour(0xE4, 0xE6, 0xCC);
// The key fields in display order: DefineColumns places them first, and ListModel paints their
// cells with kKeyColumnColour.
const QStringList kKeyFields = {"StudentNo", "Name", "ExamNumber"};

// The list's model: the key columns coloured, every cell left-aligned, read-only.
class ListModel : public DataSetModel {
public:
    using DataSetModel::DataSetModel;
    QVariant data(const QModelIndex& index, int role) const override {
        // Every cell is left-aligned and vertically centred. Only key-field columns get a
        // background, and all other roles fall through to DataSetModel.
        if (role == Qt::TextAlignmentRole)
            return int(Qt::AlignLeft | Qt::AlignVCenter);
        if (role == Qt::BackgroundRole)
            return kKeyFields.contains(fieldName(index.column())) ? QVariant(kKeyColumnColour) : QVariant();
        return DataSetModel::data(index, role);
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override {
        // Clearing ItemIsEditable keeps the grid read-only whatever the dataset allows.
        return DataSetModel::flags(index) & ~Qt::ItemIsEditable;
    }
};

} // namespace

TPassFailListF::TPassFailListF(QWidget* owner) : FormBase(this, nullptr, owner) {
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    // The window owns the dataset and shows it through ListModel. Each entry of buttons becomes a
    // tool-bar action with an icon and tooltip but no text, connected through connectGuarded to
    // its handler.
    ClientDataSet1 = new DataSet(this);
    ClientDataSet1->setObjectName("ClientDataSet1");
    DataSource1 = new ListModel(ClientDataSet1, this);
    DataSource1->setObjectName("DataSource1");
    ui->DBGrid1->setModel(DataSource1);
    const struct {
        const char* name;
        const char* hint;
        QStyle::StandardPixmap image;
        void (TPassFailListF::*handler)();
    } buttons[] = {
        {"ToolButton1", "打印", QStyle::SP_FileDialogDetailedView, &TPassFailListF::ToolButton1Click},
        {"ToolButton2", "导出到Excel", QStyle::SP_ArrowRight, &TPassFailListF::ToolButton2Click},
        {"ToolButton3", "帮助", QStyle::SP_DialogHelpButton, &TPassFailListF::ToolButton3Click},
        {"ToolButton4", "关闭", QStyle::SP_DialogCloseButton, &TPassFailListF::ToolButton4Click},
    };
    for (const auto& b : buttons) {
        QAction* a = ui->ToolBar1->addAction(style()->standardIcon(b.image), QString());
        a->setObjectName(b.name);
        a->setToolTip(QString::fromUtf8(b.hint));
        connectGuarded(a, &QAction::triggered, this, b.handler);
    }
    // Panel 0 is 250 pixels wide and panel 1 is 400. StatusPanel returns them by index, which must
    // be 0 or 1.
    for (int i = 0; i < 2; ++i) {
        panels_[i] = new QLabel(this);
        panels_[i]->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        panels_[i]->setFixedWidth(i == 0 ? 250 : 400);
        ui->StatusBar1->addWidget(panels_[i]);
    }
    FormCreate();
}

TPassFailListF::~TPassFailListF() = default;

void TPassFailListF::FormCreate() {
    FillAvailableScreen(this);
}

QLabel* TPassFailListF::StatusPanel(int index) const {
    // Indexes panels_ directly, so index must be 0 or 1.
    return panels_[index];
}

void TPassFailListF::DefineColumns(const QHash<QString, int>& widths, int restWidth) {
    static const QStringList titles = {"学号", "姓名", "考号"};
    // Each non-key column takes its width from widths, or restWidth when absent. For example,
    // widths {未及格科目明细: 300} with restWidth 80 give the detail 300 and the count 80. The settings
    // reach the grid only through applyToView.
    DataSource1->setColumnOrder(kKeyFields);
    for (int i = 0; i < kKeyFields.size(); ++i) {
        DataSource1->setCaption(kKeyFields[i], titles[i]);
        DataSource1->setColumnWidth(kKeyFields[i], 60);
    }
    for (const QString& field : ClientDataSet1->columnNames())
        if (!kKeyFields.contains(field))
            DataSource1->setColumnWidth(field, widths.value(field, restWidth));
    DataSource1->applyToView(ui->DBGrid1);
}

void TPassFailListF::ToolButton1Click() {
    if (ClientDataSet1->isEmpty()) {
        showInfo(this, QStringLiteral("没有可打印的数据！"));
        return;
    }
    QStringList fields, titles;
    // Prints the grid's shown columns in the order shownColumns gives, with the captions the model
    // shows; an empty list prints nothing.
    for (int column : grid_columns::shownColumns(ui->DBGrid1)) {
        fields << DataSource1->fieldName(column);
        titles << DataSource1->headerData(column, Qt::Horizontal).toString();
    }
    TLRepGridF generator(this);
    generator.SaveOnClose = true;
    // Without shared settings, the report file name is just 'Totals.rep', with no directory.
    generator.RepFileName = (sharedDml() ? sharedDml()->ReportsDir : QString()) + "Totals.rep";
    generator.PrepareReport("报表管理器 -- " + windowTitle(), 0, DataSource1, fields, titles);
    generator.RepInfo->TitleText = windowTitle();
    generator.exec();
}

void TPassFailListF::ToolButton2Click() {
    // An empty list only shows a message; otherwise the grid is exported as shown.
    if (ClientDataSet1->isEmpty()) {
        showInfo(this, QStringLiteral("没有可导出的数据！"));
        return;
    }
    ExportGridToExcel(this, ui->DBGrid1);
}

void TPassFailListF::ToolButton3Click() {
    RunHelpCommand(this);
}

void TPassFailListF::ToolButton4Click() {
    close();
}
