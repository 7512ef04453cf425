/*
 * Drives the report layout property dialog, TDoRepInfoF, through its widgets, as a user would, and
 * checks both what it shows and what it stores. Each test gets a fresh generator over a three-row
 * roster; the dialog is built from the generator's RepInfo and edits its own copy, d.RepInfo. The
 * copy is written back to the generator only when OK is pressed. Controls are found by object name
 * with child, and text reaches them through typeInto, so edits take the same path as keyboard and
 * input-method input.
 */
#include "ReportFixture.h"

#include "common/report/DoRepInfo.h"
#include "common/report/LReportG.h"

#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFontDialog>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>

using namespace report_test;

namespace {

// Looks the widget up by object name and records a test failure naming it when it is absent; it
// returns nullptr in that case.
template <class T> T* child(QWidget* w, const char* name) {
    T* c = w->findChild<T*>(name);
    EXPECT_TRUE(c) << name;
    return c;
}

// Replaces a box's text as the user types it; Chinese comes in through the input method.
void typeInto(QWidget* box, const QString& text) {
    // Selects all with Ctrl+A and deletes it, then delivers the whole text as one input-method
    // commit. An empty text therefore just clears the box, and Chinese arrives the way an input
    // method would send it.
    box->setFocus();
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(box, Qt::Key_Delete);
    QInputMethodEvent typed;
    typed.setCommitString(text);
    QCoreApplication::sendEvent(box, &typed);
}

// Calls the base SetUp first, then builds g over the roster's model, fields and captions, so every
// test starts from the generator's own layout.
class PropertyDialog : public ReportTest {
protected:
    void SetUp() override {
        ReportTest::SetUp();
        g = generator(&roster.model, roster.fields, roster.captions);
    }
    // Three rows, whose ages 11, 12 and 13 give the 36.00 total checked further down.
    Roster roster{3};
    std::unique_ptr<TLRepGridF> g;
};

} // namespace

// Paper size 11 must show as "A5", and the last of the 28 entries, index 27, is the custom paper.
// The location numbers map as the expectations trace: header 2 is "居中", footer 0 is "居左", date 1
// is "居右". The date band dbTitle shows as "页眉区".
TEST_F(PropertyDialog, ShowsEveryPropertyOfTheLayoutInItsControl) {
    TRepInfo& r = *g->RepInfo;
    r.PaperSize = 11;
    r.CustomLength = 400;
    r.Orientation = 1;
    r.LeftMargin = 25;
    r.BottomMargin = 5;
    r.PageHeaderText = "某某中学";
    r.PageHeaderLocation = 2;
    r.TitleText = "学生名册";
    r.TotalKind = tkAvrige;
    r.TotalValueReset = true;
    // Index 4 is the score column, so the second row of the total list, 成绩, starts unticked.
    r.TotalFieldsChecked[4] = "0";
    r.PageFooterText = "第一学期";
    r.PageFooterLocation = 0;
    r.PrintDateLbl = false;
    r.DateLblBand = dbTitle;
    r.DateLblLocation = 1;
    r.PageNoLocation = 1;
    // The dialog works on d.RepInfo; the stream comparison at the end proves that filling the
    // controls wrote nothing into that copy.
    TDoRepInfoF d(g->RepInfo, g.get());

    EXPECT_EQ(child<QTabWidget>(&d, "PageControl1")->currentIndex(), 0);
    EXPECT_EQ(child<QTabWidget>(&d, "PageControl1")->count(), 7);
    EXPECT_EQ(child<QComboBox>(&d, "cbbxPaperSize")->count(), 28);
    EXPECT_EQ(child<QComboBox>(&d, "cbbxPaperSize")->currentText(), "A5");
    EXPECT_EQ(child<QComboBox>(&d, "cbbxPaperSize")->itemText(27), "自定义纸张");
    EXPECT_EQ(child<QLineEdit>(&d, "edtCustomLength")->text(), "400");
    EXPECT_EQ(child<QComboBox>(&d, "cbbxPrintFX")->currentText(), "横向打印");
    EXPECT_EQ(child<QSpinBox>(&d, "updLeft")->value(), 25);
    EXPECT_EQ(child<QSpinBox>(&d, "updBottom")->value(), 5);
    EXPECT_EQ(child<QLineEdit>(&d, "edtHeaderText")->text(), "某某中学");
    EXPECT_EQ(child<QComboBox>(&d, "cbbxHeaderLoc")->currentText(), "居中");
    EXPECT_EQ(child<QLineEdit>(&d, "edtTitleText")->text(), "学生名册");
    EXPECT_TRUE(child<QRadioButton>(&d, "rbTotalAverage")->isChecked());
    EXPECT_TRUE(child<QRadioButton>(&d, "rbPerPage")->isChecked());
    EXPECT_EQ(child<QLineEdit>(&d, "edtFooterText")->text(), "第一学期");
    EXPECT_EQ(child<QComboBox>(&d, "cbbxFooterLoc")->currentText(), "居左");
    EXPECT_FALSE(child<QCheckBox>(&d, "cbxPrintDateLbl")->isChecked());
    EXPECT_EQ(child<QComboBox>(&d, "cbbxDateLblBand")->currentText(), "页眉区");
    EXPECT_EQ(child<QComboBox>(&d, "cbbxDateLblLoc")->currentText(), "居右");
    EXPECT_TRUE(child<QCheckBox>(&d, "cbxPrintPageNo")->isChecked());
    EXPECT_EQ(child<QComboBox>(&d, "cbbxPageNoBand")->currentText(), "页脚区");
    EXPECT_EQ(child<QLabel>(&d, "mmTitleFont")->text(), "报表标题字体");
    EXPECT_EQ(child<QLabel>(&d, "mmTitleFont")->font().family(), kSongStandIn);

    // The total list shows the numeric columns only.
    auto* totals = child<QListWidget>(&d, "CheckListBox1");
    // Only the age and score columns are numeric, so of the five roster columns just these two are
    // listed.
    ASSERT_EQ(totals->count(), 2);
    EXPECT_EQ(totals->item(0)->text(), "年龄");
    EXPECT_EQ(totals->item(0)->checkState(), Qt::Checked);
    EXPECT_EQ(totals->item(1)->text(), "成绩");
    EXPECT_EQ(totals->item(1)->checkState(), Qt::Unchecked);

    // Showing the controls stored nothing.
    EXPECT_EQ(d.RepInfo->toStream(), g->RepInfo->toStream());
}

