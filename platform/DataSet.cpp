// The store of a dataset: columns, rows and their values, filling from a query, the current row and the
// announcements to attached views.
#include "platform/DataSet.h"

#include "platform/DataSetPrivate.h"
#include "platform/Database.h"
#include "platform/NumberTyping.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>
#include <cmath>
#include <mutex>
#include <new>
#include <sqlite3.h>
#include <utility>

namespace dataset_detail {

// Bool counts as a whole number, so bindSqliteValue binds a bool as the 64-bit integer 0 or 1.
bool isIntegerType(const QVariant& v) {
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Bool:
        return true;
    default:
        return false;
    }
}

bool isNumberType(const QVariant& v) {
    return isIntegerType(v) || v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float;
}

// The text of a value in the form db::boundValue gives it, so a value stored as text reads as it
// would be bound in SQL.
QString valueText(const QVariant& v) {
    return db::boundValue(v).toString();
}

// Converts v to the stored form of a column kind; *ok is false only when v does not fit, and an
// invalid, null or null-string value gives a null with *ok true.
QVariant toCanonical(Type type, const QVariant& v, bool* ok) {
    *ok = true;
    if (!v.isValid() || v.isNull())
        return QVariant();
    if (v.typeId() == QMetaType::QString && v.toString().isNull())
        return QVariant();
    switch (type) {
    case Type::Text:
        return valueText(v);
    case Type::Integer: {
        if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float) {
            const double d = v.toDouble();
            // A double becomes an integer only when finite, whole and below 9.2e18 in size, which
            // keeps the cast inside qlonglong: 3.0 gives 3, while 3.5 or infinity sets *ok false.
            if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 9.2e18)
                return qlonglong(d);
            *ok = false;
            return QVariant();
        }
        // The other number types, Bool among them, convert directly.
        if (isNumberType(v))
            return v.toLongLong();
        // Text goes through typedWholeNumber: " 42 " gives 42, "4.2" fails.
        const std::optional<qlonglong> x = typedWholeNumber(v.toString());
        *ok = x.has_value();
        return *ok ? QVariant(*x) : QVariant();
    }
    case Type::Float: {
        if (isNumberType(v))
            return v.toDouble();
        const std::optional<double> d = typedNumber(v.toString());
        *ok = d.has_value();
        return *ok ? QVariant(*d) : QVariant();
    }
    case Type::Date: {
        // Dates are kept as normalized text: a year, month and day parted by slashes come out in
        // the yyyy-MM-dd form, and text storedDateText rejects sets *ok false.
        const QString d = storedDateText(valueText(v));
        *ok = !d.isNull();
        return *ok ? QVariant(d) : QVariant();
    }
    case Type::Bool: {
        if (isNumberType(v))
            return v.toDouble() != 0;
        // Only true, 1, false and 0 are read, after trimming and in any case; "yes" fails.
        const QString s = v.toString().trimmed().toLower();
        if (s == QLatin1String("true") || s == QLatin1String("1"))
            return true;
        if (s == QLatin1String("false") || s == QLatin1String("0"))
            return false;
        *ok = false;
        return QVariant();
    }
    case Type::Blob:
        // A blob column takes byte arrays alone; a text is not read as bytes.
        if (v.typeId() == QMetaType::QByteArray)
            return v.toByteArray();
        *ok = false;
        return QVariant();
    }
    *ok = false;
    return QVariant();
}

// The error names the value, the kind and the field, so a caller sees which input was refused.
QVariant convertOrThrow(Type type, const QVariant& v, const QString& field) {
    bool ok = false;
    QVariant c = toCanonical(type, v, &ok);
    if (!ok)
        throw DataSetError(
            QString("value \"%1\" does not fit the %2 field %3").arg(v.toString(), typeName(type), field));
    return c;
}

// Two invalid values are equal and an invalid one never equals a valid one; otherwise QVariant
// equality decides.
bool sameValue(const QVariant& a, const QVariant& b) {
    if (!a.isValid() || !b.isValid())
        return a.isValid() == b.isValid();
    return a == b;
}

} // namespace dataset_detail

