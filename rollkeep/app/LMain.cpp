/*
 * The program's main window builds its menus and toolbar from two tables of rows, enables user
 * management only for a super user, and opens the window behind each command modally.
 * main_commands::build turns the rows into actions. buildCommands then finds U1 and UsersButton by
 * their object names, and applyUserRights switches those two actions on and off. The handlers read
 * the shared rollkeep::LDmlF and test it for null wherever they use it. Closing saves the window
 * placement to System.Ini, and the last two data commands compact or clear the database under a
 * wait window.
 */
#include "rollkeep/app/LMain.h"

#include "cards/DKpgl.h"
#include "cards/DKpglQy.h"
#include "cards/DStu_Health.h"
#include "cards/LTotals.h"
#include "common/codes/LCodes.h"
#include "common/core/CommandGuard.h"
#include "common/core/FormImages.h"
#include "common/core/Hourglass.h"
#include "common/core/LongWork.h"
#include "common/core/MainForm.h"
#include "common/core/SaveWait.h"
#include "common/core/SharedRoutines.h"
#include "common/core/SoleDataUse.h"
#include "common/dbtools/LBakDB.h"
#include "common/dbtools/LCompactDB.h"
#include "common/dbtools/LRestoreDB.h"
#include "common/setup/Compaction.h"
#include "common/startup/LAbout.h"
#include "common/users/LEditPwd.h"
#include "common/users/LUsers.h"
#include "movements/DHortPunish.h"
#include "movements/DSduMlg.h"
#include "movements/DSurprize.h"
#include "platform/Dialogs.h"
#include "roll/DStuMangQy.h"
#include "roll/DToSchl.h"
#include "roll/LClsOver.h"
#include "roll/LOverStuD.h"
#include "roll/LStuMang.h"
#include "roll/LToShl.h"
#include "roll/LUnitSet.h"
#include "rollkeep/base/DataClear.h"
#include "rollkeep/base/LDataCfg.h"
#include "rollkeep/base/LDml.h"
#include "rollkeep/base/LStateCfg.h"
#include "transfers/DDBentry.h"
#include "transfers/DDbOut.h"
#include "ui_LMain.h"

#include <QCloseEvent>
#include <QStyle>

// The window's global instance pointer, passed by address to FormBase in the constructor.
TLMainF* LMainF = nullptr;

