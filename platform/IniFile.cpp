#include "platform/IniFile.h"

#include "platform/DatabaseTools.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTextStream>

IniFile::IniFile(const QString& path) : path_(path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return;
    QByteArray data = f.readAll();
    if (data.startsWith("\xEF\xBB\xBF"))
        data.remove(0, 3);
    Section* current = nullptr;
    for (const QString& raw : QString::fromUtf8(data).split('\n')) {
        QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(';'))
            continue;
        if (line.startsWith('[') && line.endsWith(']')) {
            current = &sectionFor(line.mid(1, line.size() - 2).trimmed());
            continue;
        }
        if (!current)
            continue;
        int eq = line.indexOf('=');
        QString key = (eq < 0 ? line : line.left(eq)).trimmed();
        QString value = eq < 0 ? QString() : line.mid(eq + 1).trimmed();
        setEntry(*current, key, value);
    }
}

namespace {
// Names are looked up by their case-folded form, the form QString's case-insensitive comparison uses.
QString lookupName(const QString& name) {
    return name.toCaseFolded();
}

// After the item at index was removed from a list, the places of the items behind it move down by one.
void removeFromIndex(QHash<QString, int>& index, const QString& name, int removed) {
    index.remove(lookupName(name));
    for (auto it = index.begin(); it != index.end(); ++it)
        if (it.value() > removed)
            --it.value();
}
} // namespace

int IniFile::sectionIndex(const QString& name) const {
    return byName_.value(lookupName(name), -1);
}

int IniFile::entryIndex(const Section& section, const QString& key) {
    return section.byKey.value(lookupName(key), -1);
}

const IniFile::Section* IniFile::findSection(const QString& name) const {
    const int i = sectionIndex(name);
    return i < 0 ? nullptr : &sections_[i];
}

IniFile::Section& IniFile::sectionFor(const QString& name) {
    const int i = sectionIndex(name);
    if (i >= 0)
        return sections_[i];
    byName_.insert(lookupName(name), int(sections_.size()));
    sections_.push_back({name, {}, {}});
    return sections_.back();
}

// A later value of a key replaces the earlier one in its place.
void IniFile::setEntry(Section& section, const QString& key, const QString& value) {
    const int i = entryIndex(section, key);
    if (i >= 0) {
        section.entries[i].value = value;
    } else {
        section.byKey.insert(lookupName(key), int(section.entries.size()));
        section.entries.push_back({key, value});
    }
}

QString IniFile::readString(const QString& section, const QString& key, const QString& def) const {
    const Section* s = findSection(section);
    const int i = s ? entryIndex(*s, key) : -1;
    return i < 0 ? def : s->entries[i].value;
}

int IniFile::readInteger(const QString& section, const QString& key, int def) const {
    bool ok = false;
    int v = readString(section, key).toInt(&ok);
    return ok ? v : def;
}

void IniFile::writeString(const QString& section, const QString& key, const QString& value) {
    setEntry(sectionFor(section), key, value);
}

void IniFile::writeInteger(const QString& section, const QString& key, int value) {
    writeString(section, key, QString::number(value));
}

QStringList IniFile::readSection(const QString& section) const {
    QStringList keys;
    if (const Section* s = findSection(section))
        for (const Entry& e : s->entries)
            keys << e.key;
    return keys;
}

void IniFile::eraseSection(const QString& section) {
    const int i = sectionIndex(section);
    if (i < 0)
        return;
    removeFromIndex(byName_, section, i);
    sections_.remove(i);
}

void IniFile::deleteKey(const QString& section, const QString& key) {
    const int s = sectionIndex(section);
    const int i = s < 0 ? -1 : entryIndex(sections_[s], key);
    if (i < 0)
        return;
    removeFromIndex(sections_[s].byKey, key, i);
    sections_[s].entries.remove(i);
}

bool IniFile::save() const {
    // For the owner and group only, as the programs' other files (the settings hold the login names): a new file gets
    // their rights, a file that exists keeps its own without those of others.
    const QFileInfo old(path_);
    QSaveFile f(path_);
    if (!openForOwnerAndGroup(f, QIODevice::WriteOnly | QIODevice::Truncate,
                              old.exists() ? old.permissions() : ownerAndGroupFileMode()))
        return false;
    QByteArray out;
    for (const Section& s : sections_) {
        out += '[' + s.name.toUtf8() + "]\n";
        for (const Entry& e : s.entries)
            out += e.key.toUtf8() + '=' + e.value.toUtf8() + '\n';
        out += '\n';
    }
    f.write(out);
    return f.commit();
}

void writeIniString(const QString& path, const QString& section, const QString& key, const QString& value) {
    IniFile ini(path);
    ini.writeString(section, key, value);
    ini.save();
}
