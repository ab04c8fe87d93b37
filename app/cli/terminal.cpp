// Terminal input and output. A question waits for a line on standard input when that is a
// terminal, and on /dev/tty when standard input is a pipe (a map piped into write) and the
// program still has a terminal, as other tools ask; a signal while it waits breaks the read
// (no SA_RESTART) and is handled at once.
#include "app/cli/terminal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>

#include "app/cli/progress_line.h"
#include "notice/program.h"
#include "port/interrupt.h"
#include "port/io.h"
#include "port/operation.h"

namespace cli {

namespace {

Verbosity verbosity = Verbosity::Normal;
bool promptOpen = false; // a question waits on its line for the answer
std::string lastError;   // the last error said, for report to name what failed

struct Choice {
    char letter;
    const char* word;
    Reply reply;
};
constexpr Choice kChoices[] = {{'y', "yes", Reply::Yes},
                               {'o', "ok", Reply::Yes},
                               {'n', "no", Reply::No},
                               {'c', "cancel", Reply::Cancel}};

const Choice& ChoiceOf(char letter) {
    for (const Choice& c : kChoices)
        if (c.letter == letter) return c;
    return kChoices[3];
}

// "[y]es/[n]o/[c]ancel"
std::string Shown(const std::string& choices) {
    std::string shown;
    for (char letter : choices) {
        if (!shown.empty()) shown += '/';
        shown += std::string("[") + letter + "]" + (ChoiceOf(letter).word + 1);
    }
    return shown;
}

// A line from `fd`, false at the end of input.
bool ReadLine(std::string* line, int fd = STDIN_FILENO) {
    line->clear();
    for (;;) {
        char c = 0;
        const ssize_t got = read(fd, &c, 1);
        if (got < 0 && errno == EINTR) {
            PollInterrupt(); // ends the program when a signal came
            continue;
        }
        if (got <= 0) return !line->empty();
        if (c == '\n') return true;
        *line += c;
    }
}

// What morvenix-cli says carries one prefix, its own name: the system's messages, which the
// window shows in boxes captioned with the program's name, are told with it too.
std::string OurPrefix(const std::string& line) {
    const std::string system = std::string(progname) + ": ";
    return line.rfind(system, 0) == 0 ? "morvenix-cli: " + line.substr(system.size()) : line;
}

void Print(const std::string& line) {
    ClearProgressLine();
    std::fprintf(stderr, "%s%s\n", promptOpen ? "\n" : "", OurPrefix(line).c_str());
    promptOpen = false;
    std::fflush(stderr);
}

// The reply a typed line gives: a letter or its whole word, in any case.
bool ReplyOfLine(const std::string& line, const std::string& choices, Reply* reply) {
    std::string word;
    for (char c : line)
        if (!std::isspace(static_cast<unsigned char>(c)))
            word += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (char letter : choices) {
        const Choice& c = ChoiceOf(letter);
        if (word == std::string(1, letter) || word == c.word) {
            *reply = c.reply;
            return true;
        }
    }
    return false;
}

// Where a question's answer is typed: standard input when it is a terminal; the terminal
// itself when standard input is a pipe; -1 for none. Standard input that is a file or
// /dev/null was chosen to carry no answers, so the terminal is not asked behind it.
int AnswerInput() {
    if (isatty(STDIN_FILENO)) return STDIN_FILENO;
    struct stat st {};
    if (fstat(STDIN_FILENO, &st) != 0 || !S_ISFIFO(st.st_mode)) return -1;
    static const int tty = open("/dev/tty", O_RDWR | O_CLOEXEC | O_NOCTTY);
    return tty;
}

} // namespace

bool ReadInputLine(std::string* line, bool asked) {
    // What the board is to show while a person reads the question is on its pins first, and
    // the run waits at its own priority.
    portio::SettlePorts();
    PortWaitsForUser();
    // What is said while it waits for the answer to a question on its line starts anew.
    promptOpen = asked;
    const bool got = ReadLine(line);
    promptOpen = false;
    return got;
}

void SetVerbosity(Verbosity v) {
    verbosity = v;
}

void Say(const std::string& line) {
    if (verbosity != Verbosity::Quiet) Print(line);
}

void Detail(const std::string& line) {
    if (verbosity == Verbosity::Verbose) Print(line);
}

void Tell(const std::string& line) {
    lastError = line;
    Print(line);
}

void Note(const std::string& line) {
    lastError = line;
    Print("morvenix-cli: " + line);
}

const std::string& LastError() {
    return lastError;
}

bool CanAsk(Answer answer) {
    return answer != Answer::Ask || AnswerInput() >= 0;
}

Reply Ask(Answer answer, const std::string& prompt, const std::string& choices,
          const std::string& answeredBy) {
    const std::string question = OurPrefix(prompt) + " " + Shown(choices) + " ";
    if (answer != Answer::Ask) {
        const bool yes = answer == Answer::Yes;
        // In a Yes/No/Cancel question No goes on another way; only Cancel declines.
        const char letter = yes ? choices[0] : choices.find('c') != std::string::npos ? 'c' : 'n';
        Say(question + letter + (yes ? "  (--yes)" : "  (--no)"));
        return ChoiceOf(letter).reply;
    }
    const int input = AnswerInput();
    if (input < 0) {
        Tell(question);
        Note("no terminal to answer this question; give " + answeredBy);
        return Reply::Refused;
    }
    for (;;) {
        ClearProgressLine();
        std::fprintf(stderr, "%s", question.c_str());
        std::fflush(stderr);
        promptOpen = true;
        std::string line;
        const bool got = ReadLine(&line, input);
        promptOpen = false;
        if (!got) {
            std::fprintf(stderr, "\n");
            Note("no answer (end of input)");
            return Reply::Refused;
        }
        Reply reply = Reply::Cancel;
        if (ReplyOfLine(line, choices, &reply)) return reply;
        Tell("answer with one of " + Shown(choices));
    }
}

} // namespace cli