using namespace dataset_detail;

QString storedDateText(const QString& text) {
    // The year first, then month and day parted by one separator; a time after a space or a T.
    static const QRegularExpression typed(QStringLiteral(
        "^([0-9]{4})([-/.])([0-9]{1,2})\\2([0-9]{1,2})(?:[ T]([0-9]{1,2}):([0-9]{2})(?::([0-9]{2}))?)?$"));
    // asciiNumberForms comes first so the pattern below sees ASCII digits; the ideographic full
    // stop is then read as a dot separator.
    QString s = asciiNumberForms(text).trimmed();
    s.replace(u'。', u'.');
    if (const QRegularExpressionMatch m = typed.match(s); m.hasMatch()) {
        // A month 13 or day 32 matches the pattern but makes an invalid QDate, and the text is
        // refused with a null string.
        const QDate day(m.captured(1).toInt(), m.captured(3).toInt(), m.captured(4).toInt());
        if (!day.isValid())
            return QString();
        const QString date = day.toString(QStringLiteral("yyyy-MM-dd"));
        if (!m.hasCaptured(5))
            return date;
        // Missing seconds read as 0 because an empty capture converts to 0; an hour of 25 makes
        // the time invalid and the whole text is refused.
        const QTime time(m.captured(5).toInt(), m.captured(6).toInt(), m.captured(7).toInt());
        return time.isValid() ? date + u' ' + time.toString(QStringLiteral("HH:mm:ss")) : QString();
    }
    // An ISO-8601 moment with its fraction of a second or its zone.
    const QDateTime moment = s.size() > 10 ? QDateTime::fromString(s, Qt::ISODateWithMs) : QDateTime();
    return moment.isValid() ? valueText(moment) : QString();
}

// An invalid QDate when storedDateText refuses the text, since a null string does not parse.
QDate typedDate(const QString& text) {
    return QDate::fromString(storedDateText(text), QStringLiteral("yyyy-MM-dd"));
}

std::optional<qlonglong> typedWholeNumber(const QString& text) {
    bool ok = false;
    // toLongLong fails on fractions and on numbers beyond the 64-bit range, so both give nothing.
    const qlonglong n = asciiNumberForms(text).trimmed().toLongLong(&ok);
    return ok ? std::optional(n) : std::nullopt;
}

std::optional<int> typedInt(const QString& text) {
    const std::optional<qlonglong> n = typedWholeNumber(text);
    // Narrows to int only when it fits: 3000000000 parses as a whole number but gives nothing
    // here.
    return n && std::in_range<int>(*n) ? std::optional(int(*n)) : std::nullopt;
}

std::optional<double> typedNumber(const QString& text) {
    bool ok = false;
    const double n = asciiNumberForms(text).trimmed().toDouble(&ok);
    // "inf" and "nan" are words, not numbers a clerk typed.
    return ok && std::isfinite(n) ? std::optional(n) : std::nullopt;
}

