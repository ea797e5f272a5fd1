/*
 * Turns the text of the menu table into a tree of MenuEntry values, one line per entry, with the
 * indent giving the depth. parseMenuTable keeps the chain of open entries in path and hangs each
 * new entry under the last of them; setTarget and applyWord read what follows the caption. The
 * first malformed line ends the parse with an exception.
 */
#include "shell/mainwindow/MainMenuTable.h"

#include <QRegularExpression>
#include <QStringList>
#include <stdexcept>

QString mainMenuTable();

namespace shell {

namespace {

[[noreturn]] void fail(int line, const QString& what)
{
    throw std::logic_error(QStringLiteral("MainMenu.table:%1: %2").arg(line).arg(what).toStdString());
}

void applyWord(MenuEntry& entry, const QString& word, int line)
{
    // The mode words share one field, so the last of them on a line wins; keepstate, hidden and
    // key= combine with any mode. "key=F1" leaves "F1" after its four leading characters are cut.
    if (word == QLatin1String("modal"))
        entry.mode = OpenMode::Modal;
    else if (word == QLatin1String("appmodal"))
        entry.mode = OpenMode::ModalOwnedByApplication;
    else if (word == QLatin1String("new"))
        entry.mode = OpenMode::NewEachClick;
    else if (word == QLatin1String("keepstate"))
        entry.keepWindowState = true;
    else if (word == QLatin1String("hidden"))
        entry.hidden = true;
    else if (word.startsWith(QLatin1String("key=")))
        entry.shortcut = word.mid(4);
    else
        fail(line, QStringLiteral("unknown word ") + word);
}

void setTarget(MenuEntry& entry, const QString& target)
{
    if (target.startsWith(QLatin1String("action:"))) {
        entry.targetKind = TargetKind::WindowAction;
        entry.target = target.mid(7);
    } else if (target.startsWith(QLatin1String("command:"))) {
        entry.targetKind = TargetKind::Command;
        entry.target = target.mid(8);
    } else {
        entry.targetKind = TargetKind::Form;
        entry.target = target;
    }
}

} // namespace

std::vector<MenuEntry> parseMenuTable(const QString& text)
{
    // Name, quoted caption, rest: N1 "Close" action:WindowClose1 key=F4 gives N1, Close and the
    // words action:WindowClose1 and key=F4. A caption cannot hold a double quote.
    static const QRegularExpression itemLine(QStringLiteral("^(\\w+) \"([^\"]*)\"(.*)$"));
    std::vector<MenuEntry> tops;
    // The open entry of every level: path[0] is a top menu.
    std::vector<MenuEntry*> path;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        const QString& raw = lines.at(i);
        const QString body = raw.trimmed();
        if (body.isEmpty() || body.startsWith(QLatin1Char('#')))
            continue;
        // The first character of the trimmed body is not a blank, so its first position in the raw
        // line is the indent. Eight blanks give level 2.
        const int indent = int(raw.indexOf(body.at(0)));
        if (indent % 4 != 0)
            fail(i + 1, QStringLiteral("indent by four blanks"));
        const std::size_t level = std::size_t(indent / 4);
        // A line may go at most one level below the line before it, and the first entry has to be
        // at level 0.
        if (level > path.size())
            fail(i + 1, QStringLiteral("indented deeper than its menu"));
        // Drops the entries at this depth and deeper before anything is added. The push_back below
        // may move the siblings in memory, and only pointers to ancestors, which lie in other
        // vectors, remain in path.
        path.resize(level);

        MenuEntry entry;
        QStringList words;
        if (body.startsWith(QLatin1Char('-'))) {
            entry.caption = QStringLiteral("-");
            words = body.mid(1).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        } else {
            const QRegularExpressionMatch m = itemLine.match(body);
            if (!m.hasMatch())
                fail(i + 1, QStringLiteral("Name \"caption\" expected"));
            entry.name = m.captured(1);
            entry.caption = m.captured(2);
            words = m.captured(3).split(QLatin1Char(' '), Qt::SkipEmptyParts);
            // The target comes first: a form class or a kind:name pair.
            if (!words.isEmpty()
                && (words.first().startsWith(QLatin1String("Tfrm")) || words.first().contains(QLatin1Char(':'))))
                setTarget(entry, words.takeFirst());
        }
        for (const QString& word : words)
            applyWord(entry, word, i + 1);

        if (level == 0) {
            if (entry.isSeparator())
                fail(i + 1, QStringLiteral("a top menu cannot be a separator"));
            tops.push_back(std::move(entry));
            path.push_back(&tops.back());
        } else {
            MenuEntry* parent = path.back();
            // An entry that has a target opens something when clicked, so it cannot also be a
            // menu.
            if (parent->isSeparator() || parent->targetKind != TargetKind::None)
                fail(i + 1, QStringLiteral("only a submenu holds items"));
            parent->children.push_back(std::move(entry));
            path.push_back(&parent->children.back());
        }
    }
    return tops;
}

const std::vector<MenuEntry>& mainMenuEntries()
{
    // Parsed on the first call and kept until the program ends, so references to entries stay
    // valid. If the parse throws, the next call tries again.
    static const std::vector<MenuEntry> entries = parseMenuTable(mainMenuTable());
    return entries;
}

} // namespace shell
