#include "ReportFixture.h"

#include "common/report/Formyl.h"
#include "common/report/QRPreview.h"
#include "common/report/QuickRep.h"
#include "rollkeep/base/LDml.h"
#include "tests/support/PeerProcess.h"
#include "tests/support/TestInstall.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>

using namespace report_test;

namespace {

QToolButton* button(QWidget* w, const char* name) {
    return w->findChild<QToolButton*>(name);
}

QString pageText(QWidget* w) {
    return w->findChild<QLabel*>("PanelPage")->text();
}

// Which of first, previous, next and last are enabled, as "1010".
QString navigation(QWidget* w) {
    QString s;
    for (const char* name : {"SpeedButtonFirst", "SpeedButtonPrior", "SpeedButtonNext", "SpeedButtonLast"})
        s += button(w, name)->isEnabled() ? '1' : '0';
    return s;
}

void clickPage(TFormyl* f) {
    QTest::mouseClick(f->qrpreview1->widget(), Qt::LeftButton, {}, QPoint(30, 30));
}

class Preview : public ReportTest {
protected:
    // Opens the preview of a roster of n students from the generator's button and runs check on the preview
    // window, which check closes; returns once the preview call has returned.
    void previewRoster(int n, const std::function<void(TFormyl*)>& check) {
        Roster roster(n);
        auto g = generator(&roster.model, roster.fields, roster.captions);
        bool shown = false;
        auto modal = test::whenModal("TFormyl", [&](QWidget* window) {
            ASSERT_EQ(window, Formyl);
            shown = true;
            check(Formyl);
        });
        click(g.get(), "ToolButton6");
        EXPECT_TRUE(shown);
        EXPECT_FALSE(Formyl); // freed on close
    }
};

} // namespace

TEST_F(Preview, AOnePageReportShowsPageOneOfOneWithNavigationOff) {
    previewRoster(3, [](TFormyl* f) {
        EXPECT_EQ(f->windowTitle(), "打印预览...");
        EXPECT_EQ(pageText(f), "第 1 / 1 页");
        EXPECT_EQ(navigation(f), "0000");
        EXPECT_EQ(f->findChild<QSpinBox*>("SpinEdit2")->value(), 100);
        EXPECT_EQ(f->qrpreview1->zoom(), 100);
        f->close(); // the window's close box
    });
}

TEST_F(Preview, NavigationMovesThroughThePagesAndKeepsTheButtonsInStep) {
    previewRoster(150, [](TFormyl* f) {
        EXPECT_EQ(pageText(f), "第 1 / 3 页");
        EXPECT_EQ(navigation(f), "0011");
        struct Step {
            const char* button;
            const char* text;
            const char* enabled;
        };
        for (const Step& s :
             {Step{"SpeedButtonNext", "第 2 / 3 页", "1111"}, Step{"SpeedButtonNext", "第 3 / 3 页", "1100"},
              Step{"SpeedButtonPrior", "第 2 / 3 页", "1111"}, Step{"SpeedButtonFirst", "第 1 / 3 页", "0011"},
              Step{"SpeedButtonLast", "第 3 / 3 页", "1100"}}) {
            click(f, s.button);
            EXPECT_EQ(pageText(f), s.text) << s.button;
            EXPECT_EQ(navigation(f), s.enabled) << s.button;
        }
        EXPECT_EQ(f->qrpreview1->pageNumber(), 3);
        click(f, "SpeedButtonClose");
    });
}

TEST_F(Preview, ZoomFollowsTheBoxTheClicksAndTheFitButtons) {
    previewRoster(3, [](TFormyl* f) {
        auto* box = f->findChild<QSpinBox*>("SpinEdit2");
        box->setValue(150);
        EXPECT_EQ(f->qrpreview1->zoom(), 150);
        EXPECT_EQ(f->qrpreview1->widget()->width(), qRound(f->qrpreview1->printer()->pageSize.width() * 1.5) + 20);

        // Zoom-in mode (down at start): +10 a click, up to 300 and no further.
        box->setValue(280);
        for (int i = 0; i < 4; ++i)
            clickPage(f);
        EXPECT_EQ(f->qrpreview1->zoom(), 300);
        EXPECT_EQ(box->value(), 300);

        // Zoom-out mode: -10 a click, down to 10 and no further.
        click(f, "SpeedButton4");
        box->setValue(20);
        clickPage(f);
        EXPECT_EQ(f->qrpreview1->zoom(), 10);
        clickPage(f);
        EXPECT_EQ(f->qrpreview1->zoom(), 10);
        EXPECT_EQ(box->value(), 10);

        f->resize(800, 600);
        click(f, "SpeedButtonWidth");
        const double width = f->qrpreview1->zoom();
        EXPECT_EQ(box->value(), qRound(width));
        click(f, "SpeedButtonFit");
        EXPECT_LT(f->qrpreview1->zoom(), width); // a portrait page is higher than wide
        EXPECT_EQ(box->value(), qRound(f->qrpreview1->zoom()));
        click(f, "SpeedButtonSame");
        EXPECT_EQ(f->qrpreview1->zoom(), 100);
        EXPECT_EQ(box->value(), 100);

        // The page is drawn: the caption row's grey stands on it.
        const QImage shot = f->qrpreview1->widget()->grab().toImage();
        bool grey = false;
        for (int y = 0; y < shot.height() && !grey; ++y)
            for (int x = 0; x < shot.width() && !grey; ++x)
                grey = shot.pixelColor(x, y) == QColor(191, 189, 185);
        EXPECT_TRUE(grey);
        f->close();
    });
}

TEST_F(Preview, ThePrintButtonPrintsThePreparedPages) {
    const QString pdf = dir.path() + "/preview.pdf";
    previewRoster(150, [&](TFormyl* f) {
        print_script::pushPdf(""); // cancelled: nothing printed
        click(f, "SpeedButton2");
        EXPECT_FALSE(QFile::exists(pdf));
        print_script::pushPdf(pdf);
        click(f, "SpeedButton2");
        f->close();
    });
    EXPECT_EQ(print_script::requests(), 2);
    EXPECT_EQ(pdfPageCount(pdf), 3);
}

// The preview's cursors are read by their own names from the install's Image folder, where a link, or a chain of
// links, may lead to the data database or its shared memory: such a file is not read (its close would drop the locks
// SQLite holds for this program), and the preview shows its own magnifier.
TEST_F(Preview, ACursorThatLeadsToADatabaseIsNotRead) {
    test::TestInstall install;
    const auto dml = install.createDml();
    ASSERT_TRUE(QFileInfo::exists(install.dataPath() + "-shm"));
    ASSERT_TRUE(QFile::link(install.dataPath() + "-shm", install.path("Image/ZoomIn.ico")));
    ASSERT_TRUE(QFile::link(install.path("Image/via"), install.path("Image/ZoomOut.Ico")));
    ASSERT_TRUE(QFile::link(install.dataPath(), install.path("Image/via")));
    previewRoster(3, [](TFormyl* f) {
        EXPECT_FALSE(f->qrpreview1->widget()->cursor().pixmap().isNull());
        f->close();
    });
    const std::string mine = test::readLockOfThisProcess();
    EXPECT_EQ(test::lockSeenFromOutside(install.dataPath() + "-shm", test::kShmInUseByte, 1), mine);
    EXPECT_EQ(test::lockSeenFromOutside(install.dataPath(), test::kDatabaseSharedFirst, test::kDatabaseSharedBytes),
              mine);
}
