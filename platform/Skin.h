// Stands for the skin engine: the skin file is a Qt style sheet applied to the whole application.
#pragma once

#include <QString>

// Stands for the skin engine: the skin file is a Qt style sheet, applied to the whole application.
class SkinEngine {
public:
    // Loads and applies the style sheet; a missing file, or one that is no file of its own (own_files), leaves the
    // default look.
    void setSkinFile(const QString& path);
    QString skinFile() const { return file_; }
    bool active() const { return active_; }

private:
    QString file_;
    bool active_ = false;
};
