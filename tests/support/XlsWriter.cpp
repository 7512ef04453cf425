/*
 * Builds an Excel 97-2003 workbook in memory and writes it to disk as a compound file with a
 * single allocation-table sector. workbookStream renders each sheet's cell records first and
 * gathers every text cell into one shared-string list. It then assembles the globals and works out
 * each sheet's offset in advance, because those offsets depend on part sizes that are only known
 * once every part exists. writeXls wraps the finished stream in the compound file: an
 * allocation-table sector, a directory sector, a mini allocation table when the stream is small,
 * then the stream's sectors. Every record and structure is built through Bytes, which appends
 * values low byte first.
 */
#include "tests/support/XlsWriter.h"

#include <QDataStream>
#include <QFile>
#include <QIODevice>

namespace test {
namespace {

// Little-endian bytes of BIFF records and compound-file structures.
class Bytes {
public:
    Bytes& u8(int v) { return raw(QByteArray(1, char(v))); }
    // Splits the value into its low byte and then its high byte, so 0x0809 becomes the bytes 09
    // 08. u32 builds the same way from two 16-bit halves.
    Bytes& u16(int v) { return u8(v & 0xFF).u8((v >> 8) & 0xFF); }
    Bytes& u32(quint32 v) { return u16(int(v & 0xFFFF)).u16(int(v >> 16)); }
    Bytes& f64(double v) {
        QByteArray b(8, '\0');
        // The double's eight bytes are copied in the host's memory order.
        memcpy(b.data(), &v, 8);
        return raw(b);
    }
    Bytes& raw(const QByteArray& b) {
        data += b;
        return *this;
    }
    // A text as BIFF8 writes it uncompressed: its length (8 or 16 bits), the high-byte flag, UTF-16LE.
    Bytes& text(const QString& s, bool shortLength) {
        // The length counts UTF-16 code units, matching the one u16 written per QChar below, so a
        // character outside the BMP counts as two.
        shortLength ? u8(int(s.size())) : u16(int(s.size()));
        u8(1);
        for (QChar c : s)
            u16(c.unicode());
        return *this;
    }
    QByteArray data;
};

// A record is a 16-bit type and a 16-bit body length followed by the body, so it takes 4 bytes
// more than its body; the sheet-list size sum below depends on this.
QByteArray record(int type, const QByteArray& body) {
    return Bytes().u16(type).u16(int(body.size())).raw(body).data;
}

// The kind argument separates the globals BOF (0x0005) from each sheet's BOF (0x0010), as the
// calls in this file use it.
QByteArray bof(int kind) {
    return record(0x0809, Bytes().u16(0x0600).u16(kind).u16(0x0DBB).u16(0x07CC).u32(0).u32(0x06).data);
}

// The workbook stream: globals, then each sheet, the sheet list pointing at each sheet's BOF.
QByteArray workbookStream(const QVector<XlsSheet>& sheets, int activeSheet) {
    // One list serves every sheet: a text cell's index is its position here, and a repeated text
    // is appended again, not looked up.
    QStringList strings;
    QVector<QByteArray> bodies;
    for (const XlsSheet& sheet : sheets) {
        int columns = 0;
        QByteArray cells;
        for (int r = 0; r < sheet.rows.size(); ++r) {
            // The dimensions use the widest row, so ragged rows still fall inside the declared
            // columns.
            columns = std::max(columns, int(sheet.rows[r].size()));
            for (int c = 0; c < sheet.rows[r].size(); ++c) {
                const QVariant& v = sheet.rows[r][c];
                // A null cell writes no record at all and leaves a gap in its row.
                if (v.isNull())
                    continue;
                if (v.typeId() == QMetaType::QString) {
                    strings << v.toString();
                    cells += record(0x00FD, Bytes().u16(r).u16(c).u16(0).u32(quint32(strings.size() - 1)).data);
                } else {
                    cells += record(0x0203, Bytes().u16(r).u16(c).u16(0).f64(v.toDouble()).data);
                }
            }
        }
        // Declares rows from 0 to the row count and columns from 0 to the widest row: three rows
        // at most two cells wide give 3 and 2.
        const QByteArray dimensions =
            record(0x0200, Bytes().u32(0).u32(quint32(sheet.rows.size())).u16(0).u16(columns).u16(0).data);
        // Each sheet body is its BOF, its dimensions, its cells and an end record, and is kept
        // apart until its offset is known.
        bodies << bof(0x0010) + dimensions + cells + record(0x000A, {});
    }
    Bytes sst;
    // Both counts are the same because duplicate texts are stored again rather than merged.
    sst.u32(quint32(strings.size())).u32(quint32(strings.size()));
    for (const QString& s : strings)
        sst.text(s, false);

    // The globals that come before the sheet list; the window record carries activeSheet, the
    // sheet the workbook opens on.
    QByteArray head =
        bof(0x0005) + record(0x0042, Bytes().u16(1200).data) +
        record(0x003D,
               Bytes().u16(0).u16(0).u16(0x4000).u16(0x2000).u16(0x38).u16(activeSheet).u16(0).u16(1).u16(0x258).data) +
        record(0x00E0, QByteArray(20, '\0'));
    // The tail holds the shared strings and the record that ends the globals; it comes after the
    // sheet list, so its size counts toward the first sheet's offset.
    QByteArray tail = record(0x00FC, sst.data) + record(0x000A, {});
    // The sheet list's records have known sizes, so each sheet's offset is known before they are written.
    qint64 listSize = 0;
    for (const XlsSheet& sheet : sheets)
        listSize += 4 + 8 + 2 * sheet.name.size();
    // The first sheet starts right after the globals, so its offset is the size of the head, the
    // sheet list and the tail combined.
    qint64 offset = head.size() + listSize + tail.size();
    QByteArray list;
    for (int s = 0; s < sheets.size(); ++s) {
        list += record(0x0085, Bytes().u32(quint32(offset)).u8(0).u8(0).text(sheets[s].name, true).data);
        // Each later sheet starts where the previous body ends.
        offset += bodies[s].size();
    }
    // The parts must be joined in the same order the offsets were summed: head, list, tail, then
    // the bodies in sheet order.
    QByteArray stream = head + list + tail;
    for (const QByteArray& body : bodies)
        stream += body;
    return stream;
}

// Sentinel entries of the allocation tables: an unused sector, the end of a chain, and a sector
// that holds the allocation table itself.
constexpr quint32 kFree = 0xFFFFFFFF, kEnd = 0xFFFFFFFE, kFatSector = 0xFFFFFFFD;

// Builds one 128-byte directory entry: the name in UTF-16 padded to 64 bytes, its byte length, the
// type, a fixed byte, no left or right sibling, the child entry, 36 zero bytes, the start sector
// and the size.
QByteArray directoryEntry(const QString& name, int type, quint32 child, quint32 start, quint32 size) {
    Bytes e;
    for (QChar c : name)
        e.u16(c.unicode());
    e.raw(QByteArray(64 - 2 * name.size(), '\0'));
    // The name length includes the terminating zero: "Workbook" gives 2 * 8 + 2 = 18, and an empty
    // name gives 0.
    e.u16(name.isEmpty() ? 0 : int(2 * name.size() + 2)).u8(type).u8(1).u32(kFree).u32(kFree).u32(child);
    e.raw(QByteArray(36, '\0')).u32(start).u32(size).u32(0);
    return e.data;
}

QByteArray padded(QByteArray b, int unit) {
    // Pads up to the next multiple of unit: 100 bytes in units of 64 gain 28 bytes and become 128,
    // while 128 bytes gain none because of the outer modulo.
    b.append(QByteArray((unit - b.size() % unit) % unit, '\0'));
    return b;
}

// A chain of count sectors from first, in a table of 32-bit entries.
void chain(QVector<quint32>* table, quint32 first, int count) {
    // Each entry points to the next sector and the last one holds kEnd: first 3 with count 2 sets
    // entry 3 to 4 and entry 4 to kEnd. A count of 0 writes nothing.
    for (int i = 0; i < count; ++i)
        (*table)[first + i] = i + 1 < count ? first + i + 1 : kEnd;
}

} // namespace

bool writeXls(const QString& path, const QVector<XlsSheet>& sheets, int activeSheet) {
    const QByteArray stream = workbookStream(sheets, activeSheet);
    const bool mini = stream.size() < 4096;
    // Sectors of 512 bytes: 0 the allocation table, 1 the directory, 2 the mini allocation table when the stream
    // is small, then the stream's own sectors (or the mini stream holding it).
    const QByteArray body = padded(mini ? padded(stream, 64) : stream, 512);
    // The stream, or the mini stream that holds it, fills this many whole 512-byte sectors.
    const int bodySectors = int(body.size() / 512);
    const quint32 first = mini ? 3 : 2;
    // The single allocation-table sector has 128 entries of 4 bytes, so every sector number must
    // stay below 128; otherwise nothing is written and false is returned.
    if (first + bodySectors > 128)
        return false;
    QVector<quint32> fat(128, kFree);
    fat[0] = kFatSector;
    // The directory fits in one sector, so its chain ends at once, and the mini allocation table
    // at sector 2 does the same.
    fat[1] = kEnd;
    if (mini)
        fat[2] = kEnd;
    chain(&fat, first, bodySectors);
    QVector<quint32> miniFat(128, kFree);
    // Counts the 64-byte mini sectors of the stream: a 1000-byte stream pads to 1024, giving 16
    // mini sectors chained from 0 to 15. The value is only used when mini is true.
    const int miniSectors = int(padded(stream, 64).size() / 64);
    if (mini)
        chain(&miniFat, 0, miniSectors);

    Bytes header;
    header.raw(QByteArray::fromHex("d0cf11e0a1b11ae1")).raw(QByteArray(16, '\0'));
    header.u16(0x3E).u16(3).u16(0xFFFE).u16(9).u16(6).raw(QByteArray(6, '\0'));
    // One allocation-table sector, the directory at sector 1, and the 4096-byte cutoff between the
    // mini stream and regular sectors.
    header.u32(0).u32(1).u32(1).u32(0).u32(4096);
    // When mini is true, the mini allocation table starts at sector 2 and is one sector long; this
    // matches the fat[2] entry set above.
    header.u32(mini ? 2 : kEnd).u32(mini ? 1 : 0).u32(kEnd).u32(0);
    // The first of the header's 109 allocation-table slots names sector 0; the other 108 are free,
    // which brings the header to exactly 512 bytes.
    header.u32(0);
    for (int i = 1; i < 109; ++i)
        header.u32(kFree);
    Bytes fatSector, miniFatSector;
    for (quint32 v : fat)
        fatSector.u32(v);
    for (quint32 v : miniFat)
        miniFatSector.u32(v);
    // The root entry owns the mini stream, starting at sector first, and its child, entry 1, is
    // the workbook. The workbook starts at mini sector 0 when mini is true, and at regular sector
    // first otherwise.
    const QByteArray directory =
        padded(directoryEntry("Root Entry", 5, 1, mini ? first : kEnd, mini ? quint32(miniSectors * 64) : 0) +
                   directoryEntry("Workbook", 2, kFree, mini ? 0 : first, quint32(stream.size())),
               512);

    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    // Sectors follow the header in number order: the allocation table is sector 0, the directory
    // 1, the mini table 2 when present, then the body.
    QByteArray all = header.data + fatSector.data + directory + (mini ? miniFatSector.data : QByteArray()) + body;
    // Succeeds only if every byte is written; QFile closes the file when it goes out of scope.
    return file.write(all) == all.size();
}

} // namespace test
