// The dataset: an in-memory table of named, typed columns behind every editing grid, with its change log.
#pragma once

#include <QDate>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

// A misuse of a dataset (unknown column, value of the wrong kind, row out of range) or a file it cannot read.
class DataSetError : public std::runtime_error {
public:
    explicit DataSetError(const QString& message) : std::runtime_error(message.toStdString()), message_(message) {}
    QString message() const { return message_; }

private:
    QString message_;
};

// A date as a clerk types it, in the one form a date column keeps: "yyyy-MM-dd", followed by " HH:mm:ss" only when a
// time is typed. The year comes first, then the month and the day of one or two digits, parted by "-", "/" or "."
// alike (2019/5/20 and 2019.05.20 are 2019-05-20); a time follows after a space or a "T" (H:mm or H:mm:ss), and an
// ISO-8601 moment may carry a fraction of a second or a zone. Full-width digits and separators are their ASCII forms
// (２０１９／０８／２７ is 2019-08-27), and the ideographic full stop an input method types for the point is a point
// (２０１９。５。２０). A null string when the text is no date. A Date column of a dataset takes every value it is set
// to through this.
QString storedDateText(const QString& text);
// The day a clerk typed, in a form storedDateText takes and with no time; invalid when the text is no such date.
QDate typedDate(const QString& text);
// The whole number a clerk typed: digits after an optional sign, blanks around them aside, full-width forms as their
// ASCII ones (８５ is 85, －３ is -3). Empty when the text is none or lies beyond 64 bits. An Integer column of a
// dataset takes a text through this.
std::optional<qlonglong> typedWholeNumber(const QString& text);
// The whole number a clerk typed, as typedWholeNumber reads it, when 32 bits hold it; empty otherwise.
std::optional<int> typedInt(const QString& text);
// Any number a clerk typed, whole or with a point (８５．５ is 85.5), read as typedWholeNumber reads one; empty when
// the text is none or no finite number ("inf", "nan"). A Float column of a dataset takes a text through this.
std::optional<double> typedNumber(const QString& text);

// An in-memory table of named, typed columns: the working copy behind every editing grid.
//
// Rows are filled from a query or built by code. The visible rows are all rows that are not deleted, in the
// current sort order, narrowed by the current filter; every row index of this interface is such a visible
// position (0-based). A RowId names a stored row independently of order and filter; it stays valid until the
// rows are replaced (fill, load, clear) or the change log is merged.
//
// Edits, appended rows and deleted rows are kept in a change log, which can be undone entry by entry or all at
// once, listed, written back to a database table (ApplyUpdates) and merged. Values are kept column by column in
// typed vectors; texts of a column share one UTF-8 buffer, so loading allocates nothing per cell.
//
// Canonical value kinds: Integer qlonglong, Float double, Text QString, Date QString ("yyyy-MM-dd" or
// "yyyy-MM-dd HH:mm:ss"), Blob QByteArray, Bool bool; a null value is an invalid QVariant.
class DataSet : public QObject {
    Q_OBJECT
public:
    enum class Type : quint8 { Integer, Float, Text, Date, Blob, Bool };
    enum class ChangeKind : quint8 { Edit, Insert, Delete };
    using RowId = int;

    struct Column {
        QString name;
        Type type = Type::Text;
        int size = 0;               // width of a text column as declared by its maker (0: none); not enforced
        bool autoIncrement = false; // appended rows without a value get the next number
    };
    struct SortKey {
        QString field;
        bool descending = false;
    };
    // One entry of the change log. Edit: the fields set by one call, with their values before and after.
    // Insert: every field with the appended row's values now. Delete: every field with the deleted row's values.
    struct Change {
        ChangeKind kind = ChangeKind::Edit;
        RowId row = -1;
        QStringList fields;
        QVariantList oldValues;
        QVariantList newValues;
    };
    // Read access to one stored row, for filter predicates.
    class Row {
    public:
        Row(const DataSet* set, RowId id) : set_(set), id_(id) {}
        RowId id() const { return id_; }
        QVariant value(int column) const;
        QVariant value(const QString& field) const;
        bool isNull(int column) const;