namespace {

using main_commands::Row;
using main_commands::showModal;
using MenuRow = main_commands::MenuRow<TLMainF>;
using ToolRow = main_commands::ToolRow<TLMainF>;

// The rows run in menu order: each Menu row is followed by its own Item and Separator rows. An
// Item row gives the object name, text, status-bar text and handler. The object name "U1" must
// stay as it is, because buildCommands looks it up.
const MenuRow kMenus[] = {
    {Row::Menu, "MenuSystem", "系统(&S)"},
    {Row::Item, "EditPwd", "修改密码(&L)", "修改当前登录用户的用户密码。", &TLMainF::EditPwdClick},
    {Row::Item, "U1", "用户管理(&U)", "管理Quillmark系统用户", &TLMainF::UsersClick},
    {Row::Separator, "N1"},
    {Row::Item, "Exit", "退出系统(&Q)", "退出Quillmark学籍管理系统", &TLMainF::ExitClick},

    {Row::Menu, "MenuBasics", "基础数据管理(&B)"},
    {Row::Item, "CustomItem7", "代码数据管理(&C)", "管理系统中所用到的代码数据。", &TLMainF::CustomItem7Click},
    {Row::Item, "CustomItem8", "班级机构管理(&U)", "用户单位设置，配置班级属性。", &TLMainF::CustomItem8Click},
    {Row::Separator, "N2"},
    {Row::Item, "CustomItem5", "数据库配置(&D)", "配置系统中的数据属性。", &TLMainF::CustomItem5Click, true},
    {Row::Item, "CustomItem15", "学生状态配置(&Y)", "配置系统动作发生时学生的状态。", &TLMainF::CustomItem15Click},

    {Row::Menu, "MenuRoll", "学籍数据管理(&M)"},
    {Row::Item, "CustomItem9", "学生入学管理(&I)", "学生入学管理。", &TLMainF::CustomItem9Click, true},
    {Row::Item, "CustomItem10", "学生入籍管理(&J)", "对入学的学生进行分班、自动分配学号，并进行入籍处理。",
     &TLMainF::CustomItem10Click, true},
    {Row::Separator, "N3", nullptr, nullptr, nullptr, true},
    {Row::Item, "CustomItem12", "学生学籍管理(&X)", "进行学生学籍管理工作。", &TLMainF::CustomItem12Click},
    {Row::Separator, "N4"},
    {Row::Item, "CustomItem37", "学籍卡片管理(&S)", "学生卡片管理，可生成学生学籍卡片。", &TLMainF::CustomItem37Click},
    {Row::Item, "CustomItem29", "健康卡片管理(&H)", nullptr, &TLMainF::CustomItem29Click},

    {Row::Menu, "MenuDaily", "日常工作管理(&G)"},
    {Row::Item, "CustomItem16", "学生日常管理(&R)", "管理学生日常信息，进行学生异动处理。",
     &TLMainF::CustomItem16Click},
    {Row::Separator, "N5"},
    {Row::Item, "CustomItem18", "班级毕业管理(&B)", "对可毕业的班级进行毕业处理。", &TLMainF::CustomItem18Click},
    {Row::Item, "CustomItem13", "毕业学生管理(&O)", "管理已毕业班级的学生信息。", &TLMainF::CustomItem13Click},

    {Row::Menu, "MenuQueries", "数据查询统计(&D)"},
    {Row::Item, "CustomItem32", "基本情况查询(&Q)", "查询各种数据。", &TLMainF::CustomItem32Click},
    {Row::Item, "CustomItem20", "学籍卡片查询(&K)", nullptr, &TLMainF::CustomItem20Click},
    {Row::Item, "CustomItem21", "奖励处罚查询(&H)", nullptr, &TLMainF::CustomItem21Click},
    {Row::Item, "CustomItem22", "异动情况查询(&S)", nullptr, &TLMainF::CustomItem22Click},
    {Row::Separator, "N6"},
    {Row::Item, "CustomItem4", "数据统计中心(&T)", "数据统计，成生各种统计报表。", &TLMainF::CustomItem4Click},

    {Row::Menu, "MenuData", "数据综合管理(&Z)"},
    {Row::Item, "CustomItem33", "数据备份(&B)", "备份用户数据。", &TLMainF::CustomItem33Click},
    {Row::Item, "CustomItem34", "数据恢复(&R)", "恢复用户数据。", &TLMainF::CustomItem34Click},
    {Row::Separator, "N7"},
    {Row::Item, "CustomItem17", "数据转出(&O)", "转出学籍数据。", &TLMainF::CustomItem17Click},
    {Row::Item, "CustomItem19", "数据转入(&I)", "转入学籍数据。", &TLMainF::CustomItem19Click},
    {Row::Separator, "N8"},
    {Row::Item, "CustomItem27", "数据压缩(&Z)", nullptr, &TLMainF::CustomItem27Click},
    {Row::Item, "CustomItem26", "数据清空(&C)", nullptr, &TLMainF::CustomItem26Click},

    {Row::Menu, "MenuHelp", "系统帮助(&H)"},
    {Row::Item, "HelpTopics", "帮助主题(&T)", "帮助主题。", &TLMainF::HelpTip},
    {Row::Item, "HelpIndex", "索引…(&I)", "帮助索引。", nullptr, true}, // no handler: this command is hidden
    {Row::Separator, "N9"},
    {Row::Item, "About", "关于…(&A)", "关于Quillmark学籍管理系统。", &TLMainF::AboutClick},
};

// Each tool row gives the object name, text, handler and a standard style icon; a row with only a
// name is a separator. Most buttons share a handler with a menu item, so both routes reach the
// same slot.
const ToolRow kTools[] = {
    {"UsersButton", "用户管理", &TLMainF::UsersClick, QStyle::SP_DirHomeIcon},
    {"ToolSeparator1"},
    {"CodesButton", "代码管理", &TLMainF::CustomItem7Click, QStyle::SP_FileDialogListView},
    {"UnitsButton", "班级机构管理", &TLMainF::CustomItem8Click, QStyle::SP_DirIcon},
    {"ToolSeparator2"},
    {"AdmissionButton", "学生入学管理", &TLMainF::CustomItem9Click, QStyle::SP_FileDialogNewFolder, true},
    {"EnrolmentButton", "学生入籍管理", &TLMainF::CustomItem10Click, QStyle::SP_ArrowForward, true},
    {"RosterButton", "学生学籍管理", &TLMainF::CustomItem12Click, QStyle::SP_FileDialogDetailedView},
    {"ToolSeparator3"},
    {"DailyButton", "学生日常管理", &TLMainF::CustomItem16Click, QStyle::SP_FileDialogContentsView},
    {"GraduationButton", "班级毕业管理", &TLMainF::CustomItem18Click, QStyle::SP_DialogApplyButton},
    {"ToolSeparator4"},
    {"MovementsButton", "学生异动数据查询", &TLMainF::CustomItem22Click, QStyle::SP_FileDialogInfoView},
    {"TotalsButton", "数据统计中心", &TLMainF::CustomItem4Click, QStyle::SP_FileIcon},
    {"ToolSeparator5"},
    {"BackupButton", "数据备份", &TLMainF::CustomItem33Click, QStyle::SP_DialogSaveButton},
    {"RestoreButton", "数据恢复", &TLMainF::CustomItem34Click, QStyle::SP_BrowserReload},
    {"ToolSeparator6"},
    {"TransferOutButton", "数据转出", &TLMainF::CustomItem17Click, QStyle::SP_ArrowUp},
    {"TransferInButton", "数据转入", &TLMainF::CustomItem19Click, QStyle::SP_ArrowDown},
    {"ToolSeparator7"},
    {"HelpButton", "帮助", &TLMainF::HelpTip, QStyle::SP_DialogHelpButton},
    {"ExitButton", "退出系统", &TLMainF::ExitClick, QStyle::SP_DialogCloseButton},
};

const char* kClearQuestion = "如果您没有备份数据，数据清空以后将不能恢复！\r\r您真的要清空数据吗？";
const char* kKeepStructureQuestion = "是否保留班级机构数据？";
const char* kClearDone = "学籍数据已全部清空！";
// Used both for the error log and for the final message box of a failed clear.
const char* kClearFailed = "在清空数据过程中发生错误，系统有可能不能正常使用，请恢复以前的数据备份！";
const char* kCompactFailed = "未能成功压缩数据！";
const char* kClearing = "正在清空学籍数据，请稍候……";

// A Yes/No box with the information icon; any answer other than Yes counts as no.
bool askInformation(QWidget* parent, const char* text) {
    return showMessageBox(parent, QStringLiteral("提示"), QString::fromUtf8(text), MsgIcon::Information,
                          QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

} // namespace

QList<QPoint> BackgroundTilePositions(const QSize& picture, const QSize& box) {
    return main_commands::tilePositions(picture, box, -1);
}

// buildCommands must come before applyUserRights, because applyUserRights dereferences the U1 and
// UsersButton pointers that buildCommands looks up.
TLMainF::TLMainF(QWidget* parent) : FormBase(this, &LMainF, parent) {
    setUpFrame(ui->PaintBox1, ui->StatusBar1, -1, QString(), 100);
    buildCommands();
    applyUserRights(false); // until a login says otherwise
    FormCreate();
}

TLMainF::~TLMainF() = default;

// findChild finds the actions only through the object names given in kMenus and kTools; if a name
// is changed there, the pointer here becomes null.
void TLMainF::buildCommands() {
    main_commands::build(this, ui->SeSkinMenuBar1, ui->ToolBar1, kMenus, kTools);
    U1 = findChild<QAction*>("U1");
    UsersButton = findChild<QAction*>("UsersButton");
}

// Both routes to user management follow the same flag.
void TLMainF::applyUserRights(bool superUser) {
    U1->setEnabled(superUser);
    UsersButton->setEnabled(superUser);
}

void TLMainF::FormCreate() {
    // With no LDmlF, no picture is read; a null picture leaves the background unchanged.
    FillAvailableScreen(this);
    // Read by its own name: a link, a pipe or another name of a file in its place is not read.
    const QPixmap picture = rollkeep::LDmlF ? InstallPicture(rollkeep::LDmlF->SystemDir + "Background.bmp") : QPixmap();
    if (!picture.isNull())
        setBackgroundBmp(picture);
}

void TLMainF::showEvent(QShowEvent* event) {
    // The rights are read again at every show, so a login that sets IsSuperUser after construction
    // takes effect when the window appears.
    applyUserRights(rollkeep::LDmlF && rollkeep::LDmlF->IsSuperUser);
    QMainWindow::showEvent(event);
}

// Where another program's save keeps System.Ini past the wait, the clerk chooses to try again, to close without the
// placement or to stay in the program.
void TLMainF::closeEvent(QCloseEvent* event) {
    // If saveOnClosing returns false, the close is ignored and the window stays open. Without
    // LDmlF, the close is accepted and nothing is saved.
    if (rollkeep::LDmlF && !saveOnClosing(this, QStringLiteral("系统配置文件 System.Ini 不能保存！"), [this] {
            SaveFormPlacement(this, rollkeep::LDmlF->SystemDir + "System.Ini");
        })) {
        event->ignore();
        return;
    }
    event->accept();
}

void TLMainF::ExitClick() {
    close();
}

void TLMainF::UsersClick() {
    // Checked again here, so the command does nothing for anyone but a super user, whatever state
    // its action is in.
    if (!rollkeep::LDmlF || !rollkeep::LDmlF->IsSuperUser)
        return;
    showModal<TLUsersF>(this);
}

// The commands below open windows of their own units, each shown modally and freed when it closes.
void TLMainF::EditPwdClick() {
    showModal<TLEditPwdF>(this);
}
void TLMainF::CustomItem7Click() {
    showModal<TLCodesF>(this);
}
void TLMainF::CustomItem8Click() {
    showModal<TLUnitSetF>(this);
}
void TLMainF::CustomItem16Click() {
    showModal<TDSduMlgF>(this);
}
void TLMainF::CustomItem21Click() {
    showModal<TDHortPunishF>(this);
}
void TLMainF::CustomItem22Click() {
    showModal<TDSurprizeF>(this);
}
void TLMainF::CustomItem5Click() {
    showModal<TLDataCfgF>(this);
}
void TLMainF::CustomItem15Click() {
    showModal<TLStateCfgF>(this);
}
void TLMainF::CustomItem9Click() {
    showModal<TDToSchlF>(this);
}
void TLMainF::CustomItem10Click() {
    showModal<TLToShlF>(this);
}
void TLMainF::CustomItem12Click() {
    showModal<TLStuMangF>(this);
}
void TLMainF::CustomItem18Click() {
    showModal<TLClsOverF>(this);
}
void TLMainF::CustomItem13Click() {
    showModal<TLOverStuDF>(this);
}
void TLMainF::CustomItem32Click() {
    showModal<TDStuMangQyF>(this);
}
void TLMainF::CustomItem33Click() {
    showModal<TLBakDBF>(this);
}
void TLMainF::CustomItem34Click() {
    showModal<TLRestoreDBF>(this);
}
void TLMainF::CustomItem17Click() {
    showModal<TDDbOutF>(this);
}
void TLMainF::CustomItem19Click() {
    showModal<TDDBentryF>(this);
}
void TLMainF::CustomItem4Click() {
    showModal<TLTotalsF>(this);
}

void TLMainF::CustomItem37Click() {
    showModal<TDKpglF>(this);
}

void TLMainF::CustomItem29Click() {
    showModal<TDStu_HealthF>(this);
}

void TLMainF::CustomItem20Click() {
    showModal<TDKpglQyF>(this);
}

// Help goes through RunHelpCommand and opens no window of its own.
void TLMainF::HelpTip() {
    RunHelpCommand(this);
}

void TLMainF::AboutClick() {
    showModal<TLAboutF>(this);
}

// Compaction: no question; the wait window stays up until the connection is open again.
void TLMainF::CustomItem27Click() {
    if (!rollkeep::LDmlF)
        return;
    // The wait window lives on the stack for the whole call and is handed to CompactDataDatabase.
    TLCompactDBF wait(this);
    QString error;
    // Failure has two routes: the callback shows the compaction message, and a false return shows
    // the database error along with the text left in error.
    if (!CompactDataDatabase(
            *rollkeep::LDmlF, wait, [this] { showInfo(this, QString::fromUtf8(kCompactFailed)); }, &error))
        showApplicationError(this, QString::fromUtf8(kDatabaseErrorText), error);
}

// Data clear: two questions, then one transaction; an error leaves the data as it was.
void TLMainF::CustomItem26Click() {
    // Answering no to the first question, or having no LDmlF, ends the command before anything is
    // touched.
    if (!rollkeep::LDmlF || !askInformation(this, kClearQuestion))
        return;
    bool keepStructure = false;
    {
        HourglassCursor wait;
        keepStructure = askInformation(this, kKeepStructureQuestion);
    }
    bool cleared = false;
    {
        // Not while another program or copy has the data open: it would go on showing and saving what is cleared.
        // Held for the work only: a program that starts meanwhile waits for it, never for a box.
        const auto sole = takeSoleDataUse(this, *rollkeep::LDmlF, QStringLiteral("清空数据"));
        // If the sole use is not granted, the command returns without clearing and without a final
        // message.
        if (!sole)
            return;
        HourglassCursor wait;
        // The file path and the examination SQL are read before the work starts, so the work uses
        // only these copies and keepStructure.
        const QString dataFile = rollkeep::LDmlF->dataDatabasePath();
        const QString examinations = rollkeep::LDmlF->LQyExams.sql();
        try {
            // On the worker's own connection, through queries of the data module's texts.
            runLongWork(this, QString::fromUtf8(kClearing), [&](Progress&) {
                // The connection is opened inside the work and closed when the lambda ends.
                WorkerConnection connection(dataFile);
                DbQuery exams(connection.name(), examinations);
                DbQuery command(connection.name());
                ClearDataTables(exams, command, keepStructure);
            });
            // Set only when runLongWork returns without throwing. A DbError is logged, and any
            // other exception passes on.
            cleared = true;
        } catch (const DbError& e) {
            error_log::write(this, QString::fromUtf8(kClearFailed), error_log::causeOf(e));
        }
    }
    // Shown after the scope above has closed, so the sole data use is already released and no
    // program waits on this box.
    showInfo(this, QString::fromUtf8(cleared ? kClearDone : kClearFailed));
}
