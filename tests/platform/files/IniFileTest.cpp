/*
 * Exercises the INI reader and writer and the GBK conversion against real files on disk. Each
 * IniFile test works in its own temporary directory, which is deleted when the test ends, so the
 * tests share nothing but the constant sample text. Edits are made with writeString and then save,
 * and the outcome is judged from the raw bytes, a second IniFile on the same path or the file
 * mode. The last test calls the codec directly, without a file.
 */
#include "FileBytes.h"
#include "platform/files/IniFile.h"
#include "platform/files/TextCodec.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

using files::IniFile;
namespace sc = files::server_config;
using testing_files::readBytes;

namespace {

// Replaces whatever the file held. A failed open marks the test as failed but leaves only this
// helper, so the caller still runs on. The QFile closes on return, which flushes the bytes before
// the caller reads them.
void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// ConfigServer.ini as another program writes it: GBK, CRLF, a comment and
// a second section.
const QByteArray kServerConfigGbk =
    "; written by the setup tool\r\n"
    "[\xB7\xFE\xCE\xF1\xC6\xF7\xC5\xE4\xD6\xC3]\r\n"                 // [服务器配置]
    "\xB7\xFE\xCE\xF1\xC6\xF7\xC3\xFB=" "(local)\r\n"                  // 服务器名=(local)
    "\xB9\xDC\xC0\xED\xD4\xB1\xC3\xFB = " "\xD5\xC5\xC8\xFD\r\n"       // 管理员名 = 张三
    "\xB9\xDC\xC0\xED\xD4\xB1\xC3\xDC\xC2\xEB=\r\n"                    // 管理员密码=
    "\r\n"
    "[Other]\r\n"
    "Key=x\r\n"
    "Quoted=\" a b \"\r\n";

} // namespace

TEST(IniFile, ReadsGbkFileWrittenByAnotherProgram)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("ConfigServer.ini"));
    writeBytes(path, kServerConfigGbk);

    IniFile ini(path);
    EXPECT_TRUE(ini.exists());
    EXPECT_EQ(ini.readString(sc::Section, sc::ServerName), QStringLiteral("(local)"));
    EXPECT_EQ(ini.readString(sc::Section, sc::AdminName), QStringLiteral("张三"));
    EXPECT_EQ(ini.readString(sc::Section, sc::AdminPassword), QString());
    // An empty value and an absent key both read as an empty string, so hasKey is what tells them
    // apart.
    EXPECT_TRUE(ini.hasKey(sc::Section, sc::AdminPassword));
    // Section and key match whatever their case: the file has "Other" and "Key".
    EXPECT_EQ(ini.readString(QStringLiteral("other"), QStringLiteral("KEY")), QStringLiteral("x"));
    // The surrounding quotes are dropped, but the spaces inside them stay.
    EXPECT_EQ(ini.readString(QStringLiteral("Other"), QStringLiteral("Quoted")), QStringLiteral(" a b "));
}

TEST(IniFile, MissingFileSectionOrKeyReadsEmpty)
{
    QTemporaryDir dir;
    IniFile missing(dir.filePath(QStringLiteral("none.ini")));
    EXPECT_FALSE(missing.exists());
    // Qt treats null and empty strings as equal, so these checks accept either one.
    EXPECT_EQ(missing.readString(sc::Section, sc::ServerName), QString());

    const QString path = dir.filePath(QStringLiteral("ConfigServer.ini"));
    writeBytes(path, kServerConfigGbk);
    IniFile ini(path);
    EXPECT_EQ(ini.readString(QStringLiteral("无此节"), sc::ServerName), QString());
    EXPECT_EQ(ini.readString(sc::Section, QStringLiteral("无此键")), QString());
    // A key of another section is not found in this one.
    EXPECT_EQ(ini.readString(sc::Section, QStringLiteral("Key")), QString());
}