// The same edits are made twice: once ended by Cancel (BitBtn2) and once by OK (BitBtn1), reached
// through the generator's ToolButton1.
TEST_F(PropertyDialog, CancelLeavesTheLayoutAndOkWritesEveryChangeBack) {
    const QByteArray before = g->RepInfo->toStream();
    auto change = [](TDoRepInfoF& d) {
        d.show();
        typeInto(child<QLineEdit>(&d, "edtTitleText"), "学生名册");
        typeInto(child<QLineEdit>(&d, "edtHeaderText"), "");
        child<QComboBox>(&d, "cbbxPrintFX")->setCurrentIndex(1);
        child<QComboBox>(&d, "cbbxFooterLoc")->setCurrentIndex(2);
        child<QComboBox>(&d, "cbbxPageNoBand")->setCurrentIndex(0);
        QTest::mouseClick(child<QRadioButton>(&d, "rbTotalAverage"), Qt::LeftButton);
        QTest::mouseClick(child<QRadioButton>(&d, "rbPerPage"), Qt::LeftButton);
        // The fonts are set on the copy directly, without the font dialog, so the OK path can show
        // that the grid font gets applied to DBGrid1.
        d.RepInfo->GridFont.Style = TRepFont::fsBold;
        d.RepInfo->GridFont.Height = -28;
    };
    {
        TDoRepInfoF d(g->RepInfo, g.get());
        change(d);
        // After Cancel the generator's stream must match the bytes saved before any edit.
        QTest::mouseClick(child<QPushButton>(&d, "BitBtn2"), Qt::LeftButton);
        EXPECT_EQ(d.result(), QDialog::Rejected);
        EXPECT_EQ(g->RepInfo->toStream(), before);
    }

    // Through the generator's button: OK writes the copy back and puts the fonts on the grid.
    auto modal = test::whenModal("TDoRepInfoF", [&](QWidget* window) {
        auto* d = static_cast<TDoRepInfoF*>(window);
        change(*d);
        QTest::mouseClick(child<QPushButton>(d, "BitBtn1"), Qt::LeftButton);
    });
    click(g.get(), "ToolButton1");
    const TRepInfo& r = *g->RepInfo;
    EXPECT_EQ(r.TitleText, "学生名册");
    EXPECT_EQ(r.PageHeaderText, "");
    EXPECT_EQ(r.Orientation, 1);
    EXPECT_EQ(r.PageFooterLocation, 2);
    EXPECT_EQ(r.PageNoBand, dbTitle);
    EXPECT_EQ(r.TotalKind, tkAvrige);
    EXPECT_TRUE(r.TotalValueReset);
    EXPECT_TRUE(g->DBGrid1->font().bold());
    // A font of height -28 makes the grid's rows grow, so the first row must be at least one line
    // of the new font tall.
    EXPECT_GE(g->DBGrid1->rowHeight(0), QFontMetrics(g->DBGrid1->font()).height()); // the larger cells fit
}