namespace {

// Column kind of a declared SQL type; *decided false when nothing is declared.
Type typeFromDeclaration(const char* declared, bool* decided) {
    *decided = declared && *declared;
    // Nothing declared (an expression column) leaves the kind to the first value read; *decided
    // tells the fill to wait for it.
    if (!*decided)
        return Type::Text;
    const QByteArray d = QByteArray(declared).toUpper();
    // The tests run in this order, so a declaration that contains BOOL is a Bool before INT is
    // looked for, and DATETIME is a Date.
    if (d.contains("BOOL"))
        return Type::Bool;
    if (d.contains("INT"))
        return Type::Integer;
    if (d.contains("DATE") || d.contains("TIME"))
        return Type::Date;
    if (d.contains("CHAR") || d.contains("CLOB") || d.contains("TEXT"))
        return Type::Text;
    if (d.contains("BLOB") || d.contains("BINARY") || d.contains("IMAGE"))
        return Type::Blob;
    if (d.contains("REAL") || d.contains("FLOA") || d.contains("DOUB") || d.contains("NUMERIC") ||
        d.contains("DECIMAL") || d.contains("CURRENCY") || d.contains("MONEY"))
        return Type::Float;
    // A declared type matching none of the words is still Text, and unlike an empty declaration it
    // counts as decided.
    return Type::Text;
}

Type typeFromStorage(int sqliteType) {
    // Only called with a non-null storage class; SQLITE_TEXT falls to Text.
    switch (sqliteType) {
    case SQLITE_INTEGER:
        return Type::Integer;
    case SQLITE_FLOAT:
        return Type::Float;
    case SQLITE_BLOB:
        return Type::Blob;
    default:
        return Type::Text;
    }
}

// Binds a value to a parameter of a raw statement, dates in the form every path binds them.
void bindSqliteValue(sqlite3_stmt* st, int index, const QVariant& value) {
    // Values pass through db::boundValue first, so a date is bound in the same text form as
    // everywhere else.
    const QVariant v = db::boundValue(value);
    if (!v.isValid() || v.isNull()) {
        sqlite3_bind_null(st, index);
    } else if (isIntegerType(v)) {
        sqlite3_bind_int64(st, index, v.toLongLong());
    } else if (isNumberType(v)) {
        sqlite3_bind_double(st, index, v.toDouble());
    } else if (v.typeId() == QMetaType::QByteArray) {
        const QByteArray b = v.toByteArray();
        // SQLITE_TRANSIENT makes SQLite copy the bytes, which the local array b (and u below)
        // would otherwise leave dangling once this function returns.
        sqlite3_bind_blob(st, index, b.constData(), int(b.size()), SQLITE_TRANSIENT);
    } else {
        const QByteArray u = v.toString().toUtf8();
        sqlite3_bind_text(st, index, u.constData(), int(u.size()), SQLITE_TRANSIENT);
    }
}

// Finalizes the statement on every way out of fillFromQuery, a thrown error included; finalizing a
// null statement does nothing.
struct StatementGuard {
    sqlite3_stmt* st = nullptr;
    ~StatementGuard() { sqlite3_finalize(st); }
};

} // namespace

// ---------------------------------------------------------------------------------------------------------------

QVariant DataSet::Row::value(int column) const {
    // id_ is a physical row, not a position in the sorted and filtered view.
    return set_->cell(id_, column);
}

QVariant DataSet::Row::value(const QString& field) const {
    return set_->cell(id_, set_->checkColumn(field));
}

bool DataSet::Row::isNull(int column) const {
    return set_->t_->stores.at(column).isNull(id_);
}

// The spare rows keep the set of rows with the most room given to them: rows let go by a set (replaced, cleared, or
// with the set when it goes) and the memory a fill took and did not use because it failed.
struct DataSet::SpareRows {
    // One SpareRows can be shared by several sets through shared_ptr, so every access to table
    // takes this lock.
    std::mutex mutex;
    std::unique_ptr<Table> table;

    // Keeps rows when they have more room than the rows kept.
    void keep(std::unique_ptr<Table> rows);
    // The room a set of rows has for a later fill: the rows its buffers hold without growing. A fill that failed
    // grew its columns but not its row states, so the largest of them counts.
    static size_t roomOf(const Table& rows);
};

std::shared_ptr<DataSet::SpareRows> DataSet::newSpareRows() {
    return std::make_shared<SpareRows>();
}

// The largest capacity among the row states and each column's buffer: a state of capacity 100 with
// a text column whose refs hold 1000 gives 1000.
size_t DataSet::SpareRows::roomOf(const Table& rows) {
    size_t room = rows.state.capacity();
    for (const Store& s : rows.stores)
        room = std::max(room, s.textual() ? s.refs.capacity() : s.nulls.capacity());
    return room;
}

void DataSet::SpareRows::keep(std::unique_ptr<Table> rows) {
    if (!rows)
        return;
    std::unique_ptr<Table> dropped; // freed outside the lock
    const std::lock_guard lock(mutex);
    // Ties keep the incoming rows; the set kept before is dropped.
    if (!table || roomOf(*table) <= roomOf(*rows)) {
        dropped = std::move(table);
        table = std::move(rows);
    } else {
        dropped = std::move(rows);
    }
}

