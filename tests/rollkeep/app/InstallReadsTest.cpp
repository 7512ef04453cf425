// What stands at the names of the files the programs read from the install by their own names: a named pipe another
// clerk laid there holds up no start and no window, and is named.
#include "cards/HealthCards.h"
#include "common/core/FormImages.h"
#include "common/filter/LFilter.h"
#include "common/report/LRepGrid.h"
#include "common/setup/CardTemplates.h"
#include "platform/Dialogs.h"
#include "platform/ErrorLog.h"
#include "platform/Skin.h"
#include "rollkeep/base/LDml.h"
#include "tests/platform/FileHelpers.h"
#include "tests/support/ModalScript.h"
#include "tests/support/TestInstall.h"
#include "tests/support/Watchdog.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QStandardItemModel>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>

using test::TestInstall;

namespace {

// The texts of the boxes shown since the dialog script was last cleared.
QStringList boxesShown() {
    QStringList texts;
    for (const dialog_script::ShownBox& box : dialog_script::shownBoxes())
        texts << box.text;
    return texts;
}

// Lays a named pipe at path, in place of what stands there.
void layPipe(const QString& path) {
    QFile::remove(path);
    ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0660), 0) << path.toStdString();
}

const QString kPipeStandsThere = QStringLiteral("\r\r该位置上是一个命名管道。请系统管理员改正。");

// A reader of a file the programs open by their own name, set going as a clerk sets it going, where a pipe stands at
// the file's name: the boxes it shows name the file and what stands there; what it says only in the error log names
// the pipe there.
struct Reader {
    const char* name;
    const char* file; // the pipe's place in the install
    std::function<void(TestInstall& install, TLDmlBase& dml)> read;
    QStringList boxes;
    const char* logged; // what the error log says of it (%1 the install folder), if anything
};

// A skin the install's owner laid as the setup lays it now: the skin's folder his alone to write.
void layOwnersSkin(TestInstall& install, const QByteArray& sheet) {
    ASSERT_EQ(::chmod(QFile::encodeName(install.path("Skins")).constData(), 0755), 0);
    ASSERT_TRUE(writeFile(install.path("Skins/xp_blue.mskn"), sheet));
    ASSERT_EQ(::chmod(QFile::encodeName(install.path("Skins/xp_blue.mskn")).constData(), 0644), 0);
}

// Applies the skin and polishes a label, which loads the pictures the style sheet names.
void applySkin(TestInstall& install) {
    SkinEngine skin;
    skin.setSkinFile(install.path("Skins/xp_blue.mskn"));
    const auto plain = qScopeGuard([] { qApp->setStyleSheet(QString()); });
    QLabel label("学生");
    label.show();
    label.grab();
    EXPECT_FALSE(skin.active());
}

// A program's start on the install, which goes on without its settings.
void startProgram(TestInstall& install, TLDmlBase&) {
    rollkeep::TLDmlF started(install.dir());
    EXPECT_TRUE(started.DataModuleCreate());
}

