/*
 * Checks the binary layout stream of TRepInfo, which begins with "TPF0", byte for byte against
 * streams built by hand, and checks loading through TLRepGridF::LoadRepInfo. The helpers in the
 * anonymous namespace write each value as a type tag followed by its bytes, and property records
 * as a short string name. The tests cover the generator's defaults, the choice of text encoding,
 * tolerant reading, and that a refused stream leaves its target untouched. They also cover file
 * permissions, links to the databases, and the allowed value ranges.
 */
#include "ReportFixture.h"

#include "common/report/QuickRep.h"
#include "rollkeep/base/LDml.h"
#include "tests/support/PeerProcess.h"
#include "tests/support/ScopeGuards.h"
#include "tests/support/TestInstall.h"

#include <QFile>
#include <QtEndian>
#include <sys/stat.h>
#include <unistd.h>

using namespace report_test;

namespace {

// The stream's pieces, written out from the file format by hand.
QByteArray shortStr(const QByteArray& s) {
    // One length byte, then the bytes, so it can only carry texts shorter than 256 bytes.
    return char(s.size()) + s;
}
QByteArray rec(const QByteArray& name) {
    return shortStr(name);
}
QByteArray i8(int v) {
    // Tag 0x02, then one signed byte, so a value such as -12 fits.
    return QByteArray("\x02", 1) + char(qint8(v));
}
// Tag 0x03, then two little-endian bytes; 350 and 250 need this form.
QByteArray i16(int v) {
    QByteArray b("\x03", 1);
    char le[2];
    qToLittleEndian(qint16(v), le);
    return b + QByteArray(le, 2);
}
QByteArray le32(qint32 v) {
    char le[4];
    qToLittleEndian(v, le);
    return QByteArray(le, 4);
}
// Tag 0x04, then four little-endian bytes.
QByteArray i32(qint32 v) {
    return QByteArray("\x04", 1) + le32(v);
}
QByteArray ident(const QByteArray& s) {
    return QByteArray("\x07", 1) + shortStr(s);
}
QByteArray ascii(const QByteArray& s) {
    return QByteArray("\x06", 1) + shortStr(s);
}
// Tag 0x14, then a four-byte byte count and the UTF-8 bytes; "学号" counts 6 bytes.
QByteArray utf8(const QString& s) {
    const QByteArray b = s.toUtf8();
    return QByteArray("\x14", 1) + le32(b.size()) + b;
}
// Tag 0x12, then a four-byte count of UTF-16 units and each unit in little-endian order; "宋体"
// counts 2.
QByteArray wide(const QString& s) {
    QByteArray b = QByteArray("\x12", 1) + le32(s.size());
    for (QChar c : s) {
        char le[2];
        qToLittleEndian(c.unicode(), le);
        b += QByteArray(le, 2);
    }
    return b;
}
QByteArray windowFont(const QByteArray& prop) {
    // Writes the five records of a default font in name order. Style ends with tag 0x0B followed
    // directly by the closing zero, which is a set with no members.
    return rec(prop + ".Charset") + ident("GB2312_CHARSET") + rec(prop + ".Color") + ident("clWindowText") +
           rec(prop + ".Height") + i8(-12) + rec(prop + ".Name") + wide("宋体") + rec(prop + ".Style") +
           QByteArray("\x0B\x00", 2);
}
QByteArray list(const QByteArray& prop, const QByteArrayList& entries) {
    // Tag 0x01 opens the list, the entries follow, and one zero byte closes it.
    QByteArray b = rec(prop + ".Strings") + QByteArray("\x01", 1);
    for (const QByteArray& e : entries)
        b += e;
    return b + QByteArray("\x00", 1);
}

// The generator's defaults with the given per-column lists (empty lists are left out).
QByteArray generatorDefaults(const QByteArray& totalFields, const QByteArray& totalChecked, const QByteArray& columns,
                             const QByteArray& widths) {
    // The records appear in the order the writer emits them. Each per-column list goes in at its
    // place only when a caller passes one, and the final two zero bytes close the property list
    // and the component.
    return "TPF0" + shortStr("TRepInfo") + QByteArray("\x00", 1) + rec("PaperSize") + i8(9) + rec("LeftMargin") +
           i8(10) + rec("RightMargin") + i8(10) + rec("TopMargin") + i8(10) + rec("BottomMargin") + i8(10) +
           rec("CustomLength") + i16(350) + rec("CustomWidth") + i16(250) + rec("Orientation") + i8(0) +
           rec("PageHeaderText") + wide("报表页眉") + windowFont("PageHeaderFont") + rec("PageHeaderLocation") + i8(0) +
           rec("TitleText") + wide("报表标题") + windowFont("TitleFont") + rec("GridColor") + ident("clBlack") +
           windowFont("ColumnFont") + windowFont("GridFont") + rec("TotalKind") + ident("tkSum") + totalFields +
           rec("TotalValueReset") + QByteArray("\x08", 1) + totalChecked + rec("PageFooterText") + wide("报表页脚") +
           windowFont("PageFooterFont") + rec("PageFooterLocation") + i8(1) + rec("DateLblBand") + ident("dbFooter") +
           rec("DateLblLocation") + i8(0) + windowFont("DateLblFont") + rec("PrintDateLbl") + QByteArray("\x09", 1) +
           rec("PageNoBand") + ident("dbFooter") + rec("PageNoLocation") + i8(2) + windowFont("PageNoFont") +
           rec("PrintPageNo") + QByteArray("\x09", 1) + columns + widths + QByteArray("\x00\x00", 2);
}

} // namespace

