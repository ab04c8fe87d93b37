// Terminal input and output. A question waits for a line on standard input only when that is
// a terminal; a signal while it waits breaks the read (no SA_RESTART) and is handled at once.
#include "app/cli/terminal.h"

#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>

#include "platform/interrupt.h"

namespace cli {

namespace {

bool promptOpen = false; // a question waits on its line for the answer

char Letter(Reply reply, const std::string& choices) {
    if (reply == Reply::Yes) return choices[0];
    if (reply == Reply::No) return 'n';
    return 'c';
}

Reply OfLetter(char c, const std::string& choices) {
    if (c == 'y' || c == 'o') return Reply::Yes;
    if (c == 'n') return Reply::No;
    (void)choices;
    return Reply::Cancel;
}

// A line from standard input, false at the end of input.
bool ReadLine(std::string* line) {
    line->clear();
    for (;;) {
        char c = 0;
        const ssize_t got = read(STDIN_FILENO, &c, 1);
        if (got < 0 && errno == EINTR) {
            PollInterrupt(); // ends the program when a signal came
            continue;
        }
        if (got <= 0) return !line->empty();
        if (c == '\n') return true;
        *line += c;
    }
}

} // namespace

void Say(const std::string& line) {
    std::fprintf(stderr, "%s%s\n", promptOpen ? "\n" : "", line.c_str());
    promptOpen = false;
    std::fflush(stderr);
}

void Note(const std::string& line) {
    Say("morvenix-cli: " + line);
}

Reply Ask(Answer answer, const std::string& prompt, const std::string& choices) {
    std::string shown = " [";
    for (std::size_t i = 0; i < choices.size(); ++i) {
        if (i) shown += '/';
        shown += choices[i];
    }
    shown += "] ";
    const std::string question = prompt + shown;
    if (answer != Answer::Ask) {
        const Reply reply = answer == Answer::Yes                    ? Reply::Yes
                            : choices.find('n') != std::string::npos ? Reply::No
                                                                     : Reply::Cancel;
        Say(question + Letter(reply, choices) + (answer == Answer::Yes ? "  (--yes)" : "  (--no)"));
        return reply;
    }
    if (!isatty(STDIN_FILENO)) {
        Say(question);
        Note("no terminal to answer this question; give --yes or --no");
        return Reply::Refused;
    }
    for (;;) {
        std::fprintf(stderr, "%s", question.c_str());
        std::fflush(stderr);
        promptOpen = true;
        std::string line;
        const bool got = ReadLine(&line);
        promptOpen = false;
        if (!got) {
            std::fprintf(stderr, "\n");
            Note("no answer (end of input)");
            return Reply::Refused;
        }
        std::size_t start = 0;
        while (start < line.size() && std::isspace(static_cast<unsigned char>(line[start])))
            ++start;
        if (start < line.size()) {
            const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(line[start])));
            if (choices.find(c) != std::string::npos) return OfLetter(c, choices);
        }
        Note("answer with one of" + shown.substr(0, shown.size() - 1));
    }
}

} // namespace cli
