#include "platform/DataSet.h"

#include "platform/ChineseOrder.h"
#include "platform/Database.h"

#include <QCollator>
#include <QCryptographicHash>
#include <QDataStream>
#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QHash>
#include <QLocale>
#include <QSaveFile>
#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <sqlite3.h>

namespace {

using Type = DataSet::Type;

constexpr quint32 kNullLen = 0xFFFFFFFFu;
constexpr quint32 kMaxArena = 0xFFFFFFF0u;

enum RowState : quint8 {
    Live = 0,
    Deleted = 1, // deleted; kept for undo and for the delete statement of ApplyUpdates
    Gone = 2,    // appended and then undone; never visible again
};

bool textual(Type t) {
    return t == Type::Text || t == Type::Date;
}

// Where a text of a column lies in the column's buffer; len kNullLen is null.
struct TextRef {
    quint32 start;
    quint32 len;
};

QString typeName(Type t) {
    static const char* names[] = {"integer", "float", "text", "date", "blob", "bool"};
    return QString::fromLatin1(names[int(t)]);
}

// A date text in the form the data keeps ("yyyy-MM-dd", with " HH:mm:ss" when a time is given), or a null
// string when the text is no date.
QString normalizeDate(const QString& text) {
    const QString s = text.trimmed();
    for (const char* f : {"yyyy-MM-dd", "yyyy-M-d"}) {
        const QDate d = QDate::fromString(s, QLatin1String(f));
        if (d.isValid())
            return d.toString(QStringLiteral("yyyy-MM-dd"));
    }
    QDateTime dt = QDateTime::fromString(s, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!dt.isValid())
        dt = QDateTime::fromString(s, Qt::ISODate);
    if (dt.isValid())
        return dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    return QString();
}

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

// A value as text; dates in the form the data keeps.
QString valueText(const QVariant& v) {
    if (v.typeId() == QMetaType::QDate)
        return v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    return v.toString();
}

// The value in the canonical kind of a column type; an invalid QVariant for null. *ok false when the value
// cannot be held by the column.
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
            if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 9.2e18)
                return qlonglong(d);
            *ok = false;
            return QVariant();
        }
        if (isNumberType(v))
            return v.toLongLong();
        const qlonglong x = v.toString().trimmed().toLongLong(ok);
        return *ok ? QVariant(x) : QVariant();
    }
    case Type::Float: {
        if (isNumberType(v))
            return v.toDouble();
        const double d = v.toString().trimmed().toDouble(ok);
        return *ok ? QVariant(d) : QVariant();
    }
    case Type::Date: {
        const QString d = normalizeDate(valueText(v));
        *ok = !d.isNull();
        return *ok ? QVariant(d) : QVariant();
    }
    case Type::Bool: {
        if (isNumberType(v))
            return v.toDouble() != 0;
        const QString s = v.toString().trimmed().toLower();
        if (s == QLatin1String("true") || s == QLatin1String("1"))
            return true;
        if (s == QLatin1String("false") || s == QLatin1String("0"))
            return false;
        *ok = false;
        return QVariant();
    }
    case Type::Blob:
        if (v.typeId() == QMetaType::QByteArray)
            return v.toByteArray();
        *ok = false;
        return QVariant();
    }
    *ok = false;
    return QVariant();
}

QVariant convertOrThrow(Type type, const QVariant& v, const QString& field) {
    bool ok = false;
    QVariant c = toCanonical(type, v, &ok);
    if (!ok)
        throw DataSetError(
            QString("value \"%1\" does not fit the %2 field %3").arg(v.toString(), typeName(type), field));
    return c;
}

// Null-safe equality of two canonical values: two nulls are equal, a null and a value differ.
bool sameValue(const QVariant& a, const QVariant& b) {
    if (!a.isValid() || !b.isValid())
        return a.isValid() == b.isValid();
    return a == b;
}

// Column kind of a declared SQL type; *decided false when nothing is declared.
Type typeFromDeclaration(const char* declared, bool* decided) {
    *decided = declared && *declared;
    if (!*decided)
        return Type::Text;
    const QByteArray d = QByteArray(declared).toUpper();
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
    return Type::Text;
}

Type typeFromStorage(int sqliteType) {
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

void bindSqliteValue(sqlite3_stmt* st, int index, const QVariant& v) {
    if (!v.isValid() || v.isNull()) {
        sqlite3_bind_null(st, index);
    } else if (isIntegerType(v)) {
        sqlite3_bind_int64(st, index, v.toLongLong());
    } else if (isNumberType(v)) {
        sqlite3_bind_double(st, index, v.toDouble());
    } else if (v.typeId() == QMetaType::QByteArray) {
        const QByteArray b = v.toByteArray();
        sqlite3_bind_blob(st, index, b.constData(), int(b.size()), SQLITE_TRANSIENT);
    } else {
        const QByteArray u = valueText(v).toUtf8();
        sqlite3_bind_text(st, index, u.constData(), int(u.size()), SQLITE_TRANSIENT);
    }
}

// Removes the last occurrence of value (an appended row sits near the end).
void eraseLast(std::vector<int>& rows, int value) {
    auto it = std::find(rows.rbegin(), rows.rend(), value);
    if (it != rows.rend())
        rows.erase(std::next(it).base());
}

struct StatementGuard {
    sqlite3_stmt* st = nullptr;
    ~StatementGuard() { sqlite3_finalize(st); }
};

// File layout: magic, version (16 bits), payload length (64 bits), payload, SHA-256 of the payload.
const char kMagic[8] = {'Q', 'M', 'D', 'S', 'E', 'T', '\r', '\n'};
constexpr quint16 kFileVersion = 1;
constexpr int kHeaderSize = 8 + 2 + 8;
constexpr int kHashSize = 32;

} // namespace

