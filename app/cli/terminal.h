// What morvenix-cli says and asks on the terminal. Every message box of the system is printed
// as "CAPTION: TEXT" on standard error; a question is answered by --yes or --no, or asked on
// the terminal, and refused (never a silent Yes) when there is no terminal to ask.
#pragma once

#include <string>

#include "app/cli/options.h"

namespace cli {

enum class Reply { Yes, No, Cancel, Refused };

// `choices` is a subset of "ync" (yes, no, cancel) or "oc" (OK, cancel). Prints the prompt,
// then the reply it took; --yes gives the first choice, --no the second.
Reply Ask(Answer answer, const std::string& prompt, const std::string& choices);

void Say(const std::string& line);  // standard error, a line
void Note(const std::string& line); // standard error, "morvenix-cli: " + line

} // namespace cli