using LayoutFile = ReportTest;

TEST_F(LayoutFile, GeneratorDefaultsAreWrittenByteForByteAndReadBack) {
    TRepInfo bare;
    TLRepGridF::SetDefaults(&bare);
    EXPECT_EQ(bare.toStream(), generatorDefaults({}, {}, {}, {}));

    // The same through the generator: its file, written on close, holds the lists of its two columns.
    auto model = typedModel({"StudentNo", "Age"}, {ftString, ftInteger}, {{"S1", 12}});
    auto g = generator(model.get(), {"StudentNo", "Age"}, {"学号", "年龄"});
    // Column widths depend on the grid at run time, so the expected bytes take them from the grid
    // instead of fixed numbers.
    const QByteArray w0 = QByteArray::number(g->DBGrid1->columnWidth(0));
    const QByteArray w1 = QByteArray::number(g->DBGrid1->columnWidth(1));
    g->show();
    g->close();
    const QByteArray expected = generatorDefaults(
        list("TotalFields", {ascii(""), ascii("Age")}), list("TotalFieldsChecked", {ascii("-1"), ascii("1")}),
        list("Columns", {utf8("学号"), utf8("年龄")}), list("ColumnWidths", {ascii(w0), ascii(w1)}));
    const QByteArray written = readFile(reportPath("Test.rep"));
    // Comparing the hex forms makes a failure print both streams readably.
    EXPECT_EQ(written.toHex(' ').toStdString(), expected.toHex(' ').toStdString());

    TRepInfo read;
    TLRepGridF::LoadRepInfo(reportPath("Test.rep"), &read);
    EXPECT_EQ(read.PaperSize, 9);
    EXPECT_EQ(read.CustomLength, 350);
    EXPECT_EQ(read.PageHeaderText, "报表页眉");
    EXPECT_EQ(read.GridFont, TLRepGridF::WindowFont());
    EXPECT_EQ(read.TotalFields, QStringList({"", "Age"}));
    EXPECT_EQ(read.Columns, QStringList({"学号", "年龄"}));
    EXPECT_TRUE(read.PrintPageNo);
    EXPECT_EQ(read.DateLblBand, dbFooter);
    // Reading the file back and writing it out again must give the very same bytes.
    EXPECT_EQ(read.toStream(), expected);
}

