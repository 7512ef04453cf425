// A second program for the tests that run two processes on one database or install folder. It reads commands from
// its standard input, one a line, runs each and answers with one line: "ok" with a value, or "error" with the
// reason. The tests wait for each answer, so the two processes take their steps in an order the test sets.
//
//   open NAME PATH       opens a connection as the programs do       close NAME     closes and removes it
//   reopen NAME          closes a connection and opens it again       check PATH     the database header check
//   protected PATH       the protected-file check                     insert NAME W  writes a row W into Marks
//   count NAME           the rows of Marks                            quit           ends the program
//   burst NAME W         writes rows W into Marks, each in a transaction of its own, one after the other, until a
//                        row "stop" is there; answers how many it wrote
//   rollkeep DIR | markkeep DIR   starts that program's data module on an install folder (connection "data")
//   start DIR            runs the start-up both programs run over an install folder, with Rollkeep's data module, up
//                        to the login, which the clerk closes; answers the boxes it showed, joined by " | "
//   login                marks the administrator online and loads the class tree on a connection of its own
//   end                  closes the data module
//   leftovers            removes what ended runs left in the install, as each start of the programs does
//   save W               Rollkeep's kind of save: a code value W written in one transaction on "data"
//   exam ID              Markkeep opens an examination: its working copy of the score table
//   score STUDENT VALUE  Markkeep's save: the score entered in the working copy, which is then saved on a
//                        connection of its own, as the exam centre saves
//   hold-backups         every backup begun later stops before its copy is written, answering "held", and waits
//                        there until the process is killed
//   hold-exam ID         Markkeep's exam centre opens an examination: its use is taken and kept; answers "held", or
//                        "in use by" and the holder as the refusals name it
//   release-exam ID      lets the use go, as the centre's closing of the tab does
//   sole PATH            takes the sole use of a database: answers 1 when held, or 0 and the ids of the processes
//                        named by the refusal (joined by ",")
//   mark PATH            marks a database: answers 1 when held, or 0 and why not
//   record PATH N        takes the use of record N of a database: answers 1 when held, or 0 and the holder's id
//   upgrade-turn PATH    takes the turn of a database's upgrade, waiting as a start does
//   save-lock PATH       takes the lock of the saves of a file (save_lock) and keeps it: answers 1 when held, else 0
//   release              lets go of everything the six commands above hold
//   save-wait MS         how long a later save waits for another's lock of its file (save_lock::setWait)
//   use-wait MS          how long a later wait for another process's lock lasts (a start's, an upgrade turn's)
//   ini-saves PATH NAME N   saves an INI file N times, save I writing the keys KeyI of section NAME and NAME of
//                        section Both as I; answers how many saves failed
//   hold-ini-save PATH   saves the key K of section Held in an INI file and stops once the new file is written under
//                        its temporary name, answering "held", and waits there until the process is killed
//   layout-saves PATH PROPERTY N   changes a report's layout N times as a report window does (read, change, save
//                        on close), save I setting the layout's TitleText or PageFooterText (PROPERTY Title or Footer)
//                        to I; answers how many times the value it saved last was not in the file when it read it
//                        again, and how many saves failed
//   backup PATH          writes a backup of the data database to PATH, as 数据备份 does
//   restore PATH         restores the data database from the backup PATH in the restore window "数据恢复"; answers
//                        the box it showed
//   new-folder PATH      makes a folder as the 新建文件夹 button of the programs' file dialogs does
//   ini-read PATH SECTION KEY   a value of an INI file as the programs read it
//   boxes                the texts of the boxes shown since the last asking, joined by " | "
//   log PATH TEXT        writes an error with TEXT to the error log PATH, as the programs log every error shown
//   lay-qt-config DIR    lays in a folder what Qt's start reads beside a program: a qt.conf and a qt6.conf naming an
//                        empty folder "leer" for the plugins, that folder, and a folder "platforms"; answers the names
//                        not laid
//   lay-pipe PATH        lays a named pipe at a name in a folder this account may write, what stood there gone first
//   write PATH TEXT      writes TEXT as the whole content of a file, as an editor saves it in place
//   export-grid PATH     exports a grid of one row into the workbook PATH, as the grid export's window does with the
//                        place chosen; answers the boxes it showed
//   skin                 whether the data module's start applied the skin: 1 and the style sheet applied, or 0
//   lock-holder PATH START LENGTH   who holds a lock on those bytes of a file, as another process sees it: "read" or
//                        "write" and the holder's process id, or "none" (asked from a process that holds no lock)