const Reader kReaders[] = {
    {"the settings at the start",
     "System/System.Ini",
     startProgram,
     {QStringLiteral("不能打开文件 System/System.Ini！") + kPipeStandsThere},
     "%1System/System.Ini is a named pipe, not opened"},
    {"the statistics settings at the start",
     "System/SysConfig.Ini",
     startProgram,
     {QStringLiteral("不能打开文件 System/SysConfig.Ini！") + kPipeStandsThere},
     "%1System/SysConfig.Ini is a named pipe, not opened"},
    {"a report's layout",
     "Reports/StudentsMang.rep",
     [](TestInstall& install, TLDmlBase&) {
         QStandardItemModel students(1, 1);
         students.setData(students.index(0, 0), "张三");
         TLRepGridF generator;
         generator.SaveOnClose = true;
         generator.RepFileName = install.path("Reports/StudentsMang.rep");
         generator.PrepareReport("报表管理器 -- 学生", 0, &students, {"Name"}, {"姓名"});
     },
     {QStringLiteral("未成功打开报表属性！") + kPipeStandsThere},
     "%1Reports/StudentsMang.rep is a named pipe, not opened"},
    {"a filter",
     "Temp/Studtnes.Flt",
     [](TestInstall&, TLDmlBase&) {
         auto modal = test::whenModal("TLFilterF", [](QWidget* window) { static_cast<QDialog*>(window)->reject(); });
         RunFilterDialog(nullptr, {{"姓名", "Name", FilterFieldClass::Text}}, "Studtnes.Flt");
     },
     {QStringLiteral("过滤条件文件 [Studtnes.Flt] 已损坏或格式不对，不能使用其中的条件！") + kPipeStandsThere},
     "%1Temp/Studtnes.Flt is a named pipe, not opened"},
    {"a card template",
     "SysExcel/健康卡.xlsx",
     [](TestInstall& install, TLDmlBase& dml) {
         health_cards::Job job;
         job.templatePath = install.path("SysExcel/" + card_templates::healthCardFileName());
         job.target = install.path("UserExcel/健康卡.xlsx");
         const auto result = health_cards::generate(dml.ADOConnTeacher(), job, [](const QString&, int, int) {});
         EXPECT_FALSE(result.ok);
         // What the card window shows.
         EXPECT_EQ(result.message, QStringLiteral("不能读取卡片模板文件 健康卡.xlsx！") + kPipeStandsThere);
         EXPECT_EQ(result.cause, install.path("SysExcel/健康卡.xlsx is a named pipe, not opened"));
     },
     {},
     nullptr},
    {"a picture",
     "System/Background.bmp",
     [](TestInstall& install, TLDmlBase&) {
         EXPECT_TRUE(InstallPicture(install.path("System/Background.bmp")).isNull());
     },
     {},
     "the picture %1System/Background.bmp is not read -- cause: %1System/Background.bmp is a named pipe, not opened"},
    {"the skin",
     "Skins/xp_blue.mskn",
     [](TestInstall& install, TLDmlBase&) {
         ASSERT_EQ(::chmod(QFile::encodeName(install.path("Skins")).constData(), 0755), 0);
         applySkin(install);
     },
     {},
     "the skin %1Skins/xp_blue.mskn is not applied -- cause: %1Skins/xp_blue.mskn is a named pipe, not opened"},
    {"a picture the skin names",
     "Skins/学生.png",
     [](TestInstall& install, TLDmlBase&) {
         layOwnersSkin(install, "QLabel { image: url(学生.png); }");
         applySkin(install);
     },
     {},
     "the skin %1Skins/xp_blue.mskn is not applied -- cause: %1Skins/学生.png is a named pipe, not opened"},
    {"the error log",
     "Temp/Quillmark.log",
     [](TestInstall&, TLDmlBase&) { error_log::write(nullptr, QStringLiteral("备份失败！")); },
     {},
     "the error log was replaced: %1Temp/Quillmark.log is a named pipe, not opened"},
};

} // namespace

// Another clerk lays a named pipe where a program reads a file of its own from the install: the settings, a report's
// layout, a filter, a card template, a picture, the skin and a picture it names, the error log. No reader opens it,
// so none waits for a writer that never comes: the start and the window go on at once, as without the file. Where the
// clerk is told of the file, he is told what stands there and who mends it; the rest is named in the error log, which
// the administrator reads.
TEST(InstallReads, APipeAtAFileTheProgramsReadHoldsNothingUpAndIsNamed) {
    for (const Reader& reader : kReaders) {
        SCOPED_TRACE(reader.name);
        TestInstall install;
        const auto dml = install.createDml();
        layPipe(install.path(reader.file));
        dialog_script::clear();
        {
            const test::Watchdog watchdog(reader.name, std::chrono::seconds(30));
            reader.read(install, *dml);
        }
        EXPECT_EQ(boxesShown(), reader.boxes);
        if (reader.logged) {
            EXPECT_TRUE(install.logText().contains(QString::fromUtf8(reader.logged).arg(install.dir())))
                << install.logText().toStdString();
        }
    }
}