TEST_F(LayoutFile, TextsTakeTheTagOfTheirShortestFormAndAnyTextTagReadsBack) {
    struct Case {
        QString text;
        quint8 tag;
    };
    const QString longAscii(300, 'x');
    // The writer picks the shortest form. Plain ASCII gets tag 6. Chinese gets the UTF-16 form,
    // tag 18. A mix gets UTF-8, tag 20. A 300-character ASCII text cannot use a one-byte length,
    // so it gets tag 12 with a four-byte length.
    for (const Case& c : {Case{"报表标题", 18}, Case{"Title", 6}, Case{"第1页 Page 1", 20}, Case{longAscii, 12}}) {
        TRepInfo info;
        info.TitleText = c.text;
        const QByteArray stream = info.toStream();
        const int at = stream.indexOf(rec("TitleText"));
        ASSERT_GE(at, 0);
        // rec("TitleText") takes 1 + 9 = 10 bytes, so the value's tag sits at at + 10.
        EXPECT_EQ(quint8(stream[at + 10]), c.tag) << c.text.left(20).toStdString();
        EXPECT_EQ(TRepInfo::fromStream(stream)->TitleText, c.text);
    }

    // Written by hand: each text tag, a byte text in the system's code page, records out of order, another
    // letter case in names and identifiers, a non-default pitch, and colours and character sets as numbers.
    const QByteArray gbk = QByteArray("\x06\x04\xb1\xa8\xb1\xed", 6); // "报表" in GB2312
    // The three closing zero bytes end the Columns list, the property list and the component, in
    // that order.
    const QByteArray stream =
        "TPF0" + shortStr("TRepInfo") + QByteArray("\x00", 1) + rec("PrintPageNo") + QByteArray("\x09", 1) +
        rec("TitleText") + utf8("标题A") + rec("PageHeaderText") + gbk + rec("PageFooterText") + QByteArray("\x0C", 1) +
        le32(3) + "abc" + rec("papersize") + i8(27) + rec("GridColor") + QByteArray("\x04", 1) + le32(0x123456) +
        rec("GridFont.Charset") + i16(300) + rec("GridFont.Pitch") + ident("FPFIXED") + rec("GridFont.Style") +
        QByteArray("\x0B", 1) + shortStr("fsBold") + shortStr("fsStrikeOut") + QByteArray("\x00", 1) +
        rec("TotalKind") + ident("tkAvrige") + rec("Columns.Strings") + QByteArray("\x01", 1) + wide("学号") +
        ascii("B") + QByteArray("\x00\x00\x00", 3);
    const auto info = TRepInfo::fromStream(stream);
    EXPECT_EQ(info->TitleText, "标题A");
    EXPECT_EQ(info->PageHeaderText, "报表");
    EXPECT_EQ(info->PageFooterText, "abc");
    EXPECT_EQ(info->PaperSize, 27);
    EXPECT_EQ(info->GridColor, 0x123456);
    EXPECT_EQ(info->GridFont.Charset, 300);
    EXPECT_EQ(info->GridFont.Pitch, TRepFont::fpFixed);
    EXPECT_EQ(info->GridFont.Style, TRepFont::fsBold | TRepFont::fsStrikeOut);
    EXPECT_EQ(info->TotalKind, tkAvrige);
    EXPECT_EQ(info->Columns, QStringList({"学号", "B"}));
    EXPECT_TRUE(info->PrintPageNo);
    // Records missing from the stream keep what a fresh instance has.
    EXPECT_EQ(info->LeftMargin, 0); // absent: as a new instance has it

    // Written back: the non-standard colour and character set as integers, the pitch as its identifier.
    const QByteArray again = info->toStream();
    // Values with no identifier are written back as integers, while a pitch given in another
    // letter case is written with its own spelling, fpFixed.
    EXPECT_NE(again.indexOf(rec("GridColor") + QByteArray("\x04", 1) + le32(0x123456)), -1);
    EXPECT_NE(again.indexOf(rec("GridFont.Charset") + i16(300)), -1);
    EXPECT_NE(again.indexOf(rec("GridFont.Pitch") + ident("fpFixed")), -1);
    // A second round trip must not change anything, so the written form is stable.
    EXPECT_EQ(TRepInfo::fromStream(again)->toStream(), again);
}

