#include "common/filter/LFilter.h"

#include "ui_LFilter.h"

#include "common/core/CommandGuard.h"
#include "common/core/GridColumns.h"
#include "common/core/GridEnterKeys.h"
#include "common/core/InstallAccess.h"
#include "common/core/LDmlBase.h"
#include "common/core/SharedRoutines.h"
#include "platform/DataFiles.h"
#include "platform/DataSet.h"
#include "platform/Database.h"
#include "platform/DatabaseTools.h"
#include "platform/Dialogs.h"
#include "platform/Gb2312.h"
#include "platform/OwnFiles.h"
#include "platform/TypingLimit.h"

#include <QAtomicInt>
#include <QComboBox>
#include <QDate>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScreen>
#include <QSet>
#include <QStyle>
#include <QTableView>
#include <QToolButton>
#include <stdexcept>

TLFilterF* LFilterF = nullptr;

namespace {
constexpr int kValueBytes = 50; // width of FilterValue in bytes
// More condition rows than anyone types: a filter file beyond them is damaged (and its grid would take long to
// build). The file's size is bounded the same way before it is read.
constexpr int kMaxRows = 200;
constexpr qint64 kMaxFileBytes = 1024 * 1024;
} // namespace

namespace filter_builder {

namespace {
const QString kFormat = QStringLiteral("Quillmark filter conditions");
constexpr int kVersion = 1;

// The condition table's field definitions: name, type and width in bytes of the GB2312 code page.
struct FieldDef {
    const char* name;
    const char* type;
    int size;
};
constexpr FieldDef kFieldDefs[] = {
    {"FID", "autoinc", 0},         {"FieldCaption", "string", 30}, {"Operater", "string", 10},
    {"FilterValue", "string", 50}, {"Linker", "string", 10},
};

const QStringList& operatorSql() {
    static const QStringList sql = {" = ", " > ", " < ", " >= ", " <= ", " <> ", " like ", " not like "};
    return sql;
}
constexpr int kLike = 6;
constexpr int kNotLike = 7;

QString quotedFieldName(const QString& name) {
    QStringList parts = name.split('.');
    for (QString& p : parts)
        p = db::quoteName(p);
    return parts.join('.');
}

// A value for LIKE that matches the typed text literally anywhere in the column.
QString literalLikePattern(const QString& value) {
    return '%' + db::likeEscaped(value) + '%';
}

// Rows are kept and written in FID order.
bool fidBefore(const FilterRow& a, const FilterRow& b) {
    return a.fid < b.fid;
}

const FilterField* findField(const QList<FilterField>& fields, const QString& caption) {
    for (const FilterField& f : fields)
        if (f.caption == caption)
            return &f;
    return nullptr;
}

QAtomicInt g_conditionCounter;
} // namespace

const QStringList& operatorWords() {
    static const QStringList words = {"等于", "大于", "小于", "大于等于", "小于等于", "不等于", "包含", "不包含"};
    return words;
}
const QString& nullWord() {
    static const QString w = QStringLiteral("空值");
    return w;
}
const QString& andWord() {
    static const QString w = QStringLiteral("并且");
    return w;
}
const QString& orWord() {
    static const QString w = QStringLiteral("或者");
    return w;
}

FilterFieldClass classOfType(DataSet::Type type) {
    switch (type) {
    case DataSet::Type::Text:
        return FilterFieldClass::Text;
    case DataSet::Type::Date:
        return FilterFieldClass::Date;
    case DataSet::Type::Integer:
    case DataSet::Type::Float:
        return FilterFieldClass::Number;
    default:
        return FilterFieldClass::Other;
    }
}

QList<FilterField> gridFields(const QTableView* grid) {
    QList<FilterField> fields;
    if (!grid || !grid->model())
        return fields;
    for (int column : grid_columns::shownColumns(grid)) {
        const QString name = grid_columns::fieldName(grid, column);
        if (name.isEmpty())
            continue; // a column without a field cannot be filtered
        fields << FilterField{grid->model()->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString(), name,
                              classOfType(*grid_columns::fieldType(grid, column))};
    }
    return fields;
}

std::optional<FilterRowError> checkRows(const QList<FilterRow>& rows, const QList<FilterField>& fields) {
    for (int i = 0; i < rows.size(); ++i) {
        const FilterRow& r = rows[i];
        const FilterField* f = findField(fields, r.caption);
        if (!f)
            return FilterRowError{i, 0, "数据列 [" + r.caption + "] 不存在！"};
        const bool isNull = r.value == nullWord();
        if (f->kind == FilterFieldClass::Date && !isNull && !typedDate(r.value).isValid())
            return FilterRowError{i, 2, QStringLiteral("你录入的日期型数据有误，请重新录入！")};
        if (f->kind == FilterFieldClass::Number && !isNull && !typedInt(r.value))
            return FilterRowError{i, 2, QStringLiteral("你录入的数值数据有误，请重新录入！")};
        const int op = operatorWords().indexOf(r.op);
        if (f->kind != FilterFieldClass::Text && (op == kLike || op == kNotLike))
            return FilterRowError{i, 1, QStringLiteral("查询条件设置错误：只有文字数据才能进行模糊查找！")};
        if (isNull && op != 0 && op != 5)
            return FilterRowError{i, 1, QStringLiteral("查询条件设置错误：[空值]只有用‘等于’、‘不等于’来查找！")};
    }
    return std::nullopt;
}

FilterCondition buildCondition(const QList<FilterRow>& rows, const QList<FilterField>& fields) {
    FilterCondition result;
    const int run = g_conditionCounter.fetchAndAddRelaxed(1) + 1;
    for (int i = 0; i < rows.size(); ++i) {
        const FilterRow& r = rows[i];
        const FilterField* f = findField(fields, r.caption);
        const int op = operatorWords().indexOf(r.op);
        if (!f)
            throw std::invalid_argument("filter row names a column that is not offered");
        if (op < 0)
            throw std::invalid_argument("filter row names an unknown operator");
        const QString name = quotedFieldName(f->name);
        if (r.value == nullWord()) {
            result.sql += name + (op == 0 ? " is null" : " is not null");
        } else {
            const QString param = QString("Flt%1v%2").arg(run).arg(i + 1);
            QVariant value = r.value;
            if (op == kLike || op == kNotLike) {
                value = literalLikePattern(r.value);
                result.sql += name + operatorSql()[op] + ':' + param + db::kLikeEscape;
            } else {
                if (f->kind == FilterFieldClass::Date)
                    value = typedDate(r.value).toString("yyyy-MM-dd");
                else if (const std::optional<int> n = typedInt(r.value); f->kind == FilterFieldClass::Number && n)
                    value = *n;
                result.sql += name + operatorSql()[op] + ':' + param;
            }
            result.values.insert(param, value);
        }
        if (i + 1 < rows.size())
            result.sql += r.linker == andWord() ? " and " : " or ";
    }
    return result;
}

QString andCondition(const QString& ownCondition, const QString& filterSql) {
    const QString own = ownCondition.trimmed();
    const QString filter = filterSql.trimmed();
    if (own.isEmpty())
        return filter.isEmpty() ? QString() : '(' + filter + ')';
    if (filter.isEmpty())
        return '(' + own + ')';
    return '(' + own + ") and (" + filter + ')';
}

void bindValues(DbQuery& query, const QVariantMap& values) {
    for (auto it = values.begin(); it != values.end(); ++it)
        query.setParam(it.key(), it.value());
}

bool saveFile(const QString& path, const QList<FilterRow>& rows, QString* error) {
    QJsonArray defs;
    for (const FieldDef& d : kFieldDefs) {
        QJsonObject o{{"name", d.name}, {"type", d.type}};
        if (d.size > 0)
            o.insert("size", d.size);
        defs.append(o);
    }
    QList<FilterRow> sorted = rows;
    std::stable_sort(sorted.begin(), sorted.end(), fidBefore);
    QJsonArray data;
    for (const FilterRow& r : sorted)
        data.append(QJsonObject{{"FID", r.fid},
                                {"FieldCaption", r.caption},
                                {"Operater", r.op},
                                {"FilterValue", r.value},
                                {"Linker", r.linker}});
    const QJsonObject root{{"format", kFormat},
                           {"version", kVersion},
                           {"fields", defs},
                           {"indexes", QJsonArray{QJsonObject{{"name", "Index1"}, {"fields", "FID"}}}},
                           {"rows", data}};
    // The file is the program's own, named by it in Temp: a link in its place is replaced, never followed.
    data_files::checkPlace(path);
    makeFolderForFile(path); // when it cannot be made, the write says why
    return own_files::writeWhole(path, QJsonDocument(root).toJson(), error);
}

namespace {
// The conditions of a filter file read by its own name.
bool parseFile(const own_files::Contents& file, QList<FilterRow>* rows, QString* error) {
    rows->clear();
    auto refuse = [&](const QString& why) {
        rows->clear();
        if (error)
            *error = why;
        return false;
    };
    if (file.found != own_files::Found::File)
        return refuse(file.why.isEmpty() ? QStringLiteral("cannot read the file") : file.why);
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(file.bytes, &parseError);
    if (parseError.error != QJsonParseError::NoError || !doc.isObject())
        return refuse("not a condition table");
    const QJsonObject root = doc.object();
    if (root.value("format").toString() != kFormat || root.value("version").toInt() != kVersion)
        return refuse("not a condition table of this version");
    const QJsonArray defs = root.value("fields").toArray();
    if (defs.size() != int(std::size(kFieldDefs)))
        return refuse("unexpected field definitions");
    for (int i = 0; i < defs.size(); ++i) {
        const QJsonObject o = defs[i].toObject();
        const FieldDef& d = kFieldDefs[i];
        if (o.value("name").toString() != d.name || o.value("type").toString() != d.type ||
            o.value("size").toInt(0) != d.size)
            return refuse("unexpected field definitions");
    }
    const QJsonArray data = root.value("rows").toArray();
    if (data.size() > kMaxRows)
        return refuse("too many rows");
    QSet<int> fids;
    for (const QJsonValue& v : data) {
        const QJsonObject o = v.toObject();
        const QJsonValue fid = o.value("FID");
        FilterRow r;
        r.fid = fid.toInt(-1);
        r.caption = o.value("FieldCaption").toString();
        r.op = o.value("Operater").toString();
        r.value = o.value("FilterValue").toString();
        r.linker = o.value("Linker").toString();
        if (!fid.isDouble() || r.fid < 0 || double(r.fid) != fid.toDouble() || fids.contains(r.fid))
            return refuse("bad row key");
        for (const char* key : {"FieldCaption", "Operater", "FilterValue", "Linker"})
            if (!o.value(key).isString())
                return refuse("bad row");
        if (!operatorWords().contains(r.op))
            return refuse("unknown operator " + r.op);
        if (r.linker != andWord() && r.linker != orWord())
            return refuse("unknown link word " + r.linker);
        // A caption is only ever looked up among the offered columns, so any caption the caller offers loads
        // again; a value longer than the grid lets anyone type is not one this builder wrote.
        if (gb2312::byteLength(r.value) > kValueBytes)
            return refuse("value too long");
        fids.insert(r.fid);
        rows->append(r);
    }
    // Keys run from 1 again in the file's order, so rows added later get keys far from any limit.
    std::sort(rows->begin(), rows->end(), fidBefore);
    for (int i = 0; i < rows->size(); ++i)
        (*rows)[i].fid = i + 1;
    return true;
}
} // namespace

bool loadFile(const QString& path, QList<FilterRow>* rows, QString* error) {
    return parseFile(own_files::read(path, kMaxFileBytes), rows, error);
}

} // namespace filter_builder

