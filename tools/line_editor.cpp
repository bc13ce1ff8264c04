#include "tools/line_editor.h"

#include "frontend/core/text_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <cerrno>
#include <cstdio>
#include <cwchar>
#include <fcntl.h>
#include <histedit.h>
#include <poll.h>
#include <unistd.h>

namespace {

constexpr int HistorySize = 1000;

// The signal handler writes into this pipe and the editor's read waits on it beside the
// terminal: a flag alone would be missed by a read that is about to block.
int InterruptPipe[2] = {-1, -1};

void OpenInterruptPipe() {
    if (InterruptPipe[0] < 0 && ::pipe2(InterruptPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        InterruptPipe[0] = InterruptPipe[1] = -1;
}

void DrainInterruptPipe() {
    char bytes[64];
    while (::read(InterruptPipe[0], bytes, sizeof bytes) > 0) {
    }
}

// libedit's character reader: one character from the terminal, decoded from the locale's
// multibyte form; -1 with errno EINTR when Ctrl-C came first, 0 at the end of input.
int ReadCharacter(EditLine*, wchar_t* character) {
    std::mbstate_t state{};
    for (;;) {
        pollfd waits[2] = {{STDIN_FILENO, POLLIN, 0}, {InterruptPipe[0], POLLIN, 0}};
        if (::poll(waits, InterruptPipe[0] < 0 ? 1 : 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        if ((waits[1].revents & POLLIN) != 0) {
            DrainInterruptPipe();
            errno = EINTR;
            return -1;
        }
        char byte = 0;
        const ssize_t count = ::read(STDIN_FILENO, &byte, 1);
        if (count == 0)
            return 0;
        if (count < 0) {
            if (errno == EINTR || errno == EAGAIN)
                continue;
            return -1;
        }
        wchar_t decoded = 0;
        const std::size_t used = std::mbrtowc(&decoded, &byte, 1, &state);
        if (used == static_cast<std::size_t>(-2))
            continue;
        if (used == static_cast<std::size_t>(-1)) {
            // Not the locale's encoding: the byte stands for itself.
            state = std::mbstate_t{};
            decoded = static_cast<unsigned char>(byte);
        }
        *character = decoded;
        return 1;
    }
}

char* Prompt(EditLine*) {
    static char text[] = "> ";
    return text;
}

// libedit's own history file starts so, and holds each line in an escaped form ("\\040" for a
// blank) that no reader of a text file expects.
const QByteArray LibeditHistoryCookie("_HiStOrY_V2_\n");

} // namespace

RLineEditor::RLineEditor(const QString& historyPath) : HistoryPath(historyPath) {
    History = history_init();
    HistEvent event;
    history(History, &event, H_SETSIZE, HistorySize);
    history(History, &event, H_SETUNIQUE, 1);
    LoadHistory();

    Editor = el_init("zt9-calc", stdin, stdout, stderr);
    el_set(Editor, EL_EDITOR, "emacs");
    el_set(Editor, EL_PROMPT, Prompt);
    el_set(Editor, EL_HIST, history, History);
    OpenInterruptPipe();
    el_set(Editor, EL_GETCFN, ReadCharacter);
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

void RLineEditor::NoteInterrupt() {
    if (InterruptPipe[1] >= 0) {
        const int saved = errno;
        [[maybe_unused]] const ssize_t written = ::write(InterruptPipe[1], "i", 1);
        errno = saved;
    }
}

void RLineEditor::Remember(const QString& line) {
    if (line.trimmed().isEmpty())
        return;
    HistEvent event;
    history(History, &event, H_ENTER, line.toLocal8Bit().constData());
    SaveHistory();
}

void RLineEditor::LoadHistory() {
    if (HistoryPath.isEmpty())
        return;
    QFile file(HistoryPath);
    // Only a regular file: a pipe in its place would wait for a writer forever.
    if (!QFileInfo(HistoryPath).isFile() || !file.open(QIODevice::ReadOnly))
        return;
    const QByteArray bytes = file.read(MaxHistoryFileBytes);
    HistEvent event;
    if (bytes.startsWith(LibeditHistoryCookie)) {
        // Written by an earlier zt9-calc: libedit reads its own form, and the next line typed
        // rewrites the file as plain lines.
        history(History, &event, H_LOAD, QFile::encodeName(HistoryPath).constData());
        return;
    }
    for (const QString& line : SplitTextLines(bytes)) {
        if (!line.trimmed().isEmpty())
            history(History, &event, H_ENTER, line.toLocal8Bit().constData());
    }
}

void RLineEditor::SaveHistory() {
    if (HistoryPath.isEmpty())
        return;
    QStringList lines;
    HistEvent event;
    // The oldest line first, as they were typed.
    for (int found = history(History, &event, H_LAST); found >= 0;
         found = history(History, &event, H_PREV)) {
        QString line = QString::fromLocal8Bit(event.str);
        // A line break typed into a line would split it in the file.
        line.replace(u'\r', u' ').replace(u'\n', u' ');
        lines.append(line);
    }
    try {
        // The data folder may not exist before the window's first shutdown.
        QDir().mkpath(QFileInfo(HistoryPath).absolutePath());
        WriteTextFile(HistoryPath, lines);
    } catch (const RDataFileError&) {
        // A history that cannot be written costs the next session its recall, nothing more;
        // the calculation in hand goes on.
    }
}