// The title record is left out when the title is empty, but its font is still written.
TEST_F(LayoutFile, AnEmptyTitleIsLeftOutAndReadsBackEmpty) {
    TRepInfo info;
    TLRepGridF::SetDefaults(&info);
    info.TitleText.clear();
    const QByteArray stream = info.toStream();
    EXPECT_EQ(stream.indexOf(rec("TitleText")), -1);
    EXPECT_NE(stream.indexOf(rec("TitleFont.Charset")), -1);

    QDir().mkpath(dir.path() + "/Reports");
    TLRepGridF::SaveRepInfo(reportPath("NoTitle.rep"), &info);
    TRepInfo target;
    TLRepGridF::SetDefaults(&target);
    TLRepGridF::LoadRepInfo(reportPath("NoTitle.rep"), &target);
    // The target held the default title before loading. Coming back empty although the stream has
    // no title record shows that loading starts from a fresh instance, not by overlaying the
    // target.
    EXPECT_EQ(target.TitleText, "");
    EXPECT_EQ(target.PageHeaderText, "报表页眉");
}

// A saved layout is for the install's owner and group only, as every other file it holds, whatever the umask.
TEST_F(LayoutFile, ASavedLayoutIsForOwnerAndGroupOnly) {
    TRepInfo info;
    TLRepGridF::SetDefaults(&info);
    QDir().mkpath(dir.path() + "/Reports");
    const test::ScopedInstallFolder install(dir.path());
    const test::ScopedUmask umask(0022);
    TLRepGridF::SaveRepInfo(reportPath("Rights.rep"), &info);
    struct stat written {};
    ASSERT_EQ(::stat(QFile::encodeName(reportPath("Rights.rep")).constData(), &written), 0);
    EXPECT_EQ(written.st_mode & 0777, 0660u);
}

// Each damaged stream must throw RepStreamError and leave every value of the target as it was,
// including the title, a two-entry column list and paper size 11.
TEST_F(LayoutFile, AForeignOrDamagedStreamIsRefusedWholeAndTheTargetKeepsItsValues) {
    TRepInfo good;
    TLRepGridF::SetDefaults(&good);
    good.Columns = QStringList{"学号"};
    const QByteArray stream = good.toStream();
    QByteArray otherClass = stream;
    // After "TPF0" the class name "TRepInfo" takes 9 bytes, so bytes 4 to 12 are swapped for a
    // name of the same length.
    otherClass.replace(4, 9, shortStr("TRepInfX"));
    QByteArray unknownProperty = stream;
    unknownProperty.replace(rec("TitleText"), rec("TitleTexx"));
    QByteArray badType = stream;
    badType.replace(rec("PaperSize") + i8(9), rec("PaperSize") + ascii("9"));
    QByteArray badIdent = stream;
    badIdent.replace(ident("tkSum"), ident("tkMax"));
    // Lists nested as deep as the file is long: refused, not followed until the stack runs out.
    QByteArray nested = stream;
    // Each 0x01 byte would open one more nested list, four million deep.
    nested.replace(list("Columns", {utf8("学号")}), rec("Columns.Strings") + QByteArray(4'000'000, '\x01'));
    QByteArray child = stream;
    // Drops the last closing zero, so a class name stands where the end of the component was; this
    // reads as a child component.
    child.chop(1);
    child += shortStr("TRepInfo");

    struct Case {
        const char* what;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"not TPF0", "TPF1" + stream.mid(4)},
        {"another class", otherClass},
        {"unknown property", unknownProperty},
        {"integer as text", badType},
        {"unknown enumeration value", badIdent},
        {"truncated", stream.left(stream.size() - 30)},
        {"child component", child},
        {"lists within lists", nested},
        {"empty file", QByteArray()},
    };
    QDir().mkpath(dir.path() + "/Reports");
    for (const Case& c : cases) {
        writeFile(reportPath("Bad.rep"), c.bytes);
        TRepInfo target;
        target.TitleText = "原标题";
        target.Columns = QStringList{"甲", "乙"};
        target.PaperSize = 11;
        // A missing file is refused with the same exception, as the last check after the loop
        // shows.
        EXPECT_THROW(TLRepGridF::LoadRepInfo(reportPath("Bad.rep"), &target), RepStreamError) << c.what;
        EXPECT_EQ(target.TitleText, "原标题") << c.what;
        EXPECT_EQ(target.Columns, QStringList({"甲", "乙"})) << c.what;
        EXPECT_EQ(target.PaperSize, 11) << c.what;
    }
    TRepInfo target;
    EXPECT_THROW(TLRepGridF::LoadRepInfo(reportPath("Missing.rep"), &target), RepStreamError);
}

