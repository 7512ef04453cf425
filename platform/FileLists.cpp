#include "platform/FileLists.h"

#include <QFileIconProvider>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QIcon>
#include <QMimeDatabase>
#include <algorithm>
#include <array>

namespace file_lists {
namespace {

constexpr std::array kUnits{"千字节", "兆字节", "吉字节", "太字节"};

bool hasChinese(const QString& text) {
    return std::any_of(text.begin(), text.end(),
                       [](QChar c) { return c.unicode() >= 0x4E00 && c.unicode() <= 0x9FFF; });
}

// Types and icons by the file's name only (its extension), never by its content.
class NameOnlyIcons : public QFileIconProvider {
public:
    using QFileIconProvider::icon;

    QIcon icon(const QFileInfo& info) const override {
        if (info.isRoot())
            return icon(Drive);
        if (info.isDir())
            return icon(Folder);
        const QMimeType mime = mimeOf(info);
        QIcon themed = QIcon::fromTheme(mime.iconName());
        if (themed.isNull())
            themed = QIcon::fromTheme(mime.genericIconName());
        return themed.isNull() ? icon(File) : themed;
    }

    QString type(const QFileInfo& info) const override {
        if (info.isRoot())
            return QStringLiteral("驱动器");
        if (info.isDir())
            return QStringLiteral("文件夹");
        // The database's own name of the type where it has one in Chinese; else the extension, as a file list
        // of the system names a type it does not know.
        const QMimeType mime = mimeOf(info);
        if (!mime.isDefault() && hasChinese(mime.comment()))
            return mime.comment();
        const QString suffix = info.suffix();
        return suffix.isEmpty() ? QStringLiteral("文件") : suffix + QStringLiteral(" 文件");
    }

private:
    QMimeType mimeOf(const QFileInfo& info) const {
        return mimeTypes_.mimeTypeForFile(info.fileName(), QMimeDatabase::MatchExtension);
    }

    QMimeDatabase mimeTypes_;
};

} // namespace

QAbstractFileIconProvider* nameOnlyIcons() {
    // Kept for the whole run: models and dialogs hold on to it.
    static auto* const provider = new NameOnlyIcons;
    return provider;
}

QFileSystemModel* newFileSystemModel(QObject* parent) {
    auto* model = new QFileSystemModel(parent);
    model->setIconProvider(nameOnlyIcons());
    return model;
}

QString sizeText(qint64 bytes) {
    if (bytes < 1024)
        return QString::number(bytes) + QStringLiteral(" 字节");
    double value = double(bytes) / 1024;
    std::size_t unit = 0;
    while (value >= 1024 && unit + 1 < kUnits.size()) {
        value /= 1024;
        ++unit;
    }
    return QString::number(value, 'f', 2) + ' ' + QString::fromUtf8(kUnits[unit]);
}

QString widestSizeText() {
    return QStringLiteral("9999.99 ") + QString::fromUtf8(kUnits.back());
}

} // namespace file_lists