void DataSet::letGo(std::unique_ptr<Table> table) {
    // Without keepIn_ the table is destroyed when this call returns.
    if (keepIn_)
        keepIn_->keep(std::move(table));
}

std::unique_ptr<DataSet::Table> DataSet::takeSpare() {
    // The spare table is moved out, so one spare serves one fill, and a set with no fillInto_
    // always starts from fresh memory.
    if (!fillInto_)
        return nullptr;
    const std::lock_guard lock(fillInto_->mutex);
    return std::move(fillInto_->table);
}

DataSet::DataSet(QObject* parent) : QObject(parent), t_(std::make_unique<Table>()) {}

DataSet::~DataSet() {
    // A set that goes (a worker's set whose load was dropped) leaves its memory for the next fill as well.
    letGo(std::move(t_));
}

// ---- Structure

void DataSet::clear() {
    // Drops the columns too, unlike emptyRows, which keeps them.
    replaceTable(std::make_unique<Table>());
}

int DataSet::addColumn(const QString& name, Type type, int size, bool autoIncrement) {
    // The check comes before any announcement, so a refused column leaves the views unaware of
    // anything.
    if (autoIncrement && type != Type::Integer)
        throw DataSetError(QString("auto-increment column %1 must be an integer column").arg(name));
    announceReset(true);
    const int c = t_->add(name, type, size, autoIncrement);
    // pos_ is rebuilt lazily by the next rowOf.
    invalidatePositions();
    announceReset(false);
    return c;
}

int DataSet::columnCount() const {
    return int(t_->columns.size());
}

const DataSet::Column& DataSet::column(int index) const {
    checkColumn(index);
    return t_->columns[index];
}

int DataSet::columnIndex(const QString& name) const {
    // Names are looked up lowercased, so field names match in any case; -1 when absent.
    return t_->index.value(name.toLower(), -1);
}

QStringList DataSet::columnNames() const {
    QStringList names;
    for (const Column& c : t_->columns)
        names << c.name;
    return names;
}

void DataSet::setColumnType(int index, Type type) {
    checkColumn(index);
    Column& c = t_->columns[index];
    if (c.type == type)
        return;
    // Only a change between two kinds that textual() accepts is allowed, since those share one
    // text store and no value needs converting.
    if (!textual(c.type) || !textual(type))
        throw DataSetError(
            QString("column %1 cannot change from %2 to %3").arg(c.name, typeName(c.type), typeName(type)));
    c.type = type;
    t_->stores[index].type = type;
    // Remembered by name so later fills and takeRows read that column in the same kind.
    textKinds_.insert(c.name.toLower(), type);
}

int DataSet::checkColumn(const QString& field) const {
    const int c = columnIndex(field);
    if (c < 0)
        throw DataSetError(QString("no field %1").arg(field));
    return c;
}

void DataSet::checkColumn(int column) const {
    if (column < 0 || column >= columnCount())
        throw DataSetError(QString("no column %1").arg(column));
}

// ---- Filling