// A report window whose stored layout is a link to the data database or its shared memory does not open it (a close
// would drop the locks SQLite holds for this program): the clerk is told the layout could not be opened, since a link
// stands there, which the administrator mends; a second name of the database there is named as such. Every lock is
// still seen from another process.
TEST_F(LayoutFile, ALayoutThatLeadsToADatabaseIsNotOpened) {
    // Builds an install whose data database is open, with its -shm file present, so any lock
    // dropped by opening a layout would show up afterwards.
    test::TestInstall install;
    const auto dml = install.createDml();
    ASSERT_TRUE(QFileInfo::exists(install.dataPath() + "-shm"));
    QDir().mkpath(dir.path() + "/Reports");
    Roster roster(3);
    const struct {
        QString target;
        bool hard;
        const char* standing;
    } links[] = {
        {install.dataPath(), false, "该位置上是一个链接。请系统管理员改正。"},
        {install.dataPath() + "-shm", false, "该位置上是一个链接。请系统管理员改正。"},
        {install.dataPath() + "-shm", true, "该文件另有一个名字（硬链接）。请系统管理员改正。"},
    };
    // Three cases are covered: a symbolic link to the database, a symbolic link to its -shm file,
    // and a hard link to the -shm file. Each must produce its own explanation after the common
    // message.
    for (const auto& link : links) {
        SCOPED_TRACE(link.target.toStdString());
        // Removed first so that creating the link does not fail on an existing name.
        QFile::remove(reportPath("Linked.rep"));
        if (link.hard)
            ASSERT_EQ(::link(QFile::encodeName(link.target).constData(),
                             QFile::encodeName(reportPath("Linked.rep")).constData()),
                      0);
        else
            ASSERT_TRUE(QFile::link(link.target, reportPath("Linked.rep")));
        // Cleared so that lastText can only come from opening this generator.
        dialog_script::clear();
        auto g = generator(&roster.model, roster.fields, roster.captions, "Linked.rep");
        EXPECT_EQ(dialog_script::lastText(), QStringLiteral("未成功打开报表属性！\r\r") + link.standing);
    }
    // After all three attempts, the lock bytes seen from outside on both files must still be this
    // process's own.
    const std::string mine = test::readLockOfThisProcess();
    EXPECT_EQ(test::lockSeenFromOutside(install.dataPath() + "-shm", test::kShmInUseByte, 1), mine);
    EXPECT_EQ(test::lockSeenFromOutside(install.dataPath(), test::kDatabaseSharedFirst, test::kDatabaseSharedBytes),
              mine);
}