    private:
        const DataSet* set_;
        RowId id_;
    };
    using Predicate = std::function<bool(const Row&)>;

    explicit DataSet(QObject* parent = nullptr);
    ~DataSet() override;
    DataSet(const DataSet&) = delete;
    DataSet& operator=(const DataSet&) = delete;

    // ---- Structure
    // Drops columns, rows and the change log; sort order and filter are kept.
    void clear();
    // Adds a column (rows already held get a null value in it). Returns its index. Names are unique regardless of
    // letter case.
    int addColumn(const QString& name, Type type, int size = 0, bool autoIncrement = false);
    int columnCount() const;
    const Column& column(int index) const;
    int columnIndex(const QString& name) const; // letter case ignored; -1 when absent
    QStringList columnNames() const;
    // Lets a text column be read as dates or back; both keep their values as text. Later fills give a declared
    // text column of that name the same kind.
    void setColumnType(int index, Type type);

    // ---- Filling
    // Replaces columns and rows by the result of a select. Named parameters (":Name") come from params (keys
    // without ':'). Column kinds follow the declared types of the result (DATE/TIME: Date, BOOL: Bool, INT:
    // Integer, REAL/FLOAT/DOUBLE/NUMERIC: Float, BLOB: Blob, other text: Text); a computed column takes the kind
    // of its first non-null value. The sort order and filter are applied to the new rows. Throws DbError; the
    // dataset is unchanged then.
    void fillFromQuery(const QSqlDatabase& database, const QString& sql, const QVariantMap& params = {});
    // Removes every row and the change log, keeping the columns.
    void emptyRows();
    // Takes over the columns and rows of another dataset, which is left without columns and rows. Nothing is
    // copied, so rows filled on a worker thread (into a set no view watches) reach the set the views show at once.
    // Both change logs are dropped. This set keeps its sort order, its filter and the kinds of its text columns
    // (setColumnType); the rows are sorted again only when the source was not sorted the same way.
    void takeRows(DataSet& source);

    // The memory of rows that were let go, kept for a later fill of another set. Pages a process takes afresh cost
    // far more than reading the rows into them, so a list loaded again and again (each load filled on a worker
    // thread while the view still shows the last one) writes each load into the memory of an earlier one. It holds
    // the largest set of rows given to it; a set and a worker may share it.
    class SpareRows;
    static std::shared_ptr<SpareRows> newSpareRows();
    // The rows this set lets go (replaced by a fill, a file or takeRows, or cleared) leave their memory in spare.
    void keepReplacedRowsIn(std::shared_ptr<SpareRows> spare) { keepIn_ = std::move(spare); }
    // The next fillFromQuery writes into the memory spare holds, taking it.
    void fillIntoSpareRows(std::shared_ptr<SpareRows> spare) { fillInto_ = std::move(spare); }

    // Appends the rows of another dataset with the same columns (names and kinds) after this set's own, as a second
    // part of one select filled on another thread; the source is left without rows. The appended rows are not
    // logged; the sort order and filter are applied again. Throws DataSetError when the columns differ or either set
    // has logged changes (nothing changes then).
    void appendRows(DataSet& source);

    // ---- Rows (visible positions)
    int rowCount() const;
    bool isEmpty() const { return rowCount() == 0; }
    int rowOf(RowId id) const; // visible position, or -1 when deleted or filtered out
    QVariant value(int row, int column) const;
    QVariant value(int row, const QString& field) const;
    bool isNull(int row, int column) const;
    // Display text of a cell: texts and dates as stored, numbers in their shortest form, empty for null.
    QString text(int row, int column) const;