void DataSet::fillFromQuery(const QSqlDatabase& database, const QString& sql, const QVariantMap& params) {
    sqlite3* h = db::handle(database);
    if (!h)
        throw DbError(QStringLiteral("no database connection"));
    StatementGuard guard;
    const QByteArray text = sql.toUtf8();
    // Only the first statement of sql is prepared; any text after it is ignored.
    if (sqlite3_prepare_v2(h, text.constData(), int(text.size()), &guard.st, nullptr) != SQLITE_OK)
        throw DbError(QString::fromUtf8(sqlite3_errmsg(h)));
    sqlite3_stmt* st = guard.st;
    for (int i = 1; i <= sqlite3_bind_parameter_count(st); ++i) {
        const char* raw = sqlite3_bind_parameter_name(st, i);
        // The name's first character, the parameter prefix, is skipped, so ":id" is looked up as
        // "id"; a bare "?" has no name and the error cites its index.
        const QString name = raw ? QString::fromUtf8(raw + 1) : QString();
        if (!params.contains(name))
            throw DbError(QString("no value for the parameter %1").arg(name.isEmpty() ? QString::number(i) : name));
        bindSqliteValue(st, i, params.value(name));
    }

    // Rows go into a new table and t_ is replaced only at the end, so a failing fill leaves the
    // set's rows as they were.
    auto table = std::make_unique<Table>();
    const int n = sqlite3_column_count(st);
    std::vector<char> undecided(n, 0);
    std::vector<int> leadingNulls(n, 0);
    for (int c = 0; c < n; ++c) {
        const QString base = QString::fromUtf8(sqlite3_column_name(st, c));
        QString name = base;
        // Duplicate names get a suffix, compared without case: "id" and "ID" become "id" and
        // "ID_1".
        for (int k = 1; table->index.contains(name.toLower()); ++k)
            name = base + '_' + QString::number(k);
        bool decided = false;
        Type type = typeFromDeclaration(sqlite3_column_decltype(st, c), &decided);
        // A text column once read as dates (or back) stays so in new fills.
        if (decided && textual(type))
            type = textKinds_.value(name.toLower(), type);
        undecided[c] = !decided;
        table->add(name, type, 0, false);
    }
    // Only decided columns reuse spare memory, since an undecided column's store does not yet know
    // which buffer it will fill.
    if (const std::unique_ptr<Table> spare = takeSpare()) {
        for (int c = 0; c < n && c < int(spare->stores.size()); ++c)
            if (!undecided[c])
                table->stores[c].reuseMemoryOf(spare->stores[c]);
        table->state = std::move(spare->state);
        table->state.clear();
    }
    // A fill that fails hands the memory it took back, so that the next fill finds it again.
    struct GiveBack {
        const std::shared_ptr<SpareRows>& spare;
        std::unique_ptr<Table>& table;
        bool done = false;
        ~GiveBack() {
            if (!done && spare)
                spare->keep(std::move(table));
        }
    } giveBack{fillInto_, table};

    int rc;
    int rows = 0;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        for (int c = 0; c < n; ++c) {
            Store& s = table->stores[c];
            // Text and Date columns go by this path.
            if (!undecided[c] && s.textual()) {
                // A text is read without asking its storage class first: a value gives no text only when it is
                // null, empty, or memory ran out.
                if (const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st, c)))
                    s.appendText(p, size_t(sqlite3_column_bytes(st, c)));
                else if (sqlite3_column_type(st, c) == SQLITE_NULL)
                    s.appendNull();
                else if (sqlite3_errcode(h) == SQLITE_NOMEM)
                    throw std::bad_alloc();
                else
                    s.appendText("", 0);
                continue;
            }
            const int storage = sqlite3_column_type(st, c);
            // Leading nulls are only counted until a value shows the column's kind, then appended
            // in one go: null, null, 5 gives an Integer column with two nulls and then 5.
            if (undecided[c]) {
                // A computed column takes the kind of its first value.
                if (storage == SQLITE_NULL) {
                    ++leadingNulls[c];
                    continue;
                }
                s.type = table->columns[c].type = typeFromStorage(storage);
                for (int k = 0; k < leadingNulls[c]; ++k)
                    s.appendNull();
                undecided[c] = 0;
            }
            if (storage == SQLITE_NULL) {
                s.appendNull();
                continue;
            }
            switch (s.type) {
            case Type::Text:
            case Type::Date: {
                const char* p = reinterpret_cast<const char*>(sqlite3_column_text(st, c));
                s.appendText(p, size_t(sqlite3_column_bytes(st, c)));
                break;
            }
            case Type::Integer:
                s.ints.push_back(sqlite3_column_int64(st, c));
                s.nulls.push_back(0);
                break;
            case Type::Bool:
                // Any non-zero integer is stored as 1.
                s.ints.push_back(sqlite3_column_int64(st, c) != 0 ? 1 : 0);
                s.nulls.push_back(0);
                break;
            case Type::Float:
                s.reals.push_back(sqlite3_column_double(st, c));
                s.nulls.push_back(0);
                break;
            case Type::Blob: {
                const char* p = static_cast<const char*>(sqlite3_column_blob(st, c));
                s.blobs.emplace_back(p, sqlite3_column_bytes(st, c));
                s.nulls.push_back(0);
                break;
            }
            }
        }
        ++rows;
    }
    // A step error throws here, and GiveBack returns the memory taken.
    if (rc != SQLITE_DONE)
        throw DbError(QString::fromUtf8(sqlite3_errmsg(h)));
    // A column that held nothing but nulls stays undecided and keeps the Text kind
    // typeFromDeclaration gave it; its nulls are appended now so every store has the same row
    // count.
    for (int c = 0; c < n; ++c)
        if (undecided[c])
            for (int k = 0; k < leadingNulls[c]; ++k)
                table->stores[c].appendNull();
    table->state.assign(size_t(rows), Live);
    // Set before replaceTable so the table now owned by the set is not also given back.
    giveBack.done = true;
    replaceTable(std::move(table));
}