// Custom sizes are only editable while paper index 27 is chosen. An empty box keeps the last
// value, and a non-digit keystroke is dropped: typing "4x" after clearing leaves "4". No message
// box is shown for any of this.
TEST_F(PropertyDialog, TypedSizesAndMarginsAreKeptAndOnlyWholeNumbersCount) {
    TDoRepInfoF d(g->RepInfo, g.get());
    d.show();
    auto* paper = child<QComboBox>(&d, "cbbxPaperSize");
    auto* length = child<QLineEdit>(&d, "edtCustomLength");
    auto* width = child<QLineEdit>(&d, "edtCustomWidth");
    EXPECT_FALSE(length->isEnabled());
    EXPECT_FALSE(child<QLabel>(&d, "lblCustomWidth")->isEnabled());

    paper->setCurrentIndex(27);
    EXPECT_EQ(d.RepInfo->PaperSize, 27);
    for (QLineEdit* box : {length, width}) {
        EXPECT_TRUE(box->isEnabled());
        EXPECT_EQ(box->palette().color(QPalette::Base), QColor(Qt::white));
    }
    typeInto(length, "420");
    EXPECT_EQ(d.RepInfo->CustomLength, 420);
    typeInto(length, "");
    EXPECT_EQ(d.RepInfo->CustomLength, 420);
    QTest::keyClicks(length, "4x");
    EXPECT_EQ(length->text(), "4");
    EXPECT_EQ(d.RepInfo->CustomLength, 4);
    typeInto(width, "180");
    EXPECT_EQ(d.RepInfo->CustomWidth, 180);
    EXPECT_TRUE(dialog_script::shownBoxes().isEmpty());

    // Leaving the custom paper greys the boxes, but the typed length and width stay in both the
    // box and the copy.
    paper->setCurrentIndex(9);
    EXPECT_FALSE(length->isEnabled());
    EXPECT_NE(length->palette().color(QPalette::Base), QColor(Qt::white));
    EXPECT_EQ(length->text(), "4");
    EXPECT_EQ(d.RepInfo->CustomWidth, 180);

    // Margins: typed without an arrow click, and stepped.
    typeInto(child<QSpinBox>(&d, "updLeft"), "25");
    EXPECT_EQ(d.RepInfo->LeftMargin, 25);
    // The top margin starts at 10, so one step up gives 11.
    child<QSpinBox>(&d, "updTop")->stepUp();
    EXPECT_EQ(d.RepInfo->TopMargin, 11);
    // 250 is more than the margin box accepts, so the stored right margin stays at 100 or below.
    typeInto(child<QSpinBox>(&d, "updRight"), "250");
    EXPECT_LE(d.RepInfo->RightMargin, 100);
}

// The checked list holds one entry per roster column: "-1" for the three non-numeric columns, then
// "1" for age and "0" for score. Unticking the score row writes "0" at index 4, and the prepared
// page then shows the age total 36.00 (11 + 12 + 13) followed directly by the footer text.
TEST_F(PropertyDialog, UntickingATotalStoresZeroAtItsColumnAndThePrintoutLeavesItOut) {
    TDoRepInfoF d(g->RepInfo, g.get());
    auto* totals = child<QListWidget>(&d, "CheckListBox1");
    totals->item(1)->setCheckState(Qt::Unchecked); // 成绩
    EXPECT_EQ(d.RepInfo->TotalFieldsChecked, QStringList({"-1", "-1", "-1", "1", "0"}));
    QTest::mouseClick(child<QPushButton>(&d, "BitBtn1"), Qt::LeftButton);

    TLReportGF layout(g->reportSource());
    const QStringList texts = layout.Prepare()->pageTexts(0);
    const int at = texts.indexOf("汇总");
    ASSERT_GE(at, 0);
    EXPECT_EQ(texts[at + 1], "36.00"); // the ages 11, 12, 13; no total of the scores follows
    EXPECT_EQ(texts[at + 2], "报表页脚");
}