using namespace filter_builder;

namespace {
const char* kRowProperty = "filterRow";
const char* kColumnProperty = "filterColumn";

// What a conditions file holds now; empty when there is none, or a link stands in its place (own_files::read).
QByteArray fileBytes(const QString& path) {
    return own_files::read(path, kMaxFileBytes).bytes;
}
} // namespace

TLFilterF::TLFilterF(QWidget* parent) : FormBase(this, &LFilterF, parent) {
    ui->Image1->setPixmap(style()->standardIcon(QStyle::SP_FileDialogContentsView).pixmap(32, 32));
    for (QToolButton* link : {ui->Label1, ui->Label3, ui->Label4})
        link->setStyleSheet("QToolButton { color: blue; text-decoration: underline; }");
    // Minimizing is the only border icon besides close; the dialog opens in the middle of the screen.
    setWindowFlag(Qt::WindowMinimizeButtonHint);
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    QHeaderView* header = ui->DBGrid1->horizontalHeader();
    header->resizeSection(0, 120);
    header->resizeSection(2, 320);
    header->setStretchLastSection(true);
    // The column title of the captions has the info-tip colour of its cells.
    header->setStyleSheet(
        QString("QHeaderView::section:first { background: %1; }").arg(palette().color(QPalette::ToolTipBase).name()));
    ui->DBGrid1->installEventFilter(this);
    // Ctrl+V pastes as in every grid: the lines of a block go down the value column from the current row, each into
    // its row's value, rather than into one value joined by spaces.
    GridEnterKeys::setPasteIntoCellWidgets(ui->DBGrid1);

    connect(ui->Label1, &QToolButton::clicked, this, &TLFilterF::BitBtn4Click);
    connect(ui->Label3, &QToolButton::clicked, this, &TLFilterF::BitBtn5Click);
    connect(ui->Label4, &QToolButton::clicked, this, &TLFilterF::BitBtn6Click);
    connectGuarded(ui->BitBtn1, &QPushButton::clicked, this, &TLFilterF::BitBtn1Click);
    connect(ui->BitBtn2, &QPushButton::clicked, this, &TLFilterF::BitBtn2Click);
    connect(ui->BitBtn3, &QPushButton::clicked, this, &TLFilterF::BitBtn3Click);

    // FormCreate
    Executed = false;
    FilterSQL.clear();
    CreateConditionTable();
}