// ---------------------------------------------------------------------------------------------------------------
// Storage

struct DataSet::Store {
    Type type = Type::Text;
    std::vector<TextRef> refs; // Text, Date
    std::string arena;         // Text, Date: the UTF-8 bytes of all texts of the column
    std::vector<qint64> ints;  // Integer, Bool
    std::vector<double> reals; // Float
    std::vector<QByteArray> blobs;
    std::vector<quint8> nulls; // all but Text and Date: 1 = null

    int size() const { return textual(type) ? int(refs.size()) : int(nulls.size()); }

    bool isNull(int r) const { return textual(type) ? refs[r].len == kNullLen : nulls[r] != 0; }

    // The text of a Text or Date row; a null string for null.
    QString textAt(int r) const {
        const TextRef& ref = refs[r];
        return ref.len == kNullLen ? QString() : QString::fromUtf8(arena.data() + ref.start, ref.len);
    }

    // Calls f with the vector that holds the values of a column that is not textual.
    template <typename F> void withValues(F f) {
        if (type == Type::Float)
            f(reals);
        else if (type == Type::Blob)
            f(blobs);
        else
            f(ints);
    }

    void reserve(size_t n) {
        if (textual(type)) {
            refs.reserve(n);
            return;
        }
        nulls.reserve(n);
        withValues([n](auto& values) { values.reserve(n); });
    }

    quint32 putText(const char* p, size_t n) {
        if (arena.size() + n > kMaxArena)
            throw DataSetError(QStringLiteral("too much text in one column"));
        const quint32 start = quint32(arena.size());
        arena.append(p, n);
        return start;
    }

    void appendText(const char* p, size_t n) { refs.push_back({putText(p, n), quint32(n)}); }

    void appendNull() {
        if (textual(type)) {
            refs.push_back({0, kNullLen});
            return;
        }
        nulls.push_back(1);
        withValues([](auto& values) { values.emplace_back(); });
    }

    void popBack() {
        if (textual(type)) {
            refs.pop_back();
            return;
        }
        nulls.pop_back();
        withValues([](auto& values) { values.pop_back(); });
    }

    QVariant get(int r) const {
        if (isNull(r))
            return QVariant();
        switch (type) {
        case Type::Text:
        case Type::Date:
            return textAt(r);
        case Type::Integer:
            return qlonglong(ints[r]);
        case Type::Bool:
            return ints[r] != 0;
        case Type::Float:
            return reals[r];
        case Type::Blob:
            return blobs[r];
        }
        return QVariant();
    }

    // v is canonical for the column's type, or invalid for null.
    void set(int r, const QVariant& v) {
        if (textual(type)) {
            if (!v.isValid()) {
                refs[r] = {0, kNullLen};
                return;
            }
            const QByteArray u = v.toString().toUtf8();
            refs[r] = {putText(u.constData(), size_t(u.size())), quint32(u.size())};
            return;
        }
        nulls[r] = v.isValid() ? 0 : 1;
        switch (type) {
        case Type::Integer:
            ints[r] = v.isValid() ? v.toLongLong() : 0;
            break;
        case Type::Bool:
            ints[r] = v.isValid() && v.toBool() ? 1 : 0;
            break;
        case Type::Float:
            reals[r] = v.isValid() ? v.toDouble() : 0;
            break;
        case Type::Blob:
            blobs[r] = v.isValid() ? v.toByteArray() : QByteArray();
            break;
        default:
            break;
        }
    }

    // A new store holding the given rows in the given order (texts packed anew).
    Store pick(const std::vector<int>& rows) const {
        Store s;
        s.type = type;
        s.reserve(rows.size());
        for (int r : rows) {
            if (textual(type)) {
                if (refs[r].len == kNullLen)
                    s.refs.push_back({0, kNullLen});
                else
                    s.appendText(arena.data() + refs[r].start, refs[r].len);
                continue;
            }
            s.nulls.push_back(nulls[r]);
            if (type == Type::Float)
                s.reals.push_back(reals[r]);
            else if (type == Type::Blob)
                s.blobs.push_back(blobs[r]);
            else
                s.ints.push_back(ints[r]);
        }
        return s;
    }

    // Compares two rows of this column: nulls first.
    int compare(int a, int b, const std::vector<QCollatorSortKey>* keys) const {
        const bool na = isNull(a), nb = isNull(b);
        if (na || nb)
            return na == nb ? 0 : (na ? -1 : 1);
        switch (type) {
        case Type::Text:
            if (keys)
                return (*keys)[a].compare((*keys)[b]);
            [[fallthrough]];
        case Type::Date: {
            const TextRef& x = refs[a];
            const TextRef& y = refs[b];
            const int c = std::memcmp(arena.data() + x.start, arena.data() + y.start, std::min(x.len, y.len));
            return c != 0 ? c : (x.len < y.len ? -1 : (x.len > y.len ? 1 : 0));
        }
        case Type::Integer:
        case Type::Bool:
            return ints[a] < ints[b] ? -1 : (ints[a] > ints[b] ? 1 : 0);
        case Type::Float:
            return reals[a] < reals[b] ? -1 : (reals[a] > reals[b] ? 1 : 0);
        case Type::Blob:
            return blobs[a] < blobs[b] ? -1 : (blobs[b] < blobs[a] ? 1 : 0);
        }
        return 0;
    }
};

