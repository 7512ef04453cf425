// The data filter "数据过滤器": rows of column, operator, value and link become one condition for a query.
#pragma once

#include "common/core/FormBase.h"
#include "platform/DataSet.h"

#include <QDialog>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <optional>

class DbQuery;
class QComboBox;
class QTableView;

namespace Ui {
class TLFilterF;
}

// How a column's values are checked and compared: only text allows 包含/不包含, dates must be dates, numbers
// must be 32-bit whole numbers.
enum class FilterFieldClass { Text, Date, Number, Other };

// A column a condition row may name: the caption the user sees, the column's name in the caller's query and
// its class.
struct FilterField {
    QString caption;
    QString name;
    FilterFieldClass kind = FilterFieldClass::Text;
};

// One row of the condition table.
struct FilterRow {
    int fid = 0;     // FID: rows are kept in FID order
    QString caption; // FieldCaption: the caption of the column, as offered by the caller
    QString op;      // Operater: one of the eight operator words
    QString value;   // FilterValue: as typed; "空值" tests for null
    QString linker;  // Linker: "并且" or "或者", how this row joins the next one
    bool operator==(const FilterRow&) const = default;
};

// A built condition: SQL text whose values are named placeholders, and the values to bind to them.
struct FilterCondition {
    QString sql;
    QVariantMap values; // placeholder name (without ':') -> value
};

// A refused row: its position, the grid column to select and the message to show.
struct FilterRowError {
    int row = 0;
    int column = 0;
    QString message;
};

namespace filter_builder {

// The eight operator words, in the order of their SQL operators.
const QStringList& operatorWords();
const QString& nullWord(); // "空值"
const QString& andWord();  // "并且"
const QString& orWord();   // "或者"

// The class of a dataset field of the given kind.
FilterFieldClass classOfType(DataSet::Type type);

// The visible columns of a grid that name a field (grid_columns), in the order the user sees them.
QList<FilterField> gridFields(const QTableView* grid);

// The row check: the first refused row, or nothing when every row passes.
std::optional<FilterRowError> checkRows(const QList<FilterRow>& rows, const QList<FilterField>& fields);

// Builds the condition of checked rows. Field names come only from the offered fields and values only go in
// as parameters; a row naming a caption or an operator that is not offered is refused (std::invalid_argument).
FilterCondition buildCondition(const QList<FilterRow>& rows, const QList<FilterField>& fields);

// A window's own restriction with a filter condition ANDed on, each in brackets, so that an "or" in either can
// never reach into the other. Either may be empty.
QString andCondition(const QString& ownCondition, const QString& filterSql);
// Binds a condition's values onto a query.
void bindValues(DbQuery& query, const QVariantMap& values);

// The filter file: the condition table (its field definitions, the index on FID and the rows in FID order)
// as versioned JSON. Loading refuses a file that is not such a table, holds more rows than anyone types (200),
// or whose rows name an operator or link word the builder does not know: *error then says why and *rows is
// left empty. The rows loaded are keyed 1, 2, ... in the file's order. The file is the program's own (own_files): a
// link or another name of a database's file in its place is not read (refused as a file that cannot be read), and a
// save replaces it. Saving makes the file's folder
// again when it is missing; *error says why a file cannot be written (the system's words, for the error log). Throws
// data_files::RefusedWrite when the file's place may not be written (data_files::placeRefusal).
bool saveFile(const QString& path, const QList<FilterRow>& rows, QString* error);
bool loadFile(const QString& path, QList<FilterRow>* rows, QString* error);

} // namespace filter_builder

// The data filter dialog: the user edits rows of column, operator, value and link, which become one condition
// for the calling window's query.
class TLFilterF : public FormBase<TLFilterF, QDialog, Ui::TLFilterF> {
    Q_OBJECT
public:
    explicit TLFilterF(QWidget* parent = nullptr);
    ~TLFilterF() override;

    // Read after the dialog closes.
    bool Executed = false;
    QString FilterSQL;        // the condition, with named placeholders
    QVariantMap FilterValues; // the values of its placeholders

    // Offers the columns the rows may name (duplicate captions allowed, the first one wins).
    void AddGridFields(const QTableView* grid);
    void AddFieldList(const QList<FilterField>& fields);
    // Loads the condition table from the filter file when it exists (a refused file leaves the table empty and
    // says so); saves it, creating or replacing the file (and its folder). False with *error when the file cannot be
    // written; data_files::RefusedWrite when it may not be.
    void LoadConditions(const QString& path);
    bool SaveConditions(const QString& path, QString* error = nullptr);
    bool CheckFilterConditions();

    QList<FilterRow> conditions() const { return rows_; }
    QList<FilterField> fields() const { return fields_; }

public slots:
    void BitBtn1Click(); // execute
    void BitBtn2Click(); // cancel
    void BitBtn3Click(); // help
    void BitBtn4Click(); // add a row
    void BitBtn5Click(); // delete the current row
    void BitBtn6Click(); // delete all rows

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CreateConditionTable();
    void refreshGrid();
    void selectCell(int row, int column);
    int currentRow() const;
    QComboBox* makeCombo(const QStringList& items, const QString& current, int row, int column);

    QList<FilterField> fields_;
    QList<FilterRow> rows_;
};

extern TLFilterF* LFilterF;

// The calling order of every filtering window: offer the columns, load the window's filter file from the Temp
// folder, show the dialog, save the file again whatever the outcome. Returns the condition when the user
// executed it; nothing after a cancel, or when the file could not be saved (the clerk has then been told so, and the
// cause is in the error log) or may not be (told in the words of the file choices).
std::optional<FilterCondition> RunFilterDialog(QWidget* owner, const QList<FilterField>& fields,
                                               const QString& fileName);
