/*
 * The program's main window: its menus and tool buttons are built from the two row tables below,
 * each row tying an object name and caption to a handler of this class and an image. Most handlers
 * open another unit's window modally; the handlers for compaction and clearing work on the data
 * module's database themselves. User management is enabled only for a super user. The constructor
 * first disables it, and each showing of the window sets it again from the data module's login
 * state.
 */
#include "markkeep/app/LMain.h"

#include "grades/DDataFromExcel.h"
#include "grades/DSignMang.h"
#include "grades/LDataIn.h"
#include "grades/LDataOut.h"
#include "grades/LExamMang.h"
#include "grades/LSignDataIn.h"
#include "grades/LSignDataOut.h"
#include "grades/LSubjSet.h"
#include "grades/LTeacherSet.h"

#include "common/codes/LCodes.h"
#include "common/core/FormImages.h"
#include "common/core/Hourglass.h"
#include "common/core/LongWork.h"
#include "common/core/MainForm.h"
#include "common/core/SharedRoutines.h"
#include "common/core/SoleDataUse.h"
#include "common/dbtools/LBakDB.h"
#include "common/dbtools/LCompactDB.h"
#include "common/dbtools/LRestoreDB.h"
#include "common/setup/Compaction.h"
#include "common/startup/LAbout.h"
#include "common/users/LEditPwd.h"
#include "common/users/LUsers.h"
#include "gradestats/DTotals.h"
#include "markkeep/app/DSetlLayQty.h"
#include "markkeep/base/GradeTables.h"
#include "markkeep/base/LDml.h"
#include "platform/Dialogs.h"
#include "platform/ErrorLog.h"
#include "ui_LMain.h"