TLFilterF::~TLFilterF() = default;

void TLFilterF::CreateConditionTable() {
    rows_.clear();
    refreshGrid();
}

void TLFilterF::AddGridFields(const QTableView* grid) {
    if (grid)
        AddFieldList(gridFields(grid));
}

void TLFilterF::AddFieldList(const QList<FilterField>& fields) {
    fields_ += fields;
    refreshGrid();
}

void TLFilterF::LoadConditions(const QString& path) {
    const own_files::Contents file = own_files::read(path, kMaxFileBytes);
    if (file.found == own_files::Found::Absent)
        return;
    // A link in its place (another clerk's), or another name of a database's file, is not read: the clerk is told, as
    // of a file that holds no conditions, with what stands there and who mends it, and the save as the dialog closes
    // puts a file of its own in its place.
    QList<FilterRow> rows;
    QString error;
    if (!parseFile(file, &rows, &error)) {
        const QString text = "过滤条件文件 [" + QFileInfo(path).fileName() + "] 已损坏或格式不对，不能使用其中的条件！";
        showFailure(this,
                    file.found == own_files::Found::NotOwn ? install_access::withWhatStandsThere(text, path) : text,
                    error);
    }
    rows_ = rows;
    refreshGrid();
}

bool TLFilterF::SaveConditions(const QString& path, QString* error) {
    return saveFile(path, rows_, error);
}