#include "common/core/LongWork.h"
#include "common/core/RunLeftovers.h"
#include "common/dbtools/LRestoreDB.h"
#include "common/report/DDataToExcel.h"
#include "common/report/LRepGrid.h"
#include "common/report/RepInfo.h"
#include "common/setup/DataBackup.h"
#include "common/setup/InstallSetup.h"
#include "common/startup/Startup.h"
#include "grades/ExamStore.h"
#include "grades/ExamUse.h"
#include "markkeep/base/GradeTables.h"
#include "markkeep/base/LDml.h"
#include "platform/ByteLock.h"
#include "platform/Database.h"
#include "platform/DatabaseTools.h"
#include "platform/DatabaseUse.h"
#include "platform/Dialogs.h"
#include "platform/ErrorLog.h"
#include "platform/IniFile.h"
#include "platform/OwnFiles.h"
#include "platform/SaveLock.h"
#include "platform/Skin.h"
#include "platform/WriteTurn.h"
#include "rollkeep/base/LDml.h"
#include "tests/support/FileDialogFolder.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QStandardItemModel>
#include <QTableView>
#include <QTextStream>
#include <cstdio>
#include <exception>
#include <fcntl.h>
#include <map>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// A burst that sees no stop ends after this long.
constexpr int kBurstBoundMs = 30000;

// Stops a write where it is, answering "held", until the test kills the process.
[[noreturn]] void holdUntilKilled() {
    std::fputs("held\n", stdout);
    std::fflush(stdout);
    for (;;)
        ::pause();
}

// The texts of the boxes shown since the last asking, each on one line, joined by " | ".
QString shownTexts() {
    QStringList texts;
    for (const dialog_script::ShownBox& box : dialog_script::shownBoxes())
        texts << box.text.simplified();
    dialog_script::clear();
    return texts.join(" | ");
}