    // ---- Changes (each call is one entry of the change log while logChanges() is on)
    // A value of the wrong kind (text that is no number or no date, a fractional number for an integer column)
    // throws DataSetError and changes nothing. Setting a field to the value it holds records nothing.
    void setValue(int row, int column, const QVariant& value);
    void setValue(int row, const QString& field, const QVariant& value);
    void setValues(int row, const QVariantMap& fieldValues);
    // Appends a row (fields not given are null, auto-increment fields numbered); returns its visible position,
    // which is always the last one.
    int appendRow(const QVariantMap& fieldValues = {});
    void deleteRow(int row);

    // Off: edits, appends and deletes become part of the data at once, without log entries.
    void setLogChanges(bool on) { logChanges_ = on; }
    bool logChanges() const { return logChanges_; }
    // Number of entries in the change log.
    int ChangeCount() const;
    QList<Change> changes() const;
    // Undoes the newest entry; false when the log is empty. The current row stays where it is.
    bool UndoLastChange();
    // Undoes every entry.
    void CancelUpdates();
    // Makes the changes part of the data and empties the log; row ids are renumbered.
    void MergeChangeLog();
    // Writes the changes to the table, row by row, in one transaction: a deleted row by DELETE, an appended row by
    // INSERT of its non-null fields (the key read back when it was null), an edited row by UPDATE of the fields
    // whose value differs from the one it had when loaded; rows are found by the key field's loaded value. Then
    // merges the log. The table and every written field must exist in the database. On any failure (a refused
    // statement, a row no longer there) nothing is written, the data and the log stay as they were, and DbError
    // is thrown. written, when given, names the fields that are written: the others (columns a view adds from
    // other tables) are never written and need not exist in the table; an appended row whose key is not written
    // gets the key the database gives.
    void ApplyUpdates(const QSqlDatabase& database, const QString& tableName, const QString& keyField,
                      const std::function<bool(const QString& field)>& written = {});
    // One refusal of ApplyUpdatesRowByRow: the row put back, by its visible position afterwards (-1 when it is not
    // visible), and the text of the error (DbError's) that refused it.
    struct RefusedRow {
        int row = -1;
        QString error;
    };
    // Writes the changes as ApplyUpdates does, in one transaction, but each row on its own: a row the database
    // refuses (or no longer holds) is put back as it was before its changes, and the other rows are written. Then
    // merges the log. Returns the refused rows in the order they were first changed (none when every row was
    // written). When the transaction itself cannot begin or end, or the table or a field is missing, nothing is
    // written, the data and the log stay as they were, and DbError is thrown.
    QList<RefusedRow> ApplyUpdatesRowByRow(const QSqlDatabase& database, const QString& tableName,
                                           const QString& keyField,
                                           const std::function<bool(const QString& field)>& written = {});

    // ---- Order and filter
    // Stable sort by the keys of the rows as they are ordered now: rows of equal keys keep their order (that of an
    // earlier sort among them); rows appended later come at the end. Texts compare in Chinese (pinyin) order, dates
    // by their text, nulls before values. An empty list restores the stored order.
    void sortBy(const QList<SortKey>& keys);
    QList<SortKey> sortKeys() const { return sortKeys_; }
    // The same as sortBy with ascending keys: "StudentNo" or "ClassID;StudentNo".
    void setIndexFieldNames(const QString& names);
    QString indexFieldNames() const;
    // Shows only the rows the predicate accepts; no row is lost. The filter is evaluated when it is set and when
    // rows are replaced; rows edited or appended afterwards stay visible until the filter is set again.
    void setFilter(Predicate predicate);
    // Shows only the rows whose field holds one of the values (compared as the field's kind).
    void setFilterValues(const QString& field, const QVariantList& values);
    void clearFilter();
    bool isFiltered() const { return bool(filter_); }