QComboBox* TLFilterF::makeCombo(const QStringList& items, const QString& current, int row, int column) {
    auto* combo = new QComboBox;
    combo->addItems(items);
    int index = items.indexOf(current);
    if (index < 0 && !current.isEmpty()) {
        // A caption the caller does not offer (a file of another window) is shown as it is; the check refuses it.
        combo->addItem(current);
        index = combo->count() - 1;
    }
    combo->setCurrentIndex(index);
    combo->setProperty(kRowProperty, row);
    combo->setProperty(kColumnProperty, column);
    combo->setMaxVisibleItems(8);
    combo->installEventFilter(this);
    connect(combo, &QComboBox::currentTextChanged, this, [this, row, column](const QString& text) {
        if (row >= rows_.size())
            return;
        if (column == 0)
            rows_[row].caption = text;
        else if (column == 1)
            rows_[row].op = text;
        else
            rows_[row].linker = text;
    });
    return combo;
}

void TLFilterF::refreshGrid() {
    QTableWidget* grid = ui->DBGrid1;
    const int current = grid->currentRow();
    grid->clearContents();
    grid->setRowCount(rows_.size());
    QStringList captions;
    for (const FilterField& f : fields_)
        captions << f.caption;
    const QColor infoBackground = palette().color(QPalette::ToolTipBase);
    for (int r = 0; r < rows_.size(); ++r) {
        const FilterRow& row = rows_[r];
        QComboBox* captionBox = makeCombo(captions, row.caption, r, 0);
        captionBox->setStyleSheet(QString("QComboBox { background: %1; }").arg(infoBackground.name()));
        grid->setCellWidget(r, 0, captionBox);
        grid->setCellWidget(r, 1, makeCombo(operatorWords(), row.op, r, 1));
        auto* value = new QLineEdit(row.value);
        value->setFrame(false);
        limitTypingToBytes(value, kValueBytes);
        value->setProperty(kRowProperty, r);
        value->setProperty(kColumnProperty, 2);
        value->installEventFilter(this);
        connect(value, &QLineEdit::textChanged, this, [this, r](const QString& text) {
            if (r < rows_.size())
                rows_[r].value = text;
        });
        grid->setCellWidget(r, 2, value);
        grid->setCellWidget(r, 3, makeCombo({andWord(), orWord()}, row.linker, r, 3));
    }
    if (!rows_.isEmpty())
        grid->setCurrentCell(qBound(0, current, int(rows_.size()) - 1), 2);
}

int TLFilterF::currentRow() const {
    const int r = ui->DBGrid1->currentRow();
    return r >= 0 && r < rows_.size() ? r : (rows_.isEmpty() ? -1 : 0);
}

