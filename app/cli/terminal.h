// What morvenix-cli says and asks on the terminal. Everything goes to standard error, so that
// standard output carries only data (a fuse map, a signature, a detected type). How much is
// said follows --quiet and --verbose; errors and questions that wait for an answer are always
// shown. A question is answered by an option or asked on the terminal, and refused (never a
// silent Yes) when there is no terminal to ask.
#pragma once

#include <string>

#include "app/cli/options.h"

namespace cli {

enum class Reply { Yes, No, Cancel, Refused };

void SetVerbosity(Verbosity verbosity);

// `choices` is a subset of "ync" (yes, no, cancel) or "oc" (OK, cancel), shown as
// [y]es/[n]o/[c]ancel. An answer given by an option is printed with the question (unless
// quiet); --yes gives the first choice, --no gives Cancel where it is offered, else No.
// Without a terminal the question is refused, naming `answeredBy`: the options that answer it.
Reply Ask(Answer answer, const std::string& prompt, const std::string& choices,
          const std::string& answeredBy = "--yes or --no");

// Whether Ask would get an answer: from an option, or from a terminal it can ask on.
bool CanAsk(Answer answer);

// A line typed on standard input (terminal or not: board-test and batch take a script of
// answers), without its newline; false at the end of input. A signal while it waits is
// handled at once. `asked`: the caller has just asked a question on the line, which a message
// while it waits (Ctrl-C's) leaves before its own line.
bool ReadInputLine(std::string* line, bool asked = false);

void Say(const std::string& line);    // a step and its result: not when quiet
void Detail(const std::string& line); // only when verbose
void Tell(const std::string& line);   // an error of the system: always, "Morvenix: " told as
                                      // "morvenix-cli: "
void Note(const std::string& line);   // morvenix-cli's own error: always, "morvenix-cli: " + line
// The last line Tell or Note said, "" for none.
const std::string& LastError();

} // namespace cli