void DataSet::emptyRows() {
    // Same columns with their size and auto-increment flags, but no rows.
    auto table = std::make_unique<Table>();
    for (const Column& c : t_->columns)
        table->add(c.name, c.type, c.size, c.autoIncrement);
    replaceTable(std::move(table));
}

void DataSet::takeRows(DataSet& source) {
    // Taking from itself would empty both sides, so it is skipped.
    if (&source == this)
        return;
    announceReset(true);
    std::unique_ptr<Table> replaced = std::exchange(t_, std::move(source.t_));
    // The source's order is kept aside to be reused if it was sorted the way this set sorts.
    std::vector<int> order = std::move(source.order_);
    const QList<SortKey> sourceKeys = source.sortKeys_;
    // The source is left with an empty table, no order, view, log or edits, and its cursor on
    // first().
    source.t_ = std::make_unique<Table>();
    source.order_.clear();
    source.view_.clear();
    source.log_.clear();
    source.edits_.clear();
    source.invalidatePositions();
    source.first();
    log_.clear();
    edits_.clear();

    // Text columns read as dates here (or back) keep that kind; a sort on such a column compares otherwise.
    bool sortedAlike = sourceKeys.size() == sortKeys_.size();
    // The source's order fits only when both sets sort by the same fields, compared without case,
    // in the same directions.
    for (int i = 0; sortedAlike && i < sortKeys_.size(); ++i)
        sortedAlike = sourceKeys[i].descending == sortKeys_[i].descending &&
                      sourceKeys[i].field.compare(sortKeys_[i].field, Qt::CaseInsensitive) == 0;
    for (int c = 0; c < columnCount(); ++c) {
        Column& column = t_->columns[c];
        const Type kind = textKinds_.value(column.name.toLower(), column.type);
        if (!textual(column.type) || kind == column.type)
            continue;
        // A column read here as a remembered textual kind takes it; a sort on such a column
        // compares otherwise, so the source's order no longer fits.
        column.type = t_->stores[size_t(c)].type = kind;
        for (const SortKey& k : sortKeys_)
            if (k.field.compare(column.name, Qt::CaseInsensitive) == 0)
                sortedAlike = false;
    }
    current_ = -1;
    view_.clear();
    if (sortedAlike) {
        order_ = std::move(order);
        rebuildView();
        first();
    } else {
        // afterReplace sorts and filters again and puts the cursor on the first row.
        afterReplace();
    }
    announceReset(false);
    // The old table is let go only after the views have been reset.
    letGo(std::move(replaced));
}