struct DataSet::Table {
    QList<Column> columns;
    QHash<QString, int> index; // lower-case name -> column
    std::vector<Store> stores;
    std::vector<quint8> state; // RowState of every stored row
    std::vector<qint64> nextAuto;

    int rows() const { return int(state.size()); }

    int add(const QString& name, Type type, int size, bool autoIncrement) {
        const QString key = name.toLower();
        if (name.isEmpty() || index.contains(key))
            throw DataSetError(QString("duplicate or empty column name \"%1\"").arg(name));
        Column c;
        c.name = name;
        c.type = type;
        c.size = size;
        c.autoIncrement = autoIncrement;
        columns.append(c);
        index.insert(key, int(columns.size()) - 1);
        Store s;
        s.type = type;
        s.reserve(state.size());
        for (size_t r = 0; r < state.size(); ++r)
            s.appendNull();
        stores.push_back(std::move(s));
        nextAuto.push_back(0);
        return int(columns.size()) - 1;
    }

    // The next number of an auto-increment column (one more than the largest held).
    qint64 takeAuto(int c) {
        if (nextAuto[c] == 0) {
            qint64 top = 0;
            const Store& s = stores[c];
            for (int r = 0; r < s.size(); ++r)
                if (!s.isNull(r) && state[r] != Gone)
                    top = std::max(top, s.ints[r]);
            nextAuto[c] = top + 1;
        }
        return nextAuto[c]++;
    }
};

struct DataSet::LogEntry {
    ChangeKind kind;
    int phys;
    int firstEdit; // Edit: its field edits are edits_[firstEdit, firstEdit + editCount)
    int editCount;
};

struct DataSet::FieldEdit {
    int column;
    QVariant before;
    QVariant after;
};

// ---------------------------------------------------------------------------------------------------------------

QVariant DataSet::Row::value(int column) const {
    return set_->cell(id_, column);
}

QVariant DataSet::Row::value(const QString& field) const {
    return set_->cell(id_, set_->checkColumn(field));
}

bool DataSet::Row::isNull(int column) const {
    return set_->t_->stores.at(column).isNull(id_);
}

DataSet::DataSet(QObject* parent) : QObject(parent), t_(std::make_unique<Table>()) {}

DataSet::~DataSet() = default;

// ---- Structure

void DataSet::clear() {
    replaceTable(std::make_unique<Table>());
}

