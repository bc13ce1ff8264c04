#include "tools/line_editor.h"

#include <QDir>
#include <QFileInfo>
#include <cerrno>
#include <cstdio>
#include <histedit.h>

namespace {

constexpr int HistorySize = 1000;

char* Prompt(EditLine*) {
    static char text[] = "> ";
    return text;
}

} // namespace

RLineEditor::RLineEditor(const QString& historyPath) : HistoryPath(historyPath) {
    History = history_init();
    HistEvent event;
    history(History, &event, H_SETSIZE, HistorySize);
    history(History, &event, H_SETUNIQUE, 1);
    if (!HistoryPath.isEmpty())
        history(History, &event, H_LOAD, QFile::encodeName(HistoryPath).constData());

    Editor = el_init("zt9-calc", stdin, stdout, stderr);
    el_set(Editor, EL_EDITOR, "emacs");
    el_set(Editor, EL_PROMPT, Prompt);
    el_set(Editor, EL_HIST, history, History);
    // The user's ~/.editrc, as every libedit program reads it.
    el_source(Editor, nullptr);
}

RLineEditor::~RLineEditor() {
    el_end(Editor);
    history_end(History);
}

std::optional<QString> RLineEditor::ReadLine() {
    int count = 0;
    errno = 0;
    const char* text = el_gets(Editor, &count);
    if (text == nullptr) {
        if (count < 0 && errno == EINTR) {
            // Ctrl-C at the prompt: drop what was typed and start a fresh line.
            el_reset(Editor);
            return QString();
        }
        return std::nullopt;
    }
    QString line = QString::fromLocal8Bit(text, count);
    while (line.endsWith(u'\n') || line.endsWith(u'\r'))
        line.chop(1);
    return line;
}

void RLineEditor::Remember(const QString& line) {
    if (line.trimmed().isEmpty())
        return;
    HistEvent event;
    history(History, &event, H_ENTER, line.toLocal8Bit().constData());
    if (HistoryPath.isEmpty())
        return;
    // The data folder may not exist before the window's first shutdown.
    QDir().mkpath(QFileInfo(HistoryPath).absolutePath());
    history(History, &event, H_SAVE, QFile::encodeName(HistoryPath).constData());
}