void DataSet::appendRows(DataSet& source) {
    if (&source == this)
        return;
    // Sets with logged changes are refused, since row positions in the log would no longer match.
    if (!log_.empty() || !source.log_.empty())
        throw DataSetError(QStringLiteral("rows are appended only to and from a set without changes"));
    if (source.columnCount() != columnCount())
        throw DataSetError(QStringLiteral("rows are appended only from a set of the same columns"));
    // A column whose kind came from its values (a computed one) and that holds only nulls in one part takes the
    // other part's kind, as one fill of both parts would have.
    std::vector<int> takeTheirs, takeMine;
    for (int c = 0; c < columnCount(); ++c) {
        const Type mine = t_->columns[c].type, theirs = source.t_->columns[c].type;
        // Names must match without case, and kinds may differ only where one side holds only
        // nulls: a Text column of nulls here and an Integer column there gives an Integer column.
        if (source.t_->columns[c].name.compare(t_->columns[c].name, Qt::CaseInsensitive) != 0 ||
            (mine != theirs && !t_->stores[c].allNull() && !source.t_->stores[c].allNull()))
            throw DataSetError(
                QString("rows are appended only from a set of the same columns (%1)").arg(t_->columns[c].name));
        if (mine != theirs)
            (t_->stores[c].allNull() ? takeTheirs : takeMine).push_back(c);
    }
    // A column running out of room for its texts changes nothing.
    for (size_t c = 0; c < t_->stores.size(); ++c)
        if (t_->stores[c].arena.size() + source.t_->stores[c].arena.size() > Store::kMaxArena)
            throw DataSetError(QStringLiteral("too much text in one column"));
    source.compact();
    announceReset(true);
    // Replaces a column of a table with a store of nulls of the new kind, one per row.
    const auto retype = [](Table& table, int c, Type type) {
        Store nulls;
        nulls.type = table.columns[c].type = type;
        nulls.reserve(size_t(table.rows()));
        for (int r = 0; r < table.rows(); ++r)
            nulls.appendNull();
        table.stores[size_t(c)] = std::move(nulls);
    };
    for (int c : takeTheirs)
        retype(*t_, c, source.t_->columns[c].type);
    for (int c : takeMine)
        retype(*source.t_, c, t_->columns[c].type);
    for (size_t c = 0; c < t_->stores.size(); ++c)
        t_->stores[c].appendAll(source.t_->stores[c]);
    t_->state.insert(t_->state.end(), source.t_->state.begin(), source.t_->state.end());
    // Set to -1 on every auto-increment column, as putCell does after an edit to one.
    std::fill(t_->autoTop.begin(), t_->autoTop.end(), -1);
    auto emptied = std::make_unique<Table>();
    for (const Column& c : source.t_->columns)
        emptied->add(c.name, c.type, c.size, c.autoIncrement);
    // The source keeps its columns, kinds as retyped above, but has no rows.
    source.replaceTable(std::move(emptied));
    // Sorts and filters the joined rows again.
    rebuildOrder();
    announceReset(false);
}

// New columns and rows, with an empty change log; the views see one reset.
void DataSet::replaceTable(std::unique_ptr<Table> table) {
    announceReset(true);
    std::unique_ptr<Table> replaced = std::exchange(t_, std::move(table));
    log_.clear();
    edits_.clear();
    afterReplace();
    announceReset(false);
    // The old table goes to the shared spare, or is destroyed when there is none.
    letGo(std::move(replaced));
}

// New rows: sort, filter, cursor on the first row.
void DataSet::afterReplace() {
    // Sort keys naming columns that are gone are dropped.
    QList<SortKey> keys;
    // A key is kept only when its field names a column in the new table.
    for (const SortKey& k : sortKeys_)
        if (columnIndex(k.field) >= 0)
            keys << k;
    sortKeys_ = keys;
    current_ = -1;
    rebuildOrder();
    first();
}

// ---- Rows

int DataSet::rowCount() const {
    // Counts the rows of view_, the sorted and filtered positions, not the rows stored.
    return int(view_.size());
}

void DataSet::checkRow(int row) const {
    if (row < 0 || row >= rowCount())
        throw DataSetError(QString("no row %1").arg(row));
}

// Turns a view position into a physical row, throwing for a position outside the view.
int DataSet::physOf(int row) const {
    checkRow(row);
    return view_[size_t(row)];
}

void DataSet::invalidatePositions() {
    posValid_ = false;
}

