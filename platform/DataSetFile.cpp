// The dataset's own file format: columns, sort order and rows, sealed with a SHA-256 of the payload.
//
// Every file a dataset saves has this form: the filter-builder files (".Flt") and the statistic-table files of both
// statistics centres (".QKT") among them. Numbers are little-endian; a string is a QDataStream QString (a 32-bit
// byte count, 0xFFFFFFFF for a null string, then UTF-16LE code units).
//
//   header   8 bytes   magic "QMDSET\r\n"
//            16 bits   file version, 1
//            64 bits   payload length in bytes
//   payload  32 bits   column count C
//            C times   name (string; not empty, unique regardless of letter case)
//                      kind (8 bits: 0 Integer, 1 Float, 2 Text, 3 Date, 4 Blob, 5 Bool)
//                      size (signed 32 bits: the declared width of a text column, 0 for none; the statistics
//                      count it in GB2312 bytes)
//                      auto-increment flag (8 bits, 0 or 1; only on an Integer column)
//            32 bits   sort key count K
//            K times   field name (string; one of the columns), descending flag (8 bits)
//            32 bits   row count R
//            per column, in column order, its R cells in row order:
//              Text, Date   32-bit byte length (0xFFFFFFFF: null), then that many bytes of UTF-8
//              Integer, Bool  null mark (8 bits, 0 or 1), 64-bit signed value (Bool: 0 or 1)
//              Float        null mark (8 bits), 64-bit IEEE double
//              Blob         null mark (8 bits), 32-bit length, that many bytes
//   trailer  32 bytes  SHA-256 of the payload
//
// A reader refuses the whole file, and keeps what it held, when the magic or the version differs, the length or
// the checksum does not match, or the payload breaks any rule above (unknown kind, repeated or empty name, a sort
// key naming no column, more rows than the bytes left can hold, bytes left over).
#include "platform/DataSet.h"

#include "platform/DataSetPrivate.h"
#include "platform/DatabaseTools.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QFile>

using namespace dataset_detail;

namespace {

// File layout: magic, version (16 bits), payload length (64 bits), payload, SHA-256 of the payload.
const char kMagic[8] = {'Q', 'M', 'D', 'S', 'E', 'T', '\r', '\n'};
constexpr quint16 kFileVersion = 1;
constexpr int kHeaderSize = 8 + 2 + 8;
constexpr int kHashSize = 32;

// The fewest bytes a cell of a column takes in a file: a text or a date at least its length; a number or a flag its
// null mark and its eight bytes; a blob at least its null mark and its length.
quint64 smallestCell(Type type) {
    switch (type) {
    case Type::Text:
    case Type::Date:
        return 4;
    case Type::Blob:
        return 1 + 4;
    case Type::Integer:
    case Type::Float:
    case Type::Bool:
        return 1 + 8;
    }
    return 1;
}

} // namespace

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
                    const Store::TextRef& ref = s.refs[size_t(r)];
                    out << ref.len;
                    if (ref.len != Store::kNullLen)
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
    QString cause;
    if (!writeFileForOwnerAndGroup(
            path, header + payload + QCryptographicHash::hash(payload, QCryptographicHash::Sha256), &cause))
        throw DataSetError(cause);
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
    // A row count the remaining bytes cannot hold is refused before room is reserved for it.
    quint64 rowBytes = 0;
    for (const Store& s : table->stores)
        rowBytes += smallestCell(s.type);
    check(rows <= remaining() / std::max<quint64>(rowBytes, 1));
    std::vector<char> buffer;
    for (Store& s : table->stores) {
        s.reserve(rows);
        for (quint32 r = 0; r < rows; ++r) {
            if (textual(s.type)) {
                quint32 len = 0;
                in >> len;
                check();
                if (len == Store::kNullLen) {
                    s.refs.push_back({0, Store::kNullLen});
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