class Peer {
public:
    QString run(const QString& line) {
        const QStringList words = line.split(' ', Qt::SkipEmptyParts);
        if (words.isEmpty())
            return "error empty command";
        try {
            return "ok " + runCommand(words.first(), words.mid(1));
        } catch (const std::exception& e) {
            return "error " + QString::fromUtf8(e.what()).simplified();
        }
    }

private:
    QString runCommand(const QString& command, const QStringList& args) {
        const auto arg = [&args](int i) {
            if (i >= args.size())
                throw std::runtime_error("missing argument");
            return args[i];
        };
        if (command == "open") {
            QString error;
            if (!db::openDatabase(arg(0), arg(1), &error).isOpen())
                throw DbError(error);
            return {};
        }
        if (command == "close") {
            db::closeDatabase(arg(0));
            return {};
        }
        if (command == "reopen") {
            QString error;
            if (!db::reopenDatabase(arg(0), &error))
                throw DbError(error);
            return {};
        }
        if (command == "check")
            return db::isSqliteFile(arg(0)) ? "1" : "0";
        if (command == "protected")
            return isProtectedDatabaseFile(arg(0)) ? "1" : "0";
        if (command == "insert") {
            const QSqlDatabase database = connection(arg(0));
            db::Transaction transaction(database);
            db::run(database, "INSERT INTO Marks (Who) VALUES (:Who)", {{"Who", arg(1)}});
            transaction.commit();
            return {};
        }
        if (command == "burst") {
            const QSqlDatabase database = connection(arg(0));
            QDeadlineTimer bound(kBurstBoundMs);
            for (int written = 1; !bound.hasExpired(); ++written) {
                db::Transaction transaction(database);
                db::run(database, "INSERT INTO Marks (Who) VALUES (:Who)", {{"Who", arg(1)}});
                const bool stop = db::scalar(database, "SELECT count(*) FROM Marks WHERE Who='stop'").toInt() > 0;
                transaction.commit();
                if (stop)
                    return QString::number(written);
            }
            throw std::runtime_error("no stop");
        }
        if (command == "count")
            return db::scalar(connection(arg(0)), "SELECT count(*) FROM Marks").toString();
        if (command == "rollkeep" || command == "markkeep") {
            dml_.reset();
            if (command == "rollkeep")
                dml_ = std::make_unique<rollkeep::TLDmlF>(arg(0));
            else
                dml_ = std::make_unique<markkeep::TLDmlF>(arg(0));
            if (!dml_->DataModuleCreate())
                throw DbError(dialog_script::lastText());
            return {};
        }
        if (command == "start") {
            dml_.reset();
            dialog_script::clear();
            const startup::Program program{"Rollkeep",
                                           "System/XJStart.bmp",
                                           "学籍",
                                           0,
                                           [](const QString& dir) { return std::make_unique<rollkeep::TLDmlF>(dir); },
                                           [] { return std::make_unique<QWidget>(); }};
            startup::run(program, arg(0), {[](QWidget*) { return false; }, [] { return 0; }});
            return shownTexts();
        }
        if (command == "login") {
            module().SetCurrentUserOnline(install_setup::administratorName());
            // The main window then loads its class tree on a connection of its own, as the programs' loaders do.
            WorkerConnection loader(module().dataDatabasePath());
            if (!loader.database().isOpen())
                throw DbError(loader.error());
            return db::scalar(loader.database(), "SELECT count(*) FROM XClassStru").toString();
        }
        if (command == "end") {
            dml_.reset();
            return {};
        }
        if (command == "leftovers") {
            RemoveDeadRunsLeftovers({module().ADOConnTeacher(), module().DataDir, module().BackupDir,
                                     QStringList{module().SystemDir, module().ReportsDir}});
            return {};
        }
        if (command == "save") {
            const QSqlDatabase data = module().ADOConnTeacher();
            db::Transaction transaction(data);
            db::run(data, "INSERT INTO XCodeData (CodeTypeName, CodeValue) VALUES ('PeerSaves', :Value)",
                    {{"Value", arg(0)}});
            transaction.commit();
            return {};
        }
        if (command == "exam") {
            const QSqlDatabase data = module().ADOConnTeacher();
            gradeTable_ = markkeep::GradeTableNameOf(arg(0).toInt());
            subject_ = grades::ExamSubjects(data, arg(0).toInt()).value(0).SubjectName_c;
            grades::CreateWorkingTable(data, gradeTable_, grades::WorkingTableName(gradeTable_));
            return {};
        }
        if (command == "score") {
            const QString working = grades::WorkingTableName(gradeTable_);
            db::run(module().ADOConnTeacher(),
                    "UPDATE " + working + " SET " + db::quoteName(subject_) + " = :Value WHERE StudentID = :Student",
                    {{"Value", arg(1).toDouble()}, {"Student", arg(0).toInt()}});
            grades::RunOnOwnConnection(module().dataDatabasePath(), [&](const QSqlDatabase& own) {
                grades::SaveWorkingTable(own, gradeTable_, working);
            });
            return {};
        }
        if (command == "hold-backups") {
            data_backup::setBackupStepHook(holdUntilKilled);
            return {};
        }
        if (command == "hold-exam") {
            auto use = std::make_unique<grades::ExamUse>(module().dataDatabasePath(), arg(0).toInt());
            if (use->usedElsewhere())
                return "in use by " + use->holder();
            if (!use->isHeld())
                throw std::runtime_error(use->error().toStdString());
            examUses_[arg(0).toInt()] = std::move(use);
            return "held";
        }
        if (command == "release-exam") {
            examUses_.erase(arg(0).toInt());
            return {};
        }
        if (command == "ini-saves") {
            int failed = 0;
            for (int i = 1; i <= arg(2).toInt(); ++i) {
                IniFile ini(arg(0));
                ini.writeInteger(arg(1), "Key" + QString::number(i), i);
                ini.writeInteger("Both", arg(1), i);
                failed += ini.save() ? 0 : 1;
            }
            return QString::number(failed);
        }
        if (command == "hold-ini-save") {
            own_files::setWriteStepHook(holdUntilKilled);
            writeIniString(arg(0), "Held", "K", "1");
            return "saved";
        }
        if (command == "layout-saves") {
            QString TRepInfoProps::*property = arg(1) == "Title"    ? &TRepInfoProps::TitleText
                                               : arg(1) == "Footer" ? &TRepInfoProps::PageFooterText
                                                                    : nullptr;
            if (!property)
                throw std::runtime_error("unknown property");
            int lost = 0, failed = 0;
            for (int i = 1; i <= arg(2).toInt(); ++i) {
                TRepInfo layout;
                TLRepGridF::LoadRepInfo(arg(0), &layout);
                if (layout.*property != QString::number(i - 1))
                    ++lost;
                const TRepInfoProps read = layout;
                layout.*property = QString::number(i);
                try {
                    TLRepGridF::SaveRepInfoKeepingStored(arg(0), &layout, &read);
                } catch (const RepStreamError&) {
                    ++failed;
                } catch (const save_lock::Busy&) {
                    ++failed;
                }
            }
            return QStringLiteral("%1 %2").arg(lost).arg(failed);
        }
        if (command == "backup") {
            QString error;
            if (!data_backup::backupDatabase(module().ADOConnTeacher(), arg(0), &error))
                throw DbError(error);
            return {};
        }
        if (command == "restore") {
            dialog_script::clear();
            TLRestoreDBF window;
            window.findChild<QLineEdit*>("Edit1")->setText(arg(0));
            window.Button1Click();
            return dialog_script::lastText().simplified();
        }
        if (command == "new-folder") {
            const QString made = test::newFolderThroughFileDialog(arg(0));
            if (made.isEmpty())
                throw std::runtime_error("the folder was not made");
            return made;
        }
        if (command == "working-folders")
            return install_setup::makeMissingWorkingFolders(arg(0)).join(',');
        if (command == "working-folder") {
            dialog_script::clear();
            makeWorkingFolder(nullptr, arg(0));
            return dialog_script::lastText().simplified();
        }
        if (command == "lay-link") {
            // A link laid at a name in a folder this account may write: what stood there goes first.
            QFile::remove(arg(1));
            if (!QFile::link(arg(0), arg(1)))
                throw std::runtime_error("the link was not laid");
            return {};
        }
        if (command == "lay-pipe") {
            QFile::remove(arg(0));
            if (::mkfifo(QFile::encodeName(arg(0)).constData(), 0666) != 0)
                throw std::runtime_error("the pipe was not laid");
            return {};
        }
        if (command == "write") {
            QFile file(arg(0));
            const QByteArray text = args.mid(1).join(' ').toUtf8();
            if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(text) != text.size())
                throw std::runtime_error("not written: " + file.errorString().toStdString());
            return {};
        }
        if (command == "export-grid") {
            dialog_script::clear();
            QStandardItemModel rows;
            rows.setHorizontalHeaderLabels({"学号"});
            rows.appendRow(new QStandardItem("0012"));
            QTableView grid;
            grid.setObjectName("DBGrid1");
            grid.setModel(&rows);
            TDDataToExcelF form(nullptr);
            form.FileName = arg(0);
            form.ExportGrids({&grid});
            return shownTexts();
        }
        if (command == "skin")
            return module().SeSkinEngine1->active() ? "1 " + qApp->styleSheet().simplified() : "0";
        if (command == "lay-qt-config") {
            // What would take Qt's start from a program beside it: a qt.conf (and Qt 6's own qt6.conf) whose plugins
            // are an empty folder, and a folder of platform plugins, laid with this account's rights alone.
            const QDir folder(arg(0));
            const QByteArray config = "[Paths]\nPlugins=" + QFile::encodeName(folder.filePath("leer")) + '\n';
            QStringList notLaid;
            for (const char* name : {"qt.conf", "qt6.conf"}) {
                QFile file(folder.filePath(QString::fromLatin1(name)));
                if (!file.open(QIODevice::WriteOnly) || file.write(config) != config.size())
                    notLaid << QString::fromLatin1(name);
            }
            for (const char* name : {"leer", "platforms"})
                if (!folder.mkdir(QString::fromLatin1(name)))
                    notLaid << QString::fromLatin1(name);
            if (!notLaid.isEmpty())
                throw std::runtime_error("not laid: " + notLaid.join(',').toStdString());
            return {};
        }
        if (command == "ini-read")
            return IniFile(arg(0)).readString(arg(1), arg(2));
        if (command == "boxes")
            return shownTexts();
        if (command == "log") {
            error_log::install();
            error_log::setFile(arg(0));
            error_log::write(nullptr, arg(1));
            return {};
        }
        if (command == "lock-holder") {
            const int fd = ::open(QFile::encodeName(arg(0)).constData(), O_RDONLY | O_CLOEXEC);
            if (fd < 0)
                throw std::runtime_error("cannot open " + arg(0).toStdString());
            struct flock lock = {};
            lock.l_type = F_WRLCK;
            lock.l_whence = SEEK_SET;
            lock.l_start = arg(1).toLongLong();
            lock.l_len = arg(2).toLongLong();
            const int asked = ::fcntl(fd, F_GETLK, &lock);
            ::close(fd);
            if (asked != 0)
                throw std::runtime_error("F_GETLK failed");
            if (lock.l_type == F_UNLCK)
                return "none";
            return QString(lock.l_type == F_RDLCK ? "read %1" : "write %1").arg(lock.l_pid);
        }
        if (command == "sole") {
            auto sole = std::make_unique<database_use::SoleUse>(arg(0));
            if (!sole->isHeld()) {
                QStringList ids;
                for (const qint64 pid : sole->others())
                    ids << QString::number(pid);
                return "0 " + ids.join(',');
            }
            soles_.push_back(std::move(sole));
            return "1";
        }
        if (command == "mark") {
            auto mark = std::make_unique<database_use::Mark>(arg(0));
            if (!mark->isHeld())
                return "0 " + mark->error();
            marks_.push_back(std::move(mark));
            return "1";
        }
        if (command == "record") {
            auto record = std::make_unique<database_use::RecordUse>(arg(0), arg(1).toLongLong());
            if (!record->isHeld())
                return "0 " + QString::number(record->holder());
            records_.push_back(std::move(record));
            return "1";
        }
        if (command == "upgrade-turn") {
            turns_.push_back(std::make_unique<db::UpgradeTurn>(arg(0)));
            return {};
        }
        if (command == "save-lock") {
            save_lock::Lock lock = save_lock::take(arg(0));
            if (!lock.isHeld())
                return "0";
            saveLocks_.push_back(std::move(lock));
            return "1";
        }
        if (command == "save-wait") {
            save_lock::setWait(arg(0).toInt());
            return {};
        }
        if (command == "release") {
            saveLocks_.clear();
            soles_.clear();
            marks_.clear();
            records_.clear();
            turns_.clear();
            return {};
        }
        if (command == "use-wait") {
            byte_lock::setWaitLimit(arg(0).toInt());
            return {};
        }
        throw std::runtime_error("unknown command");
    }

    TLDmlBase& module() {
        if (!dml_)
            throw std::runtime_error("no data module");
        return *dml_;
    }

    QSqlDatabase connection(const QString& name) {
        return QSqlDatabase::database(name == "data" ? module().dataConnectionName() : name, false);
    }

    std::unique_ptr<TLDmlBase> dml_;
    std::map<int, std::unique_ptr<grades::ExamUse>> examUses_;
    std::vector<std::unique_ptr<database_use::SoleUse>> soles_;
    std::vector<std::unique_ptr<database_use::Mark>> marks_;
    std::vector<std::unique_ptr<database_use::RecordUse>> records_;
    std::vector<std::unique_ptr<db::UpgradeTurn>> turns_;
    std::vector<save_lock::Lock> saveLocks_;
    QString gradeTable_;
    QString subject_;
};

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // A message box records its text instead of waiting for a user.
    dialog_script::setScripted(true);
    Peer peer;
    QTextStream in(stdin);
    QTextStream out(stdout);
    while (!in.atEnd()) {
        const QString line = in.readLine();
        if (line == "quit")
            break;
        out << peer.run(line) << Qt::endl;
    }
    return 0;
}
