#include "platform/IniFile.h"

#include "platform/ErrorLog.h"
#include "platform/OwnFiles.h"
#include "platform/SaveLock.h"

#include <utility>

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

IniFile::IniFile(const QString& path) : path_(path) {
    read(path, &contents_, &readRefused_);
}

bool IniFile::read(const QString& path, Contents* contents, bool* refused, QString* why) {
    const own_files::Contents file = own_files::read(path);
    if (refused)
        *refused = file.found == own_files::Found::NotOwn;
    if (file.found == own_files::Found::NotOwn) {
        // Another clerk's link or pipe (or another name of a database's file) in the settings file's place is no
        // settings file of this install: it reads as none, and the next save puts a file of its own in its place.
        error_log::write(nullptr, QStringLiteral("the settings file %1 is read as empty").arg(path), file.why);
        return true;
    }
    if (file.found != own_files::Found::File) {
        if (why)
            *why = file.why;
        return file.found == own_files::Found::Absent;
    }
    contents->parse(file.bytes);
    return true;
}

void IniFile::Contents::parse(const QByteArray& bytes) {
    QByteArray data = bytes;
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

QByteArray IniFile::Contents::text() const {
    QByteArray out;
    for (const Section& s : sections) {
        out += '[' + s.name.toUtf8() + "]\n";
        for (const Entry& e : s.entries)
            out += e.key.toUtf8() + '=' + e.value.toUtf8() + '\n';
        out += '\n';
    }
    return out;
}

int IniFile::Contents::sectionIndex(const QString& name) const {
    return byName.value(lookupName(name), -1);
}

int IniFile::entryIndex(const Section& section, const QString& key) {
    return section.byKey.value(lookupName(key), -1);
}

const IniFile::Section* IniFile::Contents::find(const QString& name) const {
    const int i = sectionIndex(name);
    return i < 0 ? nullptr : &sections[i];
}

IniFile::Section& IniFile::Contents::sectionFor(const QString& name) {
    const int i = sectionIndex(name);
    if (i >= 0)
        return sections[i];
    byName.insert(lookupName(name), int(sections.size()));
    sections.push_back({name, {}, {}});
    return sections.back();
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

void IniFile::Contents::apply(const Change& change) {
    if (change.kind == Change::Write) {
        setEntry(sectionFor(change.section), change.key, change.value);
        return;
    }
    const int s = sectionIndex(change.section);
    if (s < 0)
        return;
    if (change.kind == Change::EraseSection) {
        removeFromIndex(byName, change.section, s);
        sections.remove(s);
        return;
    }
    Section& section = sections[s];
    const int i = entryIndex(section, change.key);
    if (i < 0)
        return;
    removeFromIndex(section.byKey, change.key, i);
    section.entries.remove(i);
}

void IniFile::change(Change change) {
    contents_.apply(change);
    changes_.push_back(std::move(change));
}

QString IniFile::readString(const QString& section, const QString& key, const QString& def) const {
    const Section* s = contents_.find(section);
    const int i = s ? entryIndex(*s, key) : -1;
    return i < 0 ? def : s->entries[i].value;
}

int IniFile::readInteger(const QString& section, const QString& key, int def) const {
    bool ok = false;
    int v = readString(section, key).toInt(&ok);
    return ok ? v : def;
}

void IniFile::writeString(const QString& section, const QString& key, const QString& value) {
    change({Change::Write, section, key, value});
}

void IniFile::writeInteger(const QString& section, const QString& key, int value) {
    writeString(section, key, QString::number(value));
}

QStringList IniFile::readSection(const QString& section) const {
    QStringList keys;
    if (const Section* s = contents_.find(section))
        for (const Entry& e : s->entries)
            keys << e.key;
    return keys;
}

void IniFile::eraseSection(const QString& section) {
    change({Change::EraseSection, section, {}, {}});
}

void IniFile::deleteKey(const QString& section, const QString& key) {
    change({Change::DeleteKey, section, key, {}});
}

IniFile::SaveResult IniFile::save() {
    const save_lock::Lock lock = save_lock::take(path_);
    if (!lock.isHeld())
        return {lock.refusal() == save_lock::Refusal::Busy ? SaveError::Busy : SaveError::Failed, lock.why()};
    // What saves of runs that have ended left beside the file; a copy a person keeps there stays.
    own_files::removeUnfinishedWrites(path_);
    // The file as the last save left it, whichever program made it, with this object's changes made again on it.
    Contents now;
    QString unread;
    if (!read(path_, &now, nullptr, &unread))
        return {SaveError::Failed, unread};
    for (const Change& c : changes_)
        now.apply(c);
    // For the owner and group only, as the programs' other files (the settings hold the login names): a new file gets
    // their rights, a file that exists keeps its own without those of others, and its group.
    QString why;
    if (!own_files::writeWhole(path_, now.text(), &why)) {
        error_log::write(nullptr, QStringLiteral("the settings file %1 is not saved").arg(path_), why);
        return {SaveError::Failed, why};
    }
    contents_ = std::move(now);
    changes_.clear();
    readRefused_ = false;
    return {};
}

void writeIniString(const QString& path, const QString& section, const QString& key, const QString& value) {
    IniFile ini(path);
    ini.writeString(section, key, value);
    ini.save();
}
