// Value conversions shared by the dataset's source files: dates, texts and column kinds.
#pragma once

// What the parts of DataSet share: the typed column stores, the table of columns and rows, the change log's
// entries and the conversion of values to a column's kind. Only DataSet's own sources include this header.

#include "platform/ChineseOrder.h"
#include "platform/DataSet.h"

#include <QCollator>
#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>
#include <algorithm>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace dataset_detail {

using Type = DataSet::Type;

enum RowState : quint8 {
    Live = 0,
    Deleted = 1, // deleted; kept for undo and for the delete statement of ApplyUpdates
    Gone = 2,    // appended and then undone; never visible again
};

inline bool textual(Type t) {
    return t == Type::Text || t == Type::Date;
}

inline QString typeName(Type t) {
    static const char* names[] = {"integer", "float", "text", "date", "blob", "bool"};
    return QString::fromLatin1(names[int(t)]);
}

bool isIntegerType(const QVariant& v);
bool isNumberType(const QVariant& v);
// A value as text; dates in the form the data keeps.
QString valueText(const QVariant& v);
// The value in the canonical kind of a column type; an invalid QVariant for null. *ok false when the value
// cannot be held by the column.
QVariant toCanonical(Type type, const QVariant& v, bool* ok);
// toCanonical, throwing DataSetError when the value does not fit the field.
QVariant convertOrThrow(Type type, const QVariant& v, const QString& field);
// Null-safe equality of two canonical values: two nulls are equal, a null and a value differ.
bool sameValue(const QVariant& a, const QVariant& b);

} // namespace dataset_detail

struct DataSet::Store {
    static constexpr quint32 kNullLen = 0xFFFFFFFFu;
    static constexpr quint32 kMaxArena = 0xFFFFFFF0u;
    // Where a text of a column lies in the column's buffer; len kNullLen is null.
    struct TextRef {
        quint32 start;
        quint32 len;
    };

    Type type = Type::Text;
    std::vector<TextRef> refs; // Text, Date
    std::string arena;         // Text, Date: the UTF-8 bytes of all texts of the column
    std::vector<qint64> ints;  // Integer, Bool
    std::vector<double> reals; // Float
    std::vector<QByteArray> blobs;
    std::vector<quint8> nulls; // all but Text and Date: 1 = null

    bool textual() const { return dataset_detail::textual(type); }

    int size() const { return textual() ? int(refs.size()) : int(nulls.size()); }

    bool isNull(int r) const { return textual() ? refs[r].len == kNullLen : nulls[r] != 0; }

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
        if (textual()) {
            refs.reserve(n);
            return;
        }
        nulls.reserve(n);
        withValues([n](auto& values) { values.reserve(n); });
    }

    // Takes over the buffers of a store of rows let go that hold values of this store's kind, emptied: filling
    // them again touches no fresh memory up to their capacity.
    void reuseMemoryOf(Store& old) {
        const auto take = [](auto& mine, auto& theirs) {
            mine = std::move(theirs);
            mine.clear();
        };
        if (textual() != old.textual())
            return;
        if (textual()) {
            take(refs, old.refs);
            take(arena, old.arena);
            return;
        }
        take(nulls, old.nulls);
        if (type == Type::Float && old.type == Type::Float)
            take(reals, old.reals);
        else if ((type == Type::Integer || type == Type::Bool) && (old.type == Type::Integer || old.type == Type::Bool))
            take(ints, old.ints);
    }

    quint32 putText(const char* p, size_t n) {
        if (arena.size() + n > kMaxArena)
            throw DataSetError(QStringLiteral("too much text in one column"));
        const quint32 start = quint32(arena.size());
        arena.append(p, n);
        return start;
    }

    // Appends a text. One equal to the text above it shares that text's bytes: most columns of a roll hold few
    // distinct values (sexes, nations, dates of entry) in runs, and a column's memory, which a fill takes afresh,
    // then grows with its changes rather than its rows.
    void appendText(const char* p, size_t n) {
        if (!refs.empty()) {
            const TextRef above = refs.back();
            if (above.len == n && std::memcmp(arena.data() + above.start, p, n) == 0) {
                refs.push_back(above);
                return;
            }
        }
        refs.push_back({putText(p, n), quint32(n)});
    }

    void appendNull() {
        if (textual()) {
            refs.push_back({0, kNullLen});
            return;
        }
        nulls.push_back(1);
        withValues([](auto& values) { values.emplace_back(); });
    }

    void popBack() {
        if (textual()) {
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
        if (textual()) {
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

    bool allNull() const {
        for (int r = 0; r < size(); ++r)
            if (!isNull(r))
                return false;
        return true;
    }

    // Appends every row of another store of the same kind.
    void appendAll(const Store& other) {
        if (textual()) {
            if (arena.size() + other.arena.size() > kMaxArena)
                throw DataSetError(QStringLiteral("too much text in one column"));
            const quint32 shift = quint32(arena.size());
            arena.append(other.arena);
            refs.reserve(refs.size() + other.refs.size());
            for (const TextRef& ref : other.refs)
                refs.push_back(ref.len == kNullLen ? ref : TextRef{ref.start + shift, ref.len});
            return;
        }
        nulls.insert(nulls.end(), other.nulls.begin(), other.nulls.end());
        if (type == Type::Float)
            reals.insert(reals.end(), other.reals.begin(), other.reals.end());
        else if (type == Type::Blob)
            blobs.insert(blobs.end(), other.blobs.begin(), other.blobs.end());
        else
            ints.insert(ints.end(), other.ints.begin(), other.ints.end());
    }

    // A new store holding the given rows in the given order (texts packed anew).
    Store pick(const std::vector<int>& rows) const {
        Store s;
        s.type = type;
        s.reserve(rows.size());
        for (int r : rows) {
            if (textual()) {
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

    // True when every text of a Text or Date column compares in Chinese order as its bytes do.
    bool sortsAsBytes() const {
        for (const TextRef& ref : refs)
            if (ref.len != kNullLen && !chinese_order::sortsAsBytes(arena.data() + ref.start, ref.len))
                return false;
        return true;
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
    std::vector<quint8> state;   // RowState of every stored row
    std::vector<qint64> autoTop; // largest number held by each auto-increment column; -1: to be found again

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
        autoTop.push_back(-1);
        return int(columns.size()) - 1;
    }

    // The number an appended row gets in an auto-increment column: one more than the largest held (at least 1).
    // Throws when the largest held is the largest integer, so that the numbers never wrap around.
    qint64 nextAuto(int c) {
        if (autoTop[c] < 0) {
            qint64 top = 0;
            const Store& s = stores[c];
            for (int r = 0; r < s.size(); ++r)
                if (!s.isNull(r) && state[r] != dataset_detail::Gone)
                    top = std::max(top, s.ints[r]);
            autoTop[c] = top;
        }
        if (autoTop[c] == std::numeric_limits<qint64>::max())
            throw DataSetError(QString("the auto-increment field %1 has no number left").arg(columns[c].name));
        return autoTop[c] + 1;
    }

    // Notes a number an appended row holds in an auto-increment column.
    void noteAuto(int c, qint64 number) {
        if (autoTop[c] >= 0)
            autoTop[c] = std::max(autoTop[c], number);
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
