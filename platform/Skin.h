// Stands for the skin engine: the skin file is a Qt style sheet applied to the whole application.
#pragma once

#include <QString>

// The skin is applied by every clerk's program without asking him, and a style sheet reaches far: it can replace the
// text of every label and button, show a password in clear and show any picture its account may read. So only a skin
// that no clerk can have written is applied: a plain file (not a link, a pipe or a device; looked at and opened
// without following a link or waiting), of the install folder's owner (or root) and writable by its owner alone, in
// the skin's folder (Skins), which is a folder of the install folder's owner (or root) writable by its owner alone, not
// a link. The install folder is the folder that holds the skin's folder. A picture the style sheet names (url()) must
// be such a file too, inside the skin's folder (a folder inside it such a folder), or one of the program's own
// resources (":/…"): a picture elsewhere may be a pipe that holds the program up, or another clerk's file. A relative
// name is taken within the skin's folder, and the sheet applied names the picture by its whole path.
namespace skin {

// What stands at the skin's name, as the programs apply it.
struct Sheet {
    bool found = false;   // something stands at the skin's name (or at its folder's)
    bool applies = false; // a skin that no clerk can have written, with its pictures
    QString styleSheet;   // the style sheet to apply
    QString refusal;      // why a skin that was found is not applied (for the error log), else empty
};

// Reads the skin at path (in the skin's folder, inside the install folder) and checks it as above. It opens nothing
// that is not a plain file and waits for nothing.
Sheet read(const QString& path);

} // namespace skin

// Stands for the skin engine: the skin file is a Qt style sheet, applied to the whole application.
class SkinEngine {
public:
    // Applies the skin at path when skin::read takes it: else the default look stays and, when something stood there,
    // the error log says why it was not applied (no box: every clerk would meet it at every start, and only the
    // install's owner can mend it, by running the setup over the install again).
    void setSkinFile(const QString& path);
    QString skinFile() const { return file_; }
    bool active() const { return active_; }

private:
    QString file_;
    bool active_ = false;
};
