// The report layout: every setting of one printed report, and its layout file.
#pragma once

#include <QByteArray>
#include <QColor>
#include <QFont>
#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>
#include <stdexcept>

// Colours as the layout file keeps them: 0x00BBGGRR, or a system colour (0xFF0000nn, nn the system colour
// index), or one of the two special values.
using TColor = qint32;
namespace tcolor {
constexpr TColor clBlack = 0x000000;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clWindowText = qint32(0xFF000008);
constexpr TColor clWindow = qint32(0xFF000005);
constexpr TColor clInactiveBorder = qint32(0xFF00000B);
constexpr TColor clNone = 0x1FFFFFFF;
constexpr TColor clDefault = 0x20000000;

QColor toQColor(TColor color);
TColor fromQColor(const QColor& color);
// The standard name of a colour ("clBlack", "clWindowText"), or empty when it has none.
QString name(TColor color);
// The colour of a standard name (letter case does not count); false when the name is unknown.
bool fromName(const QString& name, TColor* color);
} // namespace tcolor

// Character sets of a font by their standard names.
namespace tcharset {
constexpr int DEFAULT_CHARSET = 1;
constexpr int GB2312_CHARSET = 134;
QString name(int charset);
bool fromName(const QString& name, int* charset);
} // namespace tcharset

// The report engine's default face, as layouts name it.
inline constexpr const char* kDefaultReportFace = "宋体";
// The face that prints "宋体": a Song face whose characters keep their own code points in a PDF's text layer, so
// a printed list can be searched and copied (Noto CJK's shared glyphs come out as look-alike radicals there).
inline constexpr const char* kSongStandIn = "AR PL UMing CN";
// The face a layout's font name prints with: "宋体" (or no name) prints with the stand-in, any other as named.
QString printedFace(const QString& name);

// A font of a report layout: the six attributes the layout file keeps.
struct TRepFont {
    enum Style { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };
    enum Pitch { fpDefault = 0, fpVariable = 1, fpFixed = 2 };

    int Charset = tcharset::DEFAULT_CHARSET;
    TColor Color = tcolor::clWindowText;
    int Height = -12; // negative: character height in pixels at 96 dpi; positive: cell height
    QString Name = kDefaultReportFace;
    int Pitch = fpDefault;
    int Style = 0; // or-ed Style values

    // The font to draw with; its size is a pixel size in the report's 96-dpi units.
    QFont toQFont() const;
    // Takes face, size and style from a chosen font; character set, colour and pitch stay.
    void setFromQFont(const QFont& font);
    QColor color() const { return tcolor::toQColor(Color); }

    bool operator==(const TRepFont&) const = default;
};

// The largest values a layout may hold; reading refuses a file beyond them as damaged.
namespace rep_limits {
constexpr int kFontHeight = 1000; // pixels, either sign
constexpr int kMargin = 1000;     // millimetres
constexpr int kPaperSide = 5000;  // millimetres of custom paper
} // namespace rep_limits

enum TTotalKind : quint8 { tkSum, tkAvrige };
enum TDateBand : quint8 { dbTitle, dbFooter };

// Every setting of one printed report. Entry i of the four lists describes column i of the report generator's
// grid.
struct TRepInfoProps {
    qint32 PaperSize = 0;
    qint32 LeftMargin = 0;
    qint32 RightMargin = 0;
    qint32 TopMargin = 0;
    qint32 BottomMargin = 0;
    qint32 CustomLength = 0;
    qint32 CustomWidth = 0;
    quint16 Orientation = 0;
    QString PageHeaderText;
    TRepFont PageHeaderFont;
    quint16 PageHeaderLocation = 0;
    QString TitleText;
    TRepFont TitleFont;
    TColor GridColor = 0;
    TRepFont ColumnFont;
    TRepFont GridFont;
    TTotalKind TotalKind = tkSum;
    QStringList TotalFields;
    bool TotalValueReset = false;
    QStringList TotalFieldsChecked;
    QString PageFooterText;
    TRepFont PageFooterFont;
    quint16 PageFooterLocation = 0;
    TDateBand DateLblBand = dbTitle;
    quint16 DateLblLocation = 0;
    TRepFont DateLblFont;
    bool PrintDateLbl = false;
    TDateBand PageNoBand = dbTitle;
    quint16 PageNoLocation = 0;
    TRepFont PageNoFont;
    bool PrintPageNo = false;
    QStringList Columns;
    QStringList ColumnWidths;
};

// Every property of mine that is still as it was read takes the stored value, so that a layout written back keeps
// what another program stored since it was read; the properties changed here stay.
void mergeUnchangedProperties(TRepInfoProps& mine, const TRepInfoProps& read, const TRepInfoProps& stored);

// A layout file that cannot be read, or a source that cannot be assigned.
class RepStreamError : public std::runtime_error {
public:
    explicit RepStreamError(const QString& message) : std::runtime_error(message.toStdString()) {}
};

// The report layout component. A new instance has every number 0, every text and list empty, every flag False
// and the engine's default font.
class TRepInfo : public QObject, public TRepInfoProps {
    Q_OBJECT
public:
    explicit TRepInfo(QObject* owner = nullptr);

    // Copies every property of a TRepInfo (lists replaced, not merged); any other source is refused with
    // RepStreamError.
    void Assign(const QObject* source);

    // The layout file: the binary component stream of this instance.
    QByteArray toStream() const;
    // Reads one instance from a layout file's bytes; a stream that is not a TRepInfo component stream, or holds
    // a property the class does not have, is refused whole with RepStreamError.
    static std::unique_ptr<TRepInfo> fromStream(const QByteArray& bytes);
};
