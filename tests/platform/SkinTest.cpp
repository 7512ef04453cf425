// The skin every program applies: only one that no clerk can have written, naming pictures no clerk can replace.
#include "platform/Skin.h"
#include "tests/platform/FileHelpers.h"
#include "tests/support/Watchdog.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A clerk's account, by number.
constexpr uid_t kClerk = 47111;

// An install folder holding the skin's folder, both its owner's alone to write (as the setup lays them), and the skin.
class SkinFolder {
public:
    SkinFolder() {
        QDir().mkpath(skins());
        chmod(install(), 0755);
        chmod(skins(), 0755);
        write(skin(), "QLabel { color: #102030; }");
    }
    QString install() const { return holder_.path() + "/Quillmark"; }
    QString skins() const { return install() + "/Skins"; }
    QString skin() const { return skins() + "/xp_blue.mskn"; }
    QString path(const QString& relative) const { return install() + '/' + relative; }

    static void chmod(const QString& path, mode_t mode) {
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0) << path.toStdString();
    }
    static void chown(const QString& path, uid_t owner) {
        ASSERT_EQ(::lchown(QFile::encodeName(path).constData(), owner, gid_t(-1)), 0) << path.toStdString();
    }
    // A file of the install's owner that only he may write.
    static void write(const QString& path, const QByteArray& bytes) {
        QFile::remove(path);
        ASSERT_TRUE(writeFile(path, bytes)) << path.toStdString();
        chmod(path, 0644);
    }
    static void layPipe(const QString& path) {
        QFile::remove(path);
        ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0644), 0) << path.toStdString();
    }
    static void layLink(const QString& path, const QString& target) {
        QFile::remove(path);
        ASSERT_TRUE(QFile::link(target, path)) << path.toStdString();
    }

private:
    QTemporaryDir holder_;
};

// A picture of one colour.
QByteArray picture(const QColor& colour) {
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A text of a case with the install folder in the place of each %1.
QString withInstall(const char* text, const SkinFolder& folder) {
    return QString::fromUtf8(text).replace(QLatin1String("%1"), folder.install());
}

} // namespace