namespace markkeep {

// The window's global pointer, handed to FormBase in the constructor.
TLMainF* LMainF = nullptr;

namespace {

using main_commands::Row;
using main_commands::showModal;
using MenuRow = main_commands::MenuRow<TLMainF>;
using ToolRow = main_commands::ToolRow<TLMainF>;

// The images: one per command, the same for its menu item and its tool button.
constexpr auto kPasswordImage = QStyle::SP_DialogResetButton;
constexpr auto kUsersImage = QStyle::SP_DirHomeIcon;
constexpr auto kExitImage = QStyle::SP_DialogCloseButton;
constexpr auto kHelpImage = QStyle::SP_DialogHelpButton;
constexpr auto kCodesImage = QStyle::SP_FileDialogListView;
constexpr auto kStatisticsImage = QStyle::SP_FileDialogInfoView;
constexpr auto kBackupImage = QStyle::SP_DialogSaveButton;
constexpr auto kRestoreImage = QStyle::SP_BrowserReload;
constexpr auto kGradeOutImage = QStyle::SP_ArrowUp;
constexpr auto kGradeInImage = QStyle::SP_ArrowDown;
constexpr auto kExamCentreImage = QStyle::SP_FileDialogDetailedView;
constexpr auto kTemplateImage = QStyle::SP_FileDialogNewFolder;
constexpr auto kExcelImage = QStyle::SP_ArrowRight;
constexpr auto kSignUpImage = QStyle::SP_FileDialogContentsView;
constexpr auto kSignOutImage = QStyle::SP_ArrowForward;
constexpr auto kSignInImage = QStyle::SP_ArrowBack;

// The menu bar's rows, grouped as listed: a Menu row and then the items and separators shown under
// it. Commands that also appear in kTools use the same handler and image there.
const MenuRow kMenus[] = {
    {Row::Menu, "MenuSystem", "系统(&S)"},
    {Row::Item, "N18", "修改密码(&L)", "修改当前登录的用户的登录密码。", &TLMainF::EditPwdClick, false, kPasswordImage},
    {Row::Item, "U1", "用户管理(&U)", "管理Quillmark系统用户。", &TLMainF::UsersClick, false, kUsersImage},
    {Row::Separator, "N1"},
    {Row::Item, "Q1", "退出系统(&Q)", "退出系统。", &TLMainF::ExitClick, false, kExitImage},

    {Row::Menu, "MenuBasics", "基础数据管理(&B)"},
    {Row::Item, "CustomItem11", "代码数据管理(&C)", "管理代码数据。", &TLMainF::CustomItem11Click, false, kCodesImage},
    {Row::Item, "CustomItem15", "教师代码设置(&T)", nullptr, &TLMainF::CustomItem15Click, false,
     QStyle::SP_DirLinkIcon},
    {Row::Item, "CustomItem16", "学校层次系数设置(&X)", nullptr, &TLMainF::CustomItem16Click, false,
     QStyle::SP_DirIcon},
    {Row::Item, "CustomItem23", "学校升学考试应考率设置(&Z)", nullptr, &TLMainF::CustomItem23Click},
    {Row::Separator, "N2"},
    {Row::Item, "CustomItem13", "考试科目模板配置(&S)", "配置考试科目模板，新增考试时将用到此模板。",
     &TLMainF::CustomItem13Click, false, kTemplateImage},

    {Row::Menu, "MenuExams", "考试成绩管理(&E)"},
    {Row::Item, "CustomItem4", "考试管理中心(&K)", "考试管理，考生成绩录入。", &TLMainF::CustomItem4Click, false,
     kExamCentreImage},
    {Row::Item, "CustomItem19", "招生报名管理(&M", nullptr, &TLMainF::CustomItem19Click, false, kSignUpImage},

    {Row::Menu, "MenuQueries", "数据查询统计(&D)"},
    {Row::Item, "CustomItem3", "数据统计管理(&T)", "考试成绩的统计与分析。", &TLMainF::CustomItem3Click, false,
     kStatisticsImage},

    {Row::Menu, "MenuData", "数据综合管理(&Z)"},
    {Row::Item, "CustomItem6", "数据备份(&B)", "备份用户数据库。", &TLMainF::CustomItem6Click, false, kBackupImage},
    {Row::Item, "CustomItem7", "数据恢复(&R)", "恢复用户数据库。", &TLMainF::CustomItem7Click, false, kRestoreImage},
    {Row::Separator, "N3"},
    {Row::Item, "CustomItem10", "成绩数据转出(&O)", "成绩数据转出", &TLMainF::CustomItem10Click, false, kGradeOutImage},
    {Row::Item, "CustomItem9", "数据库转入成绩数据(&I)", "数据库转入成绩数据", &TLMainF::CustomItem9Click, false,
     kGradeInImage},
    {Row::Item, "CustomItem18", "从Excel转入成绩数据(&X)", nullptr, &TLMainF::CustomItem18Click, false, kExcelImage},
    {Row::Separator, "N4"},
    {Row::Item, "CustomItem20", "招考数据转出(&T)", "招考数据转出", &TLMainF::CustomItem20Click, false, kSignOutImage},
    {Row::Item, "CustomItem21", "招考数据转入(&J)", "招考数据转入", &TLMainF::CustomItem21Click, false, kSignInImage},
    {Row::Separator, "N5"},
    {Row::Item, "CustomItem24", "数据压缩(&Z)", nullptr, &TLMainF::CustomItem24Click, false, QStyle::SP_DriveHDIcon},
    {Row::Separator, "N6"},
    {Row::Item, "CustomItem14", "数据清空(&C)", nullptr, &TLMainF::CustomItem14Click, false, QStyle::SP_TrashIcon},

    {Row::Menu, "MenuHelp", "系统帮助(&H)"},
    {Row::Item, "V1", "帮助主题(&T)", "帮助主题。", &TLMainF::HelpTip, false, kHelpImage},
    // no handler: this command is hidden
    {Row::Item, "MenuItem12", "索引…(&I)", "帮助索引。", nullptr, true, QStyle::SP_FileDialogContentsView},
    {Row::Separator, "N7"},
    {Row::Item, "N22", "关于…(&A)", "关于Quillmark成绩管理系统。", &TLMainF::AboutClick, false,
     QStyle::SP_MessageBoxInformation},
};

// The tool bar's rows. Each button calls the same handler as its menu item, so a right given to a
// command has to be applied to both; U1 and ToolButton1 are handled together for that reason.
const ToolRow kTools[] = {
    {"ToolButton1", "用户管理", &TLMainF::UsersClick, kUsersImage},
    {"ToolSeparator1"},
    {"ToolButton3", "代码数据管理", &TLMainF::CustomItem11Click, kCodesImage},
    {"ToolSeparator2"},
    {"ToolButton5", "考试科目模板配置", &TLMainF::CustomItem13Click, kTemplateImage},
    {"ToolSeparator3"},
    {"ToolButton8", "考试管理中心", &TLMainF::CustomItem4Click, kExamCentreImage},
    {"ToolButton20", "招生报名管理", &TLMainF::CustomItem19Click, kSignUpImage},
    {"ToolSeparator4"},
    {"ToolButton10", "数据统计分析", &TLMainF::CustomItem3Click, kStatisticsImage},
    {"ToolSeparator5"},
    {"ToolButton12", "数据备份", &TLMainF::CustomItem6Click, kBackupImage},
    {"ToolButton13", "数据恢复", &TLMainF::CustomItem7Click, kRestoreImage},
    {"ToolSeparator6"},
    {"ToolButton15", "成绩数据转出", &TLMainF::CustomItem10Click, kGradeOutImage},
    {"ToolButton16", "数据库转入成绩数据", &TLMainF::CustomItem9Click, kGradeInImage},
    {"ToolSeparator7"},
    {"ToolButton21", "招考数据转出", &TLMainF::CustomItem20Click, kSignOutImage},
    {"ToolButton22", "招考数据转入", &TLMainF::CustomItem21Click, kSignInImage},
    {"ToolSeparator8"},
    {"ToolButton6", "从Excel转入成绩数据", &TLMainF::CustomItem18Click, kExcelImage},
    {"ToolSeparator9"},
    {"ToolButton18", "帮助", &TLMainF::HelpTip, kHelpImage},
    {"ToolButton19", "退出系统", &TLMainF::ExitClick, kExitImage},
};

// Texts of the clearing and compaction commands, turned into QStrings with fromUtf8 where they are
// shown.
const char kClearQuestion[] = "如果您没有备份数据，数据清空以后将不能恢复！\r\r您真的要清空数据吗？";
const char kClearDone[] = "成绩数据已全部清空！";
const char kClearFailed[] = "在清空数据过程中发生错误，系统有可能不能正常使用，请恢复以前的数据备份！";
const char kClearing[] = "正在清空成绩数据，请稍候……";
const char kCompactFailed[] = "未能成功压缩数据！";

} // namespace

TLMainF::TLMainF(QWidget* parent) : FormBase(this, &LMainF, parent) {
    setUpFrame(ui->PaintBox1, ui->StatusBar1, 0, QStringLiteral("就绪。"), 50);
    // Must run before applyUserRights: U1 and ToolButton1 are looked up only after the commands
    // exist.
    buildCommands();
    applyUserRights(false); // until a login says otherwise
    FormCreate();
}

TLMainF::~TLMainF() = default;

void TLMainF::buildCommands() {
    main_commands::build(this, ui->SeSkinMenuBar1, ui->ToolBar1, kMenus, kTools);
    // Looked up by the object names given in the tables. findChild gives null for a name that is
    // not there, and applyUserRights would then dereference it.
    U1 = findChild<QAction*>("U1");
    ToolButton1 = findChild<QAction*>("ToolButton1");
}

// Disables or enables both ways into user management, the menu item and the tool button.
void TLMainF::applyUserRights(bool superUser) {
    U1->setEnabled(superUser);
    ToolButton1->setEnabled(superUser);
}

void TLMainF::FormCreate() {
    HourglassCursor hourglass;
    FillAvailableScreen(this);
    // Read by its own name: a link, a pipe or another name of a file in its place is not read.
    const QPixmap picture = LDmlF ? InstallPicture(LDmlF->SystemDir + "Background.bmp") : QPixmap();
    if (!picture.isNull())
        setBackgroundPicture(picture);
}

// Runs on every show, so the rights follow whoever is logged in at that moment rather than the
// constructor's default.
void TLMainF::showEvent(QShowEvent* event) {
    applyUserRights(LDmlF && LDmlF->IsSuperUser);
    QMainWindow::showEvent(event);
}

void TLMainF::ExitClick() {
    close();
}

void TLMainF::UsersClick() {
    // The rights are checked again here: the disabled command only reflects the state at the last
    // show.
    if (!LDmlF || !LDmlF->IsSuperUser)
        return;
    showModal<TLUsersF>(this);
}

// The commands below open windows of their own units, each shown modally and freed when it closes.
void TLMainF::EditPwdClick() {
    showModal<TLEditPwdF>(this);
}
void TLMainF::CustomItem11Click() {
    showModal<TLCodesF>(this);
}
void TLMainF::CustomItem3Click() {
    showModal<TDTotalsF>(this);
}
void TLMainF::CustomItem15Click() {
    showModal<grades::TLTeacherSetF>(this);
}
void TLMainF::CustomItem16Click() {
    showModal<TDSetlLayQtyF>(this);
}
void TLMainF::CustomItem23Click() {
    showModal<TDSetSchoolRiseRateF>(this);
}
// A form on the stack instead of showModal, because the subjects must be loaded before exec. The
// inner block destroys the form before the main window is activated again.
void TLMainF::CustomItem13Click() {
    {
        grades::TLSubjSetF form(this);
        // The arguments are passed through as they stand; their meaning lies in TLSubjSetF.
        form.LoadSubjects({-1, {}, {}, false});
        form.exec();
    }
    main_commands::activateAfterModal(this);
}
void TLMainF::CustomItem10Click() {
    showModal<grades::TLDataOutF>(this);
}
void TLMainF::CustomItem9Click() {
    showModal<grades::TLDataInF>(this);
}
void TLMainF::CustomItem18Click() {
    showModal<grades::TDDataFromExcelF>(this);
}
void TLMainF::CustomItem20Click() {
    showModal<grades::TLSignDataOutF>(this);
}
void TLMainF::CustomItem21Click() {
    showModal<grades::TLSignDataInF>(this);
}
void TLMainF::CustomItem4Click() {
    showModal<grades::TLExamMangF>(this);
}
void TLMainF::CustomItem19Click() {
    showModal<grades::TDSignMangF>(this);
}
void TLMainF::CustomItem6Click() {
    showModal<TLBakDBF>(this);
}
void TLMainF::CustomItem7Click() {
    showModal<TLRestoreDBF>(this);
}

void TLMainF::HelpTip() {
    RunHelpCommand(this);
}

void TLMainF::AboutClick() {
    showModal<TLAboutF>(this, kMarkkeepName);
}

// Compaction: the notice window stays up until the connection is open again.
void TLMainF::CustomItem24Click() {
    // Without the data module there is no database to compact, so the command does nothing.
    if (!LDmlF)
        return;
    TLCompactDBF wait(this);
    QString error;
    // The callback shows the plain failure notice. A false return with error text goes to the
    // application error box instead.
    if (!CompactDataDatabase(
            *LDmlF, wait, [this] { showInfo(this, QString::fromUtf8(kCompactFailed)); }, &error))
        showApplicationError(this, QString::fromUtf8(kDatabaseErrorText), error);
}

// Clearing all grade data: one question, then one transaction; an error leaves the data as it was.
void TLMainF::CustomItem14Click() {
    // Nothing happens unless the data module exists and the answer is Yes; closing the box counts
    // as No.
    if (!LDmlF || showMessageBox(this, QStringLiteral("提示"), QString::fromUtf8(kClearQuestion), MsgIcon::Information,
                                 QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;
    bool cleared = false;
    {
        // Not while another program or copy has the data open: it would go on showing and saving what is cleared.
        // Held for the work only: a program that starts meanwhile waits for it, never for a box.
        const auto sole = takeSoleDataUse(this, *LDmlF, QStringLiteral("清空数据"));
        // No sole use was granted (another user of the data, or a refusal), so nothing is cleared
        // and no result message appears.
        if (!sole)
            return;
        HourglassCursor hourglass;
        // The file path and the query text are read on the window's thread. The worker gets only
        // these two texts and opens its own connection from them.
        const QString dataFile = LDmlF->dataDatabasePath();
        const QString examinations = LDmlF->LQyExams.sql();
        try {
            // On the worker's own connection, through queries of the data module's texts.
            runLongWork(this, QString::fromUtf8(kClearing), [&](Progress&) {
                // The connection belongs to the worker and is closed when the lambda ends, whether
                // it returns or throws.
                WorkerConnection connection(dataFile);
                DbQuery exams(connection.name(), examinations);
                DbQuery command(connection.name());
                ClearGradeData(exams, command);
            });
            // Reached only when runLongWork returns without throwing. A DbError leaves cleared
            // false, and the transaction leaves the data as it was.
            cleared = true;
        } catch (const DbError& e) {
            // The cause is written to the error log; the user sees only the general failure text
            // below.
            error_log::write(this, QString::fromUtf8(kClearFailed), error_log::causeOf(e));
        }
    }
    // Shown after the sole use has been released at the end of the block above, so another program
    // never waits on this box.
    showInfo(this, QString::fromUtf8(cleared ? kClearDone : kClearFailed));
}

} // namespace markkeep