    // ---- Finding
    // First visible row at or after `from` whose fields equal the values (texts ignoring letter case when asked),
    // or -1. A value that does not convert to its field's kind matches nothing.
    int findRow(const QStringList& fields, const QVariantList& values, bool ignoreCase = false, int from = 0) const;
    // findRow from the first row; on success makes that row the current one.
    bool locate(const QStringList& fields, const QVariantList& values, bool ignoreCase = false);
    bool locate(const QString& field, const QVariant& value, bool ignoreCase = false);

    // ---- Current row
    int currentRow() const { return current_; } // -1 when there are no rows
    void setCurrentRow(int row);
    void first();
    void last();
    void next(); // past the last row: eof() becomes true and the current row stays the last one
    bool eof() const { return eof_; }
    bool bof() const { return bof_; }
    QVariant fieldValue(const QString& field) const; // of the current row
    void setFieldValue(const QString& field, const QVariant& value);

    // ---- Files
    // Writes columns, sort order and every row that is not deleted (unsaved changes included, filter ignored, in
    // the current order) to a file of the program's own format, making its folder again when missing. Throws
    // DataSetError when it cannot be written, and data_files::RefusedWrite when it may not be
    // (data_files::writeRefusal).
    void SaveToFile(const QString& path) const;
    // Replaces columns, rows and sort order by a file's; the log is empty afterwards. A file of another kind, of a
    // newer version or damaged throws DataSetError and leaves the dataset unchanged.
    void LoadFromFile(const QString& path);

    // ---- Attached views
    // While disabled (calls nest) no change is announced; enabling announces one reset.
    void disableControls();
    void enableControls();

signals:
    void aboutToReset();
    void reset();
    void rowAboutToBeInserted(int row);
    void rowInserted(int row);
    void rowAboutToBeRemoved(int row);
    void rowRemoved(int row);
    void rowChanged(int row);

private:
    struct Store;
    struct Table;
    struct LogEntry;
    struct FieldEdit;

    int checkColumn(const QString& field) const; // the field's column; throws when there is none
    void checkColumn(int column) const;
    int physOf(int row) const;
    void checkRow(int row) const;
    QVariant cell(int phys, int column) const;
    void putCell(int phys, int column, const QVariant& canonical);
    int appendPhys(const std::vector<QVariant>& canonical);
    void rebuildOrder(); // the stored rows, sorted
    void sortOrder();    // sorts order_ by the sort keys, ties kept in the order they have there
    void rebuildView();
    void invalidatePositions();
    void replaceTable(std::unique_ptr<Table> table);
    void letGo(std::unique_ptr<Table> table);
    std::unique_ptr<Table> takeSpare();
    void afterReplace();
    void undoEntry(bool single);
    QList<RefusedRow> writeChanges(const QSqlDatabase& database, const QString& tableName, const QString& keyField,
                                   const std::function<bool(const QString& field)>& written, bool rowByRow);
    bool putBackRow(int phys);
    void compact();
    bool matches(int phys, const std::vector<int>& columns, const QVariantList& values, bool ignoreCase) const;
    void announceReset(bool before);

    std::unique_ptr<Table> t_;
    std::vector<LogEntry> log_;
    std::vector<FieldEdit> edits_;
    std::vector<int> order_;       // stored rows that are not undone inserts, in sort order
    std::vector<int> view_;        // visible rows: order_ without deleted rows, narrowed by the filter
    mutable std::vector<int> pos_; // stored row -> visible position (-1), rebuilt on demand
    mutable bool posValid_ = false;
    QList<SortKey> sortKeys_;
    QHash<QString, Type> textKinds_; // lower-case field name -> Text or Date, as set by setColumnType
    Predicate filter_;
    bool logChanges_ = true;
    int current_ = -1;
    bool eof_ = true;
    bool bof_ = true;
    int controlsDisabled_ = 0;
    bool pendingReset_ = false;
    std::shared_ptr<SpareRows> keepIn_;
    std::shared_ptr<SpareRows> fillInto_;
};