// A clerk of the install's group can write the skin, or lay another in its place, only where the skin or its folder is
// the group's to write (as older setups left them), or is his own: such a skin is not applied, nor one that is no plain
// file (a link to a file of the owner's elsewhere, a pipe, which is never opened and so never waited for). Each
// refusal says why, in the words the error log takes; nothing at the skin's name is no refusal.
TEST(Skin, OnlyASkinNoClerkCanHaveWrittenIsApplied) {
    const bool root = ::geteuid() == 0;
    const struct {
        const char* what;
        bool needsRoot; // gives a file to another account
        std::function<void(SkinFolder&)> lay;
        const char* refusal; // %1 the install folder; none: applied
    } cases[] = {
        {"the owner's skin in his folder", false, [](SkinFolder&) {}, nullptr},
        {"a skin the group may write", false, [](SkinFolder& f) { f.chmod(f.skin(), 0664); },
         "%1/Skins/xp_blue.mskn may be written by others than its owner (rw-rw-r--)"},
        {"a skin folder the group may write", false, [](SkinFolder& f) { f.chmod(f.skins(), 02770); },
         "%1/Skins may be written by others than its owner (rwxrwx---)"},
        {"a skin everyone may write", false, [](SkinFolder& f) { f.chmod(f.skin(), 0646); },
         "%1/Skins/xp_blue.mskn may be written by others than its owner (rw-r--rw-)"},
        {"a clerk's skin", true, [](SkinFolder& f) { f.chown(f.skin(), kClerk); },
         "%1/Skins/xp_blue.mskn belongs to user 47111, not to the install folder's owner"},
        {"a clerk's skin folder", true, [](SkinFolder& f) { f.chown(f.skins(), kClerk); },
         "%1/Skins belongs to user 47111, not to the install folder's owner"},
        {"a link to the owner's file", false,
         [](SkinFolder& f) {
             f.write(f.path("Temp.mskn"), "QLabel { color: red; }");
             f.layLink(f.skin(), f.path("Temp.mskn"));
         },
         "%1/Skins/xp_blue.mskn is a link, not opened"},
        {"a link at the skin's folder", false,
         [](SkinFolder& f) {
             ASSERT_TRUE(QDir(f.skins()).rename(f.skins(), f.path("Other")));
             f.layLink(f.skins(), f.path("Other"));
         },
         "%1/Skins is a link, not opened"},
        {"a named pipe", false, [](SkinFolder& f) { f.layPipe(f.skin()); },
         "%1/Skins/xp_blue.mskn is a named pipe, not opened"},
        {"a folder", false,
         [](SkinFolder& f) {
             QFile::remove(f.skin());
             ASSERT_TRUE(QDir().mkdir(f.skin()));
         },
         "%1/Skins/xp_blue.mskn is a folder, not opened"},
        {"no skin", false, [](SkinFolder& f) { QFile::remove(f.skin()); }, ""},
        {"no skin folder", false, [](SkinFolder& f) { ASSERT_TRUE(QDir(f.skins()).removeRecursively()); }, ""},
    };
    qApp->setStyleSheet(QString());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.needsRoot && !root)
            continue;
        SkinFolder folder;
        c.lay(folder);
        const test::Watchdog watchdog(c.what, std::chrono::seconds(30));
        const skin::Sheet sheet = skin::read(folder.skin());
        if (!c.refusal) {
            EXPECT_TRUE(sheet.found);
            EXPECT_TRUE(sheet.applies);
            EXPECT_EQ(sheet.styleSheet, "QLabel { color: #102030; }");
            EXPECT_EQ(sheet.refusal, QString());
            continue;
        }
        EXPECT_FALSE(sheet.applies);
        EXPECT_EQ(sheet.found, *c.refusal != '\0');
        if (*c.refusal) {
            EXPECT_TRUE(sheet.refusal.startsWith(withInstall(c.refusal, folder))) << sheet.refusal.toStdString();
        } else {
            EXPECT_TRUE(sheet.refusal.isEmpty());
        }

        SkinEngine engine;
        engine.setSkinFile(folder.skin());
        EXPECT_FALSE(engine.active());
        EXPECT_EQ(qApp->styleSheet(), QString());
    }
}