int DataSet::addColumn(const QString& name, Type type, int size, bool autoIncrement) {
    if (autoIncrement && type != Type::Integer)
        throw DataSetError(QString("auto-increment column %1 must be an integer column").arg(name));
    announceReset(true);
    const int c = t_->add(name, type, size, autoIncrement);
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
    if (!textual(c.type) || !textual(type))
        throw DataSetError(
            QString("column %1 cannot change from %2 to %3").arg(c.name, typeName(c.type), typeName(type)));
    c.type = type;
    t_->stores[index].type = type;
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
    if (sqlite3_prepare_v2(h, text.constData(), int(text.size()), &guard.st, nullptr) != SQLITE_OK)
        throw DbError(QString::fromUtf8(sqlite3_errmsg(h)));
    sqlite3_stmt* st = guard.st;
    for (int i = 1; i <= sqlite3_bind_parameter_count(st); ++i) {
        const char* raw = sqlite3_bind_parameter_name(st, i);
        const QString name = raw ? QString::fromUtf8(raw + 1) : QString();
        if (!params.contains(name))
            throw DbError(QString("no value for the parameter %1").arg(name.isEmpty() ? QString::number(i) : name));
        bindSqliteValue(st, i, params.value(name));
    }

    auto table = std::make_unique<Table>();
    const int n = sqlite3_column_count(st);
    std::vector<char> undecided(n, 0);
    std::vector<int> leadingNulls(n, 0);
    for (int c = 0; c < n; ++c) {
        const QString base = QString::fromUtf8(sqlite3_column_name(st, c));
        QString name = base;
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

    int rc;
    int rows = 0;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        for (int c = 0; c < n; ++c) {
            Store& s = table->stores[c];
            const int storage = sqlite3_column_type(st, c);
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
    if (rc != SQLITE_DONE)
        throw DbError(QString::fromUtf8(sqlite3_errmsg(h)));
    for (int c = 0; c < n; ++c)
        if (undecided[c])
            for (int k = 0; k < leadingNulls[c]; ++k)
                table->stores[c].appendNull();
    table->state.assign(size_t(rows), Live);
    replaceTable(std::move(table));
}

void DataSet::emptyRows() {
    auto table = std::make_unique<Table>();
    for (const Column& c : t_->columns)
        table->add(c.name, c.type, c.size, c.autoIncrement);
    replaceTable(std::move(table));
}

// New columns and rows, with an empty change log; the views see one reset.
void DataSet::replaceTable(std::unique_ptr<Table> table) {
    announceReset(true);
    t_ = std::move(table);
    log_.clear();
    edits_.clear();
    afterReplace();
    announceReset(false);
}

// New rows: sort, filter, cursor on the first row.
void DataSet::afterReplace() {
    // Sort keys naming columns that are gone are dropped.
    QList<SortKey> keys;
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
    return int(view_.size());
}

void DataSet::checkRow(int row) const {
    if (row < 0 || row >= rowCount())
        throw DataSetError(QString("no row %1").arg(row));
}

int DataSet::physOf(int row) const {
    checkRow(row);
    return view_[size_t(row)];
}

DataSet::RowId DataSet::rowId(int row) const {
    return physOf(row);
}

void DataSet::invalidatePositions() {
    posValid_ = false;
}

int DataSet::rowOf(RowId id) const {
    if (id < 0 || id >= t_->rows())
        return -1;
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
        return s.ints[size_t(phys)] ? QStringLiteral("True") : QStringLiteral("False");
    case Type::Float:
        return QString::number(s.reals[size_t(phys)], 'g', QLocale::FloatingPointShortest);
    case Type::Blob:
        return QStringLiteral("(BLOB)");
    }
    return QString();
}

void DataSet::putCell(int phys, int column, const QVariant& canonical) {
    t_->stores[size_t(column)].set(phys, canonical);
    if (t_->columns[column].autoIncrement)
        t_->nextAuto[size_t(column)] = 0;
}

// ---- Changes

void DataSet::setValue(int row, int column, const QVariant& value) {
    checkColumn(column);
    setValues(row, {{t_->columns[column].name, value}});
}

void DataSet::setValue(int row, const QString& field, const QVariant& value) {
    setValues(row, {{field, value}});
}

void DataSet::setValues(int row, const QVariantMap& fieldValues) {
    const int phys = physOf(row);
    // Convert everything first, so a refused value changes nothing.
    std::vector<FieldEdit> edits;
    for (auto it = fieldValues.begin(); it != fieldValues.end(); ++it) {
        const int c = checkColumn(it.key());
        const QVariant v = convertOrThrow(t_->columns[c].type, it.value(), t_->columns[c].name);
        const QVariant old = cell(phys, c);
        if (!sameValue(old, v))
            edits.push_back({c, old, v});
    }
    if (edits.empty())
        return;
    for (const FieldEdit& e : edits)
        putCell(phys, e.column, e.after);
    if (logChanges_) {
        log_.push_back({ChangeKind::Edit, phys, int(edits_.size()), int(edits.size())});
        edits_.insert(edits_.end(), edits.begin(), edits.end());
    }
    if (controlsDisabled_)
        pendingReset_ = true;
    else
        emit rowChanged(row);
}

int DataSet::appendPhys(const QVariantMap& canonical) {
    const int phys = t_->rows();
    for (int c = 0; c < columnCount(); ++c) {
        Store& s = t_->stores[size_t(c)];
        s.appendNull();
        const QVariant v = canonical.value(t_->columns[c].name);
        if (v.isValid())
            putCell(phys, c, v);
        else if (t_->columns[c].autoIncrement)
            s.set(phys, qlonglong(t_->takeAuto(c)));
    }
    t_->state.push_back(Live);
    return phys;
}

int DataSet::appendRow(const QVariantMap& fieldValues) {
    QVariantMap canonical;
    for (auto it = fieldValues.begin(); it != fieldValues.end(); ++it) {
        const int c = checkColumn(it.key());
        canonical.insert(t_->columns[c].name, convertOrThrow(t_->columns[c].type, it.value(), t_->columns[c].name));
    }
    const int row = rowCount();
    if (controlsDisabled_)
        pendingReset_ = true;
    else
        emit rowAboutToBeInserted(row);
    const int phys = appendPhys(canonical);
    order_.push_back(phys);
    view_.push_back(phys);
    invalidatePositions();
    if (logChanges_)
        log_.push_back({ChangeKind::Insert, phys, 0, 0});
    current_ = row;
    eof_ = bof_ = false;
    if (!controlsDisabled_)
        emit rowInserted(row);
    return row;
}

void DataSet::deleteRow(int row) {
    const int phys = physOf(row);
    if (controlsDisabled_)
        pendingReset_ = true;
    else
        emit rowAboutToBeRemoved(row);
    t_->state[size_t(phys)] = Deleted;
    view_.erase(view_.begin() + row);
    invalidatePositions();
    if (logChanges_)
        log_.push_back({ChangeKind::Delete, phys, 0, 0});
    current_ = std::min(current_, rowCount() - 1);
    eof_ = bof_ = rowCount() == 0;
    if (!controlsDisabled_)
        emit rowRemoved(row);
}

int DataSet::ChangeCount() const {
    return int(log_.size());
}

QList<DataSet::Change> DataSet::changes() const {
    QList<Change> list;
    for (const LogEntry& e : log_) {
        Change c;
        c.kind = e.kind;
        c.row = e.phys;
        if (e.kind == ChangeKind::Edit) {
            for (int i = e.firstEdit; i < e.firstEdit + e.editCount; ++i) {
                c.fields << t_->columns[edits_[size_t(i)].column].name;
                c.oldValues << edits_[size_t(i)].before;
                c.newValues << edits_[size_t(i)].after;
            }
        } else {
            for (int col = 0; col < columnCount(); ++col) {
                c.fields << t_->columns[col].name;
                (e.kind == ChangeKind::Insert ? c.newValues : c.oldValues) << cell(e.phys, col);
            }
        }
        list << c;
    }
    return list;
}

// Undoes the newest log entry. single: one undo on its own, which keeps the visible rows right itself and tells
// the attached views; otherwise the caller rebuilds the visible rows and announces a reset once at the end.
void DataSet::undoEntry(bool single) {
    const LogEntry e = log_.back();
    log_.pop_back();
    const bool announce = single && !controlsDisabled_;
    if (controlsDisabled_)
        pendingReset_ = true;
    switch (e.kind) {
    case ChangeKind::Edit: {
        for (int i = e.firstEdit + e.editCount - 1; i >= e.firstEdit; --i)
            putCell(e.phys, edits_[size_t(i)].column, edits_[size_t(i)].before);
        edits_.resize(size_t(e.firstEdit));
        const int row = announce ? rowOf(e.phys) : -1;
        if (row >= 0)
            emit rowChanged(row);
        break;
    }
    case ChangeKind::Insert: {
        const int row = announce ? rowOf(e.phys) : -1;
        if (row >= 0)
            emit rowAboutToBeRemoved(row);
        eraseLast(order_, e.phys);
        eraseLast(view_, e.phys);
        invalidatePositions();
        if (e.phys == t_->rows() - 1) {
            for (Store& s : t_->stores)
                s.popBack();
            t_->state.pop_back();
        } else {
            t_->state[size_t(e.phys)] = Gone;
        }
        std::fill(t_->nextAuto.begin(), t_->nextAuto.end(), 0);
        current_ = std::min(current_, rowCount() - 1);
        if (row >= 0)
            emit rowRemoved(row);
        break;
    }
    case ChangeKind::Delete: {
        t_->state[size_t(e.phys)] = Live;
        if (!single)
            break;
        // The row comes back at its place in the sort order.
        std::vector<int> view;
        view.reserve(view_.size() + 1);
        int row = -1;
        size_t next = 0;
        for (int phys : order_) {
            if (phys == e.phys) {
                row = int(view.size());
                view.push_back(phys);
            } else if (next < view_.size() && view_[next] == phys) {
                view.push_back(phys);
                ++next;
            }
        }
        if (row < 0)
            break;
        if (announce)
            emit rowAboutToBeInserted(row);
        view_.swap(view);
        invalidatePositions();
        if (current_ < 0)
            current_ = 0;
        eof_ = bof_ = false;
        if (announce)
            emit rowInserted(row);
        break;
    }
    }
}

bool DataSet::UndoLastChange() {
    if (log_.empty())
        return false;
    undoEntry(true);
    return true;
}

void DataSet::CancelUpdates() {
    if (log_.empty())
        return;
    announceReset(true);
    while (!log_.empty())
        undoEntry(false);
    rebuildView();
    announceReset(false);
}

void DataSet::compact() {
    std::vector<int> keep;
    keep.reserve(size_t(t_->rows()));
    for (int r = 0; r < t_->rows(); ++r)
        if (t_->state[size_t(r)] == Live)
            keep.push_back(r);
    if (int(keep.size()) == t_->rows())
        return;
    std::vector<int> renumber(size_t(t_->rows()), -1);
    for (size_t i = 0; i < keep.size(); ++i)
        renumber[size_t(keep[i])] = int(i);
    for (Store& s : t_->stores)
        s = s.pick(keep);
    t_->state.assign(keep.size(), Live);
    std::vector<int> order;
    order.reserve(keep.size());
    for (int phys : order_)
        if (renumber[size_t(phys)] >= 0)
            order.push_back(renumber[size_t(phys)]);
    order_.swap(order);
    for (int& phys : view_)
        phys = renumber[size_t(phys)];
    invalidatePositions();
}

void DataSet::MergeChangeLog() {
    log_.clear();
    edits_.clear();
    compact();
}

void DataSet::ApplyUpdates(const QSqlDatabase& database, const QString& tableName, const QString& keyField) {
    if (log_.empty())
        return;
    QString table;
    for (const QString& name : db::tableNames(database, false))
        if (name.compare(tableName, Qt::CaseInsensitive) == 0)
            table = name;
    if (table.isEmpty())
        throw DbError(QString("no such table: %1").arg(tableName));
    const QStringList tableColumns = db::columnNames(database, table);
    auto tableColumn = [&](int c) {
        const QString& name = t_->columns[c].name;
        for (const QString& t : tableColumns)
            if (t.compare(name, Qt::CaseInsensitive) == 0)
                return t;
        throw DbError(QString("table %1 has no column %2").arg(table, name));
    };
    const int key = columnIndex(keyField);
    if (key < 0)
        throw DbError(QString("the data have no key field %1").arg(keyField));
    const QString keySql = db::quoteName(tableColumn(key));

    // The net change of every row, in the order the rows were first changed.
    struct RowWork {
        int phys;
        bool inserted = false;
        std::map<int, QVariant> loaded; // column -> value before the first edit
    };
    std::vector<RowWork> work;
    QHash<int, size_t> at;
    for (const LogEntry& e : log_) {
        auto found = at.constFind(e.phys);
        size_t i;
        if (found == at.constEnd()) {
            i = work.size();
            at.insert(e.phys, i);
            work.push_back({e.phys, false, {}});
        } else {
            i = found.value();
        }
        if (e.kind == ChangeKind::Insert)
            work[i].inserted = true;
        else if (e.kind == ChangeKind::Edit)
            for (int k = e.firstEdit; k < e.firstEdit + e.editCount; ++k)
                work[i].loaded.emplace(edits_[size_t(k)].column, edits_[size_t(k)].before);
    }

    // Every statement is planned before anything is written.
    struct Statement {
        QString sql;
        QVariantList values;
        int phys;
        bool oneRow;      // must touch exactly one row
        bool readKeyBack; // an insert whose key the database gives
    };
    std::vector<Statement> plan;
    const QString tableSql = db::quoteName(table);
    for (const RowWork& w : work) {
        const quint8 state = t_->state[size_t(w.phys)];
        if (w.inserted) {
            if (state != Live)
                continue; // appended and deleted again: nothing to write
            QStringList names, marks;
            QVariantList values;
            for (int c = 0; c < columnCount(); ++c) {
                const QVariant v = cell(w.phys, c);
                if (!v.isValid())
                    continue;
                names << db::quoteName(tableColumn(c));
                marks << QStringLiteral("?");
                values << v;
            }
            const QString sql =
                names.isEmpty()
                    ? QString("INSERT INTO %1 DEFAULT VALUES").arg(tableSql)
                    : QString("INSERT INTO %1 (%2) VALUES (%3)").arg(tableSql, names.join(','), marks.join(','));
            plan.push_back({sql, values, w.phys, false, !cell(w.phys, key).isValid()});
            continue;
        }
        auto keyIt = w.loaded.find(key);
        const QVariant keyValue = keyIt != w.loaded.end() ? keyIt->second : cell(w.phys, key);
        if (!keyValue.isValid())
            throw DbError(QString("a changed row has no value in its key field %1").arg(keyField));
        if (state == Deleted) {
            plan.push_back(
                {QString("DELETE FROM %1 WHERE %2 = ?").arg(tableSql, keySql), {keyValue}, w.phys, true, false});
            continue;
        }
        QStringList sets;
        QVariantList values;
        for (const auto& [c, loaded] : w.loaded) {
            const QVariant now = cell(w.phys, c);
            if (sameValue(loaded, now))
                continue;
            sets << db::quoteName(tableColumn(c)) + QStringLiteral(" = ?");
            values << now;
        }
        if (sets.isEmpty())
            continue;
        values << keyValue;
        plan.push_back({QString("UPDATE %1 SET %2 WHERE %3 = ?").arg(tableSql, sets.join(", "), keySql), values, w.phys,
                        true, false});
    }

    std::vector<std::pair<int, QVariant>> newKeys;
    {
        db::Transaction tx(database);
        QHash<QString, QSqlQuery> prepared;
        for (const Statement& s : plan) {
            auto it = prepared.find(s.sql);
            if (it == prepared.end()) {
                QSqlQuery q(database);
                if (!q.prepare(s.sql))
                    throw DbError(db::errorText(q.lastError()));
                it = prepared.emplace(s.sql, std::move(q));
            }
            QSqlQuery& q = it.value();
            for (int i = 0; i < s.values.size(); ++i)
                q.bindValue(i, s.values[i]);
            if (!q.exec())
                throw DbError(db::errorText(q.lastError()));
            if (s.oneRow && q.numRowsAffected() != 1)
                throw DbError(QString("the row with %1 = %2 is no longer in table %3")
                                  .arg(keyField, s.values.constLast().toString(), table));
            if (s.readKeyBack)
                newKeys.emplace_back(s.phys, q.lastInsertId());
        }
        tx.commit();
    }

    // Written: the keys the database gave, then the log becomes the data.
    for (const auto& [phys, id] : newKeys) {
        bool ok = false;
        putCell(phys, key, toCanonical(t_->columns[key].type, id, &ok));
        const int row = rowOf(phys);
        if (row >= 0 && !controlsDisabled_)
            emit rowChanged(row);
    }
    MergeChangeLog();
}

// ---- Order and filter

void DataSet::rebuildOrder() {
    order_.clear();
    order_.reserve(size_t(t_->rows()));
    for (int r = 0; r < t_->rows(); ++r)
        if (t_->state[size_t(r)] != Gone)
            order_.push_back(r);
    if (!sortKeys_.isEmpty()) {
        struct Key {
            const Store* store;
            bool descending;
            std::vector<QCollatorSortKey> collated;
        };
        std::vector<Key> keys;
        const QCollator collator = chinese_order::collator();
        for (const SortKey& k : sortKeys_) {
            const int c = checkColumn(k.field);
            Key key{&t_->stores[size_t(c)], k.descending, {}};
            if (key.store->type == Type::Text) {
                key.collated.reserve(size_t(t_->rows()));
                for (int r = 0; r < t_->rows(); ++r)
                    key.collated.push_back(collator.sortKey(key.store->textAt(r)));
            }
            keys.push_back(std::move(key));
        }
        std::stable_sort(order_.begin(), order_.end(), [&keys](int a, int b) {
            for (const Key& k : keys) {
                const int c = k.store->compare(a, b, k.collated.empty() ? nullptr : &k.collated);
                if (c != 0)
                    return k.descending ? c > 0 : c < 0;
            }
            return false;
        });
    }
    rebuildView();
}

void DataSet::rebuildView() {
    const int currentPhys = current_ >= 0 && current_ < rowCount() ? view_[size_t(current_)] : -1;
    const int oldCurrent = current_;
    view_.clear();
    view_.reserve(order_.size());
    for (int phys : order_) {
        if (t_->state[size_t(phys)] != Live)
            continue;
        if (filter_ && !filter_(Row(this, phys)))
            continue;
        view_.push_back(phys);
    }
    invalidatePositions();
    const int again = currentPhys >= 0 ? rowOf(currentPhys) : -1;
    if (again >= 0)
        current_ = again;
    else if (view_.empty())
        current_ = -1;
    else
        current_ = std::clamp(oldCurrent, 0, rowCount() - 1);
    if (view_.empty())
        eof_ = bof_ = true;
}

void DataSet::sortBy(const QList<SortKey>& keys) {
    for (const SortKey& k : keys)
        checkColumn(k.field);
    announceReset(true);
    sortKeys_ = keys;
    rebuildOrder();
    announceReset(false);
}

void DataSet::setIndexFieldNames(const QString& names) {
    QList<SortKey> keys;
    for (const QString& name : names.split(';', Qt::SkipEmptyParts))
        keys << SortKey{name.trimmed(), false};
    sortBy(keys);
}

QString DataSet::indexFieldNames() const {
    QStringList names;
    for (const SortKey& k : sortKeys_)
        names << k.field;
    return names.join(';');
}

void DataSet::setFilter(Predicate predicate) {
    announceReset(true);
    filter_ = std::move(predicate);
    rebuildView();
    announceReset(false);
}

void DataSet::setFilterValues(const QString& field, const QVariantList& values) {
    const int c = checkColumn(field);
    QVariantList wanted;
    for (const QVariant& v : values) {
        bool ok = false;
        const QVariant canonical = toCanonical(t_->columns[c].type, v, &ok);
        if (ok)
            wanted << canonical;
    }
    setFilter([c, wanted](const Row& row) {
        const QVariant v = row.value(c);
        return std::any_of(wanted.begin(), wanted.end(), [&v](const QVariant& w) { return sameValue(v, w); });
    });
}

void DataSet::clearFilter() {
    setFilter(Predicate());
}

// ---- Finding

int DataSet::findRow(const QStringList& fields, const QVariantList& values, bool ignoreCase, int from) const {
    if (fields.size() != values.size())
        throw DataSetError(QStringLiteral("find: as many values as fields are needed"));
    std::vector<int> columns;
    QVariantList wanted;
    for (int i = 0; i < fields.size(); ++i) {
        const int c = checkColumn(fields[i]);
        bool ok = false;
        const QVariant v = toCanonical(t_->columns[c].type, values[i], &ok);
        if (!ok)
            return -1;
        columns.push_back(c);
        wanted << v;
    }
    for (int row = std::max(0, from); row < rowCount(); ++row)
        if (matches(view_[size_t(row)], columns, wanted, ignoreCase))
            return row;
    return -1;
}

bool DataSet::matches(int phys, const std::vector<int>& columns, const QVariantList& values, bool ignoreCase) const {
    for (size_t i = 0; i < columns.size(); ++i) {
        const Store& s = t_->stores[size_t(columns[i])];
        const QVariant& want = values[int(i)];
        if (!want.isValid() || s.isNull(phys)) {
            if (want.isValid() != !s.isNull(phys))
                return false;
            continue;
        }
        if (textual(s.type)) {
            if (s.textAt(phys).compare(want.toString(), ignoreCase && s.type == Type::Text ? Qt::CaseInsensitive
                                                                                           : Qt::CaseSensitive) != 0)
                return false;
        } else if (!sameValue(s.get(phys), want)) {
            return false;
        }
    }
    return true;
}

bool DataSet::locate(const QStringList& fields, const QVariantList& values, bool ignoreCase) {
    const int row = findRow(fields, values, ignoreCase);
    if (row < 0)
        return false;
    setCurrentRow(row);
    return true;
}

bool DataSet::locate(const QString& field, const QVariant& value, bool ignoreCase) {
    return locate(QStringList{field}, QVariantList{value}, ignoreCase);
}

// ---- Current row

void DataSet::setCurrentRow(int row) {
    checkRow(row);
    current_ = row;
    eof_ = bof_ = false;
}

void DataSet::first() {
    current_ = rowCount() > 0 ? 0 : -1;
    bof_ = true;
    eof_ = rowCount() == 0;
}

void DataSet::last() {
    current_ = rowCount() - 1;
    eof_ = true;
    bof_ = rowCount() == 0;
}

void DataSet::next() {
    if (current_ + 1 < rowCount()) {
        ++current_;
        eof_ = bof_ = false;
    } else {
        eof_ = true;
    }
}

void DataSet::prior() {
    if (current_ > 0) {
        --current_;
        eof_ = bof_ = false;
    } else {
        bof_ = true;
    }
}

QVariant DataSet::fieldValue(const QString& field) const {
    return value(current_, field);
}

void DataSet::setFieldValue(const QString& field, const QVariant& value) {
    setValue(current_, field, value);
}

// ---- Files

void DataSet::SaveToFile(const QString& path) const {
    QByteArray payload;
    {
        QDataStream out(&payload, QIODevice::WriteOnly);
        out.setVersion(QDataStream::Qt_6_0);
        out.setByteOrder(QDataStream::LittleEndian);
        out << quint32(columnCount());
        for (const Column& c : t_->columns)
            out << c.name << quint8(c.type) << qint32(c.size) << quint8(c.autoIncrement ? 1 : 0);
        out << quint32(sortKeys_.size());
        for (const SortKey& k : sortKeys_)
            out << k.field << quint8(k.descending ? 1 : 0);
        std::vector<int> rows;
        for (int phys : order_)
            if (t_->state[size_t(phys)] == Live)
                rows.push_back(phys);
        out << quint32(rows.size());
        for (const Store& s : t_->stores) {
            for (int r : rows) {
                if (textual(s.type)) {
                    const TextRef& ref = s.refs[size_t(r)];
                    out << ref.len;
                    if (ref.len != kNullLen)
                        out.writeRawData(s.arena.data() + ref.start, int(ref.len));
                    continue;
                }
                out << s.nulls[size_t(r)];
                switch (s.type) {
                case Type::Integer:
                case Type::Bool:
                    out << qint64(s.ints[size_t(r)]);
                    break;
                case Type::Float:
                    out << s.reals[size_t(r)];
                    break;
                case Type::Blob:
                    out << quint32(s.blobs[size_t(r)].size());
                    out.writeRawData(s.blobs[size_t(r)].constData(), int(s.blobs[size_t(r)].size()));
                    break;
                default:
                    break;
                }
            }
        }
    }
    QByteArray header(kMagic, 8);
    {
        QDataStream h(&header, QIODevice::Append);
        h.setByteOrder(QDataStream::LittleEndian);
        h << kFileVersion << quint64(payload.size());
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw DataSetError(QString("cannot write %1: %2").arg(path, file.errorString()));
    file.write(header);
    file.write(payload);
    file.write(QCryptographicHash::hash(payload, QCryptographicHash::Sha256));
    if (!file.commit())
        throw DataSetError(QString("cannot write %1: %2").arg(path, file.errorString()));
}

void DataSet::LoadFromFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw DataSetError(QString("cannot read %1: %2").arg(path, file.errorString()));
    const QByteArray bytes = file.readAll();
    const auto refuse = [&path](const QString& why) { return DataSetError(QString("%1: %2").arg(path, why)); };
    if (bytes.size() < kHeaderSize + kHashSize || std::memcmp(bytes.constData(), kMagic, 8) != 0)
        throw refuse(QStringLiteral("not a data file of this program"));
    quint16 version = 0;
    quint64 length = 0;
    {
        QDataStream h(bytes.mid(8, 10));
        h.setByteOrder(QDataStream::LittleEndian);
        h >> version >> length;
    }
    if (version != kFileVersion)
        throw refuse(QString("file version %1 is not supported").arg(version));
    if (length != quint64(bytes.size() - kHeaderSize - kHashSize))
        throw refuse(QStringLiteral("the file is damaged"));
    const QByteArray payload = bytes.mid(kHeaderSize, qsizetype(length));
    if (QCryptographicHash::hash(payload, QCryptographicHash::Sha256) != bytes.right(kHashSize))
        throw refuse(QStringLiteral("the file is damaged"));

    QDataStream in(payload);
    in.setVersion(QDataStream::Qt_6_0);
    in.setByteOrder(QDataStream::LittleEndian);
    // Refuses the file when good is false or the stream ran out of bytes; check() looks at the stream alone.
    const auto check = [&](bool good = true) {
        if (!good || in.status() != QDataStream::Ok)
            throw refuse(QStringLiteral("the file is damaged"));
    };
    const auto remaining = [&] { return quint64(in.device()->bytesAvailable()); };

    auto table = std::make_unique<Table>();
    quint32 columns = 0;
    in >> columns;
    check(columns <= remaining());
    for (quint32 i = 0; i < columns; ++i) {
        QString name;
        quint8 type = 0, autoIncrement = 0;
        qint32 size = 0;
        in >> name >> type >> size >> autoIncrement;
        check(type <= quint8(Type::Bool) && !name.isEmpty() && !table->index.contains(name.toLower()));
        check(!autoIncrement || Type(type) == Type::Integer);
        table->add(name, Type(type), size, autoIncrement != 0);
    }
    quint32 keyCount = 0;
    in >> keyCount;
    check(keyCount <= remaining());
    QList<SortKey> keys;
    for (quint32 i = 0; i < keyCount; ++i) {
        SortKey k;
        quint8 descending = 0;
        in >> k.field >> descending;
        check(table->index.contains(k.field.toLower()));
        k.descending = descending != 0;
        keys << k;
    }
    quint32 rows = 0;
    in >> rows;
    check(columns == 0 ? rows == 0 || rows <= remaining() : quint64(rows) * columns <= remaining());
    std::vector<char> buffer;
    for (Store& s : table->stores) {
        s.reserve(rows);
        for (quint32 r = 0; r < rows; ++r) {
            if (textual(s.type)) {
                quint32 len = 0;
                in >> len;
                check();
                if (len == kNullLen) {
                    s.refs.push_back({0, kNullLen});
                    continue;
                }
                check(len <= remaining());
                buffer.resize(len);
                check(in.readRawData(buffer.data(), int(len)) == int(len));
                s.appendText(buffer.data(), len);
                continue;
            }
            quint8 null = 0;
            in >> null;
            check(null <= 1);
            s.nulls.push_back(null);
            switch (s.type) {
            case Type::Integer:
            case Type::Bool: {
                qint64 v = 0;
                in >> v;
                s.ints.push_back(s.type == Type::Bool ? (v != 0) : v);
                break;
            }
            case Type::Float: {
                double v = 0;
                in >> v;
                s.reals.push_back(v);
                break;
            }
            case Type::Blob: {
                quint32 len = 0;
                in >> len;
                check(len <= remaining());
                QByteArray b(qsizetype(len), Qt::Uninitialized);
                check(in.readRawData(b.data(), int(len)) == int(len));
                s.blobs.push_back(b);
                break;
            }
            default:
                break;
            }
            check();
        }
    }
    check(in.atEnd());
    table->state.assign(rows, Live);
    sortKeys_ = keys;
    replaceTable(std::move(table));
}

// ---- Attached views

void DataSet::announceReset(bool before) {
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
    ++controlsDisabled_;
}

void DataSet::enableControls() {
    if (controlsDisabled_ == 0 || --controlsDisabled_ > 0)
        return;
    if (pendingReset_) {
        pendingReset_ = false;
        emit aboutToReset();
        emit reset();
    }
}