int DataSet::rowOf(RowId id) const {
    if (id < 0 || id >= t_->rows())
        return -1;
    // The inverse of view_, rebuilt lazily: view_ {4, 1} gives pos_[4] = 0, pos_[1] = 1, and -1
    // for rows not in the view.
    if (!posValid_) {
        pos_.assign(size_t(t_->rows()), -1);
        for (size_t i = 0; i < view_.size(); ++i)
            pos_[size_t(view_[i])] = int(i);
        posValid_ = true;
    }
    return pos_[size_t(id)];
}

QVariant DataSet::cell(int phys, int column) const {
    checkColumn(column);
    return t_->stores[size_t(column)].get(phys);
}

QVariant DataSet::value(int row, int column) const {
    return cell(physOf(row), column);
}

QVariant DataSet::value(int row, const QString& field) const {
    return cell(physOf(row), checkColumn(field));
}

bool DataSet::isNull(int row, int column) const {
    const int phys = physOf(row);
    checkColumn(column);
    return t_->stores[size_t(column)].isNull(phys);
}

QString DataSet::text(int row, int column) const {
    const int phys = physOf(row);
    checkColumn(column);
    const Store& s = t_->stores[size_t(column)];
    if (s.isNull(phys))
        return QString();
    switch (s.type) {
    case Type::Text:
    case Type::Date:
        return s.textAt(phys);
    case Type::Integer:
        return QString::number(s.ints[size_t(phys)]);
    case Type::Bool:
        // A Bool reads True or False, a Float in its shortest exact form, and a blob only as a
        // placeholder.
        return s.ints[size_t(phys)] ? QStringLiteral("True") : QStringLiteral("False");
    case Type::Float:
        return QString::number(s.reals[size_t(phys)], 'g', QLocale::FloatingPointShortest);
    case Type::Blob:
        return QStringLiteral("(BLOB)");
    }
    return QString();
}

void DataSet::putCell(int phys, int column, const QVariant& canonical) {
    // canonical must already fit the column, as convertOrThrow gives it; an edit to an
    // auto-increment column resets its autoTop to -1.
    t_->stores[size_t(column)].set(phys, canonical);
    if (t_->columns[column].autoIncrement)
        t_->autoTop[size_t(column)] = -1;
}

// ---- Current row

void DataSet::setCurrentRow(int row) {
    checkRow(row);
    current_ = row;
    eof_ = bof_ = false;
}

void DataSet::first() {
    // On an empty set the cursor is -1 and both bof_ and eof_ are set.
    current_ = rowCount() > 0 ? 0 : -1;
    bof_ = true;
    eof_ = rowCount() == 0;
}

void DataSet::last() {
    // On an empty set current_ becomes -1 and bof_ is set too.
    current_ = rowCount() - 1;
    eof_ = true;
    bof_ = rowCount() == 0;
}

void DataSet::next() {
    if (current_ + 1 < rowCount()) {
        ++current_;
        eof_ = bof_ = false;
    } else {
        // At the last row only eof_ is set and the cursor stays put.
        eof_ = true;
    }
}

QVariant DataSet::fieldValue(const QString& field) const {
    // With no current row (current_ -1) physOf throws "no row -1".
    return value(current_, field);
}

void DataSet::setFieldValue(const QString& field, const QVariant& value) {
    setValue(current_, field, value);
}

// ---- Attached views

void DataSet::announceReset(bool before) {
    // While controls are disabled both halves of a reset collapse into one pending flag, so many
    // changes give the views a single reset later.
    if (controlsDisabled_) {
        pendingReset_ = true;
        return;
    }
    if (before)
        emit aboutToReset();
    else
        emit reset();
}

void DataSet::disableControls() {
    // A counter, so calls nest: only the last enableControls delivers the pending reset.
    ++controlsDisabled_;
}

void DataSet::enableControls() {
    // Enabling without a matching disable does nothing, and a still-positive count waits.
    if (controlsDisabled_ == 0 || --controlsDisabled_ > 0)
        return;
    if (pendingReset_) {
        pendingReset_ = false;
        emit aboutToReset();
        emit reset();
    }
}