void TLFilterF::selectCell(int row, int column) {
    ui->DBGrid1->setCurrentCell(row, column);
    if (QWidget* w = ui->DBGrid1->cellWidget(row, column))
        w->setFocus();
    else
        ui->DBGrid1->setFocus();
}

bool TLFilterF::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusIn && watched != ui->DBGrid1) {
        // A cell's editor got the focus: its cell becomes the grid's current cell.
        const QVariant row = watched->property(kRowProperty);
        if (row.isValid())
            ui->DBGrid1->setCurrentCell(row.toInt(), watched->property(kColumnProperty).toInt());
    }
    if (event->type() == QEvent::KeyPress) {
        // DBGrid1KeyPress: only the value column takes typing; column, operator and link come from their lists.
        auto* key = static_cast<QKeyEvent*>(event);
        const QString text = key->text();
        const bool printable = !text.isEmpty() && text.at(0).isPrint();
        const QVariant column = watched->property(kColumnProperty);
        const int current = column.isValid() ? column.toInt() : ui->DBGrid1->currentColumn();
        if (printable && current != 2)
            return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TLFilterF::BitBtn4Click() {
    FilterRow row;
    for (const FilterRow& r : rows_)
        row.fid = qMax(row.fid, r.fid);
    row.fid += 1;
    row.caption = fields_.isEmpty() ? QString() : fields_.first().caption;
    row.op = operatorWords().first();
    row.linker = andWord();
    rows_.append(row);
    refreshGrid();
    selectCell(rows_.size() - 1, 2);
}

void TLFilterF::BitBtn5Click() {
    if (rows_.isEmpty())
        return;
    if (!askYesNo(this, "真的要删除这个条件吗？"))
        return;
    rows_.removeAt(currentRow());
    refreshGrid();
}

void TLFilterF::BitBtn6Click() {
    if (rows_.isEmpty())
        return;
    if (!askYesNo(this, "真的要删除全部条件吗？"))
        return;
    rows_.clear();
    refreshGrid();
}

bool TLFilterF::CheckFilterConditions() {
    const std::optional<FilterRowError> failure = checkRows(rows_, fields_);
    if (!failure)
        return true;
    showInfo(this, failure->message);
    selectCell(failure->row, failure->column);
    return false;
}

void TLFilterF::BitBtn1Click() {
    if (rows_.isEmpty()) {
        showInfo(this, "你没有设置查询条件！");
        return;
    }
    // An empty value stands for a null test, and stays so in the table.
    for (int r = 0; r < rows_.size(); ++r)
        if (rows_[r].value.isEmpty()) {
            rows_[r].value = nullWord();
            if (auto* edit = qobject_cast<QLineEdit*>(ui->DBGrid1->cellWidget(r, 2)))
                edit->setText(nullWord());
        }
    if (!CheckFilterConditions())
        return;
    const FilterCondition condition = buildCondition(rows_, fields_);
    if (!askYesNo(this, "您确定要执行此查询吗？"))
        return;
    Executed = true;
    FilterSQL = condition.sql;
    FilterValues = condition.values;
    accept();
}

void TLFilterF::BitBtn2Click() {
    Executed = false;
    FilterSQL.clear();
    FilterValues.clear();
    reject();
}

void TLFilterF::BitBtn3Click() {
    RunHelpCommand(this);
}

std::optional<FilterCondition> RunFilterDialog(QWidget* owner, const QList<FilterField>& fields,
                                               const QString& fileName) {
    TLDmlBase* dml = sharedDml();
    const QString path = (dml ? dml->TempDir : QString()) + fileName;
    TLFilterF dialog(owner);
    dialog.AddFieldList(fields);
    const QByteArray readFile = fileBytes(path);
    dialog.LoadConditions(path);
    const QList<FilterRow> read = dialog.conditions();
    dialog.exec();
    // Conditions left as they were read do not replace those another program stored in the file meanwhile.
    const bool othersStored = dialog.conditions() == read && fileBytes(path) != readFile;
    if (!othersStored && !makeWorkingFolder(owner, QFileInfo(path).absolutePath()))
        return std::nullopt;
    QString error;
    try {
        if (!othersStored && !dialog.SaveConditions(path, &error)) {
            showApplicationError(owner, "过滤条件文件 [" + fileName + "] 不能保存！", error);
            return std::nullopt;
        }
    } catch (const data_files::RefusedWrite& refused) {
        // The program names the file itself: the clerk has nothing to choose again.
        showInfo(owner, data_files::withoutChoiceAdvice(refused.text()));
        return std::nullopt;
    }
    if (!dialog.Executed)
        return std::nullopt;
    return FilterCondition{dialog.FilterSQL, dialog.FilterValues};
}
