#pragma once
// A fresh program folder for one test: Data/, Temp/ and Server/ in a
// temporary directory, with the data files the build produced copied in.

#include <QString>
#include <QTemporaryDir>

namespace testing_support {

class ProgramFolder {
public:
    ProgramFolder();
    QString path() const { return dir_.path(); }
    QString file(const QString& relative) const { return dir_.filePath(relative); }
    // The program folder of the build tree (korvex and the built data files).
    static QString builtProgramFolder();

private:
    QTemporaryDir dir_;
};

} // namespace testing_support