TEST_F(PropertyDialog, UntickingTheDateOrPageNumberGreysItsControlsAndKeepsTheirValues) {
    g->RepInfo->DateLblLocation = 2;
    TDoRepInfoF d(g->RepInfo, g.get());
    d.show();
    struct Case {
        const char* box;
        QStringList controls;
        // A pointer to the bool member, so one loop body can read PrintDateLbl or PrintPageNo.
        bool TRepInfoProps::*flag;
    };
    for (const Case& c : {Case{"cbxPrintDateLbl",
                               {"lblDateFont", "lblDatePos", "cbbxDateLblBand", "cbbxDateLblLoc", "Button7"},
                               &TRepInfoProps::PrintDateLbl},
                          Case{"cbxPrintPageNo",
                               {"lblPageNoFont", "lblPageNoPos", "cbbxPageNoBand", "cbbxPageNoLoc", "Button8"},
                               &TRepInfoProps::PrintPageNo}}) {
        // Each checkbox is clicked twice: the first click clears the flag and greys its five
        // controls, the second restores both.
        QTest::mouseClick(child<QCheckBox>(&d, c.box), Qt::LeftButton);
        EXPECT_FALSE(d.RepInfo->*c.flag) << c.box;
        for (const QString& name : c.controls)
            EXPECT_FALSE(child<QWidget>(&d, name.toLatin1())->isEnabled()) << name.toStdString();
        QTest::mouseClick(child<QCheckBox>(&d, c.box), Qt::LeftButton);
        EXPECT_TRUE(d.RepInfo->*c.flag) << c.box;
        for (const QString& name : c.controls)
            EXPECT_TRUE(child<QWidget>(&d, name.toLatin1())->isEnabled()) << name.toStdString();
    }
    // The date location set to 2 before the dialog opened survives both toggles, in the copy and
    // in the combo box.
    EXPECT_EQ(d.RepInfo->DateLblLocation, 2);
    EXPECT_EQ(child<QComboBox>(&d, "cbbxDateLblLoc")->currentIndex(), 2);
}

TEST_F(PropertyDialog, FontAndColourDialogsSetTheProperty) {
    TDoRepInfoF d(g->RepInfo, g.get());
    d.show();
    // The scripted dialog picks a 15 point bold font. The title font must come back with that
    // name, a height of -20, bold style and the GB2312 charset, while the page header font keeps
    // the window default.
    auto fontsScript = test::whenModal("QFontDialog", [](QWidget* window) {
        auto* fonts = static_cast<QFontDialog*>(window);
        QFont f("Noto Sans CJK SC");
        f.setPointSize(15);
        f.setBold(true);
        fonts->setCurrentFont(f);
        fonts->accept();
    });
    QTest::mouseClick(child<QPushButton>(&d, "Button2"), Qt::LeftButton);
    EXPECT_EQ(d.RepInfo->TitleFont.Name, "Noto Sans CJK SC");
    EXPECT_EQ(d.RepInfo->TitleFont.Height, -20);
    EXPECT_EQ(d.RepInfo->TitleFont.Style, TRepFont::fsBold);
    EXPECT_EQ(d.RepInfo->TitleFont.Charset, tcharset::GB2312_CHARSET);
    EXPECT_TRUE(child<QLabel>(&d, "mmTitleFont")->font().bold());
    EXPECT_EQ(d.RepInfo->PageHeaderFont, TLRepGridF::WindowFont());

    auto coloursScript = test::whenModal("QColorDialog", [](QWidget* window) {
        auto* colours = static_cast<QColorDialog*>(window);
        colours->setCurrentColor(Qt::red);
        colours->accept();
    });
    // The colour swatch opens its dialog on mouse press, not on a full click. Red is stored as
    // 0x0000FF, which tcolor::name reports as clRed.
    QTest::mousePress(child<QWidget>(&d, "spGridColor"), Qt::LeftButton);
    EXPECT_EQ(d.RepInfo->GridColor, 0x0000FF);
    EXPECT_EQ(tcolor::name(d.RepInfo->GridColor), "clRed");
}
