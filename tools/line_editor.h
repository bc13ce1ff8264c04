#pragma once

#include <QString>
#include <optional>

struct editline;
struct history;

// The interactive prompt of zt9-calc: one edited line at a time through libedit, with a
// history that lives in a file and survives from one session to the next.
//
// The file holds the lines as plain text, oldest first, one a line (UTF-8 with a byte order
// mark and CR LF, as the calculator's other files). A file in libedit's own escaped form, as
// earlier versions wrote it, is still read.
class RLineEditor {
public:
    // historyPath may be empty: the history then lasts for this session only.
    explicit RLineEditor(const QString& historyPath);
    ~RLineEditor();

    RLineEditor(const RLineEditor&) = delete;
    RLineEditor& operator=(const RLineEditor&) = delete;

    // The next line without its line break; std::nullopt at the end of input (Ctrl-D).
    // A line abandoned with Ctrl-C comes back empty.
    std::optional<QString> ReadLine();

    // Ctrl-C at the prompt: makes the waiting ReadLine give up its line. Safe in a signal
    // handler.
    static void NoteInterrupt();

    // Adds a non-blank line to the history and writes the history file at once, so that a
    // session ended by a signal keeps what was typed.
    void Remember(const QString& line);

private:
    void LoadHistory();
    void SaveHistory();

    // Far more than the 1000 lines kept; a larger file is read only so far.
    static constexpr qint64 MaxHistoryFileBytes = 4 * 1024 * 1024;

    QString HistoryPath;
    editline* Editor = nullptr;
    history* History = nullptr;
};