TEST(IniFile, WritesGbkAndKeepsTheOtherLines)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("ConfigServer.ini"));
    writeBytes(path, kServerConfigGbk);

    IniFile ini(path);
    ini.writeString(sc::Section, sc::ServerName, QStringLiteral("服务器甲"));
    ini.writeString(sc::Section, QStringLiteral("新键"), QStringLiteral("值"));
    // Neither the section nor the key is in the file yet, so both have to be added.
    ini.writeString(QStringLiteral("新节"), QStringLiteral("k"), QStringLiteral("v"));
    ini.save();

    const QByteArray bytes = readBytes(path);
    EXPECT_TRUE(bytes.startsWith("; written by the setup tool\r\n[\xB7\xFE\xCE\xF1\xC6\xF7\xC5\xE4\xD6\xC3]\r\n"));
    EXPECT_TRUE(bytes.contains("\xB7\xFE\xCE\xF1\xC6\xF7\xC3\xFB=" + files::toGbk(QStringLiteral("服务器甲")) + "\r\n"));
    EXPECT_TRUE(bytes.contains("[Other]\r\nKey=x\r\n"));
    // The sample's blank line is stored as CR LF CR LF. Two adjacent line feeds would mean that a
    // blank line had lost its CR.
    EXPECT_FALSE(bytes.contains("\n\n")) << "no bare line feeds in a CRLF file";

    // A second object can know the new values only from the saved file, not from the first one's
    // memory.
    IniFile again(path);
    EXPECT_EQ(again.readString(sc::Section, sc::ServerName), QStringLiteral("服务器甲"));
    EXPECT_EQ(again.readString(sc::Section, sc::AdminName), QStringLiteral("张三"));
    EXPECT_EQ(again.readString(sc::Section, QStringLiteral("新键")), QStringLiteral("值"));
    EXPECT_EQ(again.readString(QStringLiteral("新节"), QStringLiteral("k")), QStringLiteral("v"));
    EXPECT_EQ(again.readString(QStringLiteral("Other"), QStringLiteral("Key")), QStringLiteral("x"));
    // The new key stays in its own section, before the blank line.
    EXPECT_LT(bytes.indexOf(files::toGbk(QStringLiteral("新键"))), bytes.indexOf("[Other]"));
}

TEST(IniFile, NewFileIsCreatedOnSave)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("ConfigServer.ini"));
    IniFile ini(path);
    ini.writeString(sc::Section, sc::AdminName, QStringLiteral("管理员"));
    ini.save();
    // The whole content is compared, so a leading blank line, spaces around "=" or a missing final
    // CRLF would fail.
    EXPECT_EQ(readBytes(path), "[" + files::toGbk(sc::Section) + "]\r\n" + files::toGbk(sc::AdminName) + "="
                                   + files::toGbk(QStringLiteral("管理员")) + "\r\n");
}

// The file holds the administrator's scrambled password: whether it was
// there (copied in world-readable, as an installation leaves it) or is new,
// once written only its owner and the owner's group read it.
TEST(IniFile, AWrittenFileIsReadByItsOwnerAndGroupOnly)
{
    QTemporaryDir dir;
    const QString existing = dir.filePath(QStringLiteral("ConfigServer.ini"));
    writeBytes(existing, kServerConfigGbk);
    // Sets the starting mode explicitly, so that it does not depend on the umask of the test run.
    ASSERT_EQ(::chmod(QFile::encodeName(existing).constData(), 0644), 0);
    const QString created = dir.filePath(QStringLiteral("new.ini"));
    for (const QString& path : {existing, created}) {
        IniFile ini(path);
        ini.writeString(sc::Section, sc::AdminPassword, QStringLiteral("x"));
        ini.save();
        struct stat info {};
        ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0);
        // The mask drops the file type bits: a regular file's 0100640 becomes 0640. The path in
        // the message tells which of the two cases failed.
        EXPECT_EQ(info.st_mode & 0777, 0640u) << path.toStdString();
    }
}

TEST(TextCodec, GbkRoundTripAndUnmappableCharacters)
{
    // Each Chinese character takes two bytes and ASCII one, so six characters become eight bytes.
    EXPECT_EQ(files::toGbk(QStringLiteral("张三 abc")), QByteArray("\xD5\xC5\xC8\xFD abc"));
    EXPECT_EQ(files::fromGbk(QByteArray("\xD5\xC5\xC8\xFD abc")), QStringLiteral("张三 abc"));
    // Characters outside GBK become "?" instead of cutting the text short.
    EXPECT_EQ(files::toGbk(QStringLiteral("a😀b")), QByteArray("a?b"));
    // A broken byte does not swallow the rest.
    EXPECT_EQ(files::fromGbk(QByteArray("a\xFF" "b")), QStringLiteral("a\uFFFDb"));
}