// The pictures a skin names are read by Qt whenever a widget is drawn, without a check of its own and waiting for a
// pipe: the skin is applied only when each is one of the program's resources, or lies inside the skin's folder (a
// relative name taken there, whatever the current folder) as a file only the owner may write, or is not there, and the
// sheet applied names it by its whole path. A picture elsewhere (another clerk's private one, one in a folder every
// clerk may write), a pipe, a link, or a name an escape may hide, refuses the whole skin.
TEST(Skin, APictureTheSkinNamesIsTheOwnersInsideItsFolder) {
    const struct {
        const char* what;
        const char* sheet;                    // %1 the install folder
        std::function<void(SkinFolder&)> lay; // beside the sheet
        const char* applied;                  // %1 the install folder; none: refused
        const char* refusal;                  // %1 the install folder
    } cases[] = {
        {"a picture inside the folder", "QLabel { image: url(学生.png); }",
         [](SkinFolder& f) { f.write(f.path("Skins/学生.png"), picture(Qt::red)); },
         "QLabel { image: url(\"%1/Skins/学生.png\"); }", nullptr},
        {"in quotes, by its whole name, in a folder inside", "QLabel { image: url('%1/Skins/图/学生.png'); }",
         [](SkinFolder& f) {
             ASSERT_TRUE(QDir().mkdir(f.path("Skins/图")));
             f.chmod(f.path("Skins/图"), 0755);
             f.write(f.path("Skins/图/学生.png"), picture(Qt::red));
         },
         "QLabel { image: url(\"%1/Skins/图/学生.png\"); }", nullptr},
        {"a resource and a picture that is not there",
         "QLabel { image: url(:/qt-project.org/styles/commonstyle/images/up-16.png); } "
         "QPushButton { image: url(没有.png); }",
         [](SkinFolder&) {},
         "QLabel { image: url(\":/qt-project.org/styles/commonstyle/images/up-16.png\"); } "
         "QPushButton { image: url(\"%1/Skins/没有.png\"); }",
         nullptr},
        {"a url in a comment is left as it is", "/* url(学生.png) */ QLabel { }", [](SkinFolder&) {},
         "/* url(学生.png) */ QLabel { }", nullptr},
        {"a picture outside the folder", "QLabel { image: url(%1/Image/学生.png); }",
         [](SkinFolder& f) {
             ASSERT_TRUE(QDir().mkdir(f.path("Image")));
             f.write(f.path("Image/学生.png"), picture(Qt::red));
         },
         nullptr, "the picture %1/Image/学生.png lies outside %1/Skins"},
        {"a way out of the folder", "QLabel { image: url(../Temp/学生.png); }", [](SkinFolder&) {}, nullptr,
         "the picture ../Temp/学生.png lies outside %1/Skins"},
        {"a pipe", "QLabel { image: url(学生.png); }", [](SkinFolder& f) { f.layPipe(f.path("Skins/学生.png")); },
         nullptr, "%1/Skins/学生.png is a named pipe, not opened"},
        {"a link", "QLabel { image: url(学生.png); }",
         [](SkinFolder& f) {
             f.write(f.path("学生.png"), picture(Qt::red));
             f.layLink(f.path("Skins/学生.png"), f.path("学生.png"));
         },
         nullptr, "%1/Skins/学生.png is a link, not opened"},
        {"a picture the group may write", "QLabel { image: url(学生.png); }",
         [](SkinFolder& f) {
             f.write(f.path("Skins/学生.png"), picture(Qt::red));
             f.chmod(f.path("Skins/学生.png"), 0664);
         },
         nullptr, "%1/Skins/学生.png may be written by others than its owner"},
        {"a pipe named in a widget's own style sheet",
         "QLabel { qproperty-styleSheet: \"QLabel { image: url('学生.png') }\"; }",
         [](SkinFolder& f) { f.layPipe(f.path("Skins/学生.png")); }, nullptr,
         "%1/Skins/学生.png is a named pipe, not opened"},
        {"an escape", "QLabel { image: \\75rl(学生.png); }", [](SkinFolder&) {}, nullptr, "the skin holds a backslash"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SkinFolder folder;
        c.lay(folder);
        SkinFolder::write(folder.skin(), withInstall(c.sheet, folder).toUtf8());
        const test::Watchdog watchdog(c.what, std::chrono::seconds(30));
        const skin::Sheet sheet = skin::read(folder.skin());
        EXPECT_TRUE(sheet.found);
        EXPECT_EQ(sheet.applies, c.applied != nullptr);
        if (c.applied)
            EXPECT_EQ(sheet.styleSheet, withInstall(c.applied, folder));
        else
            EXPECT_TRUE(sheet.refusal.startsWith(withInstall(c.refusal, folder))) << sheet.refusal.toStdString();

        // Applied, the sheet shows the picture inside the skin's folder (Qt takes a relative name from the current
        // folder): a refused one leaves the look as it was, and no label waits.
        SkinEngine engine;
        engine.setSkinFile(folder.skin());
        const auto plain = qScopeGuard([] { qApp->setStyleSheet(QString()); });
        EXPECT_EQ(engine.active(), c.applied != nullptr);
        QLabel label;
        label.resize(8, 8);
        const QImage drawn = label.grab().toImage();
        if (QString(c.what) == "a picture inside the folder") {
            EXPECT_EQ(drawn.pixelColor(4, 4), QColor(Qt::red));
        }
    }
}