TEST_F(LayoutFile, HeightsMarginsAndPaperBeyondSaneRangesAreRefused) {
    TRepInfo good;
    TLRepGridF::SetDefaults(&good);
    const QByteArray stream = good.toStream();
    // The stream with one record's value replaced.
    auto with = [&stream](const QByteArray& name, const QByteArray& written, const QByteArray& value) {
        QByteArray bytes = stream;
        const qsizetype at = bytes.indexOf(rec(name) + written);
        EXPECT_GE(at, 0) << name.constData();
        return bytes.replace(at, rec(name).size() + written.size(), rec(name) + value);
    };
    const QByteArray head = "TPF0" + shortStr("TRepInfo") + QByteArray("\x00", 1);
    const QByteArray tail("\x00\x00", 2);

    struct Case {
        const char* what;
        QByteArray bytes;
    };
    // Each value is out of range on its own, including a stream that holds nothing but one huge
    // grid font height.
    const Case cases[] = {
        {"a grid font of 2147483647 pixels, alone", head + rec("GridFont.Height") + i32(2147483647) + tail},
        {"a grid font of -10000000 pixels", with("GridFont.Height", i8(-12), i32(-10'000'000))},
        {"a title font of 1001 pixels", with("TitleFont.Height", i8(-12), i16(1001))},
        {"a negative margin", with("LeftMargin", i8(10), i8(-1))},
        {"a margin of a hundred metres", with("TopMargin", i8(10), i32(100'000))},
        {"paper size 28", with("PaperSize", i8(9), i8(28))},
        {"paper size -1", with("PaperSize", i8(9), i8(-1))},
        {"custom paper of a hundred metres", with("CustomLength", i16(350), i32(100'000))},
        {"custom paper of negative width", with("CustomWidth", i16(250), i8(-5))},
    };
    QDir().mkpath(dir.path() + "/Reports");
    for (const Case& c : cases) {
        writeFile(reportPath("Range.rep"), c.bytes);
        TRepInfo target;
        target.TitleText = "原标题";
        target.GridFont.Height = -15;
        EXPECT_THROW(TLRepGridF::LoadRepInfo(reportPath("Range.rep"), &target), RepStreamError) << c.what;
        EXPECT_EQ(target.TitleText, "原标题") << c.what;
        EXPECT_EQ(target.GridFont.Height, -15) << c.what;
    }
    // 4 + 9 + 1 bytes of header, 16 for the record name, 5 for the i32 value and 2 closing bytes
    // make 37.
    EXPECT_EQ(cases[0].bytes.size(), 37);

    // The edges of every range load.
    good.PaperSize = qr::kCustomPaper;
    good.CustomLength = good.CustomWidth = rep_limits::kPaperSide;
    good.LeftMargin = 0;
    good.TopMargin = rep_limits::kMargin;
    good.TitleFont.Height = rep_limits::kFontHeight;
    good.GridFont.Height = -rep_limits::kFontHeight;
    EXPECT_EQ(TRepInfo::fromStream(good.toStream())->toStream(), good.toStream());
}

// Assign copies every property, so an empty title replaces "旧" and three columns shrink to one.
TEST_F(LayoutFile, AssignReplacesEveryPropertyAndRefusesOtherSources) {
    TRepInfo source, target;
    TLRepGridF::SetDefaults(&source);
    source.Columns = QStringList{"学号"};
    source.TotalFields = QStringList{""};
    source.GridFont.Style = TRepFont::fsItalic;
    source.TitleText.clear();
    target.Columns = QStringList{"甲", "乙", "丙"};
    target.TitleText = "旧";
    target.Assign(&source);
    EXPECT_EQ(target.toStream(), source.toStream());
    EXPECT_EQ(target.Columns, QStringList({"学号"}));

    QObject other;
    // A source that is not a TRepInfo throws and leaves the target as the previous Assign made it.
    EXPECT_THROW(target.Assign(&other), RepStreamError);
    EXPECT_EQ(target.Columns, QStringList({"学号"}));
}
